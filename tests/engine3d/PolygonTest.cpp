#include <gtest/gtest.h>

#include <cmath>

#include "RecordingDriver.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LRendererVertex.h"

namespace {

// An object with one mesh frame whose pool makes the polygons' vertices.
struct Mesh : RecordingWorld {
    Mesh() : object(nullptr, &world) {}
    LBasePoint& Pool() { return *object.GetPoints(); }
    L3DObject object;
};

// The counter-clockwise triangle (0,0,0), (1,0,0), (0,1,0): face normal +z.
void AddTriangle(LPolygon& p)
{
    p.AddVertexCoords(0, 0, 0, 0, 0, 0, 0);
    p.AddVertexCoords(1, 0, 0, 1, 0, 0, 0);
    p.AddVertexCoords(0, 1, 0, 0, 1, 0, 0);
}

}  // namespace

TEST(Polygon, VertexLimitAndRemoval)
{
    Mesh m;
    LPolygon p(&m.object);
    AddTriangle(p);
    EXPECT_EQ(p.AddVertexCoords(1, 1, 0, 0, 0, 0, 0), kStatusPolygonFull);
    p.maxVertices = 4;
    EXPECT_EQ(p.AddVertexCoords(1, 1, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(p.GetVertexCount(), 4);
    EXPECT_EQ(p.uvs.size(), 16u);
    EXPECT_EQ(m.Pool().count, 4);
    L3DPoint* v1 = p.GetVertex(1);
    EXPECT_EQ(v1->useCount, 1);
    EXPECT_EQ(p.RemoveVertexAt(4), kStatusVertexAbsent);
    EXPECT_EQ(p.RemoveVertex(v1), 0);
    EXPECT_EQ(p.IndexOfVertex(v1), -1);
    EXPECT_EQ(p.GetVertex(1)->localPos[1], 1.0f);  // the later vertices moved down
    EXPECT_EQ(m.Pool().count, 3);
    EXPECT_EQ(m.driver.pointsDestroyed, 1);
    EXPECT_EQ(p.InsertVertexCoords(1, 1, 0, 0, 1, 0, 0, 0), 0);
    EXPECT_EQ(p.GetVertex(1)->localPos[0], 1.0f);
    EXPECT_EQ(p.RemoveVertexAt(-1), 0);
    EXPECT_EQ(p.GetVertexCount(), 0);
    EXPECT_EQ(m.Pool().count, 0);
    EXPECT_EQ(p.GetMaxDepth(), -100000.0f);
    // Without an owner there is no pool to take points from.
    LPolygon free(nullptr);
    EXPECT_EQ(free.AddVertexCoords(0, 0, 0, 0, 0, 0, 0), kStatusPolygonFull);
}

TEST(Polygon, NeighboursShareVertices)
{
    Mesh m;
    LPolygon a(&m.object), b(&m.object);
    AddTriangle(a);
    b.AddVertexCoords(1, 0, 0, 1, 0, 0, 0);
    b.AddVertexCoords(1, 1, 0, 0, 0, 0, 0);
    b.AddVertexCoords(0, 1, 0, 0, 1, 0, 0);
    EXPECT_EQ(m.Pool().count, 4);
    L3DPoint* shared = a.GetVertex(1);
    EXPECT_EQ(b.GetVertex(0), shared);
    EXPECT_EQ(shared->useCount, 2);
    // Detaching gives b its own point at the same place; a keeps the old one.
    b.DetachSharedVertices();
    EXPECT_NE(b.GetVertex(0), shared);
    EXPECT_EQ(b.GetVertex(0)->localPos[0], 1.0f);
    EXPECT_EQ(b.GetVertex(0)->useCount, 1);
    EXPECT_EQ(a.GetVertex(1), shared);
    EXPECT_EQ(shared->useCount, 1);
    EXPECT_EQ(m.Pool().count, 6);
}

TEST(Polygon, AxisFlags)
{
    struct Case {
        float n[3];
        uint8_t flags;
    };
    const Case cases[] = {
        {{0, 0.9f, 0.436f}, kAxisPosY},
        {{0.8660254f, 0.5f, 0}, 0},  // strictly greater is needed
        {{-1, 0, 0}, kAxisNegX},
        {{0, -0.87f, 0}, kAxisNegY},
        {{0, 0, -1}, kAxisNegZ},
        {{0, 0, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LPolygon::ComputeAxisFlags(c.n), c.flags) << c.n[0] << " " << c.n[1] << " " << c.n[2];
}

TEST(Polygon, PlanesAndInversion)
{
    Mesh m;
    LPolygon p(&m.object);
    AddTriangle(p);
    p.BuildPlanes(0);
    ASSERT_EQ(p.planes.size(), 32u);
    EXPECT_EQ(p.FaceNormal()[2], 1.0f);
    EXPECT_EQ(p.axisFlags, kAxisPosZ);
    // Edge planes point out of the polygon: edge 0 runs along x, so its normal is -y.
    const float* e0 = &p.planes[LPolygon::kPlaneFloats];
    EXPECT_FLOAT_EQ(e0[1], -1.0f);
    EXPECT_EQ(e0[4], 0.0f);
    L3DPoint* b = p.GetVertex(1);
    L3DPoint* c = p.GetVertex(2);
    p.SetUV(1, 0.25f, 0.5f);
    p.Invert();
    EXPECT_EQ(p.GetVertex(1), c);
    EXPECT_EQ(p.GetVertex(2), b);
    EXPECT_EQ(p.FaceNormal()[2], -1.0f);
    float u, v;
    p.GetUV(1, &u, &v);
    EXPECT_EQ(u, 0.25f);  // texture coordinates stay by index
    // Inversion averages the normals towards the face normal.
    EXPECT_EQ(b->normal[2], -0.5f);

    // Collinear vertices: zero normal, no flags.
    LPolygon line(&m.object);
    line.AddVertexCoords(0, 0, 0, 0, 0, 0, 0);
    line.AddVertexCoords(1, 1, 1, 0, 0, 0, 0);
    line.AddVertexCoords(2, 2, 2, 0, 0, 0, 0);
    line.BuildPlanes(0);
    EXPECT_EQ(line.FaceNormal()[0], 0.0f);
    EXPECT_EQ(line.FaceNormal()[1], 0.0f);
    EXPECT_EQ(line.FaceNormal()[2], 0.0f);
    EXPECT_EQ(line.axisFlags, 0);
}

TEST(Polygon, RadiusBoundsColoursDepth)
{
    Mesh m;
    m.object.SetPosition(10, 0, 0);
    LPolygon p(&m.object);
    AddTriangle(p);
    // The mean is (1/3, 1/3, 0); the farthest vertices are at sqrt(5)/3.
    EXPECT_FLOAT_EQ(p.radius, std::sqrt(5.0f) / 3.0f);
    EXPECT_EQ(p.GetVertex(1)->worldPos[0], 11.0f);
    p.UpdateWorldBounds();
    EXPECT_EQ(p.boundsMin[0], 10.0f);
    EXPECT_EQ(p.boundsMax[0], 11.0f);
    const float inside[3] = {10.5f, 99, 0}, outside[3] = {9.5f, 0, 0};
    EXPECT_EQ(p.BoundsContainXZ(inside), 1);
    EXPECT_EQ(p.BoundsContainXZ(outside), 0);

    LRendererVertex record{};
    p.GetVertex(0)->rendererVertex = &record;
    const uint8_t colours[3][4] = {{10, 20, 30, 255}, {11, 20, 30, 255}, {11, 21, 30, 0}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
            p.GetVertex(i)->colour[k] = colours[i][k];
    p.AverageVertexColours();
    EXPECT_EQ(p.meanColour[0], 10);  // 32 / 3 truncated
    EXPECT_EQ(p.meanColour[3], 170);
    EXPECT_EQ(record.colour, 0xAA0A141Eu);

    p.GetVertex(2)->screenPos[2] = 7;
    EXPECT_EQ(p.GetMaxDepth(), 7.0f);
    // The camera enters it by that depth; one without vertices (-100000) is not entered.
    L3DCamera camera;
    LPolygon empty(&m.object);
    camera.AddToDepthList(&p);
    camera.AddToDepthList(&empty);
    int walked = 0;
    camera.WalkDepthList([&](void* polygon) {
        EXPECT_EQ(polygon, &p);
        ++walked;
    });
    EXPECT_EQ(walked, 1);
    p.GetVertex(0)->rendererVertex = nullptr;
}
