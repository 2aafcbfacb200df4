/*
 * Checks that a 3D world saved as a scene file comes back the same, and that old, odd or cut files
 * load as far as their content allows. Round-trip tests build a small world, save it under a mask
 * to bytes or a file, load the result into a fresh world and compare the two. Other tests put the
 * bytes together by hand from the inside out: object or octree chunks go into a cluster, and the
 * cluster goes into an outer chunk with a version. Tests with textures set a loader callback on
 * the saving and the loading world before a texture is needed, so that no image file is read. The
 * export test gathers its calls in one global list, which it clears before each save.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "SceneBytes.h"
#include "SceneWorld.h"
#include "core/FilePaths.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DBlob.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DLightAmbiant.h"
#include "engine3d/L3DObjectAnimation.h"
#include "engine3d/L3DObjectClone.h"
#include "engine3d/L3DOctreeNode.h"
#include "engine3d/L3DSound.h"
#include "engine3d/L3DZone.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LBaseCamera.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LSprite.h"
#include "engine3d/LTexture.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LTrack.h"
#include "engine3d/QsbChunkWriter.h"
#include "scenefiles/QsbScene.h"
#include "scenefiles/SceneLoadResult.h"

namespace {

// Every bit of the low sixteen but the lowest. It serves both as save mask and as load mask, and
// tests clear single bits from it to leave a part out.
constexpr uint32_t kAll = 0xFFFE;

// A red brick with a child plane, a static green pyramid, and an animated object over a
// brick with a translation track.
struct Scene : SceneWorld {
    // Builds three hierarchies: Car holds Wheel, which holds Bolt; Hill stands alone as the static
    // object; Walker holds Legs. The depth of two under Car lets tests see whether grandchildren
    // survive. Each child is first added to the world and then hung under its parent.
    Scene()
    {
        // The fourth argument of CreateMaterial is the reflection type: 0 for Red and 1 for Green,
        // so the round trip can tell a stored type from a zero.
        LBaseMaterial& list = *world.materials;
        red = list.CreateMaterial("Red", nullptr, 0x0000FF, 0, nullptr);
        green = list.CreateMaterial("Green", nullptr, 0x00FF00, 1, nullptr);
        brick = L3DObject::CreateBrick(&world, 10, 20, 30);
        brick->SetName("Car");
        SetEveryPolygonMaterial(brick, red);
        world.AddObject(brick, 1);
        brick->SetPosition(1, 2, 3);
        L3DObject* wheel = L3DObject::CreatePlane(&world, 4, 4, 1, 1);
        wheel->SetName("Wheel");
        world.AddObject(wheel, 1);
        wheel->SetParent(brick, 0);
        L3DObject* bolt = L3DObject::CreateBrick(&world, 1, 1, 1);
        bolt->SetName("Bolt");
        world.AddObject(bolt, 1);
        bolt->SetParent(wheel, 0);
        pyramid = L3DObject::CreatePyramid(&world, 5, 5, 5);
        pyramid->SetName("Hill");
        SetEveryPolygonMaterial(pyramid, green);
        world.AddStaticObject(pyramid, 1);
        auto* animation = new L3DObject_Animation("Walker", &world);
        // The 20 is the sequence's last frame, which the round trip reads back as `last`.
        animation->keyframes.SetSequence("Main", 0, 0, 20, 0, 0, 0, 0);
        world.AddObject(animation, 1);
        L3DObject* legs = L3DObject::CreateBrick(&world, 2, 2, 2);
        legs->SetName("Legs");
        world.AddObject(legs, 1);
        legs->SetParent(animation, 0);
        // The track is put straight into the translate slot of Legs. The loop gives it two keys:
        // value 0 at time 0 and value 5 at time 10. Tests look at the second one, because zeros
        // would also match a key that was not filled in.
        LTrack* t = AllocTrack();
        legs->tracks->tracks[kTrackTranslate] = t;
        for (int k = 0; k < 2; ++k) {
            LTrackKey* key = AllocTrackKey();
            key->value.m[0] = float(k * 5);
            AppendTrackKey(t, key, k * 10);
        }
    }
    // Walks the object's polygon list and sets the material polygon by polygon. It is static and
    // touches no scene member, so the export test can use it on an object of another world.
    static void SetEveryPolygonMaterial(L3DObject* o, LMaterial* m)
    {
        for (LDataLinkNode* n = o->GetPolygonList()->head; n; n = n->next)
            static_cast<LPolygon*>(n->data)->SetMaterial(m);
    }
    LMaterial* red;
    LMaterial* green;
    // Kept so that tests can compare the reloaded Car with its source, or save this object alone.
    L3DObject* brick;
    L3DObject* pyramid;
};

// Saves to memory and hands back a copy of the bytes, since the stream dies on return. The check
// is EXPECT because the ASSERT macros need a function that returns void; after a failed save the
// caller still gets whatever was written.
std::vector<uint8_t> Saved(L3DWorld& w, uint32_t mask)
{
    MemoryOutputStream out;
    EXPECT_EQ(SaveWorldQSB(out, &w, mask), 1);
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
}

// Searches the world's own object list in order and returns the first exact match, or null. An
// object that sits only in its parent's child list is not found here; tests reach those through
// FirstChild.
L3DObject* Named(L3DWorld& w, const char* name)
{
    for (int32_t i = 0; i < w.GetObjectCount(); ++i)
        if (NameOf(w.GetObjectAt(i)) == name)
            return w.GetObjectAt(i);
    return nullptr;
}

// Loads with a fresh context and asks for no result record. The stream is gone before this
// returns, so a temporary such as the return value of Saved can be passed. Tests that need the
// SceneLoadResult or a shared context call LoadWorldQSB themselves.
int LoadBytes(L3DWorld& w, const std::vector<uint8_t>& bytes, uint32_t mask)
{
    QsbContext context;
    auto s = StreamOver(bytes);
    return LoadWorldQSB(context, s.get(), &w, mask, nullptr);
}

// Null both when the object has no child list and when the list is empty. The object itself must
// not be null, so callers assert each level before going one deeper.
L3DObject* FirstChild(const L3DObject* o) { return o->children && o->children->head ? static_cast<L3DObject*>(o->children->head->data) : nullptr; }

}  // namespace

// Saves and loads everything, then follows each hierarchy of the scene down to its last object.
// Pointers are asserted before use, so a missing part ends the test instead of crashing it.
TEST(QsbScene, WorldRoundTrip)
{
    Scene scene;
    const std::vector<uint8_t> bytes = Saved(scene.world, kAll);
    SceneWorld back;
    QsbContext context;
    SceneLoadResult result;
    auto s = StreamOver(bytes);
    ASSERT_EQ(LoadWorldQSB(context, s.get(), &back.world, kAll, &result), 1);
    EXPECT_EQ(back.Count(), scene.Count());
    L3DObject* car = Named(back.world, "Car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetPolygonCount(0), scene.brick->GetPolygonCount(0));
    EXPECT_EQ(car->position[1], 2.f);
    LMaterial* m = car->GetPolygon(0)->material;
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "Red");
    // The top byte of the colour is masked off, as only the three colour bytes are compared.
    EXPECT_EQ(m->colour & 0xFFFFFF, 0x0000FFu);
    L3DObject* wheel = FirstChild(car);
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(NameOf(wheel), "Wheel");
    ASSERT_NE(FirstChild(wheel), nullptr);
    EXPECT_EQ(NameOf(FirstChild(wheel)), "Bolt");
    L3DObject* hill = Named(back.world, "Hill");
    ASSERT_NE(hill, nullptr);
    EXPECT_TRUE(hill->flags & kObjStatic);
    EXPECT_STREQ(hill->GetPolygon(0)->material->name, "Green");
    EXPECT_EQ(hill->GetPolygon(0)->material->GetReflectionType(), 1);
    // The cast checks the class as well as the name: it gives null if Walker is missing, and also
    // if it came back as a plain object without keyframes.
    auto* walker = dynamic_cast<L3DObject_Animation*>(Named(back.world, "Walker"));
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(walker->keyframes.FindSequence("Main"), nullptr);
    EXPECT_EQ(walker->keyframes.FindSequence("Main")->last, 20);
    L3DObject* legs = FirstChild(walker);
    ASSERT_NE(legs, nullptr);
    LTrack* t = legs->tracks->tracks[kTrackTranslate];
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->count, 2);
    EXPECT_EQ(t->first->next->time, 10.f);
    EXPECT_EQ(t->first->next->value.m[0], 5.f);
    EXPECT_EQ(result.staticObjects.count, 1u);
    // The result names a run in the world's object list by its first node and a count. With one
    // static object, that node must be the one that holds Hill.
    EXPECT_EQ(result.staticObjects.first, back.world.objects.FindNode(hill));
    // The scene's material list holds one entry more than the load reports, hence the subtraction.
    EXPECT_EQ(result.materials.count, uint32_t(scene.world.materials->count - 1));
    // Points come back where they were.
    const L3DPoint* a = scene.brick->GetPoints()->GetPoint(3);
    // The coordinates are compared for exact equality, not within a tolerance: saving and loading
    // must not round them.
    const L3DPoint* b = car->GetPoints()->GetPoint(3);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a->localPos[i], b->localPos[i]);
}

// Leaves the static part out twice, first when writing and then when reading, and expects the same
// absence of Hill from both. One context serves all three loads in turn.
TEST(QsbScene, MasksAndMaterialReuse)
{
    Scene scene;
    // Without the static bit the cluster's static count is 0 and the hill is not written.
    const std::vector<uint8_t> dynamicOnly = Saved(scene.world, kAll & ~kQsbSaveStatic);
    SceneWorld w;
    QsbContext c;
    auto s = StreamOver(dynamicOnly);
    ASSERT_EQ(LoadWorldQSB(c, s.get(), &w.world, kAll, nullptr), 1);
    EXPECT_EQ(Named(w.world, "Hill"), nullptr);
    EXPECT_NE(Named(w.world, "Car"), nullptr);
    // The full file, loaded with the dynamic bit alone, brings only dynamic objects.
    const std::vector<uint8_t> all = Saved(scene.world, kAll);
    SceneWorld d;
    auto s2 = StreamOver(all);
    ASSERT_EQ(LoadWorldQSB(c, s2.get(), &d.world, kAll & ~kQsbLoadStatic, nullptr), 1);
    EXPECT_EQ(Named(d.world, "Hill"), nullptr);
    EXPECT_NE(Named(d.world, "Walker"), nullptr);
    // A second load into the same world reuses the equal materials.
    const int32_t materials = d.world.materials->count;
    auto s3 = StreamOver(all);
    ASSERT_EQ(LoadWorldQSB(c, s3.get(), &d.world, kAll, nullptr), 1);
    EXPECT_EQ(d.world.materials->count, materials);
}

// Loads one object out of a full scene file by the name asked for. Each case starts with a new
// world and a new stream, so no case sees objects or a read position left by the one before.
TEST(QsbScene, SingleObjectByNameWithTheLetterCaseRule)
{
    Scene scene;
    const std::vector<uint8_t> bytes = Saved(scene.world, kAll);
    struct Case {
        const char* wanted;
        // Null means that no object may be found.
        const char* found;
        // Whether the object found must have brought at least one child with it.
        bool children;
    };
    // The exact name brings Car with its children. The same name in other letter case still finds
    // Car, but without them. An empty name takes the first object in the file, and that is Hill,
    // because static objects stand before dynamic ones. A name that is not there gives null.
    const Case cases[] = {{"Car", "Car", true}, {"CAR", "Car", false}, {"", "Hill", false}, {"Nobody", nullptr, false}};
    for (const Case& c : cases) {
        SceneWorld w;
        QsbContext context;
        auto s = StreamOver(bytes);
        L3DObject* o = LoadObjectQSB(context, s.get(), &w.world, c.wanted);
        // Has to come before the name check, which would read through the null pointer that this
        // case expects.
        if (!c.found) {
            EXPECT_EQ(o, nullptr) << c.wanted;
            continue;
        }
        ASSERT_NE(o, nullptr) << c.wanted;
        EXPECT_EQ(NameOf(o), c.found) << c.wanted;
        EXPECT_EQ(FirstChild(o) != nullptr, c.children) << c.wanted;
        // Wheel is the child and Bolt the grandchild, so loading must go more than one level down.
        if (c.children) {
            ASSERT_NE(FirstChild(FirstChild(o)), nullptr) << "grandchildren come too";
        }
    }
}

// Takes the path through real files: one object is saved alone and read back by name, and its
// material must come along though only the object was asked for.
TEST(QsbScene, SaveObjectToAFileAndLoadItBack)
{
    Scene scene;
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "scenefiles_object.qsb";
    QsbContext c;
    // The call's outcome shows in the load below, which can find Car only if the file was written.
    SaveObjectQSB(c, path.string().c_str(), &scene.world, scene.brick, nullptr);
    SceneWorld w;
    L3DObject* o = LoadObjectFileQSB(c, path.string().c_str(), &w.world, "Car");
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->GetPolygon(0)->material->name, "Red");
    // Wheel and Bolt do not count here, since only Car enters the world's own object list.
    EXPECT_EQ(w.Count(), 1);
    std::filesystem::remove(path);
    // The folder does not exist. The save must neither create it nor leave a file, and loading
    // from the same path must answer 0.
    SaveWorldQSB(c, "/nonexistent/folder/world.qsb", &scene.world, kAll, nullptr);
    EXPECT_FALSE(std::filesystem::exists("/nonexistent/folder/world.qsb"));
    EXPECT_EQ(LoadWorldFileQSB(c, "/nonexistent/folder/world.qsb", &w.world, kAll, nullptr), 0);
}

namespace {

// An outer chunk of the version around the given sections.
std::vector<uint8_t> File(uint32_t version, const std::vector<uint8_t>& sections)
{
    SceneBytes b;
    b.Raw("HQSB", 4).U32(uint32_t(4 + sections.size())).U32(version);
    b.bytes.insert(b.bytes.end(), sections.begin(), sections.end());
    return b.bytes;
}

// A section or sub-chunk: tag, size, body.
std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& body)
{
    SceneBytes b;
    b.Raw(tag, 4).U32(uint32_t(body.size())).Raw(body.data(), body.size());
    return b.bytes;
}

// A dynamic object of the type with one frame: three short or long vertices and polygons whose
// vertex numbers are given, material 0.
std::vector<uint8_t> Object(uint32_t type, const char* name, bool longVertices, const std::vector<std::vector<uint16_t>>& polygons, const std::vector<uint8_t>& tail = {})
{
    SceneBytes b;
    // The second number is the flag word. At 0 the object is a dynamic one, whichever part of a
    // cluster it is later put in. The last 0 says that no child objects follow.
    b.U32(type).U32(0).U16(uint16_t(std::strlen(name))).Raw(name, std::strlen(name)).U16(7).Raw("3DWORLD", 7).U16(0);
    b.F32(1).F32(1).F32(1).U16(1).U16(3);
    for (int v = 0; v < 3; ++v) {
        // The corners are (0,0,0), (1,0,1) and (2,0,4). Squaring v for z keeps them off a straight
        // line, so the triangle has an area.
        b.F32(float(v)).F32(0).F32(float(v * v)).F32(0).F32(0);
        // A long vertex has two floats more before its normal: ten floats or 40 bytes, against
        // eight floats or 32 bytes for a short one. The choice must fit the version given to File,
        // or the reader takes every later field from the wrong place.
        if (longVertices)
            b.F32(0).F32(0);
        b.F32(0).F32(1).F32(0);
    }
    b.U16(uint16_t(polygons.size()));
    for (const auto& p : polygons) {
        // One byte for the vertex count, two for each vertex number and two for the material, so a
        // triangle takes 1 + 6 + 2 = 9 bytes. The cut case further down relies on this size.
        b.U8(uint8_t(p.size()));
        for (uint16_t i : p)
            b.U16(i);
        b.U16(0);
    }
    b.bytes.insert(b.bytes.end(), tail.begin(), tail.end());
    return Chunk("OB3D", b.bytes);
}

// A cluster of the dynamic object chunks after the static ones.
std::vector<uint8_t> Cluster(const std::vector<std::vector<uint8_t>>& objects,
                             const std::vector<std::vector<uint8_t>>& statics = {})
{
    SceneBytes b;
    b.U16(uint16_t(statics.size())).U16(uint16_t(objects.size())).U32(0);
    for (const auto* part : {&statics, &objects})
        for (const auto& o : *part)
            b.Raw(o.data(), o.size());
    return Chunk("BCLU", b.bytes);
}

}  // namespace

// Runs one table of small files through the loader. They cover the limits of the version, the
// layouts that differ between versions, and content that has to be dropped or skipped without
// failing the whole load.
TEST(QsbScene, HandBuiltVersionsAndDamage)
{
    // A key header of 24 bytes (no point-move count) before 0x3FB33336.
    SceneBytes track;
    // One key. Six floats make up the 24-byte header, with the time 4 in front, and the values 7,
    // 8 and 9 follow. A reader that expected a longer header would take the 7 as part of it, and
    // the values checked at the end of the test would be shifted.
    track.U32(0).U16(1).F32(4).F32(0).F32(0).F32(0).F32(0).F32(0).F32(7).F32(8).F32(9);
    const std::vector<uint8_t> okey = Chunk("OKEY", Chunk("KTRA", track.bytes));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // What LoadWorldQSB must return: 1 also for a file whose content was partly dropped, 0
        // only for the version that is too new.
        int answer;
        int objects;
        int polygons;  // of the first object, -1 unchecked
    };
    // Polygon {0,1,9} keeps two of its vertices and is dropped, while {0,1,2,9} loses one and
    // stays as a triangle, so one polygon remains. The unknown type 0x77 is passed over by its
    // chunk size, so B after it still loads. The cut takes 5 of the 9 bytes of the last triangle:
    // the second polygon is lost, while the object and its first polygon stay, and the load still
    // answers 1.
    const Case cases[] = {
        {"header only", File(0x3FB33337, {}), 1, 0, -1},
        {"too new", File(0x3FB33338, Cluster({Object(0xA, "A", true, {{0, 1, 2}})})), 0, 0, -1},
        {"short vertices in 0x3FB33336", File(0x3FB33336, Cluster({Object(0xA, "A", false, {{0, 1, 2}})})), 1, 1, 1},
        {"24-byte keys in 0x3FB33335", File(0x3FB33335, Cluster({Object(0xA, "A", false, {{0, 1, 2}}, okey)})), 1, 1, 1},
        {"vertex without a point dropped", File(0x3FB33337, Cluster({Object(0xA, "A", true, {{0, 1, 9}, {0, 1, 2, 9}})})), 1, 1, 1},
        {"unknown type skipped whole", File(0x3FB33337, Cluster({Object(0x77, "U", true, {{0, 1, 2}}), Object(0xA, "B", true, {{0, 1, 2}})})), 1, 1, 1},
        {"cut inside the object", [] { auto f = File(0x3FB33337, Cluster({Object(0xA, "A", true, {{0, 1, 2}, {2, 1, 0}})})); f.erase(f.end() - 5, f.end()); return f; }(), 1, 1, 1},
    };
    for (const Case& c : cases) {
        SceneWorld w;
        QsbContext context;
        auto s = StreamOver(c.bytes);
        EXPECT_EQ(LoadWorldQSB(context, s.get(), &w.world, kAll, nullptr), c.answer) << c.name;
        // Asserted, not just expected, because the polygon check below reads object 0.
        ASSERT_EQ(w.Count(), c.objects) << c.name;
        if (c.polygons >= 0) {
            EXPECT_EQ(w.At(0)->GetPolygonCount(0), c.polygons) << c.name;
        }
    }
    // The key of the 0x3FB33335 file.
    SceneWorld w;
    QsbContext context;
    const std::vector<uint8_t> keyed = File(0x3FB33335, Cluster({Object(0xA, "A", false, {{0, 1, 2}}, okey)}));
    auto s = StreamOver(keyed);
    ASSERT_EQ(LoadWorldQSB(context, s.get(), &w.world, kAll, nullptr), 1);
    LTrack* t = w.At(0)->tracks->tracks[kTrackTranslate];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->first->time, 4.f);
    EXPECT_EQ(t->first->value.m[0], 7.f);
    EXPECT_EQ(t->first->value.m[2], 9.f);
}

// A material whose stored reflection type is unknown must still be created under its name, with
// its type reading -1 instead of the stored number.
TEST(QsbScene, ReflectionTypeOutsideTheTablesStaysUnset)
{
    SceneBytes m;
    // One material record, whose reflection type is the 7 before the colour 0x123456. The record
    // is complete up to its last byte, so the type is the only thing out of the ordinary.
    m.U16(2).Text("Odd").U16(0).U32(0).U16(7).U32(0x123456).U8(0).F32(0.5f).U8(1);
    m.Text("Nothing").Text("Nothing").U8(0).U8(0).U8(0).U32(0).U8(0).U8(0).F32(0).F32(0).F32(1).F32(1).U8(255);
    const std::vector<uint8_t> bytes = File(0x3FB33337, Chunk("BMAT", m.bytes));
    SceneWorld w;
    QsbContext context;
    auto s = StreamOver(bytes);
    ASSERT_EQ(LoadWorldQSB(context, s.get(), &w.world, kAll, nullptr), 1);
    LMaterial* odd = w.world.materials->FindMaterialByName("Odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->GetReflectionType(), -1);
}

// Saves and loads with the single bit 0x2, which stands for the world's settings. The scene is
// full of objects, so any object that leaked through either mask would raise the count.
TEST(QsbScene, WorldSettingsAloneAndTheInvertedCullingField)
{
    Scene scene;
    // The file holds this field inverted, so 1 comes back as 0. A second save and load would turn
    // it round again.
    scene.world.culling = 1;
    scene.world.deleteOnRemove = 0;
    scene.world.worldFlags = 0x800123;
    const std::vector<uint8_t> bytes = Saved(scene.world, 0x2);
    SceneWorld w;
    // Put in before the load, to show that taking over the settings does not clear the world. The
    // pointer is compared afterwards, so an equal copy would not do.
    L3DObject* own = L3DObject::CreateBrick(&w.world, 1, 1, 1);
    w.world.AddObject(own, 1);
    QsbContext c;
    auto s = StreamOver(bytes);
    ASSERT_EQ(LoadWorldQSB(c, s.get(), &w.world, 0x2, nullptr), 1);
    EXPECT_EQ(w.world.culling, 0) << "saved with culling on, read back off";
    EXPECT_EQ(w.world.deleteOnRemove, 0);
    EXPECT_EQ(w.world.worldFlags, 0x800123u);
    EXPECT_EQ(w.Count(), 1) << "the world's own objects stay, none is added";
    EXPECT_EQ(w.At(0), own);
}

// The part of the cluster an object stands in does not decide what it becomes. Its own flag word
// does, and both objects here have 0 there.
TEST(QsbScene, StaticCountCoveringDynamicObjectsStillLoadsThem)
{
    // Files from elsewhere count every object in the static part.
    SceneBytes b;
    // Two objects in the static part and none in the dynamic part. The Cluster helper could write
    // the same layout; here it is spelled out so that the counts are plain to see.
    b.U16(2).U16(0).U32(0);
    for (const char* name : {"A", "B"}) {
        const std::vector<uint8_t> o = Object(0xA, name, true, {{0, 1, 2}});
        b.Raw(o.data(), o.size());
    }
    const std::vector<uint8_t> bytes = File(0x3FB33337, Chunk("BCLU", b.bytes));
    SceneWorld w;
    QsbContext c;
    SceneLoadResult result;
    auto s = StreamOver(bytes);
    ASSERT_EQ(LoadWorldQSB(c, s.get(), &w.world, kAll, &result), 1);
    EXPECT_EQ(w.Count(), 2);
    // Both objects are reported as dynamic although the file counts them as static.
    EXPECT_EQ(result.dynamicObjects.count, 2u);
    EXPECT_EQ(result.staticObjects.count, 0u);
    // Without the static bit, the static part is passed over by size.
    SceneWorld none;
    auto s2 = StreamOver(bytes);
    // The mask works on the part, not on the object: A and B are dynamic, yet they are left out
    // along with the static part they stand in.
    ASSERT_EQ(LoadWorldQSB(c, s2.get(), &none.world, kAll & ~kQsbLoadStatic, nullptr), 1);
    EXPECT_EQ(none.Count(), 0);
}

namespace {

// Stands in for an image loader: whatever file is asked for, the texture gets a black picture of 2
// by 2 pixels. At 16 bits a pixel one row takes 4 bytes and the picture 8, which is the size of
// the zeroed buffer handed to SetPixels.
int FillTwoByTwo(LTexture* t, const char*, void*)
{
    auto* p = new uint8_t[8]();
    t->SetPixels(p, 4, nullptr, 0, 2, 2, 1, 16, nullptr);
    return 1;
}

// Sound objects, zones, the ambient light, a dynamic and a static light, a blob with its
// material, a texture no material uses and a sprite, beside one object.
struct PartsScene : SceneWorld {
    // Gives each part values that differ from one another, such as lengths 10, 20 and 30 or radius
    // 150 with intensity 200, so a test notices when two fields change places.
    PartsScene()
    {
        // Must be set before the LoadTexture call below, as "spare.bmp" is no real file.
        world.textures->loaderCallback = FillTwoByTwo;
        L3DSound* bell = world.sounds->CreateSound("bell.wav");
        bell->SetName("Bell");
        bell->SetPosition(4, 5, 6);
        L3DZone* zone = world.zones->CreateZone(nullptr, 10, 20, 30, 1, nullptr);
        zone->SetName("Gate");
        zone->SetPosition(-1, 0, 1);
        const float v[3] = {1, -2, 3};
        world.ambient->SetColor(0x102030);
        // 77 is the intensity and 40 the night value; both are read back by the round trip.
        world.ambient->Set(v, 77, 40);
        const L3DLocation lamp(7, 8, 9), torch(-7, 0, 2);
        L3DLight* d = world.lights->CreateLight(L3DLight::kDynamic, &lamp, 150, 200, 0x0000FF);
        d->SetName("Lamp");
        L3DLight* s = world.lights->CreateLight(L3DLight::kStatic, &torch, 90, 60, 0x00FF00);
        s->SetName("Torch");
        puff = world.materials->CreateMaterial("Puff", nullptr, 0xFF00FF, 0, nullptr);
        L3DBlob* blob = world.blobs->CreateBlob(L3DLocation(1, 2, 3), "Smoke", 8, 6, puff, nullptr);
        // Two separate bits, so the value comes back as 10 only if the whole mask is stored.
        blob->facingAxes = 2 | 8;
        // No material refers to this texture, so it can only return if textures are saved in their
        // own right. Offset and opacity are set because they have to come back with it.
        LTexture* t = world.textures->LoadTexture("Spare", "spare.bmp");
        t->SetOffset(0.25f, 0.5f);
        t->SetOpacity(90);
        L3DObject* brick = L3DObject::CreateBrick(&world, 1, 1, 1);
        brick->SetName("Brick");
        world.AddObject(brick, 1);
    }
    LMaterial* puff;
};

}  // namespace

// A textured shadow comes back with its texture's colour key and opacity, which the save
// keeps in the shadow's "TSHA" record.
TEST(QsbScene, ShadowTextureKeepsItsKeyAndOpacity)
{
    struct Case {
        int keyOn;
        uint32_t key;
        uint8_t opacity;
    };
    const Case cases[] = {{1, 0x123456, 100}, {0, 0x00FF00, 30}};
    for (const Case& c : cases) {
        SceneWorld scene;
        scene.world.textures->loaderCallback = FillTwoByTwo;
        L3DObject* brick = L3DObject::CreateBrick(&scene.world, 10, 10, 10);
        brick->SetName("Brick");
        scene.world.AddObject(brick, 1);
        LTexture* t = scene.world.textures->LoadTexture("Spot", "spot.bmp");
        brick->EnableShadow(1);
        brick->SetShadowTextureSize(64, 32);
        brick->SetShadowTexture(t);
        // Sets the colour with the key on, then repeats the call with the wanted state. In the
        // second case the key has thus been on with 0x00FF00 and is off again when the scene is
        // saved.
        t->SetTransparentColor(1, c.key);
        t->SetTransparentColor(c.keyOn, c.key);
        t->SetOpacity(c.opacity);
        SceneWorld back;
        // The loading world makes its own texture from the stored names, so it needs a callback as
        // well.
        back.world.textures->loaderCallback = FillTwoByTwo;
        ASSERT_EQ(LoadBytes(back.world, Saved(scene.world, kAll), kAll), 1);
        L3DObject* b = Named(back.world, "Brick");
        ASSERT_NE(b, nullptr);
        const LTexture* shadow = b->GetShadowTexture();
        ASSERT_NE(shadow, nullptr) << c.key;
        // With the key off the colour means nothing, so only the flag is compared then.
        if (c.keyOn) {
            EXPECT_EQ(shadow->keyColour, c.key);
        }
        EXPECT_EQ((shadow->flags & kTextureColourKey) != 0, c.keyOn != 0) << c.key;
        EXPECT_EQ(shadow->GetOpacity(), c.opacity) << c.key;
    }
}

// Loads every part of PartsScene into an empty world and checks three things: the values, the
// links between parts, such as a blob to its material, and the runs that the result reports.
TEST(QsbScene, WorldPartsRoundTrip)
{
    PartsScene scene;
    const std::vector<uint8_t> bytes = Saved(scene.world, kAll);
    SceneWorld back;
    back.world.textures->loaderCallback = FillTwoByTwo;
    QsbContext context;
    SceneLoadResult result;
    auto stream = StreamOver(bytes);
    ASSERT_EQ(LoadWorldQSB(context, stream.get(), &back.world, kAll, &result), 1);

    L3DSound* bell = back.world.sounds->FindSoundBySoundName("bell.wav");
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(NameOf(bell), "Bell");
    EXPECT_EQ(bell->position[2], 6.f);
    EXPECT_EQ(result.sounds.count, 1u);
    EXPECT_EQ(result.sounds.first, back.world.sounds->FindNode(bell));

    // The search by name starts from a given zone, here the first in the list, so the list must be
    // known to hold one.
    ASSERT_NE(back.world.zones->head, nullptr);
    L3DZone* gate = back.world.zones->FindZoneByNameFrom(static_cast<L3DZone*>(back.world.zones->head->data), "Gate");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->lengths[0], 10u);
    EXPECT_EQ(gate->lengths[2], 30u);
    EXPECT_EQ(gate->position[0], -1.f);
    EXPECT_EQ(result.zones.count, 1u);

    EXPECT_EQ(back.world.ambient->GetColor(), 0x102030u);
    EXPECT_EQ(back.world.ambient->GetIntensity(), 77);
    EXPECT_EQ(back.world.ambient->GetNight(), 40);

    L3DLight* lamp = back.world.lights->FindLightByName("Lamp");
    L3DLight* torch = back.world.lights->FindLightByName("Torch");
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(torch, nullptr);
    EXPECT_TRUE(lamp->IsDynamic());
    EXPECT_FALSE(torch->IsDynamic());
    // A static light stands in two lists, the one for all lights and the one for static lights.
    // The result's node, checked further down, belongs to the list of all lights.
    EXPECT_NE(back.world.lights->staticLights.FindNode(torch), nullptr);
    EXPECT_EQ(lamp->GetLightRadius(), 150);
    EXPECT_EQ(lamp->GetIntensity(), 200);
    EXPECT_EQ(lamp->GetColor(), 0x0000FFu);
    EXPECT_EQ(torch->position[0], -7.f);
    EXPECT_EQ(result.dynamicLights.count, 1u);
    EXPECT_EQ(result.staticLights.count, 1u);
    EXPECT_EQ(result.staticLights.first, back.world.lights->all.FindNode(torch));

    L3DBlob* smoke = back.world.blobs->FindByName("Smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->width, 8);
    EXPECT_EQ(smoke->height, 6);
    EXPECT_EQ(smoke->facingAxes, 2 | 8);
    EXPECT_EQ(smoke->position[1], 2.f);
    // A blob shows its material through its polygon. The name proves that the link was made again
    // in the new world.
    ASSERT_NE(smoke->GetPolygon(0), nullptr);
    ASSERT_NE(smoke->GetPolygon(0)->material, nullptr);
    EXPECT_STREQ(smoke->GetPolygon(0)->material->name, "Puff");
    EXPECT_EQ(result.blobs.count, 1u);

    LTexture* spare = back.world.textures->FindTextureByName("Spare");
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(spare->offset[1], 0.5f);
    EXPECT_EQ(spare->GetOpacity(), 90);

    ASSERT_NE(Named(back.world, "Brick"), nullptr);
}

// Covers three loads of a background: into an empty world, into a world that already has a
// material of the name looked for, and from a file that has no background at all.
TEST(QsbScene, CamerasAndBackgroundRoundTrip)
{
    SceneWorld scene;
    scene.world.textures->loaderCallback = FillTwoByTwo;
    LTexture* sky = scene.world.textures->LoadTexture("Sky", "sky.bmp");
    ASSERT_NE(sky, nullptr);
    // Texture and material have different names on purpose, so the check after the load can tell
    // which of the two the reader used.
    LMaterial* skyMaterial = scene.world.materials->CreateMaterial("SkyMat", sky, 0xFFFFFF, 0, nullptr);
    ASSERT_EQ(scene.world.SetBackground(skyMaterial), 0);
    ASSERT_EQ(scene.world.SetBackgroundRect(0.5f, 0.75f, 2.0f, 3.0f), 0);
    scene.world.userValue = 0x1234;
    L3DCamera* front = L3DCamera::Create(&scene.world, nullptr);
    front->SetName("Front");
    front->SetPosition(1, 2, 3);
    front->SetFocus(60);
    front->SetFog(kFogLinear, 0x112233, 0.2f, 0.6f, 0.4f);
    // A second camera left as created, so the count shows that every camera is written and not
    // just the one with settings.
    L3DCamera::Create(&scene.world, nullptr);
    const std::vector<uint8_t> bytes = Saved(scene.world, kAll);

    SceneWorld back;
    back.world.textures->loaderCallback = FillTwoByTwo;
    QsbContext context;
    SceneLoadResult result;
    auto stream = StreamOver(bytes);
    ASSERT_EQ(LoadWorldQSB(context, stream.get(), &back.world, kAll, &result), 1);
    ASSERT_EQ(back.world.cameras->count, 2);
    EXPECT_EQ(result.cameras.count, 2u);
    EXPECT_EQ(result.cameras.first, back.world.cameras->head);
    // Asked for in lower case although the camera was named "Front": this search ignores letter
    // case.
    L3DCamera* c = back.world.cameras->FindByName("front");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->position[2], 3.f);
    EXPECT_FLOAT_EQ(c->GetFocus(), 60.f);
    EXPECT_EQ(c->fogMode, kFogLinear);
    // The fog colour 0x112233 is held as single bytes with the lowest first, so index 0 is 0x33
    // and index 2 is 0x11.
    EXPECT_EQ(c->fogColour[0], 0x33);
    EXPECT_EQ(c->fogColour[2], 0x11);
    EXPECT_FLOAT_EQ(c->fogEnd, 0.6f);
    EXPECT_FLOAT_EQ(c->GetFogDensity(), 0.4f);
    EXPECT_FALSE(c->IsVisible()) << "markers stay hidden";
    LMaterial* m = back.world.GetBackgroundMaterial();
    ASSERT_NE(m, nullptr);
    // The reader takes the first "BKMT" string, the texture's name, for the material's name.
    EXPECT_STREQ(m->name, "Sky");
    ASSERT_NE(m->GetTexture(0), nullptr);
    EXPECT_STREQ(m->GetTexture(0)->name, "Sky");
    ASSERT_NE(back.world.background, nullptr);
    EXPECT_EQ(back.world.background->texture, m->GetTexture(0));
    EXPECT_FLOAT_EQ(back.world.backgroundWidthFraction, 0.5f);
    EXPECT_FLOAT_EQ(back.world.backgroundHeightFraction, 0.75f);
    EXPECT_FLOAT_EQ(back.world.background->GetScaleY(), 3.f);
    EXPECT_EQ(back.world.userValue, 0x1234u);

    // A world of that material name reuses it; without the cameras bit no camera comes.
    SceneWorld again;
    // Has to be called "Sky", the texture's name, because that is what the reader looks for; a
    // material called "SkyMat" would not be matched. It has a texture of its own, and the pointer
    // check below shows that the world's material is used and no new one is made.
    LMaterial* own = again.world.materials->CreateMaterial("Sky", nullptr, 0x808080, 0, nullptr);
    again.world.textures->loaderCallback = FillTwoByTwo;
    own->SetTexture(0, again.world.textures->LoadTexture("Own", "own.bmp"));
    auto second = StreamOver(bytes);
    // 0x4 is the bit for cameras. The file holds two, and the background still comes without them.
    ASSERT_EQ(LoadWorldQSB(context, second.get(), &again.world, kAll & ~0x4u, nullptr), 1);
    EXPECT_EQ(again.world.cameras->count, 0);
    EXPECT_EQ(again.world.GetBackgroundMaterial(), own);

    // A file without background leaves the world's own as it was.
    SceneWorld plain;
    const std::vector<uint8_t> none = Saved(plain.world, kAll);
    auto third = StreamOver(none);
    ASSERT_EQ(LoadWorldQSB(context, third.get(), &back.world, kAll, nullptr), 1);
    EXPECT_EQ(back.world.GetBackgroundMaterial(), m);
    EXPECT_FLOAT_EQ(back.world.backgroundWidthFraction, 0.5f);
}

// Clones share the mesh of their source, so loading must tie each one to the Tree of the new
// world. The source's clone count shows that both ties were made.
TEST(QsbScene, ObjectWithTwoClonesComesBackWithBoth)
{
    SceneWorld scene;
    L3DObject* tree = L3DObject::CreateBrick(&scene.world, 10, 10, 10);
    tree->SetName("Tree");
    scene.world.AddObject(tree, 1);
    for (const char* name : {"Left", "Right"}) {
        auto* clone = new L3DObjectClone(name, &scene.world);
        ASSERT_EQ(clone->SetSource(tree), 1);
        scene.world.AddObject(clone, 0);
        // The two clones get opposite positions, so that a swap of name and place between them
        // would be seen.
        clone->SetPosition(name[0] == 'L' ? -50.f : 50.f, 0, 0);
    }
    const std::vector<uint8_t> bytes = Saved(scene.world, kAll);
    SceneWorld back;
    QsbContext context;
    auto stream = StreamOver(bytes);
    ASSERT_EQ(LoadWorldQSB(context, stream.get(), &back.world, kAll, nullptr), 1);
    L3DObject* source = Named(back.world, "Tree");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->cloneCount, 2);
    int clones = 0;
    for (int32_t i = 0; i < back.Count(); ++i) {
        L3DObject* o = back.At(i);
        if (o->type != kTypeClone)
            continue;
        ++clones;
        EXPECT_EQ(o->CloneSource(), source);
        EXPECT_EQ(o->position[0], NameOf(o) == "Left" ? -50.f : 50.f) << NameOf(o);
    }
    EXPECT_EQ(clones, 2);
    // Tree and its two clones: none is lost, and the source is not written again for each clone.
    EXPECT_EQ(back.Count(), 3);
}

// The camera's name came in with version 0x3FB33334. The same camera is built with and without it,
// and the version alone tells the reader which of the two layouts to expect.
TEST(QsbScene, CameraOfAnOldVersionHasNoName)
{
    SceneBytes camera;
    camera.U8(1).U16(4).F32(40).U16(0).U32(0).F32(0).F32(1).F32(1);
    SceneBytes location;
    // The first three floats are the position. Its 6 is checked at the end, which can only match
    // if the reader reached this chunk at the right byte.
    location.F32(5).F32(6).F32(7).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0);
    std::vector<uint8_t> body = camera.bytes;
    const std::vector<uint8_t> loc = Chunk("OLOC", location.bytes);
    body.insert(body.end(), loc.begin(), loc.end());
    for (uint32_t version : {0x3FB33333u, 0x3FB33334u}) {
        SCOPED_TRACE(version);
        // Without a name the location follows the fixed fields directly. For the newer version the
        // body is put together afresh below, because the name belongs between those two and not at
        // the end.
        std::vector<uint8_t> withName = body;
        if (version >= 0x3FB33334u) {
            SceneBytes n;
            n.Text("Eye");
            withName = camera.bytes;
            withName.insert(withName.end(), n.bytes.begin(), n.bytes.end());
            withName.insert(withName.end(), loc.begin(), loc.end());
        }
        SceneWorld w;
        QsbContext c;
        const std::vector<uint8_t> file = File(version, Chunk("CAME", withName));
        auto s = StreamOver(file);
        ASSERT_EQ(LoadWorldQSB(c, s.get(), &w.world, kAll, nullptr), 1);
        ASSERT_EQ(w.world.cameras->count, 1);
        L3DCamera* eye = w.world.cameras->GetCameraAt(0);
        // A camera whose file has no name field gets the name "Camera".
        EXPECT_EQ(NameOf(eye), version >= 0x3FB33334u ? "Eye" : "Camera");
        EXPECT_FLOAT_EQ(eye->GetFocus(), 40.f);
        EXPECT_EQ(eye->position[1], 6.f);
    }
}

// Leaves the same parts out once when writing and once when reading. Both loads go into the same
// world, so the zero counts at the end hold for the two together.
TEST(QsbScene, PartsLeftOutByTheMasks)
{
    PartsScene scene;
    // Written without sounds, zones, lights, blobs and textures: none come back.
    const std::vector<uint8_t> bytes = Saved(scene.world, kAll & ~uint32_t(0x1C60));
    SceneWorld back;
    QsbContext context;
    auto stream = StreamOver(bytes);
    ASSERT_EQ(LoadWorldQSB(context, stream.get(), &back.world, kAll, nullptr), 1);
    EXPECT_EQ(back.world.sounds->count, 0);
    EXPECT_EQ(back.world.zones->count, 0);
    EXPECT_EQ(back.world.lights->all.count, 0);
    EXPECT_EQ(back.world.blobs->count, 0);
    // Written with everything, read with a load mask that takes none of them.
    const std::vector<uint8_t> all = Saved(scene.world, kAll);
    auto again = StreamOver(all);
    // 0x9A has no bit in common with the 0x1C60 taken off above, so it lets through none of those
    // parts, though the file holds them all.
    ASSERT_EQ(LoadWorldQSB(context, again.get(), &back.world, 0x9A, nullptr), 1);
    EXPECT_EQ(back.world.sounds->count, 0);
    EXPECT_EQ(back.world.zones->count, 0);
    EXPECT_EQ(back.world.lights->all.count, 0);
    EXPECT_EQ(back.world.blobs->count, 0);
    // The scene's ambient light has intensity 77, so a 0 here means that neither load touched it.
    EXPECT_EQ(back.world.ambient->GetIntensity(), 0);
    EXPECT_EQ(back.world.textures->FindTextureByName("Spare"), nullptr);
    EXPECT_NE(Named(back.world, "Brick"), nullptr);
}

// Base holds Arm, and Arm holds Hand. Arm is the animated one, so its sequence and its child both
// have to pass through the save of a plain parent.
TEST(QsbScene, NestedAnimatedObjectKeepsItsMesh)
{
    // An animated object under a plain object is saved through the object's children: its
    // chunk holds its own object chunk with its mesh and its child. With the static flag in
    // its flag word it is still placed once, under its parent only.
    for (uint32_t extra : {0u, uint32_t(kObjStatic)}) {
        SCOPED_TRACE(extra);
        SceneWorld scene;
        L3DObject* base = L3DObject::CreateBrick(&scene.world, 4, 4, 4);
        base->SetName("Base");
        scene.world.AddObject(base, 1);
        auto* arm = new L3DObject_Animation("Arm", &scene.world);
        arm->keyframes.SetSequence("Main", 0, 0, 12, 0, 0, 0, 0);
        scene.world.AddObject(arm, 1);
        L3DObject* hand = L3DObject::CreateBrick(&scene.world, 1, 1, 1);
        hand->SetName("Hand");
        scene.world.AddObject(hand, 1);
        hand->SetParent(arm, 0);
        arm->SetParent(base, 1);
        ASSERT_EQ(arm->parent, base);
        // The bit is set by hand, after Arm has its place under Base. This changes the flag word
        // and nothing else, which is what the second round is about.
        arm->flags |= extra;
        const std::vector<uint8_t> bytes = Saved(scene.world, kAll);
        SceneWorld back;
        ASSERT_EQ(LoadBytes(back.world, bytes, kAll), 1);
        L3DObject* b = Named(back.world, "Base");
        ASSERT_NE(b, nullptr);
        auto* a = dynamic_cast<L3DObject_Animation*>(FirstChild(b));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(NameOf(a), "Arm");
        // Arm must hang under Base alone. If the loader also placed it in the world by its flag,
        // it would be found in this list and the count below would be 2.
        EXPECT_EQ(back.world.objects.FindNode(a), nullptr);
        EXPECT_EQ(back.Count(), 1);
        ASSERT_NE(a->keyframes.FindSequence("Main"), nullptr);
        EXPECT_EQ(a->keyframes.FindSequence("Main")->last, 12);
        ASSERT_NE(FirstChild(a), nullptr);
        EXPECT_EQ(NameOf(FirstChild(a)), "Hand");
        EXPECT_EQ(FirstChild(a)->GetPolygonCount(0), hand->GetPolygonCount(0));
    }
}

namespace {

// One call of the export callback. `current` is the folder the process was in during that call,
// and `keep` is the flag as the callback received it.
struct Export {
    std::string source, destination, part, current;
    int keep;
};
// Global because the callback is a plain function that cannot capture a local list. It is emptied
// before each save, so that earlier calls are not counted again.
std::vector<Export> g_exports;

// Notes its arguments and writes no image. The current folder has to be read here, during the
// save, since the save gives the old folder back before it returns. The strings are copied into
// the record, so they can be checked after the save.
int RecordExport(void*, const LTexture*, const char* source, const char* destination, int keep, char* part, size_t)
{
    char current[1024];
    GetCurrentDir(sizeof current, current);
    g_exports.push_back({source, destination, part, current, keep});
    return 0;
}

}  // namespace

// Exports both textures on the first save and none on the second, then loads the second file to
// see which file name it holds for the texture with the climbing path.
TEST(QsbScene, TextureImagesExportedIntoTheTargetFolder)
{
    // A material texture and an unused one, both with directories; the second names a path
    // that climbs out of its folder: only its last part is used.
    SceneWorld scene;
    scene.world.textures->loaderCallback = FillTwoByTwo;
    scene.world.exportCallback = RecordExport;
    LTexture* wall = scene.world.textures->LoadTexture("Wall", "pics\\wall.bmp");
    ASSERT_NE(wall, nullptr);
    LTexture* spare = scene.world.textures->LoadTexture("Spare", "..\\..\\spare.png");
    ASSERT_NE(spare, nullptr);
    LMaterial* m = scene.world.materials->CreateMaterial("Bricks", wall, 0xFFFFFF, 0, nullptr);
    L3DObject* brick = L3DObject::CreateBrick(&scene.world, 1, 1, 1);
    Scene::SetEveryPolygonMaterial(brick, m);
    scene.world.AddObject(brick, 1);

    const std::filesystem::path root = std::filesystem::temp_directory_path() / "scenefiles_export";
    // Takes away what an earlier run may have left, so that the folder found later is one this
    // save made.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // Only the root folder is created. The target below it does not exist yet, and the save has to
    // create it.
    const std::string target = (root / "level_textures").string();
    const std::string file = (root / "level.qsb").string();
    char before[1024];
    GetCurrentDir(sizeof before, before);
    g_exports.clear();
    QsbContext c;
    SaveWorldQSB(c, file.c_str(), &scene.world, kAll | kQsbSaveExportTextures, target.c_str());
    char after[1024];
    GetCurrentDir(sizeof after, after);
    EXPECT_STREQ(after, before);  // the current folder is given back
    EXPECT_TRUE(std::filesystem::is_directory(target));
    ASSERT_EQ(g_exports.size(), 2u);
    // Both sides are compared in canonical form because the temporary folder may be reached
    // through a symbolic link. The canonical function needs an existing path, so this comes after
    // the save that creates the folder.
    const std::string canonical = std::filesystem::canonical(target).string();
    for (const Export& e : g_exports) {
        SCOPED_TRACE(e.source);
        EXPECT_EQ(std::filesystem::canonical(e.current).string(), canonical);
        // The destination is the current folder, a backslash and the last part of the name. For
        // "..\\..\\spare.png" that part is "spare.png", so the file stays inside the target
        // folder.
        EXPECT_EQ(e.destination, e.current + "\\" + e.part);
        EXPECT_EQ(e.keep, 1);
    }
    // The order is fixed: the texture used by a material comes first, the unused one after it.
    EXPECT_EQ(g_exports[0].part, "wall.bmp");
    EXPECT_EQ(g_exports[1].part, "spare.png");

    // Without the export bit nothing is exported; the scene records the bare names.
    g_exports.clear();
    SaveWorldQSB(c, file.c_str(), &scene.world, kAll & ~uint32_t(kQsbSaveExportTextures), target.c_str());
    EXPECT_TRUE(g_exports.empty());
    SceneWorld back;
    back.world.textures->loaderCallback = FillTwoByTwo;
    ASSERT_EQ(LoadWorldFileQSB(c, file.c_str(), &back.world, kAll, nullptr), 1);
    LTexture* spareBack = back.world.textures->FindTextureByName("Spare");
    ASSERT_NE(spareBack, nullptr);
    // The recorded name must not hold the climbing part either, even when no image is exported.
    EXPECT_EQ(std::string(spareBack->fileName).find(".."), std::string::npos);
    std::filesystem::remove_all(root);
}

namespace {

// A static object of n floor triangles spread over x and z from x0.
L3DObject* StaticStrip(SceneWorld& s, const char* name, int n, float x0)
{
    auto* o = new L3DObject(name, &s.world);  // owned by the world
    o->GetPoints()->world = &s.world;
    for (int i = 0; i < n; ++i) {
        const float x = x0 + float(i % 50), z = float(i / 50);
        LPolygon* p = s.driver.CreatePolygon(o, 2, nullptr);
        p->AddVertexCoords(x, 0, z, 0, 0, 0, 0);
        p->AddVertexCoords(x + 0.5f, 0, z, 0, 0, 0, 0);
        p->AddVertexCoords(x, 0, z + 0.5f, 0, 0, 0, 0);
        o->AddPolygon(p, 1);
        p->SetMaterial(s.world.GetDefaultMaterial());
    }
    s.world.AddObject(o, 1);
    o->SetStatic(0);
    return o;
}

// The trees have the same shape, names, boxes and polygon counts node by node.
void ExpectSameTree(const L3DOctreeNode* a, const L3DOctreeNode* b, const std::string& where)
{
    SCOPED_TRACE(where);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(NameOf(a), NameOf(b));
    EXPECT_EQ(a->GetPolygonCount(0), b->GetPolygonCount(0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(a->CornerA()[i], b->CornerA()[i]);
        EXPECT_FLOAT_EQ(a->CornerB()[i], b->CornerB()[i]);
    }
    const int32_t n = a->children ? a->children->count : 0;
    // Asserted before the loop, which would otherwise ask the second tree for children it does not
    // have. A node without a child list counts as having 0.
    ASSERT_EQ(n, b->children ? b->children->count : 0);
    for (int k = 0; k < n; ++k)
        ExpectSameTree(a->Child(k), b->Child(k), where + "/" + std::to_string(k));
}

// An "OCTR" chunk: corners, then a node object of one triangle with the child chunks.
std::vector<uint8_t> OctreeChunk(uint16_t childCount, const std::vector<std::vector<uint8_t>>& children,
                                 bool withObject = true)
{
    SceneBytes o;
    // The same layout as in Object with long vertices; the child count stands where Object writes
    // 0.
    o.U32(kTypeOctreeNode).U32(0).Text("Octree").Text("3DWORLD").U16(childCount);
    o.F32(1).F32(1).F32(1).U16(1).U16(3);
    for (int v = 0; v < 3; ++v)
        o.F32(float(v)).F32(0).F32(float(v * v)).F32(0).F32(0).F32(0).F32(0).F32(0).F32(1).F32(0);
    o.U16(1).U8(3).U16(0).U16(1).U16(2).U16(0);
    for (const auto& c : children)
        o.Raw(c.data(), c.size());
    SceneBytes b;
    b.F32(0).F32(0).F32(0).F32(8).F32(8).F32(8);
    // Left out, the chunk holds the 24 bytes of the two corners and nothing more.
    if (withObject) {
        const std::vector<uint8_t> object = Chunk("OB3D", o.bytes);
        b.Raw(object.data(), object.size());
    }
    return Chunk("OCTR", b.bytes);
}

}  // namespace

// Builds a tree from two static objects, reloads it, and compares structure, an answer to a query
// and the size of a second save.
TEST(QsbScene, OctreeRoundTripKeepsEveryNode)
{
    // 2100 floor triangles split the root; the reloaded tree matches node for node and
    // answers the same floor distance.
    SceneWorld a;
    StaticStrip(a, "Floor", 1200, 0);
    StaticStrip(a, "Yard", 900, 100);
    a.world.cluster->Optimize();
    L3DOctreeNode* root = a.world.cluster->GetRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->children, nullptr);
    const std::vector<uint8_t> first = Saved(a.world, kAll);

    SceneWorld b;
    ASSERT_EQ(LoadBytes(b.world, first, kAll), 1);
    L3DOctreeNode* back = b.world.cluster->GetRoot();
    ExpectSameTree(root, back, "root");
    // With 1 the count takes in all nodes below; with 0, as in ExpectSameTree, it is the node's
    // own. 1200 + 900 gives the 2100.
    EXPECT_EQ(back->GetPolygonCount(1), 2100);
    EXPECT_EQ(b.Count(), 0);  // the nodes are no objects of the world
    // Lies 3 units above the triangle with the corners (10,0), (10.5,0) and (10,0.5) in x and z.
    // The point (10.2,0.1) is inside it, as 0.2 + 0.1 is less than 0.5, so the lower distance must
    // be 3.
    const float above[3] = {10.2f, 3.0f, 0.1f};
    float lowA, highA, lowB, highB;
    a.world.cluster->QueryDistances(above, 0.5f, &lowA, &highA);
    b.world.cluster->QueryDistances(above, 0.5f, &lowB, &highB);
    EXPECT_FLOAT_EQ(lowB, 3.0f);
    EXPECT_EQ(lowA, lowB);
    EXPECT_EQ(highA, highB);
    // The cluster saves to as many bytes (the vertex normals are averaged again as the
    // polygons are added; "WORL" holds the culling field inverted).
    const auto cluster = [](const std::vector<uint8_t>& f) {
        const char tag[] = "BCLU";
        return std::vector<uint8_t>(std::search(f.begin(), f.end(), tag, tag + 4), f.end());
    };
    const std::vector<uint8_t> again = Saved(b.world, kAll);
    // 2100 triangles with three vertices of 40 bytes make 252000 bytes, and the cluster must be
    // larger than that. Without this check, two clusters missing from their files would also be
    // equal in size.
    ASSERT_GT(cluster(first).size(), 2100u * 3 * 40);
    EXPECT_EQ(cluster(again).size(), cluster(first).size());

    // Without the static bit nothing of the tree is read.
    SceneWorld c;
    ASSERT_EQ(LoadBytes(c.world, first, kAll & ~uint32_t(kQsbLoadStatic)), 1);
    EXPECT_EQ(c.world.cluster->GetRoot(), nullptr);
}

// Feeds small trees with regular and irregular child chunks to the loader and checks that reading
// goes on correctly with the dynamic object behind the tree.
TEST(QsbScene, HandBuiltOctrees)
{
    const std::vector<uint8_t> leaf = OctreeChunk(0, {});
    const std::vector<uint8_t> car = Object(0xA, "Car", true, {{0, 1, 2}});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int children;  // -1: no root
        int polygons;  // in the whole tree
        bool car;      // the dynamic object after the tree is loaded
    };
    // A node with sub-nodes gets nine children, however many the file fills: two leaves give 1 + 2
    // = 3 polygons, twelve give 1 + 9 = 10. A foreign tag in first place leaves only the root's
    // polygon. The cut of 30 bytes takes the last leaf's triangle and part of its last vertex, so
    // root and first leaf keep 2. No Car was written there, hence false.
    const Case cases[] = {
        {"leaf root", File(0x3FB33337, Cluster({car}, {leaf})), 0, 1, true},
        {"two sub-nodes", File(0x3FB33337, Cluster({car}, {OctreeChunk(2, {leaf, leaf})})), 9, 3, true},
        // Sub-node chunks beyond the nine children are passed over.
        {"twelve sub-nodes", File(0x3FB33337, Cluster({car}, {OctreeChunk(12, std::vector<std::vector<uint8_t>>(12, leaf))})), 9, 10, true},
        {"a child of another tag ends the children", File(0x3FB33337, Cluster({car}, {OctreeChunk(2, {car, leaf})})), 9, 1, true},
        {"no node object", File(0x3FB33337, Cluster({car}, {OctreeChunk(0, {}, false)})), -1, 0, true},
        {"cut inside the tree", [&] { auto f = File(0x3FB33337, Cluster({}, {OctreeChunk(2, {leaf, leaf})})); f.erase(f.end() - 30, f.end()); return f; }(), 9, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneWorld w;
        ASSERT_EQ(LoadBytes(w.world, c.bytes, kAll), 1);
        L3DOctreeNode* root = w.world.cluster->GetRoot();
        // Without a node object there is no root at all, and the counts below could not be read.
        if (c.children < 0) {
            EXPECT_EQ(root, nullptr);
        } else {
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->children ? root->children->count : 0, c.children);
            EXPECT_EQ(root->GetPolygonCount(1), c.polygons);
        }
        EXPECT_EQ(Named(w.world, "Car") != nullptr, c.car);
    }

    // A world that has a tree keeps it; a single-object load takes no tree.
    const std::vector<uint8_t> file = File(0x3FB33337, Cluster({car}, {OctreeChunk(2, {leaf, leaf})}));
    SceneWorld w;
    // Four triangles against the three in the file, so the polygon count tells which tree the
    // world has after the load.
    StaticStrip(w, "Floor", 4, 0);
    w.world.cluster->Optimize();
    L3DOctreeNode* own = w.world.cluster->GetRoot();
    ASSERT_EQ(LoadBytes(w.world, file, kAll), 1);
    EXPECT_EQ(w.world.cluster->GetRoot(), own);
    EXPECT_EQ(own->GetPolygonCount(1), 4);
    SceneWorld single;
    QsbContext context;
    auto t = StreamOver(file);
    // An empty name takes the first object. The tree stands before Car in the file, yet its nodes
    // do not count as objects, and Car is the one returned.
    L3DObject* o = LoadObjectQSB(context, t.get(), &single.world, "");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(NameOf(o), "Car");
    EXPECT_EQ(single.world.cluster->GetRoot(), nullptr);
}
