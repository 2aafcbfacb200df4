// The floor query as the tree defines it, by every polygon, for the plain loops that the tree's
// answers are checked and measured against.
#pragma once

#include <cmath>

#include "engine3d/L3DObject.h"
#include "engine3d/LPolygon.h"

// A floor polygon whose box holds p in x and z offers its distance from p to the lower output
// when its plane lies below p, else to the higher one; each output keeps the smaller value.
inline void OfferFloorCandidate(const LPolygon& polygon, const float p[4], float* lower, float* higher,
                                float tolerance = 0)
{
    if (!(polygon.axisFlags & kAxisNegY) || !polygon.BoundsContainXZ(p))
        return;
    float q[4];
    float* out = nullptr;
    if (polygon.FindPlanePoint(p, -1.0f, q, tolerance))
        out = lower;
    else if (polygon.FindPlanePoint(p, 1.0f, q, tolerance))
        out = higher;
    if (!out)
        return;
    const float d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (distance < *out)
        *out = distance;
}

// The end of every query call: both outputs truncated to three decimals, and both 0 when one
// found nothing and the other is at most 0.
inline void FinishFloorQuery(float* lower, float* higher)
{
    *lower = float(TruncateTo3Decimals(*lower));
    *higher = float(TruncateTo3Decimals(*higher));
    const float none = 9999999.0f;
    if ((*lower == none && *higher <= 0.0f) || (*higher == none && *lower <= 0.0f))
        *lower = *higher = 0.0f;
}

// The tree's query walking every polygon of every node in list order; both outputs start at
// 9999999.0.
inline void PlainFloorWalk(const L3DObject* node, const float p[4], float* lower, float* higher, float tolerance = 0)
{
    if (node->PointInWorldBoundsXZ(p)) {
        for (int32_t i = 0; i < node->GetPolygonCount(0); ++i)
            OfferFloorCandidate(*node->GetPolygon(i), p, lower, higher, tolerance);
        node->ForEachChild([&](L3DObject* c) { PlainFloorWalk(c, p, lower, higher, tolerance); });
    }
    FinishFloorQuery(lower, higher);
}
