// Point lights: the lighting of a vertex, radius, intensity and colour changes, static lights,
// look-ups, the octree nodes they light and the chunk "BLIG".
#include <gtest/gtest.h>

#include <cmath>

#include "RecordingRenderer.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DOctreeNode.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

struct Lights : RenderingWorld {
    L3DLight* Light(int32_t type, float x, int32_t radius, int32_t intensity, uint32_t colour = 0xFFFFFF)
    {
        L3DLocation at(x, 0, 0);
        return world.lights->CreateLight(type, &at, radius, intensity, colour);
    }
};

}  // namespace

TEST(PointLight, LightsAPointByDistance)
{
    struct Case {
        const char* name;
        float p[3];
        uint8_t shade;  // from 100
        uint8_t red;    // from 0, white light
    };
    // Radius 100, intensity 255 at the origin.
    const float half = (1.0f - 0.5f) * 255.0f / 256.0f;  // f at r / 2: 0.498
    const auto moved = [](float f, float from, float to) { return uint8_t(std::lround(to * f + from * (1 - f))); };
    for (const Case& c : {Case{"half the radius", {50, 0, 0}, uint8_t(std::lround(100 + half * 256)), moved(half, 0, 255)},
                          Case{"box corner", {99, 99, 99}, 100, 0},
                          Case{"at the radius", {0, 100, 0}, 100, 0},
                          Case{"outside the box", {101, 0, 0}, 100, 0}}) {
        SCOPED_TRACE(c.name);
        Lights s;
        L3DLight* light = s.Light(L3DLight::kDynamic, 0, 100, 255);
        L3DPoint p;
        for (int i = 0; i < 3; ++i)
            p.worldPos[i] = c.p[i];
        p.staticColour[3] = 100;
        light->LightPointStatic(p);
        EXPECT_EQ(p.staticColour[3], c.shade);
        EXPECT_EQ(p.staticColour[0], c.red);
    }
    // The shade stays at most 255.
    Lights s;
    L3DPoint p;
    p.worldPos[0] = 50;
    p.staticColour[3] = 200;
    s.Light(L3DLight::kDynamic, 0, 100, 255)->LightPointStatic(p);
    EXPECT_EQ(p.staticColour[3], 255);
}

TEST(PointLight, StaticLightKeepsItsRadiusAndPosition)
{
    Lights s;
    L3DLight* fixed = s.Light(L3DLight::kStatic, 30, 100, 10);
    EXPECT_EQ(fixed->IsDynamic(), 0);
    EXPECT_FLOAT_EQ(fixed->position[0], 30);
    EXPECT_EQ(s.world.lights->staticLights.FindNode(fixed) != nullptr, true);
    EXPECT_EQ(s.world.lights->dynamicLights.count, 0);
    fixed->SetRadiusAndIntensity(500, 300, 1);
    EXPECT_EQ(fixed->GetLightRadius(), 100);
    EXPECT_EQ(fixed->GetIntensity(), 255);
    EXPECT_FLOAT_EQ(fixed->litMax[0], 130);
    L3DLight* moving = s.Light(L3DLight::kDynamic, 0, 100, 10);
    moving->SetRadiusAndIntensity(200, L3DLight::kKeep, 1);
    EXPECT_EQ(moving->GetLightRadius(), 200);
    EXPECT_FLOAT_EQ(moving->litMax[0], 200);
}

TEST(PointLight, RecolouringAddsAnEntryAndKeepsTheOld)
{
    Lights s;
    L3DLight* a = s.Light(L3DLight::kDynamic, 0, 100, 10, 0x112233);
    L3DLight* b = s.Light(L3DLight::kDynamic, 0, 100, 10, 0x112233);
    ASSERT_EQ(a->colour, b->colour);
    ASSERT_EQ(s.world.lights->colours.count, 1);
    EXPECT_EQ(s.world.lights->colours.head->useCount, 2u);
    b->SetColor(0x445566);
    EXPECT_EQ(b->GetColor(), 0x445566u);
    EXPECT_EQ(s.world.lights->colours.count, 2);
    LDataLinkNode* old = s.world.lights->colours.FindNode(a->colour);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->useCount, 2u);
}

TEST(PointLight, NamesAndRemoval)
{
    Lights s;
    L3DLight* a = s.Light(L3DLight::kDynamic, 0, 100, 10);
    L3DLight* b = s.Light(L3DLight::kDynamic, 0, 100, 10);
    a->SetName("Lamp");
    EXPECT_EQ(s.world.lights->FindLightByNameFrom(a, "lamp"), a);
    EXPECT_EQ(s.world.lights->FindLightByName("LAMP"), a);
    EXPECT_EQ(s.world.lights->RemoveLight(b, 1), 0);
    EXPECT_EQ(s.world.lights->RemoveLight(b, 1), LBaseLight::kStatusNoLight);
    EXPECT_EQ(s.world.lights->RemoveLightAt(4, 1), LBaseLight::kStatusNoLight);
    EXPECT_EQ(s.world.lights->all.count, 1);
}

TEST(PointLight, FilesItselfInTheNodesItsBoxTouches)
{
    Lights s;
    auto* floor = L3DObject::CreatePlane(&s.world, 400, 400, 1, 1);
    s.world.AddObject(floor, 1);
    floor->SetStatic(0);
    s.world.cluster->Optimize();
    L3DObject* root = s.world.cluster->GetRoot();
    ASSERT_NE(root, nullptr);
    L3DLight* near = s.Light(L3DLight::kDynamic, 0, 100, 10);
    L3DLight* far = s.Light(L3DLight::kDynamic, 5000, 100, 10);
    EXPECT_EQ(root->dynamicLightCount, 1);
    EXPECT_EQ(root->dynamicLights[0], near);
    // A light touching no node is listed on the cluster object.
    EXPECT_EQ(s.world.cluster->dynamicLightCount, 1);
    EXPECT_EQ(s.world.cluster->dynamicLights[0], far);
    near->Hide(0);
    EXPECT_EQ(root->dynamicLightCount, 0);
    // Resetting the cluster lets the lights go first.
    s.world.cluster->Reset();
    EXPECT_TRUE(near->litNodes.empty());
}

TEST(PointLight, SaveCountsSavedLightsOnly)
{
    Lights s;
    s.Light(L3DLight::kDynamic, 0, 100, 10)->SetSaved(0);
    s.Light(L3DLight::kStatic, 0, 100, 10)->SetSaved(0);
    MemoryOutputStream stream;
    {
        QsbChunkWriter w(stream);
        s.world.lights->SaveQSB(w, 0);
    }
    const uint8_t expected[] = {'B', 'L', 'I', 'G', 4, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(stream.GetSize(), sizeof expected);
    EXPECT_EQ(std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize()),
              std::vector<uint8_t>(expected, expected + sizeof expected));
}

// The marker (the shown bounding box: five triangles) reaches the renderer through the depth
// list once per frame, whatever else the world draws, with back-face culling on again after it.
TEST(PointLight, MarkerIsDrawnDepthSortedOncePerFrame)
{
    struct Case {
        const char* name;
        bool hidden;
        bool object;
        int drawn;
    };
    for (const Case& c : {Case{"alone", false, false, 5}, Case{"beside an object", false, true, 5},
                          Case{"hidden", true, false, 0}}) {
        SCOPED_TRACE(c.name);
        Lights s;
        L3DLocation at(0, 0, 300);
        L3DLight* light = s.world.lights->CreateLight(L3DLight::kDynamic, &at, 100, 255, 0xFFFFFF);
        ASSERT_NE(light, nullptr);
        light->ShowBoundingBox(1, 0);
        if (c.hidden)
            light->Hide(0);
        RecordingRenderer::Route(s.world.materials->FindMaterialByName("$Qsp3D Mat$ Light Material"));
        if (c.object) {
            L3DObject* brick = L3DObject::CreateBrick(&s.world, 10, 10, 10);
            s.world.AddObject(brick, 1);
            brick->SetPosition(50, 0, 500);
        }
        s.world.Render(&s.camera);
        int drawn = 0;
        for (LDataLinkNode* n = light->boundingBox->GetPolygonList()->head; n; n = n->next)
            drawn += s.renderer.CountPolygon(n->data);
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(s.world.culling, 1);
    }
}

namespace {

// Drawn vertices whose red exceeds their green: reached by a red light, the ambient light
// being white.
int Reddened(const RecordingRenderer& r)
{
    int n = 0;
    for (const RecordingRenderer::VertexColour& v : r.colours)
        n += (v.colour & 0xFF) > ((v.colour >> 8) & 0xFF);
    return n;
}

}  // namespace

// Through the world's frame: a dynamic Gouraud object takes every light of the world each
// frame, static geometry the lights filed in its octree nodes. A dynamic light moved away, or
// a static light hidden, leaves the colours as they were before it.
TEST(PointLight, LightsTheVerticesItReachesInTheFrame)
{
    struct Case {
        const char* name;
        bool staticGeometry;
        int32_t type;
    };
    for (const Case& c : {Case{"dynamic object, dynamic light", false, L3DLight::kDynamic},
                          Case{"dynamic object, static light", false, L3DLight::kStatic},
                          Case{"static geometry, static light", true, L3DLight::kStatic},
                          Case{"static geometry, dynamic light", true, L3DLight::kDynamic}}) {
        SCOPED_TRACE(c.name);
        Lights s;
        L3DObject* wall = L3DObject::CreatePlane(&s.world, 100, 100, 1, 1);
        s.world.AddObject(wall, 1);
        wall->SetPosition(0, 0, 300);
        if (c.staticGeometry) {
            wall->SetStatic(0);
            s.world.cluster->Optimize();
        } else {
            wall->SetGouraud(1);
        }
        const auto frame = [&s] {
            s.renderer.calls.clear();
            s.renderer.colours.clear();
            s.world.Render(&s.camera);
            return int(s.renderer.colours.size());
        };
        const int vertices = frame();
        ASSERT_EQ(vertices, 6);
        const std::vector<RecordingRenderer::VertexColour> unlit = s.renderer.colours;
        EXPECT_EQ(Reddened(s.renderer), 0);

        L3DLocation at(0, 0, 250);
        L3DLight* light = s.world.lights->CreateLight(c.type, &at, 200, 255, 0x0000FF);
        ASSERT_EQ(frame(), vertices);
        EXPECT_EQ(Reddened(s.renderer), vertices);
        // Unchanged, the next frame keeps the light.
        ASSERT_EQ(frame(), vertices);
        EXPECT_EQ(Reddened(s.renderer), vertices);

        if (c.type == L3DLight::kDynamic)
            light->SetPosition(0, 0, 5000);
        else
            light->Hide(0);
        ASSERT_EQ(frame(), vertices);
        for (int i = 0; i < vertices; ++i)
            EXPECT_EQ(s.renderer.colours[size_t(i)].colour, unlit[size_t(i)].colour) << i;
    }
}

// A copy is a new dynamic light of the same radius, intensity, colour and scale, at the place
// given or at the light's own; lights are never cloned.
TEST(PointLight, CopiesAreNewDynamicLightsAndClonesAreRefused)
{
    Lights s;
    L3DLight* fixed = s.Light(L3DLight::kStatic, 30, 100, 40, 0x123456);
    fixed->scale[1] = 2.0f;
    auto* here = static_cast<L3DLight*>(fixed->Copy(nullptr));
    ASSERT_NE(here, nullptr);
    EXPECT_EQ(here->type, kTypeLight);
    EXPECT_TRUE(here->IsDynamic());
    EXPECT_FLOAT_EQ(here->position[0], 30);
    EXPECT_EQ(here->GetLightRadius(), 100);
    EXPECT_EQ(here->GetIntensity(), 40);
    EXPECT_EQ(here->GetColor(), 0x123456u);
    EXPECT_FLOAT_EQ(here->scale[1], 2.0f);
    EXPECT_NE(s.world.lights->dynamicLights.FindNode(here), nullptr);
    const L3DLocation place(-70, 5, 0);
    auto* there = static_cast<L3DLight*>(fixed->Copy(&place));
    ASSERT_NE(there, nullptr);
    EXPECT_FLOAT_EQ(there->position[0], -70);
    EXPECT_FLOAT_EQ(there->litMin[0], -170);
    EXPECT_EQ(s.world.lights->all.count, 3);

    EXPECT_EQ(fixed->Clone(nullptr), nullptr);
    EXPECT_EQ(here->Clone(&place), nullptr);
    EXPECT_EQ(s.world.lights->all.count, 3);
    EXPECT_EQ(s.world.GetObjectCount(), 0);
}

// A light riding an object follows its moves and turns: its lit box and the octree nodes it
// lights go with it.
TEST(PointLight, LightUnderAParentFollowsItsMoves)
{
    Lights s;
    L3DObject* carrier = L3DObject::CreateBrick(&s.world, 10, 10, 10);
    s.world.AddObject(carrier, 1);
    L3DLight* lamp = s.Light(L3DLight::kDynamic, 20, 50, 200);
    ASSERT_EQ(lamp->SetParent(carrier, 0), 0);
    carrier->SetPosition(1000, 0, 0);
    EXPECT_FLOAT_EQ(lamp->position[0], 1020);
    EXPECT_FLOAT_EQ(lamp->centre[0], 1020);
    EXPECT_FLOAT_EQ(lamp->litMin[0], 970);
    EXPECT_FLOAT_EQ(lamp->litMax[0], 1070);
    // A quarter turn about y carries the light from +x of the carrier to -z or +z of it.
    carrier->SetAngles(0, 1.5707964f, 0, 0);
    EXPECT_NEAR(lamp->centre[0], 1000, 1e-3f);
    EXPECT_NEAR(std::fabs(lamp->centre[2]), 20, 1e-3f);
    EXPECT_NEAR(lamp->litMax[2] - lamp->centre[2], 50, 1e-3f);
}
