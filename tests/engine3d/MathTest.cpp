// Matrices, planes and quaternions of the 3D engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "engine3d/LMatrix.h"
#include "engine3d/LPlane.h"
#include "engine3d/LQuaternion.h"

namespace {

// The float nearest to pi / 2. It lies a little above the true value, so its cosine is about
// -4.4e-8 and not 0, while its sine rounds to exactly 1.
constexpr float kHalfPi = 1.5707964f;

// Compares three rows of four. Elements 12 to 15 are left out, so a result whose fourth row was
// never written can be passed. A tolerance of 0 asks for equal values, yet +0 and -0 still count
// as equal.
void ExpectMatrixNear(const LMatrix& a, const LMatrix& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// Compares component by component: q and -q describe the same rotation but do not pass as equal
// here.
void ExpectQuat(const LQuaternion& q, float w, float x, float y, float z)
{
    EXPECT_NEAR(q.w, w, 1e-6f);
    EXPECT_NEAR(q.x, x, 1e-6f);
    EXPECT_NEAR(q.y, y, 1e-6f);
    EXPECT_NEAR(q.z, z, 1e-6f);
}

}  // namespace

TEST(Matrix, EulerRoundTrips)
{
    struct Case {
        const char* name;
        float in[3];
        float out[3];
    };
    // With y at a quarter turn, x and z turn about the same axis and only their sum can be
    // recovered: 0.3 + 0.5 comes back as x = 0.8 with z = 0.
    const Case cases[] = {
        {"zero angles", {0, 0, 0}, {0, 0, 0}},
        {"plain angles", {0.3f, 0.4f, 0.5f}, {0.3f, 0.4f, 0.5f}},
        {"gimbal: y a quarter turn folds z into x", {0.3f, kHalfPi, 0.5f}, {0.8f, kHalfPi, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LMatrix m = kIdentityMatrix;
        MatrixFromEuler(c.in[0], c.in[1], c.in[2], &m, nullptr);
        float a[3];
        MatrixToEuler(&m, a);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[i], c.out[i], 1e-4f) << "angle " << i;
    }
    LMatrix m;
    MatrixFromEuler(0, 0, 0, &m, nullptr);
    ExpectMatrixNear(m, kIdentityMatrix, 0);
    MatrixFromEuler(0, kHalfPi, 0, &m, nullptr);
    // Exact on purpose: element 8 holds the sine of y, and the sine of this float rounds to 1.
    EXPECT_EQ(m.m[8], 1.0f);
    const float t[3] = {1, 2, 3};
    // The translation is the last column of the three rows, elements 3, 7 and 11. A null pointer,
    // as in the calls above, gives none.
    MatrixFromEuler(0, 0, 0, &m, t);
    EXPECT_EQ(m.m[3], 1.0f);
    EXPECT_EQ(m.m[7], 2.0f);
    EXPECT_EQ(m.m[11], 3.0f);
}

TEST(Matrix, ToEulerClampsElementEight)
{
    LMatrix m = kIdentityMatrix;
    // An arcsine of 1.5 would be NaN, so the element has to be limited to 1 first, which makes y a
    // quarter turn. Elements 0 and 10 are zeroed because that turn leaves nothing there, and z
    // comes back as 0 as in the gimbal case.
    m.m[8] = 1.5f;
    m.m[0] = m.m[10] = 0.0f;
    float a[3];
    MatrixToEuler(&m, a);
    EXPECT_NEAR(a[1], kHalfPi, 1e-6f);
    EXPECT_EQ(a[2], 0.0f);
}

TEST(Matrix, Inverses)
{
    LMatrix zeroRow = kIdentityMatrix;
    // The first row is now all zeros, so it has no length to divide by. Both inverses answer this
    // with 0 and an identity matrix in the output.
    zeroRow.m[0] = 0.0f;
    LMatrix out;
    MatrixZero(&out);
    EXPECT_EQ(MatrixInverse(&zeroRow, &out), 0);
    ExpectMatrixNear(out, kIdentityMatrix, 0);
    // Cleared again, or the identity left by the call before would satisfy the next check.
    MatrixZero(&out);
    EXPECT_EQ(MatrixInvertRowScale(&zeroRow, &out), 0);
    ExpectMatrixNear(out, kIdentityMatrix, 0);

    const float t[3] = {1, 2, 3};
    LMatrix r;
    MatrixFromEuler(0.3f, 1.1f, -0.7f, &r, t);
    LMatrix inv = r;
    ASSERT_EQ(MatrixInverse(&inv, &inv), 1);  // in place
    // For a rotation with a translation t, the inverse is the transposed rotation with the
    // translation turned back and negated. Row 0 of the new translation is -(m0 x 1 + m4 x 2 + m8
    // x 3).
    for (int row = 0; row < 3; ++row) {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(inv.m[4 * row + k], r.m[4 * k + row], 1e-6f);
        const float expected = -(r.m[row] * 1 + r.m[4 + row] * 2 + r.m[8 + row] * 3);
        EXPECT_NEAR(inv.m[4 * row + 3], expected, 1e-5f);
    }
    LMatrix product;
    MatrixMultiply(&inv, &r, &product);
    ExpectMatrixNear(product, kIdentityMatrix);

    LMatrix scaled = kIdentityMatrix;
    scaled.m[0] = 2.0f;
    scaled.m[3] = 7.0f;
    // Only the 3 x 3 part is inverted: the scale 2 becomes 0.5, while the translation stays 7 and
    // does not become -3.5.
    EXPECT_EQ(MatrixInvertRowScale(&scaled, &out), 1);
    EXPECT_EQ(out.m[0], 0.5f);
    EXPECT_EQ(out.m[3], 7.0f);
}

TEST(Matrix, MultiplyAppliesTheRightOperandFirstAndMayAlias)
{
    LMatrix a, b;
    MatrixFromEuler(0, 0, kHalfPi, &a, nullptr);  // a quarter turn about z
    const float t[3] = {1, 0, 0};
    MatrixFromEuler(0, 0, 0, &b, t);  // a move along x
    LMatrix ab;
    MatrixMultiply(&a, &b, &ab);
    // The move first, then the turn: the translation turns too.
    EXPECT_NEAR(ab.m[3], 0.0f, 1e-6f);
    // The turn takes (1, 0, 0) to (0, 1, 0). With the operands applied the other way round the
    // translation would have stayed (1, 0, 0).
    EXPECT_NEAR(ab.m[7], 1.0f, 1e-6f);
    LMatrix alias = a;
    // The output is the left operand here and the right one below. Elements written too early
    // would be read back as input, and the zero tolerance shows that.
    MatrixMultiply(&alias, &b, &alias);
    ExpectMatrixNear(alias, ab, 0);
    alias = b;
    MatrixMultiply(&a, &alias, &alias);
    ExpectMatrixNear(alias, ab, 0);

    const float v[3] = {1, 0, 0};
    // The 99 shows that just three components are written; the 77s below show the same for two.
    float o[4] = {0, 0, 0, 99};
    MatrixRotateVector(&a, v, o);
    EXPECT_NEAR(o[0], 0, 1e-6f);
    EXPECT_NEAR(o[1], 1, 1e-6f);
    EXPECT_EQ(o[3], 99);
    float xy[4] = {0, 0, 77, 77};
    MatrixTransformXY(&a, v, xy);
    EXPECT_NEAR(xy[1], 1, 1e-6f);
    EXPECT_EQ(xy[2], 77);
}

TEST(Matrix, TimesIdentityIsTheProductBitForBit)
{
    // Signed zeros in every mix, with infinities, NaN and subnormals now and then.
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-42f, -1e-42f, INFINITY, NAN};
    // A fixed seed, so that a failing round can be repeated.
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> value(-3, 3);
    std::uniform_int_distribution<int> pick(0, 15);
    for (int round = 0; round < 20000; ++round) {
        LMatrix a, product, shortcut;
        for (int i = 0; i < 16; ++i) {
            const int s = pick(rng);
            // Picks 0 to 5 give zeros, ones and subnormals, 8 to 15 a random value. Infinity and
            // NaN, picks 6 and 7, are let in on every sixteenth round only: infinity times 0 is
            // NaN and spreads over its row, which would hide the signs of zeros there.
            a.m[i] = s < 8 && (s < 6 || round % 16 == 0) ? special[s] : value(rng);
            product.m[i] = shortcut.m[i] = float(i);  // the fourth row is left as it was
        }
        MatrixMultiply(&a, &kIdentityMatrix, &product);
        MatrixTimesIdentity(&a, &shortcut);
        for (int i = 0; i < 16; ++i) {
            // The bytes are compared because == takes -0 for +0. Two NaNs pass whatever their bits
            // are.
            const bool same = std::memcmp(&product.m[i], &shortcut.m[i], sizeof(float)) == 0 ||
                              (std::isnan(product.m[i]) && std::isnan(shortcut.m[i]));
            ASSERT_TRUE(same) << "round " << round << " element " << i << ": " << product.m[i] << " "
                              << shortcut.m[i];
        }
    }
    LMatrix alias = kIdentityMatrix;
    // A plain copy would keep this -0. The product adds 1 x 0 and -0 x 1, and +0 plus -0 is +0.
    alias.m[1] = -0.0f;
    alias.m[4] = -0.0f;
    MatrixTimesIdentity(&alias, &alias);
    EXPECT_FALSE(std::signbit(alias.m[1]));  // +0 from 1 x 0
}

TEST(Plane, FromPoints)
{
    LPlane p;
    p.reserved = 0;
    // Three points on one line span no area, so the normal has no length. It has to stay zero
    // instead of being divided by that length.
    const float a[3] = {0, 0, 0}, b[3] = {1, 1, 1}, c[3] = {2, 2, 2};
    p.FromPoints(a, b, c);
    EXPECT_EQ(p.nx, 0.0f);
    EXPECT_EQ(p.ny, 0.0f);
    EXPECT_EQ(p.nz, 0.0f);
    EXPECT_EQ(p.d, 0.0f);
    const float q0[3] = {0, 2, 0}, q1[3] = {1, 2, 0}, q2[3] = {0, 2, 1};
    p.FromPoints(q0, q1, q2);
    // The sign of the normal depends on the order of the points, so only its size is checked. The
    // next line ties d to that sign: d is the normal times a point of the plane, here 2 x ny.
    EXPECT_NEAR(std::fabs(p.ny), 1.0f, 1e-6f);
    EXPECT_NEAR(p.d, 2.0f * p.ny, 1e-6f);
}

TEST(Plane, IntersectRay)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float start[3];
        float direction[3];
        int result;
        float hit[3];
    };
    // The direction need not have length 1. In the slanted case y falls from 4 by 0.25 a step,
    // which takes 16 steps, and x arrives at 2 + 16 x 0.5 = 10. Both sides of the plane count. At
    // 1e30 a product of two coordinates would overflow a float.
    const Case cases[] = {
        {"down onto the plane", {0, 5, 0}, {0, -1, 0}, 1, {0, 0, 0}},
        {"away from the plane", {0, 5, 0}, {0, 1, 0}, 0, {}},
        {"nearly parallel", {0, 5, 0}, {1, 0.005f, 0}, 0, {}},
        {"parallel from the plane", {3, 0, 4}, {1, 0, 0}, 1, {3, 0, 4}},
        {"up from the plane", {3, 0, 4}, {0, 1, 0}, 1, {3, 0, 4}},
        {"slanted, short direction", {2, 4, 0}, {0.5f, -0.25f, 0}, 1, {10, 0, 0}},
        {"from below", {0, -1e6f, 0}, {0, 1, 0}, 1, {0, 0, 0}},
        {"from NaN", {nan, nan, nan}, {0, -1, 0}, 0, {}},
        {"along NaN", {0, 5, 0}, {nan, nan, nan}, 0, {}},
        {"from infinity", {0, inf, 0}, {0, -1, 0}, 0, {}},
        {"from 1e30", {0, 1e30f, 0}, {0, -1, 0}, 1, {0, 0, 0}},
        {"from 1e30 sideways", {1e30f, 1e30f, 0}, {1, -1, 0}, 1, {2e30f, 0, 0}},
    };
    LPlane plane;
    plane.Set(0, 1, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float out[3] = {-7, -7, -7};
        EXPECT_EQ(plane.IntersectRay(c.start, c.direction, out), c.result);
        if (c.result) {
            for (int i = 0; i < 3; ++i) {
                // The tolerance grows with the coordinate: a hit at 2e30 may be off by 2e24, far
                // more than the spacing of floats there, while a hit at 0 may be off by 1e-5.
                EXPECT_NEAR(out[i], c.hit[i], std::fabs(c.hit[i]) * 1e-6f + 1e-5f);
            }
        }
    }
}

TEST(Quaternion, EdgeCases)
{
    // The components hold the cosine and sine of half the angle: this is a turn by 0.6 about x,
    // the next one by 1.8 about y.
    const LQuaternion a = {std::cos(0.3f), std::sin(0.3f), 0, 0};
    const LQuaternion b = {std::cos(0.9f), 0, std::sin(0.9f), 0};
    LQuaternion q;
    QuatSlerp(&a, &b, 0, 0, &q);
    ExpectQuat(q, a.w, a.x, a.y, a.z);
    QuatSlerp(&a, &b, 0, 1, &q);
    ExpectQuat(q, b.w, b.x, b.y, b.z);
    // Equal ends enclose no angle, and the spherical weights would divide by its sine, 0.
    QuatSlerp(&a, &a, 0, 0.25f, &q);  // the linear branch
    ExpectQuat(q, a.w, a.x, a.y, a.z);

    const LQuaternion zero = {0, 0, 0, 0};
    QuatInverse(&zero, &q);
    EXPECT_EQ(q.w, 1.0f);
    // The vector part is negated even for the zero quaternion. Only the sign bit shows it, as -0
    // equals 0.
    EXPECT_TRUE(std::signbit(q.x) && std::signbit(q.y) && std::signbit(q.z));
    const LQuaternion two = {2, 0, 0, 0};
    QuatInverse(&two, &q);
    // The result is brought to length 1: 2 gives 1 and not the reciprocal 0.5.
    ExpectQuat(q, 1, 0, 0, 0);

    const LQuaternion five = {5, 0, 0, 0};
    // The scalar part 5 has no influence; a zero vector part gives the identity.
    QuatExp(&five, &q);
    ExpectQuat(q, 1, 0, 0, 0);

    const LQuaternion pure = {0, 1, 0, 0};
    QuatLog(&pure, &q);
    ExpectQuat(q, 0, kHalfPi, 0, 0);
    const LQuaternion half = {std::cos(0.5f), std::sin(0.5f), 0, 0};
    QuatLog(&half, &q);
    // The vector part is multiplied by the angle without being divided by its sine: 0.5 x 0.479 =
    // 0.240, not 0.5. In the pure case above the sine is 1, so the difference does not show.
    ExpectQuat(q, 0, 0.5f * std::sin(0.5f), 0, 0);

    QuatFromAxisAngle(1.0f, 0, 0, 2, &q);  // the axis as given
    // An axis of length 2 gives a vector part twice as long, so a caller who needs a unit
    // quaternion must pass a unit axis.
    ExpectQuat(q, std::cos(0.5f), 0, 0, 2 * std::sin(0.5f));
    LQuaternion m;
    QuatMultiply(&a, &b, &m);
    EXPECT_NEAR(QuatDot(&m, &m), 1.0f, 1e-6f);
    LQuaternion ratio;
    QuatLogRatio(&a, &a, &ratio);
    ExpectQuat(ratio, 0, 0, 0, 0);
}

TEST(Quaternion, ToMatrixAndMirrors)
{
    LQuaternion q;
    QuatFromAxisAngle(0.7f, 0, 0, 1, &q);
    LMatrix fromQuat, fromEuler;
    QuatToMatrix(&q, &fromQuat);
    MatrixFromEuler(0, 0, 0.7f, &fromEuler, nullptr);
    ExpectMatrixNear(fromQuat, fromEuler);
    LMatrix mirrored;
    QuatToMatrixMirrorZ(&q, &mirrored);  // (w, -x, -y, z): the same turn about z
    ExpectMatrixNear(mirrored, fromQuat);
    QuatToMatrixMirrorX(&q, &mirrored);  // z negated: the opposite turn
    MatrixFromEuler(0, 0, -0.7f, &fromEuler, nullptr);
    ExpectMatrixNear(mirrored, fromEuler);
    // The turn has neither an x nor a y component, so the mirrors in X and Y give the same matrix
    // here.
    QuatToMatrixMirrorY(&q, &mirrored);
    ExpectMatrixNear(mirrored, fromEuler);
}
