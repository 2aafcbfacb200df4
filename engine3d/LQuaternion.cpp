// Quaternion arithmetic of the rotation tracks.
#include "engine3d/LQuaternion.h"

#include <cmath>

#include "engine3d/LMatrix.h"

// Builds, combines and interpolates rotations held as four floats, working mostly in double and
// rounding as results are stored. Rotations use the half angle, so an angle of pi about a unit
// axis gives w near 0 and the axis itself as vector part. QuatLogRatio and QuatExp convert between
// rotation differences and plain vectors, QuatSlerp blends two keys, and QuatToMatrix turns the
// result into matrix rows. Inputs are not normalised on the way in.
void QuatFromAxisAngle(float angle, float ax, float ay, float az, LQuaternion* out)
{
    const double h = double(angle) / 2.0;
    const double s = std::sin(h);
    *out = {float(std::cos(h)), float(ax * s), float(ay * s), float(az * s)};
}

void QuatMultiply(const LQuaternion* a, const LQuaternion* b, LQuaternion* out)
{
    const double aw = a->w, ax = a->x, ay = a->y, az = a->z;
    const double bw = b->w, bx = b->x, by = b->y, bz = b->z;
    *out = {float(aw * bw - ax * bx - ay * by - az * bz), float(aw * bx + ax * bw + ay * bz - az * by),
            float(aw * by + ay * bw + az * bx - ax * bz), float(aw * bz + az * bw + ax * by - ay * bx)};
}

static double Dot(const LQuaternion* a, const LQuaternion* b)
{
    return double(a->w) * b->w + double(a->x) * b->x + double(a->y) * b->y + double(a->z) * b->z;
}

float QuatDot(const LQuaternion* a, const LQuaternion* b) { return float(Dot(a, b)); }

void QuatInverse(const LQuaternion* q, LQuaternion* out)
{
    // Divides by the length, not its square, so the result is the conjugate at unit length: (2, 0,
    // 0, 0) gives (1, 0, 0, 0).
    const double n = std::sqrt(Dot(q, q));
    if (n == 0.0) {
        *out = {1.0f, -0.0f, -0.0f, -0.0f};
        return;
    }
    *out = {float(q->w / n), float(-q->x / n), float(-q->y / n), float(-q->z / n)};
}

void QuatExp(const LQuaternion* q, LQuaternion* out)
{
    const double t = std::sqrt(double(q->x) * q->x + double(q->y) * q->y + double(q->z) * q->z);
    // sin(t) / t tends to 1 as t nears 0, so a zero vector gives the identity without a division
    // by zero.
    const double k = t > 0.0 ? std::sin(t) / t : 1.0;
    *out = {float(std::cos(t)), float(k * q->x), float(k * q->y), float(k * q->z)};
}

void QuatLog(const LQuaternion* q, LQuaternion* out)
{
    double a;
    if (q->w == 0.0f)
        a = 1.5707964f;
    else
        a = std::atan(std::sqrt(double(q->x) * q->x + double(q->y) * q->y + double(q->z) * q->z) / q->w);
    *out = {0.0f, float(a * q->x), float(a * q->y), float(a * q->z)};
}

void QuatLogRatio(const LQuaternion* a, const LQuaternion* b, LQuaternion* out)
{
    const double sq = Dot(a, a);
    // Here the conjugate is divided by the squared length, giving the exact inverse of a non-unit
    // a as well.
    const double k = sq == 1.0 ? 1.0 : 1.0 / sq;
    const LQuaternion ai = {float(k * a->w), float(-k * a->x), float(-k * a->y), float(-k * a->z)};
    LQuaternion r;
    QuatMultiply(&ai, b, &r);
    const double s = std::sqrt(double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z);
    const double c = Dot(a, b) / (std::sqrt(sq) * std::sqrt(Dot(b, b)));
    double angle = c == 0.0 ? double(1.5707964f) : std::atan(s / c);
    // With s 0 the vector part of r is zero too, so skipping the division still gives a zero
    // result.
    if (s != 0.0)
        angle /= s;
    *out = {0.0f, float(angle * r.x), float(angle * r.y), float(angle * r.z)};
}

void QuatSlerp(const LQuaternion* a, const LQuaternion* b, float spin, float t, LQuaternion* out)
{
    const float cs = float(Dot(a, b));
    double k0, k1;
    // Near-parallel keys are blended linearly, as sin(w) would be close to 0. This also catches a
    // dot rounded just above 1, for which acos has no value. Spin has no effect here.
    if (1.0f - std::fabs(cs) < 1e-6f) {
        k0 = 1.0 - t;
        k1 = t;
    } else {
        const double w = std::acos(double(cs));
        // Each unit of spin adds pi to the half angle, a whole turn. With spin 1 and t 1 the
        // weights are 0 and -1, giving -b, the same rotation as b.
        const double phase = float((spin * 3.14159265359 + w) * t);
        const double inv = float(1.0 / std::sin(w));
        k0 = std::sin(w - phase) * inv;
        k1 = std::sin(phase) * inv;
    }
    *out = {float(k0 * a->w + k1 * b->w), float(k0 * a->x + k1 * b->x), float(k0 * a->y + k1 * b->y),
            float(k0 * a->z + k1 * b->z)};
}

void QuatToMatrix(const LQuaternion* q, LMatrix* out)
{
    const double w = q->w, x = q->x, y = q->y, z = q->z;
    float* M = out->m;
    M[0] = float(1.0 - (2 * y * y + 2 * z * z));
    M[1] = float(2 * x * y - 2 * w * z);
    M[2] = float(2 * x * z + 2 * w * y);
    M[3] = 0.0f;
    M[4] = float(2 * x * y + 2 * w * z);
    M[5] = float(1.0 - (2 * x * x + 2 * z * z));
    M[6] = float(2 * y * z - 2 * w * x);
    M[7] = 0.0f;
    M[8] = float(2 * x * z - 2 * w * y);
    M[9] = float(2 * y * z + 2 * w * x);
    M[10] = float(1.0 - (2 * x * x + 2 * y * y));
    M[11] = 0.0f;
}

void QuatToMatrixMirrorX(const LQuaternion* q, LMatrix* out)
{
    // Mirroring x keeps turns about x and reverses those about y and z; in the matrix, M[1], M[2],
    // M[4] and M[8] change sign.
    const LQuaternion m = {q->w, q->x, -q->y, -q->z};
    QuatToMatrix(&m, out);
}

void QuatToMatrixMirrorY(const LQuaternion* q, LMatrix* out)
{
    const LQuaternion m = {q->w, -q->x, q->y, -q->z};
    QuatToMatrix(&m, out);
}

void QuatToMatrixMirrorZ(const LQuaternion* q, LMatrix* out)
{
    const LQuaternion m = {q->w, -q->x, -q->y, q->z};
    QuatToMatrix(&m, out);
}
