// Keyframe tangents and evaluation, in single precision.
#include "engine3d/KeyframeEvaluation.h"

#include <cmath>

namespace {

constexpr double kAngleLimit = 6.28318430718;
constexpr double kInvTwoPi = 0.15915494309188485;

struct Coefficients {
    float ksm, ksp, kdm, kdp;
};

Coefficients KbCoefficients(const LTrackKey* c, float fp, float fn)
{
    const float cm = 1.0f - c->continuity;
    const float tm = 0.5f * (1.0f - c->tension);
    const float cp = 2.0f - cm;
    const float bm = 1.0f - c->bias;
    const float bp = 2.0f - bm;
    return {tm * cm * bp * fp, tm * cp * bm * fp, tm * cp * bp * fn, tm * cm * bm * fn};
}

// Time factors of c from the span before it and the span after it.
void TimeFactors(const LTrackKey* c, float before, float after, float span, float* fp, float* fn)
{
    float h = span / 2.0f;
    if (h == 0.0f)
        h = 0.01f;
    float p = before / h;
    float n = after / h;
    const float k = std::fabs(c->continuity);
    *fp = k + p - k * p;
    *fn = k + n - k * n;
}

// Both tangents of c from its neighbours' values and the time factors.
void KbTangents(LTrackKey* c, const LTrackKey* p, const LTrackKey* n, float fp, float fn)
{
    const Coefficients k = KbCoefficients(c, fp, fn);
    for (int i = 0; i < 4; ++i) {
        const float np = c->value.m[i] - p->value.m[i];
        const float nn = n->value.m[i] - c->value.m[i];
        c->inTangent[i] = k.ksm * np + k.ksp * nn;
        c->outTangent[i] = k.kdm * np + k.kdp * nn;
    }
}

void ComputeTwoKeyTangents(LTrackKey* a, LTrackKey* b)
{
    for (int i = 0; i < 4; ++i) {
        const float d = b->value.m[i] - a->value.m[i];
        a->inTangent[i] = 0.0f;
        a->outTangent[i] = d * (1.0f - a->tension);
        b->inTangent[i] = d * (1.0f - b->tension);
        b->outTangent[i] = 0.0f;
    }
}

// Both tangents of c between p and n over the spans given (across a wrap they are not the
// keys' own time differences).
void KbKeyTangents(LTrackKey* c, const LTrackKey* p, const LTrackKey* n, float before, float after, float span)
{
    float fp, fn;
    TimeFactors(c, before, after, span, &fp, &fn);
    KbTangents(c, p, n, fp, fn);
}

// The tangent of an end key x of an open track from its two nearest keys a and b: sign 1 for
// the first key's out tangent, -1 for the last key's in tangent (differences taken from x, so
// both ends are the same arithmetic mirrored).
void EndKeyTangent(const LTrackKey* x, const LTrackKey* a, const LTrackKey* b, float sign, float out[4])
{
    const float w = 0.75f - (a->time - x->time) / (2.0f * (b->time - x->time));
    for (int i = 0; i < 4; ++i) {
        const float da = a->value.m[i] - x->value.m[i];
        const float db = b->value.m[i] - x->value.m[i];
        out[i] = sign * ((1.0f - x->tension) * (1.5f * (da - db / 2.0f) + w * db));
    }
}

LTrackKey* LastKey(LTrackKey* k)
{
    while (k->next)
        k = k->next;
    return k;
}

// The logarithm of the rotation from key a to key b, one of which is c; the other's rotation
// is taken on c's side of the sphere. Beyond a turn, the log of b's axis.
void SegmentLog(const LTrackKey* a, const LTrackKey* b, const LTrackKey* c, LQuaternion* out)
{
    if (std::fabs(double(b->value.m[0]) - a->value.m[0]) > kAngleLimit) {
        const LQuaternion axis = {0.0f, b->value.m[1], b->value.m[2], b->value.m[3]};
        QuatLog(&axis, out);
        return;
    }
    LQuaternion ra = a->rotation, rb = b->rotation;
    LQuaternion* other = a == c ? &rb : &ra;
    if (QuatDot(other, &c->rotation) < 0.0f)
        QuatInverse(other, other);
    QuatLogRatio(&ra, &rb, out);
}

void ComputeRotationKeyTangents(const LTrackKey* p, LTrackKey* c, const LTrackKey* n)
{
    const LQuaternion& q = c->rotation;
    LQuaternion gp{}, gn{};
    if (p)
        SegmentLog(p, c, c, &gp);
    if (n)
        SegmentLog(c, n, c, &gn);
    if (!p)
        gp = gn;
    if (!n)
        gn = gp;
    float fp = 1.0f, fn = 1.0f;
    if (p && n)
        TimeFactors(c, c->time - p->time, n->time - c->time, n->time - p->time, &fp, &fn);
    const Coefficients k = KbCoefficients(c, fp, fn);
    const float P[4] = {gp.w, gp.x, gp.y, gp.z};
    const float N[4] = {gn.w, gn.x, gn.y, gn.z};
    float a[4], b[4];
    for (int i = 0; i < 4; ++i) {
        a[i] = 0.5f * (k.kdm * P[i] + (k.kdp - 1.0f) * N[i]);
        b[i] = 0.5f * ((1.0f - k.ksm) * P[i] - k.ksp * N[i]);
    }
    LQuaternion ea = {a[0], a[1], a[2], a[3]}, eb = {b[0], b[1], b[2], b[3]};
    QuatExp(&ea, &ea);
    QuatExp(&eb, &eb);
    QuatMultiply(&q, &ea, &c->inQuat);
    QuatMultiply(&q, &eb, &c->outQuat);
}

struct Hermite {
    float h1, h2, h3, h4;
};

inline Hermite HermiteWeights(float s)
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    return {2.0f * s3 - 3.0f * s2 + 1.0f, 3.0f * s2 - 2.0f * s3, s3 - 2.0f * s2 + s, s3 - s2};
}

// The shared frame of the interpolations: the key at or before time and its successor, the
// cursor left on the key found. Null for a negative time; *next null after the last key.
inline LTrackKey* FindSegment(LTrack* track, float t, LTrackKey** next, float* s)
{
    if (t < 0.0f)
        return nullptr;
    LTrackKey* k = track->cursor && t >= track->cursor->time ? track->cursor : track->first;
    while (k->next && t > k->next->time)
        k = k->next;
    track->cursor = k;
    LTrackKey* n = k->next;
    if (!n || !(t >= k->time)) {
        *next = nullptr;
        return k;
    }
    const float span = n->time - k->time;
    // Two keys at one time: the segment is taken at its start.
    const float u = span != 0.0f ? (t - k->time) / span : 0.0f;
    *s = EaseCurve(u, k->easeFrom, n->easeTo);
    *next = n;
    return k;
}

// Wraps a cyclic time; true when the first key answers (a single key, or a time at or before
// it).
inline bool FirstKeyAnswers(const LTrack* track, float* t)
{
    if (track->flags != 0)
        *t = std::fmod(*t, track->lastTime);
    return !track->first->next || *t <= track->first->time;
}

inline const LPointMove* RecordOf(const LTrackKey* k, int32_t record)
{
    if (record < 0 || record >= k->pointMoveArrayCount)
        return nullptr;
    return k->pointMoves[record];
}

// The shared frame of the evaluations: key(k) answers one key's value, blend(k, n, s) the
// value between a key and its successor at eased fraction s.
template <class Key, class Blend>
inline int EvaluateSegment(LTrack* track, float time, Key key, Blend blend)
{
    if (!track || !track->first)
        return 0;
    if (FirstKeyAnswers(track, &time))
        return key(track->first);
    LTrackKey* n;
    float s;
    const LTrackKey* k = FindSegment(track, time, &n, &s);
    if (!k)
        return 0;
    return n ? blend(k, n, s) : key(k);
}

}  // namespace

int ComputeVectorTangents(LTrack* track)
{
    if (!track || !track->first || !track->first->next)
        return 0;
    LTrackKey* f = track->first;
    if (!f->next->next) {
        ComputeTwoKeyTangents(f, f->next);
        return 1;
    }
    for (LTrackKey* c = f->next; c->next; c = c->next)
        KbKeyTangents(c, c->prev, c->next, c->time - c->prev->time, c->next->time - c->time,
                      c->next->time - c->prev->time);
    LTrackKey* e = LastKey(f);
    if ((track->flags & 3) == 0) {
        EndKeyTangent(f, f->next, f->next->next, 1.0f, f->outTangent);
        EndKeyTangent(e, e->prev, e->prev->prev, -1.0f, e->inTangent);
    } else {
        // Cyclic: the first key follows the last one's predecessor, the last precedes the
        // first one's successor.
        const float last = track->lastTime;
        LTrackKey* const p = e->prev;
        LTrackKey* const n = f->next;
        KbKeyTangents(f, p, n, f->time - p->time + last, n->time - f->time, n->time - p->time + last);
        KbKeyTangents(e, p, n, e->time - p->time, n->time - e->time + last, n->time - p->time + last);
    }
    return 1;
}

int ComputeRotationTangents(LTrack* track)
{
    if (!track || !track->first || !track->first->next)
        return 0;
    LTrackKey* f = track->first;
    for (LTrackKey* c = f->next; c->next; c = c->next)
        ComputeRotationKeyTangents(c->prev, c, c->next);
    LTrackKey* e = LastKey(f);
    if ((track->flags & 3) != 0 && f->next->next) {
        ComputeRotationKeyTangents(e->prev, f, f->next);
        ComputeRotationKeyTangents(e->prev, e, f->next);
    } else {
        ComputeRotationKeyTangents(nullptr, f, f->next);
        ComputeRotationKeyTangents(e->prev, e, nullptr);
    }
    return 1;
}

float EaseCurve(float u, float a, float b)
{
    const float s = a + b;
    if (s == 0.0f)
        return u;
    if (s > 1.0f) {
        a /= s;
        b /= s;
    }
    const float k = 1.0f / (2.0f - a - b);
    if (u < a)
        return (k / a) * u * u;
    if (u < 1.0f - b)
        return k * (2.0f * u - a);
    const float v = 1.0f - u;
    if (b == 0.0f)
        b = 0.01f;
    return 1.0f - (k / b) * v * v;
}

int EvaluateVectorTrack(LTrack* track, float time, float out[4])
{
    return EvaluateSegment(
        track, time,
        [out](const LTrackKey* k) {
            for (int i = 0; i < 4; ++i)
                out[i] = k->value.m[i];
            return 1;
        },
        [out](const LTrackKey* k, const LTrackKey* n, float s) {
            const Hermite h = HermiteWeights(s);
            for (int i = 0; i < 3; ++i)
                out[i] = h.h1 * k->value.m[i] + h.h2 * n->value.m[i] + h.h3 * k->outTangent[i] + h.h4 * n->inTangent[i];
            return 1;
        });
}

int EvaluateRotationTrack(LTrack* track, float time, LQuaternion* out)
{
    return EvaluateSegment(
        track, time,
        [out](const LTrackKey* k) {
            *out = k->rotation;
            return 1;
        },
        [out](const LTrackKey* k, const LTrackKey* n, float s) {
            const float spin = std::trunc((n->value.m[0] - k->value.m[0]) * float(kInvTwoPi));
            LQuaternion r1, r2;
            QuatSlerp(&k->rotation, &n->rotation, spin, s, &r1);
            QuatSlerp(&k->outQuat, &n->inQuat, spin, s, &r2);
            QuatSlerp(&r1, &r2, 0.0f, 2.0f * s * (1.0f - s), out);
            return 1;
        });
}

int EvaluatePointMoveTrack(LTrack* track, float time, int32_t record, LPointMove* out)
{
    return EvaluateSegment(
        track, time,
        [out, record](const LTrackKey* k) {
            const LPointMove* r = RecordOf(k, record);
            if (!r)
                return 0;
            *out = *r;
            return 1;
        },
        [out, record](const LTrackKey* k, const LTrackKey* n, float s) {
            const LPointMove* a = RecordOf(k, record);
            const LPointMove* b = RecordOf(n, record);
            if (!a || !b)
                return 0;
            const Hermite h = HermiteWeights(s);
            const float* to = k->outTangent;
            const float* ti = n->inTangent;
            out->vertex = a->vertex;
            out->x = h.h1 * a->x + h.h2 * b->x + h.h3 * to[0] + h.h4 * ti[0];
            out->y = h.h1 * a->y + h.h2 * b->y + h.h3 * to[1] + h.h4 * ti[1];
            out->z = h.h1 * a->z + h.h2 * b->z + h.h3 * to[2] + h.h4 * ti[2];
            // Texture coordinates take the z tangents.
            out->u = h.h1 * a->u + h.h2 * b->u + h.h3 * to[2] + h.h4 * ti[2];
            out->v = h.h1 * a->v + h.h2 * b->v + h.h3 * to[2] + h.h4 * ti[2];
            return 1;
        });
}

void EvaluateMatrixTrack(LTrack* track, float time, LMatrix* out)
{
    MatrixZero(out);
    if (!track || !track->first)
        return;
    // The latest key before time, searched from the cursor on and then from the start; a key
    // exactly at time answers at once.
    LTrackKey* candidate = nullptr;
    float best = -1.0f;
    LTrackKey* const starts[2] = {track->cursor ? track->cursor : track->first, track->first};
    for (LTrackKey* start : starts) {
        for (LTrackKey* k = start; k; k = k->next) {
            if (k->time == time) {
                *out = k->matrix;
                track->cursor = k;
                return;
            }
            if (k->time < time && k->time > best) {
                candidate = k;
                best = k->time;
            }
        }
    }
    if (!candidate) {
        // Before every key (or not a number): the first key's matrix.
        *out = track->first->matrix;
        return;
    }
    const LTrackKey* n = candidate->next ? candidate->next : track->first;
    if (n == candidate) {
        *out = candidate->matrix;
        track->cursor = candidate;
        return;
    }
    const float span = n->time - candidate->time;
    if (span == 0.0f) {
        *out = n->matrix;
        return;
    }
    const float u = (time - candidate->time) / span;
    for (int i = 0; i < 12; ++i)
        out->m[i] = candidate->matrix.m[i] + (n->matrix.m[i] - candidate->matrix.m[i]) * u;
}
