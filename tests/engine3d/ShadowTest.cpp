/*
 * Checks planar shadow casting by catching the finished shadow before it is drawn. A caster builds
 * a small world with a triangle or square above a floor; DrawPlanarShadow projects the corners
 * along the ambient light's vector and hands the result to an overridden DrawShadow, which records
 * it. The tests compare the recorded points or expect no call. The scratch polygon is shared
 * between casts, so it must keep its four points.
 */
#include <gtest/gtest.h>

#include <vector>

#include "RecordingDriver.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DLightAmbiant.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LPlane.h"
#include "engine3d/LPolygon.h"

namespace {

class ShadowRecorder : public LPolygon {
public:
    using LPolygon::LPolygon;
    // The list holds only pointers, so the positions are copied out; just the last call's points
    // are kept, while calls counts them all.
    void DrawShadow(L3DPoint* const* list, int32_t count, uint8_t opacity) override
    {
        ++calls;
        drawnOpacity = opacity;
        shadow.clear();
        for (int32_t i = 0; i < count; ++i)
            shadow.push_back({list[i]->worldPos[0], list[i]->worldPos[1], list[i]->worldPos[2]});
    }
    int calls = 0;
    uint8_t drawnOpacity = 0;
    std::vector<std::vector<float>> shadow;
};

// The scratch polygon's four points, as the world's first frame makes them.
void FillScratch()
{
    // Static because the scratch polygon refers to these points after the function returns.
    // Topping up to four means a repeated call adds nothing.
    static L3DPoint points[4];
    LPolygon& scratch = ShadowScratchPolygon();
    while (scratch.GetVertexCount() < 4)
        scratch.AddPointRef(&points[scratch.GetVertexCount()]);
}

struct Caster : RecordingWorld {
    // Members are built in declaration order, so object has to stay declared before polygon, which
    // takes its address.
    explicit Caster(int n) : object(nullptr, &world), polygon(&object)
    {
        FillScratch();
        camera.SetViewSize(640, 480);
        camera.SetMaxVisibleDistance(1000);
        floor.Set(0, 1, 0, 0);
        // Wound so that the face normal points away from the camera (+z).
        const float corners[4][3] = {{0, 10, 100}, {10, 10, 100}, {10, 20, 100}, {0, 20, 100}};
        polygon.maxVertices = n;
        for (int i = 0; i < n; ++i)
            polygon.AddVertexCoords(corners[i][0], corners[i][1], corners[i][2], 0, 0, 0, 0);
        polygon.BuildPlanes(0);
        for (int i = 0; i < n; ++i)
            polygon.GetVertex(i)->TransformToWorld(object, nullptr);
    }
    L3DObject object;
    ShadowRecorder polygon;
    L3DCamera camera;
    LPlane floor;
};

}  // namespace

TEST(PlanarShadow, CastsAlongTheAmbientVector)
{
    for (int n : {3, 4}) {
        SCOPED_TRACE(n);
        Caster c(n);
        c.polygon.DrawPlanarShadow(c.camera, c.floor, 90);
        ASSERT_EQ(c.polygon.calls, 1);
        EXPECT_EQ(c.polygon.drawnOpacity, 90);
        ASSERT_EQ(c.polygon.shadow.size(), size_t(n));
        // (-50, -50, 50): y falls to 0 as x falls and z rises by as much.
        EXPECT_FLOAT_EQ(c.polygon.shadow[0][0], -10.0f);
        EXPECT_FLOAT_EQ(c.polygon.shadow[0][1], 0.0f);
        EXPECT_FLOAT_EQ(c.polygon.shadow[0][2], 110.0f);
        EXPECT_FLOAT_EQ(c.polygon.shadow[1][0], 0.0f);
        // The third corner starts at y 20 and so drifts twice as far as the first: (10, 20, 100)
        // lands at (-10, 0, 120).
        EXPECT_FLOAT_EQ(c.polygon.shadow[2][2], 120.0f);
        EXPECT_EQ(ShadowScratchPolygon().GetVertexCount(), 4);
    }
}

TEST(PlanarShadow, DrawsNothingWhenMissedOrFacingAway)
{
    {
        // A light along the floor never reaches it.
        Caster c(3);
        // Its dot product with the floor normal (0, 1, 0) is 0, so there is no point of
        // intersection.
        const float along[3] = {1, 0, 0};
        c.world.ambient->SetVector(along);
        c.polygon.DrawPlanarShadow(c.camera, c.floor, 90);
        EXPECT_EQ(c.polygon.calls, 0);
    }
    {
        Caster c(3);
        // Turns the face normal to -z, towards the camera; all else matches the case that casts.
        c.polygon.Invert();
        c.polygon.DrawPlanarShadow(c.camera, c.floor, 90);
        EXPECT_EQ(c.polygon.calls, 0);
    }
    {
        // Behind the camera: outside the view.
        Caster c(3);
        c.floor.Set(0, 1, 0, 5000);
        const float up[3] = {0, 1, -4};
        c.world.ambient->SetVector(up);
        c.polygon.DrawPlanarShadow(c.camera, c.floor, 90);
        EXPECT_EQ(c.polygon.calls, 0);
    }
}

TEST(PlanarShadow, ClipsAShadowCrossingTheView)
{
    Caster c(3);
    // Cast back past the camera: the shadow crosses the near plane and is clipped.
    const float down[3] = {0, -1, -6};
    c.world.ambient->SetVector(down);
    c.polygon.DrawPlanarShadow(c.camera, c.floor, 30);
    ASSERT_EQ(c.polygon.calls, 1);
    EXPECT_GE(c.polygon.shadow.size(), 3u);
    // Clipping can change the number of points drawn, but the scratch polygon must come back with
    // its own four.
    EXPECT_EQ(ShadowScratchPolygon().GetVertexCount(), 4);
    EXPECT_EQ(ShadowScratchPolygon().vertices.size(), 4u);
}
