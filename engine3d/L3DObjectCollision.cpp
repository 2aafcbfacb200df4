// Object collision: swept spheres between two objects, the swept sphere against the static
// polygons near the move, and the responses (none, stop backed off, slide along the plane).
#include <cmath>
#include <cstring>
#include <vector>

#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LPolygon.h"

namespace {

// Used for three tests: a move shorter than this counts as standing still, a quadratic or linear
// coefficient this small as no usable term, and a cross product this short as parallel directions.
constexpr float kMinMove = 0.001f;

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Length3(const float* v) { return std::sqrt(Dot3(v, v)); }

// Writes four floats, so out needs room for w even when the inputs have only x, y and z.
void Sub3(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
    out[3] = 0.0f;
}

// v / |v| in x, y and z; (0, 0, 0) for a zero vector.
void Normalize3(const float* v, float* out)
{
    const float l = Length3(v);
    for (int i = 0; i < 3; ++i)
        out[i] = l != 0.0f ? v[i] / l : 0.0f;
}

// The components are written while a and b are still being read, so out must be neither of them.
void Cross3(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
    out[3] = 0.0f;
}

void Movement(const L3DObject& o, float out[4]) { Sub3(o.position, o.previousPosition, out); }

const float kNoDirection[4] = {0, 0, 0, 0};

// The response: 2 without a hook, else the hook's low byte.
int AskHook(L3DObject* o, int kind, L3DObject* other, LPolygon* polygon, const float contact[4])
{
    // Both callers read the answer alike: 0 leaves the object where it is, 4 slides it, and any
    // other value, such as this 2, stops it backed off.
    if (!o->collisionHook)
        return 2;
    // The part of the move travelled up to the contact, which the hook gets beside the contact
    // itself.
    float relative[4];
    Sub3(contact, o->previousPosition, relative);
    return o->collisionHook(kind, o, other, polygon, relative, contact, o->collisionHookUser) & 0xFF;
}

// Called once the response has been applied, so the hook sees the object at its new position.
void TellHook(L3DObject* o, int response, int kind, LPolygon* polygon)
{
    if (o->collisionDoneHook)
        o->collisionDoneHook(response, kind, o, polygon, o->collisionDoneHookUser);
}

// Changes the position alone. The previous position stays, so the shortened move can still be
// measured, and the callers project the object themselves.
void MoveTo(L3DObject* o, const float p[3])
{
    for (int i = 0; i < 3; ++i)
        o->position[i] = p[i];
}

}  // namespace

// Compares each ancestor of a, a included, with each of b, so two objects sharing any ancestor
// match. A null on either side gives 0.
int L3DObject::IsSameHierarchy(const L3DObject* a, const L3DObject* b)
{
    for (; a; a = a->parent)
        for (const L3DObject* c = b; c; c = c->parent)
            if (a == c)
                return 1;
    return 0;
}

// Keeps both end points beside the values derived from them. A move of length zero gets the
// direction (0, 0, 0).
void L3DObject::RefreshMotion() const
{
    Motion& m = m_motion;
    std::memcpy(m.from, previousPosition, sizeof m.from);
    std::memcpy(m.to, position, sizeof m.to);
    Movement(*this, m.move);
    m.length = Length3(m.move);
    Normalize3(m.move, m.direction);
    m.direction[3] = 0.0f;
}

int L3DObject::SweepSpheres(L3DObject* a, L3DObject* b, float contactA[4], float contactB[4], int* movedA, int* movedB)
{
    return SweepMotions(a, &a->CurrentMotion(), b, &b->CurrentMotion(), contactA, contactB, movedA, movedB);
}

// Solves for s, the distance b has travelled when the centres are R apart. With a standing at x =
// 0, b going from x = 10 to 0 and R = 2, A = 1, B = -20 and C = 96 give the roots 8 and 12; s = 8
// puts b at x = 2. The moved flags may be set even when 0 is returned, so read them only after a
// 1.
int L3DObject::SweepMotions(L3DObject* a, const Motion* motionA, L3DObject* b, const Motion* motionB, float contactA[4],
                            float contactB[4], int* movedA, int* movedB)
{
    *movedA = *movedB = 0;
    if (motionA->length < kMinMove && motionB->length < kMinMove)
        return 0;
    // Makes b an object that moves, so the division by Lb below is sound. The output pointers are
    // swapped too, so each result still reaches the caller's variable for the right object.
    if (motionB->length < kMinMove) {
        std::swap(a, b);
        std::swap(contactA, contactB);
        std::swap(movedA, movedB);
        std::swap(motionA, motionB);
    }
    const float La = motionA->length, Lb = motionB->length;
    *movedB = 1;
    const float R = b->GetCollisionRadius() + a->GetCollisionRadius();
    float D[4], d[4];
    Sub3(a->previousPosition, b->previousPosition, D);
    const float d0 = Length3(D);
    // Far apart: wherever the sweep below finds a touch (its discriminant is cut to three
    // decimals and a float, the near-linear case drops the square), the centres there are at
    // most |R| + 0.5 + d0 / 2000 + Lb / 30 apart, and the moves close at most La + Lb of d0.
    // The margins take the rounding; a distance too large for a float goes the long way.
    if (std::isfinite(d0) && d0 * 0.999f > (std::fabs(R) + La + Lb) * 1.05f + 1.0f)
        return 0;
    Sub3(a->position, b->position, d);
    const float d1 = Length3(d);
    const bool startOverlap = d0 < R, endOverlap = d1 < R;
    // A pair that overlaps at the start and is apart at the end is separating; reporting a touch
    // would hold it together.
    if (startOverlap && d1 > R)
        return 0;
    const float* db = motionB->direction;
    const float* da = kNoDirection;
    float k = 0.0f;
    if (!(La < kMinMove)) {
        // Both moves take the same time, so a covers k times b's distance: with moves of 2 and 4,
        // k is 0.5.
        k = La / Lb;
        *movedA = 1;
        da = motionA->direction;
    }
    float e[3];
    for (int i = 0; i < 3; ++i)
        e[i] = k * da[i] - db[i];
    const float A = Dot3(e, e), B = 2.0f * Dot3(e, D), C = Dot3(D, D) - R * R;
    float s;
    // The two move almost alike, so the square term is dropped. If the linear term vanishes as
    // well, the distance hardly changes and there is no touch to find.
    if (std::fabs(A) <= kMinMove) {
        if (!(std::fabs(B) >= kMinMove))
            return 0;
        s = -C / B;
    } else {
        const float Q = float(TruncateTo3Decimals(double(B) * B - 4.0 * double(A) * C));
        if (!(Q >= 0.0f))
            return 0;
        if (Q == 0.0f) {
            s = -B / (2.0f * A);
        } else {
            const float root = std::sqrt(Q);
            float s1 = (-B - root) / (2.0f * A), s2 = (-B + root) / (2.0f * A);
            // A root outside the move gives way to the other. An overlap at the start allows a
            // negative s: with a at x = 0, R = 2 and b going from x = 1 to 0.5, the roots are -1
            // and 3, and the smaller step puts b back at x = 2 instead of through a to x = -2.
            if ((!startOverlap && s1 < 0.0f) || (!endOverlap && s1 > Lb))
                s1 = s2;
            if ((!startOverlap && s2 < 0.0f) || (!endOverlap && s2 > Lb))
                s2 = s1;
            s = std::fabs(s2) < std::fabs(s1) ? s2 : s1;
        }
    }
    const float sa = k * s;
    if (!endOverlap && (sa > La || s > Lb))
        return 0;
    if (!startOverlap && (sa < 0.0f || s < 0.0f))
        return 0;
    // These are the centres of the spheres at the touch, not the point where the surfaces meet.
    for (int i = 0; i < 3; ++i) {
        contactA[i] = a->previousPosition[i] + da[i] * sa;
        contactB[i] = b->previousPosition[i] + db[i] * s;
    }
    contactA[3] = contactB[3] = 0.0f;
    return 1;
}

int L3DObject::CollideWith(L3DCamera* camera, L3DObject* other)
{
    // A copy: the hook may move the object.
    const Motion& motion = CurrentMotion();
    float v[4];
    std::memcpy(v, motion.move, sizeof v);
    // An object that has not moved starts no test, even if the other one runs into it.
    if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f)
        return 0;
    float mine[4], theirs[4];
    int movedSelf = 0, movedOther = 0;
    if (!SweepMotions(this, &motion, other, &other->CurrentMotion(), mine, theirs, &movedSelf, &movedOther))
        return 0;
    const int response = AskHook(this, 0, other, nullptr, mine);
    float b = world ? world->objectBackOff : 0.0f;
    // When both moved, this object takes half of the back-off.
    if (movedSelf && movedOther)
        b *= 0.5f;
    bool moved = response == 0 && movedSelf;
    if (response == 4 && movedSelf) {
        float toOther[4], n[4];
        // The plane's normal runs from this centre towards the other, the direction PlaceBackedOff
        // subtracts from.
        Sub3(theirs, mine, toOther);
        Normalize3(toOther, n);
        SlideAlongPlane(v, n, mine, b, 1);
        moved = true;
    } else if (response != 0 && movedSelf) {
        float u[4];
        Normalize3(v, u);
        float p[3];
        // A stop backs off against the movement, not the normal: moving along +x with the contact
        // at 2 and a back-off of 0.1, the object ends at 1.9.
        for (int i = 0; i < 3; ++i)
            p[i] = b == 0.0f ? mine[i] : mine[i] - u[i] * b;
        MoveTo(this, p);
        moved = true;
    }
    TellHook(this, response, 0, nullptr);
    if (moved)
        ProjectPoints(camera);
    if (movedOther)
        other->ProjectPoints(camera);
    return 1;
}

// Keeps the part of the remaining movement that lies in the plane. From the origin with movement
// (4, 0, 2), contact (2, 0, 1) and normal (1, 0, 0), (2, 0, 1) remains, its z part is kept and the
// target is (2, 0, 2). The normal points into the obstacle.
int L3DObject::SlideAlongPlane(const float movement[4], const float normal[4], const float contact[4], float backOff,
                               int keepVertical)
{
    float hm[4], rem[4], m[4];
    Sub3(contact, previousPosition, hm);
    Sub3(movement, hm, rem);
    for (int i = 0; i < 3; ++i)
        m[i] = -normal[i];
    m[3] = 0.0f;
    if (!keepVertical)
        m[1] = 0.0f;
    float r[4], x[4];
    Normalize3(rem, r);
    Cross3(r, m, x);
    float p[4] = {contact[0], contact[1], contact[2], 0.0f};
    // Nothing remains to be moved, or the movement runs straight into the plane: the object stays
    // at the contact.
    if (!(Length3(x) < kMinMove)) {
        float tx[4], t[4];
        Cross3(x, m, tx);
        Normalize3(tx, t);
        const float along = Dot3(t, rem);
        for (int i = 0; i < 3; ++i)
            p[i] = contact[i] + t[i] * along;
    }
    return PlaceBackedOff(normal, p, backOff, keepVertical);
}

int L3DObject::PlaceBackedOff(const float normal[4], const float target[4], float backOff, int keepVertical)
{
    float p[3] = {target[0], target[1], target[2]};
    if (backOff != 0.0f) {
        float o[3] = {normal[0] * backOff, normal[1] * backOff, normal[2] * backOff};
        // Leaves the target's height alone, so the back-off only pushes sideways.
        if (!keepVertical)
            o[1] = 0.0f;
        for (int i = 0; i < 3; ++i)
            p[i] -= o[i];
    }
    MoveTo(this, p);
    return 1;
}

void L3DObject::CollectStaticNodes(std::vector<L3DObject*>& nodes, const float boxMin[3], const float boxMax[3]) const
{
    if (world && world->cluster)
        world->cluster->CollectStaticNodes(nodes, boxMin, boxMax);
}

void L3DObject::QueryOctreeDistance(const float point[3], float* d1, float* d2) const
{
    *d1 = *d2 = 9999999.0f;
    if (world && world->cluster && world->cluster->HasOctree())
        world->cluster->QueryDistances(point, GetCollisionRadius(), d1, d2);
}

int L3DObject::ResolveCollisions(L3DCamera* camera)
{
    float d[4];
    Movement(*this, d);
    constexpr float kStill = 9.9999997e-06f;
    if (std::fabs(d[0]) <= kStill && std::fabs(d[1]) <= kStill && std::fabs(d[2]) <= kStill)
        return 0;
    float lo[4], hi[4];
    if (!GetWorldBounds(lo, hi))
        return 0;
    // The bounds are those at the end of the move; joining them with the same bounds shifted back
    // by d covers the whole path. An extent of 0 to 2 after a move of +5 becomes -5 to 2.
    for (int i = 0; i < 3; ++i) {
        lo[i] = std::fmin(lo[i], lo[i] - d[i]);
        hi[i] = std::fmax(hi[i], hi[i] - d[i]);
    }
    std::vector<L3DObject*> nodes;
    CollectStaticNodes(nodes, lo, hi);
    return CollidePolygons(camera, nodes);
}

int L3DObject::CollidePolygons(L3DCamera* camera, const std::vector<L3DObject*>& nodes)
{
    float v[4], u[4];
    float L = 0.0f;
    // Every response changes the position, so the movement, its length and its direction must be
    // taken again before the next polygon is swept.
    auto measure = [&] {
        Movement(*this, v);
        L = Length3(v);
        for (int i = 0; i < 4; ++i)
            u[i] = L != 0.0f ? v[i] / L : 0.0f;
    };
    measure();
    const float r = GetRadius();
    const float from[4] = {previousPosition[0], previousPosition[1], previousPosition[2], 0.0f};
    int touched = 0;
    bool movedAny = false;
    for (int pass = 0; pass < 2; ++pass)
        for (L3DObject* node : nodes) {
            const LDataLink* list = node->GetPolygonList();
            for (LDataLinkNode* n = list ? list->head : nullptr; n; n = n->next) {
                auto* polygon = static_cast<LPolygon*>(n->data);
                // The first pass takes the polygons with this bit, the second all others, which
                // therefore meet the move as the first pass left it.
                if (((polygon->axisFlags & 2) != 0) != (pass == 0))
                    continue;
                const float to[4] = {position[0], position[1], position[2], 0.0f};
                float contact[4];
                if (!polygon->SweepSphere(r, from, to, contact, u, L))
                    continue;
                touched = 1;
                const int response = AskHook(this, 2, nullptr, polygon, contact);
                // The comparison is with the whole value: a polygon with further bits set beside
                // this one still gets the world's back-off.
                const float b = polygon->axisFlags == 2 ? 0.0f : (world ? world->polygonBackOff : 0.0f);
                const int keep = gravityEnabled ? 0 : 1;
                const float before[3] = {position[0], position[1], position[2]};
                if (response == 4) {
                    SlideAlongPlane(v, polygon->FaceNormal(), contact, b, keep);
                } else if (response != 0) {
                    PlaceBackedOff(polygon->FaceNormal(), contact, b, keep);
                }
                TellHook(this, response, 2, polygon);
                if (before[0] != position[0] || before[1] != position[1] || before[2] != position[2]) {
                    movedAny = true;
                    measure();
                }
            }
        }
    // The shadow height and the projection are brought up to date once, after both passes, not for
    // each polygon touched.
    if (movedAny) {
        SetPositionChanged(1);
        if (flags & kObjTextureShadow)
            UpdateShadowHeight();
        ProjectPoints(camera);
    }
    return touched;
}
