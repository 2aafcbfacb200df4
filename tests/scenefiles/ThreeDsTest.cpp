/*
 * Builds 3DS files chunk by chunk in memory, loads them with L3dsFile into a fresh SceneWorld and
 * checks the objects, materials, lights and tracks that come out. The ThreeDs builder leaves its
 * main and editor chunks open, so a test adds materials, meshes and lights first, calls EndEditor,
 * appends keyframer chunks if it wants them and takes Bytes last. File positions (x, y, z) are
 * expected in the world as (x, z, y). Several cases damage the bytes or give values out of range
 * to fix what the reader makes of them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SceneBytes.h"
#include "SceneWorld.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DObjectAnimation.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LTrack.h"
#include "scenefiles/L3dsFile.h"
#include "scenefiles/QsbScene.h"
#include "scenefiles/SceneLoadResult.h"

namespace {

// Vertex 1 is (1, 2, 3), three different numbers, so the exchange of y and z shows: it must load
// as (1, 3, 2).
const std::vector<float> kTriangle = {0, 0, 0, 1, 2, 3, 4, 0, 0};

// Gives the world's first object, or null when nothing was added; the reader's own return value
// goes to answer. The object is reached through w, which must outlive the pointer, while the
// reader may go at once.
L3DObject* Load(SceneWorld& w, const std::vector<uint8_t>& bytes, SceneLoadResult* result = nullptr, int* answer = nullptr)
{
    L3dsFile reader(nullptr);
    const int a = reader.Load(&w.world, StreamOver(bytes), "Scene", result);
    if (answer)
        *answer = a;
    return w.Count() ? w.At(0) : nullptr;
}

}  // namespace

TEST(ThreeDs, MeshWithoutMatrixKeepsFilePositionsAndGetsGeneratedMapping)
{
    ThreeDs f;
    f.Mesh("Tri", kTriangle).Faces({0, 1, 2}).EndMesh();
    SceneWorld w;
    int answer = 0;
    L3DObject* o = Load(w, f.EndEditor().Bytes(), nullptr, &answer);
    EXPECT_EQ(answer, 1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(NameOf(o), "Tri");
    EXPECT_EQ(o->GetPolygonCount(0), 1);
    const L3DPoint* p = o->GetPoints()->GetPoint(1);
    EXPECT_EQ(p->localPos[0], 1.f);
    EXPECT_EQ(p->localPos[1], 3.f);
    EXPECT_EQ(p->localPos[2], 2.f);
    EXPECT_EQ(o->position[0], 0.f);
    // Without mapping chunks u comes from the normal's x: -1 gives 1 and 1 gives about 0.024. The
    // comparison is exact, so the formula must keep this order of operations. The second pair of
    // coordinates, from storedUV[2], starts with the same u.
    const float u = 1.0f - (p->normal[0] + 1.0f) * 0.4878049f;
    EXPECT_EQ(p->storedUV[0], u);
    EXPECT_EQ(p->storedUV[2], u);
}

TEST(ThreeDs, MappingSmallValuesAndCountMismatch)
{
    struct Case {
        const char* name;
        std::vector<float> uv;
        bool mapped;
    };
    // The second case has one pair for three vertices. The mapping is then dropped as a whole,
    // even for vertex 0, which has a pair, and u is generated from the normal.
    const Case cases[] = {
        {"tiny u reads 0", {0.0005f, 0.5f, 0.25f, 0.75f, 1, 1}, true},
        {"count differing from the vertices", {0.1f, 0.2f}, false},
    };
    for (const Case& c : cases) {
        ThreeDs f;
        f.Mesh("Tri", kTriangle).Mapping(c.uv).Faces({0, 1, 2}).EndMesh();
        SceneWorld w;
        L3DObject* o = Load(w, f.EndEditor().Bytes());
        ASSERT_NE(o, nullptr) << c.name;
        const L3DPoint* p = o->GetPoints()->GetPoint(0);
        if (c.mapped) {
            EXPECT_EQ(p->storedUV[0], 0.f) << c.name;
            EXPECT_EQ(p->storedUV[1], 0.5f) << c.name;
        } else {
            EXPECT_EQ(p->storedUV[0], 1.0f - (p->normal[0] + 1.0f) * 0.4878049f) << c.name;
        }
    }
}

TEST(ThreeDs, FaceIndexAtTheCountTakesThePreviousCornerAndLonelyVerticesGetNoNormal)
{
    ThreeDs f;
    // Four vertices make 3 the highest index, so 4 is just past the end. Vertex 3 at (5, 5, 5)
    // belongs to no face.
    f.Mesh("Quad", {0, 0, 0, 1, 0, 0, 1, 0, 1, 5, 5, 5}).Faces({0, 1, 4, 0, 2, 1}).EndMesh();
    SceneWorld w;
    L3DObject* o = Load(w, f.EndEditor().Bytes());
    ASSERT_NE(o, nullptr);
    // Index 4 of the first face stands for its previous corner, 1.
    LPolygon* p = o->GetPolygon(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetVertexCount(), 3);
    EXPECT_EQ(p->GetVertex(2), p->GetVertex(1));
    EXPECT_EQ(p->GetVertex(2), o->GetPoints()->GetPoint(1));
    // With no face there is no direction to scale to length 1, and dividing by the zero length
    // would give NaN, which would spread into the generated mapping.
    const L3DPoint* lonely = o->GetPoints()->GetPoint(3);
    EXPECT_EQ(lonely->normal[0], 0.f);
    EXPECT_EQ(lonely->normal[1], 0.f);
    EXPECT_EQ(lonely->normal[2], 0.f);
    EXPECT_FALSE(std::isnan(lonely->storedUV[0]));
}

TEST(ThreeDs, MaterialsSharedRenamedAndDefaulted)
{
    ThreeDs f;
    // The same name comes with red, green and red again. The second differs from the first and
    // becomes a new material under another name; the third finds the first and adds nothing.
    f.Material("Red", 0x0000FF, 0).Material("Red", 0x00FF00, 0).Material("Red", 0x0000FF, 0);
    f.Material("Plain", -1, -1).Material("Glass", -1, 150);
    f.Mesh("Tri", kTriangle).Faces({0, 1, 2}, "Red").EndMesh();
    SceneWorld w;
    // Only the growth is compared, so materials that the world holds from the start do not matter.
    const int32_t before = w.world.materials->count;
    SceneLoadResult result;
    L3DObject* o = Load(w, f.EndEditor().Bytes(), &result);
    ASSERT_NE(o, nullptr);
    // The four are the red, the renamed green, Plain and Glass, out of five material chunks read.
    EXPECT_EQ(w.world.materials->count - before, 4) << "the third Red equals the first";
    EXPECT_EQ(result.materials.count, 5u) << "a reused material counts too";
    LMaterial* first = w.world.materials->FindMaterialByName("Red");
    ASSERT_NE(first, nullptr);
    // Two materials come from chunks named Red, and the face group gets the green one, though the
    // last such chunk was red.
    EXPECT_EQ(o->GetPolygon(0)->material->colour, 0x00FF00u) << "the group's name means the renamed material";
    LMaterial* plain = w.world.materials->FindMaterialByName("Plain");
    ASSERT_NE(plain, nullptr);
    // The mask leaves the top byte out of the comparison.
    EXPECT_EQ(plain->colour & 0xFFFFFF, 0xFFFFFFu) << "no diffuse colour: white";
    EXPECT_EQ(plain->opacity, 255) << "no transparency: opaque";
    LMaterial* glass = w.world.materials->FindMaterialByName("Glass");
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->opacity, 0) << "150 percent reads as 100";
}

TEST(ThreeDs, MaterialsOnlyAndTrailingBytesAndCutFiles)
{
    ThreeDs f;
    f.Material("Only", 0x123456, 0);
    std::vector<uint8_t> bytes = f.EndEditor().Bytes();
    // Bytes has closed the main chunk already, so these seven lie outside its length and must not
    // turn the load into a failure.
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7});
    SceneWorld w;
    SceneLoadResult result;
    int answer = 0;
    // No object is a valid outcome: the pointer is null, yet the answer is 1 and the material is
    // counted.
    EXPECT_EQ(Load(w, bytes, &result, &answer), nullptr);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(result.dynamicObjects.count, 0u);
    EXPECT_EQ(result.materials.count, 1u);

    ThreeDs g;
    g.Mesh("Tri", kTriangle).Faces({0, 1, 2}).EndMesh();
    std::vector<uint8_t> cut = g.EndEditor().Bytes();
    // The file ends with the 8-byte record of its only face, so the cut goes through that record,
    // and the enclosing chunk lengths now promise five bytes more than there are.
    cut.erase(cut.end() - 5, cut.end());
    SceneWorld w2;
    EXPECT_NE(Load(w2, cut, nullptr, &answer), nullptr) << "what precedes the cut is loaded";
    EXPECT_EQ(answer, 1);
}

namespace {

// A keyframer chunk with a segment and one object node.
void Keyframer(SceneBytes& b, const char* node, uint16_t id, uint16_t parent, uint16_t trackFlags,
               const std::vector<std::vector<float>>& rotations)
{
    // Each call writes a keyframer chunk of its own, so two calls in one file make two animations.
    // The segment runs from frame 0 to 20.
    b.Open(0xB000).Open(0xB008).U32(0).U32(20).Close();
    b.Open(0xB002).Open(0xB030).U16(id).Close();
    // A parent of 0xFFFF means that the node has none.
    b.Open(0xB010).Name(node).U16(0).U16(0).U16(parent).Close();
    // The position track has one key, at frame 10, with the file position (1, 2, 3).
    b.Open(0xB020).U16(trackFlags).U32(0).U32(0).U32(1).U32(10).U16(0).F32(1).F32(2).F32(3).Close();
    // Without rotations the track is left out altogether, not written with zero keys.
    if (!rotations.empty()) {
        b.Open(0xB021).U16(0).U32(0).U32(0).U32(uint32_t(rotations.size()));
        int frame = 0;
        for (const auto& r : rotations) {
            // Keys fall on frames 0, 10, 20 and so on. The four floats of each are the angle in
            // radians and then the axis.
            b.U32(uint32_t(frame)).U16(0);
            frame += 10;
            for (float v : r)
                b.F32(v);
        }
        b.Close();
    }
    b.Close().Close();
}

}  // namespace

TEST(ThreeDs, KeyframerBuildsAnimatedObjectsWithTracks)
{
    const float quarter = 1.5707964f;
    ThreeDs f;
    f.Mesh("Tri", kTriangle).Faces({0, 1, 2}).EndMesh();
    f.EndEditor();
    // Each rotation key is relative to the one before: 90 degrees and 90 more make 180 at the
    // second key. The axis is the file's z, which is the world's y.
    Keyframer(f.b, "Tri", 0, 0xFFFF, 2, {{quarter, 0, 0, 1}, {quarter, 0, 0, 1}});
    // Names the same mesh again, with other track flags and no rotation track.
    Keyframer(f.b, "Tri", 1, 0xFFFF, 3, {});
    SceneWorld w;
    SceneLoadResult result;
    L3dsFile reader(nullptr);
    ASSERT_EQ(reader.Load(&w.world, StreamOver(f.Bytes()), "Walk", &result), 1);
    ASSERT_EQ(w.Count(), 2);
    EXPECT_EQ(NameOf(w.At(0)), "Walk");
    EXPECT_TRUE(!w.At(0)->children || w.At(0)->children->count == 0) << "the mesh moved under the second animation";
    auto* animation = dynamic_cast<L3DObject_Animation*>(w.At(1));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(NameOf(animation), "Walk 2");
    EXPECT_EQ(result.dynamicObjects.count, 2u);
    ASSERT_TRUE(animation->children && animation->children->count == 1);
    auto* mesh = static_cast<L3DObject*>(animation->children->head->data);
    // Flags of 3 come from the second keyframer, as the first one wrote 2: its position track
    // replaced the earlier one. The rotation track checked below can only be the first one's,
    // which the mesh kept when it moved.
    LTrack* translate = mesh->tracks->tracks[kTrackTranslate];
    ASSERT_NE(translate, nullptr);
    EXPECT_EQ(translate->flags, 3u);
    EXPECT_EQ(translate->first->time, 10.f);
    EXPECT_EQ(translate->first->value.m[0], 1.f);
    EXPECT_EQ(translate->first->value.m[1], 3.f);
    EXPECT_EQ(translate->first->value.m[2], 2.f);
    EXPECT_EQ(translate->first->value.m[3], 0.f);
    LTrack* rotate = mesh->tracks->tracks[kTrackRotate];
    ASSERT_NE(rotate, nullptr);
    ASSERT_EQ(rotate->count, 2);
    const LQuaternion& q = rotate->first->next->rotation;
    // Half of 180 degrees is 90, so w is its cosine, 0, and y its sine, 1. The signs are dropped
    // because q and -q are the same rotation.
    EXPECT_NEAR(std::fabs(q.w), 0.0f, 1e-5f) << "180 degrees";
    EXPECT_NEAR(std::fabs(q.y), 1.0f, 1e-5f) << "about the world's y axis";
}

TEST(ThreeDs, KeyframerTrackFlagsNodeIdsAndDummies)
{
    struct Case {
        uint16_t headerFlags;
        uint32_t trackFlags;
    };
    // The header word is not simply copied: 1 becomes 0, while 2 and 3 stay as they are.
    const Case cases[] = {{1, 0}, {2, 2}, {3, 3}};
    for (const Case& c : cases) {
        ThreeDs f;
        f.Mesh("Tri", kTriangle).Faces({0, 1, 2}).EndMesh();
        f.EndEditor();
        Keyframer(f.b, "Tri", 0, 0xFFFF, c.headerFlags, {});
        SceneWorld w;
        L3dsFile reader(nullptr);
        ASSERT_EQ(reader.Load(&w.world, StreamOver(f.Bytes()), nullptr, nullptr), 1);
        auto* mesh = static_cast<L3DObject*>(w.At(0)->children->head->data);
        EXPECT_EQ(mesh->tracks->tracks[kTrackTranslate]->flags, c.trackFlags) << c.headerFlags;
    }
    // Node ids beyond the table and parents named by them: read, nothing indexed.
    ThreeDs f;
    f.Mesh("Tri", kTriangle).Faces({0, 1, 2}).EndMesh();
    f.EndEditor();
    // The node names itself as its parent, under an id that is far too large.
    Keyframer(f.b, "Tri", 5000, 5000, 0, {});
    // The second keyframer holds a node without a mesh. Its name comes from the 0xB011 chunk, so
    // the object must be called Pivot and not $$$DUMMY.
    f.b.Open(0xB000).Open(0xB002).Open(0xB030).U16(2).Close();
    f.b.Open(0xB010).Name("$$$DUMMY").U16(0).U16(0).U16(0xFFFF).Close();
    f.b.Open(0xB011).Name("Pivot").Close().Close().Close();
    SceneWorld w;
    L3dsFile reader(nullptr);
    ASSERT_EQ(reader.Load(&w.world, StreamOver(f.Bytes()), nullptr, nullptr), 1);
    L3DObject* pivot = nullptr;
    // The loop does not stop at the first hit: Tri's animation has a child too, and the later one
    // has to win.
    for (int32_t i = 0; i < w.Count(); ++i)
        if (w.At(i)->children && w.At(i)->children->count)
            pivot = static_cast<L3DObject*>(w.At(i)->children->head->data);
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(NameOf(pivot), "Pivot");
    EXPECT_EQ(pivot->type, uint32_t(kTypePlaceholder));
}

TEST(ThreeDs, FloatTransparencyOutsideItsRange)
{
    struct Case {
        const char* name;
        float fraction;
        uint8_t opacity;
    };
    // Opacity is 255 x (1 - fraction), cut to a whole number: 0.5 gives 127.5 and so 127. 3.7e19
    // is beyond even a 64-bit integer, so it must be limited before any conversion; NaN counts as
    // no transparency.
    const Case cases[] = {{"huge", 3.7e19f, 0}, {"NaN", std::nanf(""), 255}, {"negative", -2.0f, 255}, {"half", 0.5f, 127}};
    for (const Case& c : cases) {
        ThreeDs f;
        // Written by hand because Material stores transparency as a whole percentage in chunk
        // 0x0030, while this case needs the float chunk 0x0031.
        f.b.Open(0xAFFF).Open(0xA000).Name("Glass").Close();
        f.b.Open(0xA050).Open(0x0031).F32(c.fraction).Close().Close().Close();
        SceneWorld w;
        Load(w, f.EndEditor().Bytes());
        LMaterial* m = w.world.materials->FindMaterialByName("Glass");
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->opacity, c.opacity) << c.name;
    }
}

// Each light chunk becomes a dynamic point light at (x, z, y): colour from bytes or floats
// (white without), radius the outer range x 100 truncated, intensity 255; the result counts
// them and keeps the first one's node.
TEST(ThreeDs, LightsBecomeDynamicPointLights)
{
    using Colour = ThreeDs::LightColour;
    ThreeDs f;
    f.Mesh("Tri", kTriangle).Faces({0, 1, 2}).EndMesh();
    f.Light("Red", 10, 20, 30, 2.5f, 0x0000FF, Colour::Bytes);
    // 0.014 x 100 is 1.4, which is cut to a radius of 1.
    f.Light("Cyan", -5, 0, 7, 0.014f, 0xFFFF00, Colour::Floats);
    // The negative range must give radius 0, not -300, and colour -1 writes no colour chunk, so
    // the light is white.
    f.Light("Plain", 0, 0, 0, -3, -1);
    SceneWorld w;
    const int32_t before = w.world.lights->all.count;
    SceneLoadResult result;
    Load(w, f.EndEditor().Bytes(), &result);
    struct Expected {
        float at[3];
        uint32_t colour;
        int32_t radius;
    };
    const Expected expected[] = {{{10, 30, 20}, 0x0000FF, 250}, {{-5, 7, 0}, 0xFFFF00, 1}, {{0, 0, 0}, 0xFFFFFF, 0}};
    ASSERT_EQ(w.world.lights->all.count - before, 3);
    EXPECT_EQ(result.dynamicLights.count, 3u);
    EXPECT_EQ(result.staticLights.count, 0u);
    ASSERT_NE(result.dynamicLights.first, nullptr);
    EXPECT_EQ(static_cast<const L3DLight*>(result.dynamicLights.first->data)->GetColor(), 0x0000FFu);
    // Lights are looked up by colour, which differs for all three, so the order of the world's
    // list does not matter.
    for (const Expected& e : expected) {
        const L3DLight* light = nullptr;
        for (LDataLinkNode* n = w.world.lights->all.head; n; n = n->next)
            if (static_cast<const L3DLight*>(n->data)->GetColor() == e.colour)
                light = static_cast<const L3DLight*>(n->data);
        ASSERT_NE(light, nullptr) << std::hex << e.colour;
        EXPECT_TRUE(light->IsDynamic()) << std::hex << e.colour;
        EXPECT_EQ(light->GetLightRadius(), e.radius) << std::hex << e.colour;
        EXPECT_EQ(light->GetIntensity(), 255) << std::hex << e.colour;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(light->position[k], e.at[k]) << std::hex << e.colour << " axis " << k;
    }
}

TEST(ThreeDs, VertexCountBeyondTheChunkSizesNothing)
{
    ThreeDs f;
    // Only the vertex chunk is written so far, because the place of its count is worked out from
    // the end of the bytes: nine floats and the count itself. The faces must come after the patch.
    f.Mesh("Tri", kTriangle);
    // The vertex chunk's count says 65535; its bytes hold three vertices.
    const size_t countAt = f.b.bytes.size() - 9 * 4 - 2;
    f.b.bytes[countAt] = 0xFF;
    f.b.bytes[countAt + 1] = 0xFF;
    f.Faces({0, 1, 2}).EndMesh();
    SceneWorld w;
    L3DObject* o = Load(w, f.EndEditor().Bytes());
    ASSERT_NE(o, nullptr);
    // The points follow the bytes present, three of 12 bytes each, and not the claimed 65535.
    EXPECT_EQ(o->GetPoints()->count, 3);
}

TEST(ThreeDs, SavedAndLoadedAsABinaryScene)
{
    ThreeDs f;
    f.Material("Red", 0x0000FF, 0).Mesh("Tri", kTriangle).Faces({0, 1, 2}, "Red").EndMesh();
    SceneWorld w;
    Load(w, f.EndEditor().Bytes());
    MemoryOutputStream out;
    ASSERT_EQ(SaveWorldQSB(out, &w.world, 0xFFFE), 1);
    const std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetSize());
    // A second, separate world, so the object and its material can only have come from the saved
    // bytes.
    SceneWorld back;
    QsbContext c;
    auto s = StreamOver(bytes);
    ASSERT_EQ(LoadWorldQSB(c, s.get(), &back.world, 0xFFFE, nullptr), 1);
    ASSERT_EQ(back.Count(), 1);
    // Shows that the polygon is tied to its material again after the load, not just that both were
    // stored.
    EXPECT_STREQ(back.At(0)->GetPolygon(0)->material->name, "Red");
}
