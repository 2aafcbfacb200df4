// Plane construction and ray crossing.
#include "engine3d/LPlane.h"

#include <cmath>

// Builds a plane from three points and finds where a ray crosses one. Both methods work in double
// precision and narrow to float only for the stored or returned values. They share the form n . p
// = d, so the ray test gets the start's signed distance by subtracting d.
void LPlane::FromPoints(const float* p0, const float* p1, const float* p2)
{
    const double ax = double(p0[0]) - p1[0], ay = double(p0[1]) - p1[1], az = double(p0[2]) - p1[2];
    const double bx = double(p0[0]) - p2[0], by = double(p0[1]) - p2[1], bz = double(p0[2]) - p2[2];
    double x = ay * bz - az * by, y = az * bx - ax * bz, z = ax * by - ay * bx;
    const double len = std::sqrt(x * x + y * y + z * z);
    if (len == 0.0) {
        x = y = z = 0.0;
    } else {
        x /= len;
        y /= len;
        z /= len;
    }
    nx = float(x);
    ny = float(y);
    nz = float(z);
    // Taken from the rounded float normal, so d agrees with the normal that IntersectRay reads
    // back.
    d = float(double(nx) * p0[0] + double(ny) * p0[1] + double(nz) * p0[2]);
}

int LPlane::IntersectRay(const float* start, const float* direction, float* out) const
{
    const double d0 = double(nx) * start[0] + double(ny) * start[1] + double(nz) * start[2] - d;
    const double nv = double(nx) * direction[0] + double(ny) * direction[1] + double(nz) * direction[2];
    // nv is the change in signed distance per unit of t. Below 0.01 in size only a start exactly
    // on the plane hits, at the start itself.
    if (std::fabs(nv) < 0.01) {
        if (d0 != 0.0)
            return 0;
        out[0] = start[0];
        out[1] = start[1];
        out[2] = start[2];
        return 1;
    }
    // The signed distance is linear along the ray: the plane lies ahead when the start is on
    // it or the ray heads toward its other side.
    if (!(d0 == 0.0 || (d0 > 0.0 && nv < 0.0) || (d0 < 0.0 && nv > 0.0)))
        return 0;
    // Solves d0 + nv * t = 0: d0 = 6 and nv = -2 give t = 3.
    const double t = -d0 / nv;
    const float hit[3] = {float(start[0] + direction[0] * t), float(start[1] + direction[1] * t),
                          float(start[2] + direction[2] * t)};
    if (!std::isfinite(hit[0]) || !std::isfinite(hit[1]) || !std::isfinite(hit[2]))
        return 0;
    out[0] = hit[0];
    out[1] = hit[1];
    out[2] = hit[2];
    return 1;
}
