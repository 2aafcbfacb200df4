// A plane as a unit normal and its distance from the origin: the signed distance of p is
// n . p - d.
#pragma once

#include <cstdint>

struct LPlane {
    float nx, ny, nz;
    uint32_t reserved;  // always 0
    float d;

    void Set(float x, float y, float z, float distance)
    {
        nx = x;
        ny = y;
        nz = z;
        reserved = 0;
        d = distance;
    }
    // Normal = normalised (p0 - p1) x (p0 - p2), (0, 0, 0) for collinear points; d = n . p0.
    void FromPoints(const float* p0, const float* p1, const float* p2);
    // 1 with the crossing of the ray from start along direction in out, else 0 (parallel,
    // moving away, or a crossing that is not a finite point).
    int IntersectRay(const float* start, const float* direction, float* out) const;
};
