// The engine's orientation and transform type and its operations. Row-major 4x4 floats of
// which only the 3x4 affine part means anything (translation in elements 3, 7 and 11; the
// fourth row is never read); points are column vectors, so A x B applies B first.
#pragma once

#include <cstdint>

struct LMatrix {
    float m[16];
};

// Elements 0, 5 and 10 are 1, all others (element 15 too) 0.
extern const LMatrix kIdentityMatrix;

inline int MatrixZero(LMatrix* out)
{
    for (float& e : out->m)
        e = 0.0f;
    return 0;
}
inline void MatrixIdentity(LMatrix* out) { *out = kIdentityMatrix; }
inline void MatrixCopy(const LMatrix* source, LMatrix* destination) { *destination = *source; }

// The 3x3 part of A B as MatrixMultiply gives it, the rest of out left as it was; out is
// neither A nor B.
inline void MatrixMultiplyRotation(const LMatrix* a, const LMatrix* b, LMatrix* out)
{
    const float* A = a->m;
    const float* B = b->m;
    for (int row = 0; row < 3; ++row) {
        const double a0 = A[4 * row], a1 = A[4 * row + 1], a2 = A[4 * row + 2];
        for (int c = 0; c < 3; ++c)
            out->m[4 * row + c] = float(a0 * B[c] + a1 * B[4 + c] + a2 * B[8 + c]);
    }
}

// out = A B with B's fourth row taken as (0, 0, 0, 1); out may be A or B. The fourth row of
// out is left as it was. Sums in double, rounded once.
inline void MatrixMultiply(const LMatrix* a, const LMatrix* b, LMatrix* out)
{
    const float* A = a->m;
    const float* B = b->m;
    LMatrix r;
    MatrixMultiplyRotation(a, b, &r);
    for (int row = 0; row < 3; ++row)
        r.m[4 * row + 3] = float(double(A[4 * row]) * B[3] + double(A[4 * row + 1]) * B[7] +
                                 double(A[4 * row + 2]) * B[11] + double(A[4 * row + 3]));
    for (int i = 0; i < 12; ++i)
        out->m[i] = r.m[i];
}

// out = A I as MatrixMultiply gives it, without its products: an entry of A that is not zero,
// else the sign its sum of zero terms takes; out may be A.
void MatrixTimesIdentity(const LMatrix* a, LMatrix* out);

// 1, or 0 with out the identity when a row of the 3x3 part has length 0. Exact for a rotation
// with uniform scale. out may be source.
int MatrixInverse(const LMatrix* source, LMatrix* out);
// Each row of the 3x3 part divided by its squared length, translation kept; 0 and the
// identity when a row has length 0.
int MatrixInvertRowScale(const LMatrix* source, LMatrix* out);
// Angles x, y, z of the matrix as MatrixFromEuler builds it, each normalised.
void MatrixToEuler(const LMatrix* matrix, float angles[3]);
// M = Rz(az) Ry(-ay) Rx(ax), translation from the three floats or 0; the fourth row is left.
void MatrixFromEuler(float ax, float ay, float az, LMatrix* out, const float* translation);

// out.x, y, z = the 3x3 part times v; out[3] is not written.
inline void MatrixRotateVector(const LMatrix* m, const float* v, float* out)
{
    const float* M = m->m;
    const double x = v[0], y = v[1], z = v[2];
    const float ox = float(M[0] * x + M[1] * y + M[2] * z);
    const float oy = float(M[4] * x + M[5] * y + M[6] * z);
    const float oz = float(M[8] * x + M[9] * y + M[10] * z);
    out[0] = ox;
    out[1] = oy;
    out[2] = oz;
}

// Only out.x and out.y.
inline void MatrixTransformXY(const LMatrix* m, const float* v, float* out)
{
    const float* M = m->m;
    const double x = v[0], y = v[1], z = v[2];
    const float ox = float(M[0] * x + M[1] * y + M[2] * z);
    const float oy = float(M[4] * x + M[5] * y + M[6] * z);
    out[0] = ox;
    out[1] = oy;
}
