#include <gtest/gtest.h>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LPolygon.h"

namespace {

// A free polygon over points of its own, placed in camera space.
struct CameraFace {
    CameraFace(const float (&v)[][3], int n) : polygon(nullptr)
    {
        camera.SetViewSize(640, 480);
        polygon.maxVertices = n;
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < 3; ++k)
                points[i].cameraPos[k] = points[i].worldPos[k] = points[i].localPos[k] = v[i][k];
            polygon.AddPointRef(&points[i]);
        }
    }
    int32_t Clip(int32_t room, int colour = 0)
    {
        int32_t count = -1;
        polygon.ClipToView(camera, polygon.vertices.data(), out, room, &count, colour);
        return count;
    }
    L3DCamera camera;
    L3DPoint points[4];
    LPolygon polygon;
    L3DPoint* out[16] = {};
};

}  // namespace

TEST(PolygonView, Classification)
{
    const float v[][3] = {{0, 0, 100}, {10, 0, 100}, {0, 10, 100}};
    CameraFace f(v, 3);
    for (L3DPoint& p : f.points)
        p.inView = 1;
    // All in view: inside, without a sphere test (the camera sits at the origin looking +z).
    EXPECT_EQ(f.polygon.ClassifyAgainstView(f.camera), kViewInside);
    f.points[1].inView = 0;
    EXPECT_EQ(f.polygon.ClassifyAgainstView(f.camera), kViewCrossing);
    struct Case {
        float z;
        uint16_t viewClass;
    };
    // None in view: the bounding sphere decides.
    for (const Case& c : {Case{-500, kViewOutside}, Case{15, kViewCrossing}}) {
        const float w[][3] = {{0, 0, c.z}, {10, 0, c.z}, {0, 10, c.z}};
        CameraFace g(w, 3);
        EXPECT_EQ(g.polygon.ClassifyAgainstView(g.camera), c.viewClass) << c.z;
        EXPECT_EQ(g.polygon.viewClass, c.viewClass);
    }
}

TEST(PolygonView, ClipsOneVertexPastNear)
{
    const float v[][3] = {{0, 0, 100}, {10, 0, 100}, {0, 0, 10}};
    CameraFace f(v, 3);
    ASSERT_EQ(f.Clip(9), 4);
    // New, kept, kept, new: in edge order.
    EXPECT_EQ(f.out[1], &f.points[0]);
    EXPECT_EQ(f.out[2], &f.points[1]);
    EXPECT_FLOAT_EQ(f.out[0]->cameraPos[2], 20);
    EXPECT_FLOAT_EQ(f.out[3]->cameraPos[2], 20);
    EXPECT_NEAR(f.out[3]->cameraPos[0], 10.0f / 9.0f, 1e-4);
    EXPECT_EQ(f.camera.clipVertexCount, 2);
    EXPECT_EQ(f.out[0], &f.camera.clipVertices[0]);
    // The new vertices are projected.
    EXPECT_FLOAT_EQ(f.out[0]->screenPos[2], 20);
}

TEST(PolygonView, VertexOnTheFarPlaneIsReplaced)
{
    const float v[][3] = {{0, 0, 100}, {10, 0, 100}, {0, 0, 1000}};
    CameraFace f(v, 3);
    f.camera.SetMaxVisibleDistance(1000);
    ASSERT_EQ(f.Clip(9), 3);
    EXPECT_EQ(f.out[0], &f.points[0]);
    EXPECT_EQ(f.out[1], &f.points[1]);
    EXPECT_NE(f.out[2], &f.points[2]);  // a new vertex at t = 1
    EXPECT_EQ(f.out[2]->cameraPos[2], 1000.0f);
}

TEST(PolygonView, InterpolatedColourTruncates)
{
    const float v[][3] = {{0, 0, 40}, {1, 0, 40}, {0, 0, 0}};
    CameraFace f(v, 3);
    f.points[0].colour[0] = 11;
    f.points[1].colour[0] = 11;
    f.points[2].colour[0] = 10;
    ASSERT_EQ(f.Clip(9, 1), 4);
    EXPECT_EQ(f.out[0]->colour[0], 10);  // 10.5
    EXPECT_EQ(f.out[3]->colour[0], 10);
    // Without the flag the new vertices' colours are left alone.
    f.camera.clipVertices[0].colour[0] = 77;
    ASSERT_EQ(f.Clip(9, 0), 4);
    EXPECT_EQ(f.out[0]->colour[0], 77);
}

TEST(PolygonView, SelfCrossingQuadrangleKeepsToTheRoom)
{
    // Alternating sides of the near plane: two vertices gained at one plane.
    const float v[][3] = {{0, 0, 100}, {1, 0, 10}, {2, 0, 100}, {3, 0, 10}};
    CameraFace f(v, 4);
    EXPECT_EQ(f.Clip(10), 6);
    EXPECT_EQ(f.Clip(5), 0);
    // The far plane first gives five, within the room; the near plane then outgrows it: the
    // whole clip comes out empty, not with the far plane's count.
    const float u[][3] = {{0, 0, 2000}, {1, 0, 10}, {2, 0, 100}, {3, 0, 10}};
    CameraFace e(u, 4);
    e.camera.SetMaxVisibleDistance(1000);
    EXPECT_EQ(e.Clip(5), 0);
    EXPECT_EQ(e.Clip(6), 0);
    // Everything within the view: the input as it is.
    const float w[][3] = {{0, 0, 100}, {10, 0, 100}, {0, 10, 100}};
    CameraFace g(w, 3);
    EXPECT_EQ(g.Clip(3), 3);
    EXPECT_EQ(g.out[2], &g.points[2]);
}

TEST(PolygonView, ScreenPointTest)
{
    L3DPoint p[3];
    const float s[3][2] = {{0, 0}, {100, 0}, {0, 100}};
    L3DPoint* list[3];
    for (int i = 0; i < 3; ++i) {
        p[i].screenPos[0] = s[i][0];
        p[i].screenPos[1] = s[i][1];
        list[i] = &p[i];
    }
    struct Case {
        int32_t x, y;
        int inside;
    };
    for (const Case& c : {Case{10, 10, 1}, Case{50, 50, 1}, Case{0, 0, 1}, Case{60, 60, 0}, Case{101, 0, 0}})
        EXPECT_EQ(LPolygon::ContainsScreenPoint(c.x, c.y, list, 3), c.inside) << c.x << " " << c.y;
    EXPECT_EQ(LPolygon::ContainsScreenPoint(10, 10, list, 2), 0);
}
