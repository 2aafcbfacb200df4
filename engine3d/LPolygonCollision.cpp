// Polygon collision tests in the polygon's local coordinates: the swept sphere, containment
// seen from above and the plane point below or above a point. Intermediate values are cut to
// three decimals so that nearly parallel cases snap to exact ones.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LPolygon.h"

double TruncateTo3Decimals(double x)
{
    // Beyond 2^53 / 1000 a double has no fraction left to cut.
    const double scaled = x * 1000.0;
    return std::fabs(scaled) < 9007199254740992.0 ? std::trunc(scaled) * 0.001 : x;
}

namespace {

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// (p - q) . n
float Offset(const float* p, const float* q, const float* n)
{
    return (p[0] - q[0]) * n[0] + (p[1] - q[1]) * n[1] + (p[2] - q[2]) * n[2];
}

struct Interval {
    float start, end;
};

// The crossing interval about t of a sphere of radius r whose path starts x from the plane: dt
// = |t| r / |x|, none when both ends lie on the plane (x 0, t 0).
Interval Crossing(float t, float r, float x)
{
    const float d = x != 0.0f ? std::fabs(t) * r / std::fabs(x) : 0.0f;
    return {std::min(t - d, t + d), std::max(t - d, t + d)};
}

// x-z direction of a to b, normalised; zero without length.
void DirectionXZ(const float* a, const float* b, float out[2])
{
    const float d[2] = {b[0] - a[0], b[2] - a[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    out[0] = length != 0.0f ? d[0] / length : 0.0f;
    out[1] = length != 0.0f ? d[1] / length : 0.0f;
}

// The x-z direction from the foot of p on the line through v along e to p, normalised; s is
// the foot's distance along e, cut to three decimals.
void AwayFromLine(const float* p, const float* v, const float e[2], float* s, float out[2])
{
    *s = float(TruncateTo3Decimals((p[0] - v[0]) * e[0] + (p[2] - v[2]) * e[1]));
    const float foot[3] = {v[0] + *s * e[0], 0.0f, v[2] + *s * e[1]};
    DirectionXZ(foot, p, out);
}

void Cross(const float* a, const float* b, float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

int LPolygon::SweepSphere(float r, const float A[4], const float B[4], float out[4], const float D[4], float L) const
{
    if (!owner || vertexCount < 3 || planes.size() < size_t(vertexCount + 1) * kPlaneFloats)
        return 0;
    const float* n = &planes[0];
    const float* P0 = &planes[4];
    const float nD = Dot3(n, D);
    const double k = TruncateTo3Decimals(nD);
    if (k == 0.0)
        return 0;
    const float rmin = r > 15.0f ? r : 15.0f;
    const float dA = Offset(A, P0, n);
    const float dB = Offset(B, P0, n);
    const L3DWorld* world = owner->world;
    if (world && world->culling && dA > 0.0f)
        return 0;
    const auto edge = [&](int32_t i) { return &planes[size_t(i + 1) * kPlaneFloats]; };

    if (std::fabs(k) == 1.0) {
        // Head on: the centre stops r short of the plane, back along the path from its end.
        if (!(axisFlags & kAxisNegY))
            r = rmin;
        if (dA >= 0.0f || (dB <= 0.0f && -dB >= r))
            return 0;
        for (int32_t i = 0; i < vertexCount; ++i)
            if (Offset(A, edge(i) + 4, edge(i)) > rmin)
                return 0;
        for (int c = 0; c < 4; ++c)
            out[c] = B[c] - (dB + r) * D[c];
        return 1;
    }

    const float t = -dA / nD;
    if (!(t >= 0.0f))
        return 0;
    const Interval face = r == 0.0f ? Interval{t, t} : Crossing(t, r, dA != 0.0f ? dA : dB);
    if (face.end < 0.0f || face.start > L)
        return 0;
    const float t0 = std::max(face.start, 0.0f), t1 = std::min(face.end, L);

    std::vector<Interval> intervals;
    intervals.reserve(vertexCount);
    for (int32_t i = 0; i < vertexCount; ++i) {
        const float* m = edge(i);
        const float* E = edge(i) + 4;
        const float mD = Dot3(m, D);
        const float ea = Offset(A, E, m);
        Interval v;
        if (TruncateTo3Decimals(mD) == 0.0) {
            if (ea > rmin)
                return 0;
            v = {t0, t1};
        } else {
            const float eb = Offset(B, E, m);
            const Interval c = Crossing(-ea / mD, rmin, ea != 0.0f ? ea : eb);
            const int sa = eb >= 0.0f ? 1 : -1, sb = ea >= 0.0f ? 1 : -1;
            if (sa == sb && std::fabs(ea) < std::fabs(eb))
                v = sa == 1 ? Interval{t0, c.end} : Interval{c.start, t1};
            else
                v = sa == 1 ? Interval{c.start, t1} : Interval{t0, c.end};
        }
        if (!(v.start <= v.end) || v.end < t0 || v.start > t1)
            return 0;
        intervals.push_back({std::max(v.start, t0), std::min(v.end, t1)});
    }

    // The first time inside every edge's interval.
    bool found = false;
    float best = 0.0f;
    for (const Interval& c : intervals) {
        bool accepted = true;
        for (const Interval& o : intervals)
            accepted = accepted && o.start <= c.start && c.start <= o.end;
        if (accepted && (!found || c.start < best)) {
            best = c.start;
            found = true;
        }
    }
    if (!found)
        return 0;
    for (int c = 0; c < 4; ++c)
        out[c] = A[c] + best * D[c];
    return 1;
}

int LPolygon::ContainsPointXZ(const float p[4], float tolerance) const
{
    for (int32_t i = 0; i < vertexCount; ++i) {
        const int32_t j = (i + 1) % vertexCount;
        const float* vi = vertices[size_t(i)]->localPos;
        float e[2], s, dp[2];
        DirectionXZ(vi, vertices[size_t(j)]->localPos, e);
        AwayFromLine(p, vi, e, &s, dp);
        for (int32_t k = 0; k < vertexCount; ++k) {
            if (k == i || k == j)
                continue;
            float sk, dk[2];
            AwayFromLine(vertices[size_t(k)]->localPos, vi, e, &sk, dk);
            if (dk[0] * dp[0] + dk[1] * dp[1] < 0.0f && tolerance < std::fabs(s))
                return 0;
        }
    }
    return 1;
}

int LPolygon::FindPlanePoint(const float p[4], float side, float q[4], float tolerance) const
{
    if (vertexCount < 3 || planes.size() < size_t(vertexCount + 1) * kPlaneFloats)
        return 0;
    const float* n = &planes[0];
    const float* P0 = &planes[4];
    if (TruncateTo3Decimals(n[1]) == 0.0 || !ContainsPointXZ(p, tolerance))
        return 0;
    // q = P0 + (-n) x (d x (-n)): p moved along the normal onto the plane.
    const float m[3] = {-n[0], -n[1], -n[2]};
    const float d[3] = {p[0] - P0[0], p[1] - P0[1], p[2] - P0[2]};
    float dm[3], along[3];
    Cross(d, m, dm);
    Cross(m, dm, along);
    for (int c = 0; c < 3; ++c)
        q[c] = P0[c] + along[c];
    q[3] = planes[3];
    const double a = TruncateTo3Decimals(side);
    const double b = TruncateTo3Decimals(q[1] - p[1]);
    return a == b || (a >= 0.0) == (b >= 0.0);
}
