#include <gtest/gtest.h>

#include <cmath>

#include "RecordingDriver.h"
#include "engine3d/L3DObject.h"
#include "engine3d/LPolygon.h"

namespace {

// One triangle of an object: its planes built.
struct Face : RecordingWorld {
    Face(const float (&v)[3][3]) : object(nullptr, &world), polygon(&object)
    {
        for (const auto& p : v)
            polygon.AddVertexCoords(p[0], p[1], p[2], 0, 0, 0, 0);
        polygon.BuildPlanes(0);
    }
    L3DObject object;
    LPolygon polygon;
};

// In the plane z = 0, facing +z.
constexpr float kFloorZ[3][3] = {{-100, -100, 0}, {100, -100, 0}, {0, 100, 0}};
// In the plane y = 0, seen from above.
constexpr float kFloorY[3][3] = {{-100, 0, -100}, {0, 0, 100}, {100, 0, -100}};

}  // namespace

TEST(PolygonCollision, TruncatesToThreeDecimals)
{
    EXPECT_DOUBLE_EQ(TruncateTo3Decimals(1.23456), 1.234);
    EXPECT_DOUBLE_EQ(TruncateTo3Decimals(-1.23456), -1.234);
    EXPECT_EQ(TruncateTo3Decimals(0.0009), 0.0);
    EXPECT_EQ(TruncateTo3Decimals(1e300), 1e300);
}

TEST(PolygonCollision, SweepHeadOn)
{
    struct Case {
        float r, stop;
    };
    // The centre stops r short of the plane, at least 15.
    for (const Case& c : {Case{5, -15}, Case{20, -20}}) {
        Face f(kFloorZ);
        const float A[4] = {0, 0, -100, 0}, B[4] = {0, 0, 50, 0}, D[4] = {0, 0, 1, 0};
        float out[4];
        ASSERT_EQ(f.polygon.SweepSphere(c.r, A, B, out, D, 150), 1) << c.r;
        EXPECT_FLOAT_EQ(out[2], c.stop) << c.r;
        EXPECT_EQ(out[0], 0.0f);
    }
    // A face whose axis flags hold 2 (facing -y) keeps the radius.
    const float wall[3][3] = {{-100, 0, -100}, {100, 0, -100}, {0, 0, 100}};
    Face w(wall);
    ASSERT_EQ(w.polygon.axisFlags & kAxisNegY, kAxisNegY);
    const float A[4] = {0, 100, 0, 0}, B[4] = {0, -50, 0, 0}, D[4] = {0, -1, 0, 0};
    float out[4];
    ASSERT_EQ(w.polygon.SweepSphere(5, A, B, out, D, 150), 1);
    EXPECT_FLOAT_EQ(out[1], 5);
    // Outside the edges, or from the front with culling on: no contact.
    Face f(kFloorZ);
    const float aside[4] = {0, 500, -100, 0}, asideEnd[4] = {0, 500, 50, 0};
    EXPECT_EQ(f.polygon.SweepSphere(5, aside, asideEnd, out, D, 150), 0);
    const float Dz[4] = {0, 0, -1, 0};
    const float front[4] = {0, 0, 100, 0}, frontEnd[4] = {0, 0, -50, 0};
    EXPECT_EQ(f.polygon.SweepSphere(5, front, frontEnd, out, Dz, 150), 0);
}

TEST(PolygonCollision, SweepGeneralPaths)
{
    Face f(kFloorZ);
    float out[4] = {9, 9, 9, 9};
    const float D[4] = {0.6f, 0, 0.8f, 0};
    const float A[4] = {-30, 0, -40, 0}, B[4] = {30, 0, 40, 0};
    // A ray (radius 0) answers where it crosses the face.
    ASSERT_EQ(f.polygon.SweepSphere(0, A, B, out, D, 1000), 1);
    EXPECT_NEAR(out[0], 0, 1e-3);
    EXPECT_NEAR(out[2], 0, 1e-3);
    // The face interval [43.75, 56.25] beyond the maximum distance: no contact.
    EXPECT_EQ(f.polygon.SweepSphere(5, A, B, out, D, 40), 0);
    EXPECT_EQ(f.polygon.SweepSphere(5, A, B, out, D, 50), 1);
    // Parallel to the face: never.
    const float Dx[4] = {1, 0, 0, 0};
    const float P[4] = {-60, 0, -10, 0}, Q[4] = {60, 0, -10, 0};
    EXPECT_EQ(f.polygon.SweepSphere(20, P, Q, out, Dx, 1000), 0);
    // Both ends on the face plane: the face interval is [0, 0], not 0 / 0.
    const float S[4] = {-45, 0, 0, 0};
    ASSERT_EQ(f.polygon.SweepSphere(5, S, S, out, D, 1000), 1);
    EXPECT_EQ(out[0], -45.0f);
    EXPECT_EQ(out[2], 0.0f);
    // A polygon without owner is not swept.
    LPolygon lone(nullptr);
    EXPECT_EQ(lone.SweepSphere(5, A, B, out, D, 1000), 0);
}

TEST(PolygonCollision, ContainsPointSeenFromAbove)
{
    Face f(kFloorY);
    struct Case {
        float x, z, tolerance;
        int inside;
    };
    const Case cases[] = {
        {0, 0, 0, 1},       // inside
        {0, -100, 0, 1},    // on an edge
        {0, -120, 0, 0},    // beyond that edge
        {150, 150, 0, 0},   // far outside
        {0, -120, 200, 1},  // within a wide tolerance of the foot's distance
    };
    for (const Case& c : cases) {
        const float p[4] = {c.x, 55, c.z, 0};
        EXPECT_EQ(f.polygon.ContainsPointXZ(p, c.tolerance), c.inside) << c.x << " " << c.z;
    }
    LPolygon empty(nullptr);
    const float any[4] = {1e9f, 0, 1e9f, 0};
    EXPECT_EQ(empty.ContainsPointXZ(any, 0), 1);
}

TEST(PolygonCollision, FindPlanePoint)
{
    Face f(kFloorY);
    struct Case {
        float y, side;
        int found;
    };
    const Case cases[] = {
        {0, 1, 1},    // at the plane's height: 0 counts as positive
        {0, -1, 0},
        {10, -1, 1},  // the plane is below
        {10, 1, 0},
        {-10, 1, 1},  // the plane is above
    };
    for (const Case& c : cases) {
        const float p[4] = {10, c.y, 10, 0};
        float q[4] = {};
        EXPECT_EQ(f.polygon.FindPlanePoint(p, c.side, q, 0), c.found) << c.y << " " << c.side;
        EXPECT_FLOAT_EQ(q[1], 0) << c.y;
        EXPECT_FLOAT_EQ(q[0], 10) << c.y;
    }
    // A vertical polygon has no plane point.
    Face wall(kFloorZ);
    const float p[4] = {0, 0, 10, 0};
    float q[4];
    EXPECT_EQ(wall.polygon.FindPlanePoint(p, 1, q, 0), 0);
}
