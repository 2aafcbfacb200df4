// Matrix inverses and the conversions between Euler angles and matrices.
#include "engine3d/LMatrix.h"

#include <cmath>
#include <cstring>

#include "engine3d/NormalizeAngle.h"

const LMatrix kIdentityMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}};

namespace {

double RowLengthSquared(const float* S, int row)
{
    return double(S[4 * row]) * S[4 * row] + double(S[4 * row + 1]) * S[4 * row + 1] +
           double(S[4 * row + 2]) * S[4 * row + 2];
}

}  // namespace

void MatrixTimesIdentity(const LMatrix* a, LMatrix* out)
{
    uint32_t bits[12];
    std::memcpy(bits, a->m, sizeof bits);
    // Infinities and NaN make NaN products: the product itself gives them.
    uint32_t finite = 1;
    for (uint32_t b : bits)
        finite &= (b & 0x7F800000u) != 0x7F800000u;
    if (!finite) {
        MatrixMultiply(a, &kIdentityMatrix, out);
        return;
    }
    for (int row = 0; row < 3; ++row) {
        uint32_t* x = &bits[4 * row];
        // Each sum adds the entry to the others times 0, which carry their signs; a sum of zeros
        // is -0 only when every term is. A zero entry of the 3x3 part is then -0 exactly when
        // the row's three are (it is one of them), and the translation's when it is -0 too:
        // either way the entry's bits masked with the sign that the row's zeros share.
        const uint32_t zero = x[0] & x[1] & x[2] & 0x80000000u;
        for (int c = 0; c < 4; ++c)
            x[c] &= (x[c] & 0x7FFFFFFFu) ? 0xFFFFFFFFu : zero;
    }
    std::memcpy(out->m, bits, sizeof bits);
}

int MatrixInverse(const LMatrix* source, LMatrix* out)
{
    const float* S = source->m;
    LMatrix r = kIdentityMatrix;
    for (int row = 0; row < 3; ++row) {
        const double s = RowLengthSquared(S, row);
        if (s == 0.0) {
            *out = kIdentityMatrix;
            return 0;
        }
        for (int k = 0; k < 3; ++k)
            r.m[4 * row + k] = float(S[4 * k + row] / s);
    }
    for (int row = 0; row < 3; ++row)
        r.m[4 * row + 3] = float(-(double(r.m[4 * row]) * S[3] + double(r.m[4 * row + 1]) * S[7] +
                                   double(r.m[4 * row + 2]) * S[11]));
    for (int i = 0; i < 12; ++i)
        out->m[i] = r.m[i];
    return 1;
}

int MatrixInvertRowScale(const LMatrix* source, LMatrix* out)
{
    const float* S = source->m;
    float r[12];
    for (int row = 0; row < 3; ++row) {
        const double s = RowLengthSquared(S, row);
        if (s == 0.0) {
            *out = kIdentityMatrix;
            return 0;
        }
        for (int k = 0; k < 3; ++k)
            r[4 * row + k] = float(S[4 * row + k] / s);
        r[4 * row + 3] = S[4 * row + 3];
    }
    for (int i = 0; i < 12; ++i)
        out->m[i] = r[i];
    return 1;
}

void MatrixToEuler(const LMatrix* matrix, float angles[3])
{
    const float* M = matrix->m;
    double s = M[8];
    if (s > 1.0)
        s = 1.0;
    else if (s < -1.0)
        s = -1.0;
    const double c2 = 1.0 - s * s;
    double c;
    if (c2 < 1e-5) {
        s = s < 0.0 ? -1.0 : 1.0;
        c = 0.0;
    } else {
        c = std::sqrt(c2);
    }
    double ax, ay, az;
    if (c != 0.0) {
        const double inv = float(1.0 / c);
        ax = std::atan2(M[9] * inv, M[10] * inv);
        ay = std::atan2(s, c);
        az = std::atan2(M[4] * inv, M[0] * inv);
    } else {
        ax = s == 1.0 ? std::atan2(-double(M[1]), -double(M[2])) : std::atan2(double(M[1]), double(M[2]));
        ay = std::asin(s);
        az = 0.0;
    }
    angles[0] = NormalizeAngle(float(ax));
    angles[1] = NormalizeAngle(float(ay));
    angles[2] = NormalizeAngle(float(az));
}

void MatrixFromEuler(float ax, float ay, float az, LMatrix* out, const float* translation)
{
    const double sx = std::sin(double(ax)), cx = std::cos(double(ax));
    const double sy = std::sin(double(ay));
    const double cy = float(std::cos(double(ay)));
    const double sz = std::sin(double(az)), cz = std::cos(double(az));
    float* M = out->m;
    M[0] = float(cy * cz);
    M[1] = float(-cx * sz - sx * sy * cz);
    M[2] = float(sx * sz - cx * sy * cz);
    M[4] = float(cy * sz);
    M[5] = float(cx * cz - sx * sy * sz);
    M[6] = float(-sx * cz - cx * sy * sz);
    M[8] = float(sy);
    M[9] = float(sx * cy);
    M[10] = float(cx * cy);
    M[3] = translation ? translation[0] : 0.0f;
    M[7] = translation ? translation[1] : 0.0f;
    M[11] = translation ? translation[2] : 0.0f;
}
