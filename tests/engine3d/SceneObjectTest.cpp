/*
 * Tests scene objects and the world that lists them: names and lookup, light lists, flags,
 * lifetimes, meshes, normals, bounds and numbering. Most tests build a Scene, make objects with
 * new and hand them to its world, which owns them from then on. SetParent moves an object from the
 * world's own list into its parent's children, and the tests check which operations follow that
 * link downwards. Mesh tests draw polygon vertices from the object's point pool, so equal corners
 * within one object are shared and the point counts show it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "RecordingDriver.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LTrack.h"

namespace {

// Counts the engine objects that told it they went away.
struct DeleteCounter : LCLBKObject {
    void OnEngineDelete() override { ++deleted; }
    int deleted = 0;
};

// A world whose objects are made with new and owned by the world once added.
struct Scene : RecordingWorld {
    // With add = false the object stays the caller's until it is passed to AddObject, which lets a
    // test change it first.
    L3DObject* Make(const char* name, bool add = true)
    {
        auto* o = new L3DObject(name, &world);
        if (add)
            world.AddObject(o, 0);
        return o;
    }
};

// The buffer is filled beforehand, so a call that writes nothing can be told from one that writes
// an empty name. size must not exceed 256.
std::string NameOf(const L3DObject& o, int32_t size = 256)
{
    char buffer[256] = "untouched";
    o.GetName(buffer, size);
    return buffer;
}

// A triangle of the object's current frame at these corners.
LPolygon* Triangle(L3DObject& o, const float (&v)[3][3])
{
    auto* p = new LPolygon(&o);
    for (const auto& c : v)
        p->AddVertexCoords(c[0], c[1], c[2], 0, 0, 0, 0);
    return p;
}

}  // namespace

// Certain names decide what the constructor builds. The match is case-sensitive: "Global_Box" gets
// neither box nor tracks, "global_box" gets both like any ordinary name. "Cluster" loses only its
// tracks, and the "$$$DUMMY" prefix changes only the type.
TEST(SceneObject, SpecialNames)
{
    struct Case {
        const char* name;
        bool box, tracks;
        uint32_t type;
    };
    const Case cases[] = {
        {"Global_Box", false, false, kTypePlain}, {"Base_Cluster", false, false, kTypePlain},
        {"Cluster", true, false, kTypePlain},     {"global_box", true, true, kTypePlain},
        {"Tree", true, true, kTypePlain},         {nullptr, true, true, kTypePlain},
        {"$$$DUMMYDoor", true, true, kTypePlaceholder},
    };
    Scene s;
    for (const Case& c : cases) {
        L3DObject o(c.name, &s.world);
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(o.boundingBox != nullptr, c.box);
        EXPECT_EQ((o.flags & kObjHasBox) != 0, c.box);
        EXPECT_EQ(o.tracks != nullptr, c.tracks);
        EXPECT_EQ(o.type, c.type);
        EXPECT_EQ(o.angleSign, 1);
        // Apart from the box flag the starting flags are the same for every name in the table.
        EXPECT_EQ(o.flags & ~kObjHasBox, 0x2002800u);
        EXPECT_EQ(o.GetFrameCount(), 1);
    }
    // Without a world there is no box.
    L3DObject alone("Tree", nullptr);
    EXPECT_EQ(alone.boundingBox, nullptr);
}

TEST(SceneObject, BoxObjectHasEightPointsAndSixQuads)
{
    Scene s;
    L3DObject o("Crate", &s.world);
    ASSERT_NE(o.boundingBox, nullptr);
    // Six quads have 24 corners but the pool holds 8 points, so the quads share them.
    EXPECT_EQ(o.boundingBox->GetPointCount(0), 8);
    EXPECT_EQ(o.boundingBox->GetPolygonCount(0), 6);
    // The box is itself an object; having no box of its own ends the chain.
    EXPECT_EQ(o.boundingBox->boundingBox, nullptr);
    EXPECT_EQ(o.boundingBox->tracks, nullptr);
    // The first quad is (p0, p3, p2, p1).
    const LPolygon* q = o.boundingBox->GetPolygon(0);
    const LBasePoint& box = *o.boundingBox->GetPoints();
    ASSERT_EQ(q->vertexCount, 4);
    const int order[4] = {0, 3, 2, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(q->vertices[size_t(i)], box.GetPoint(order[i]));
}

// A parent compares its child by the name without the prefix, ignoring case. Changing either
// comparison would break the lookups by "door" below.
TEST(SceneObject, PlaceholderNamesAndFindChild)
{
    Scene s;
    L3DObject* root = s.Make("Room");
    L3DObject* door = s.Make("$$$DUMMYDoor");
    ASSERT_EQ(door->SetParent(root, 0), 0);
    EXPECT_EQ(door->type, kTypePlaceholder);
    EXPECT_EQ(NameOf(*door), "Door");
    EXPECT_EQ(root->FindChild("door"), door);
    EXPECT_EQ(root->FindChild("DOOR"), door);
    // The object asked itself matches only its full stored name.
    EXPECT_EQ(door->FindChild("door"), nullptr);
    EXPECT_EQ(door->FindChild("$$$dummydoor"), door);
    // The door is a child by now, so the world's search has to go below its top-level objects.
    EXPECT_EQ(s.world.FindObject("door"), door);
    EXPECT_EQ(s.world.FindObject("room"), root);
    EXPECT_EQ(s.world.FindObject("window"), nullptr);
}

TEST(SceneObject, GetNameSizes)
{
    Scene s;
    L3DObject named("Lantern", &s.world);
    L3DObject unnamed(nullptr, &s.world);
    // The size includes the terminator: 4 leaves room for three letters, 1 for none. Sizes of 0
    // and below must not write even the terminator.
    EXPECT_EQ(NameOf(named, 4), "Lan");
    EXPECT_EQ(NameOf(named, 1), "");
    EXPECT_EQ(NameOf(named, 0), "untouched");
    EXPECT_EQ(NameOf(named, -3), "untouched");
    // "NoName" is only what GetName reports; the stored name is null.
    EXPECT_EQ(NameOf(unnamed), "NoName");
    unnamed.SetName(nullptr);
    EXPECT_EQ(unnamed.StoredName(), nullptr);
    unnamed.SetName("Lamp");
    EXPECT_EQ(NameOf(unnamed), "Lamp");
}

TEST(SceneObject, LightListsHoldEight)
{
    L3DObject o("Lit", nullptr);
    L3DLight* lights[10];
    // These addresses name no real lights. They serve as distinct values to store and compare, so
    // nothing in this test may read through them.
    for (int i = 0; i < 10; ++i)
        lights[i] = reinterpret_cast<L3DLight*>(uintptr_t(0x1000 + 16 * i));
    // Nine are added and the ninth is dropped without an error. lights[9] is never added, so
    // removing it below must change nothing, as must removing from the empty dynamic list.
    for (int i = 0; i < 9; ++i)
        o.AddStaticLight(lights[i]);
    EXPECT_EQ(o.staticLightCount, 8);
    EXPECT_EQ(o.staticLights[7], lights[7]);
    o.RemoveStaticLight(lights[9]);
    o.RemoveDynamicLight(lights[0]);
    EXPECT_EQ(o.staticLightCount, 8);
    EXPECT_EQ(o.dynamicLightCount, 0);
    o.RemoveStaticLight(lights[2]);
    ASSERT_EQ(o.staticLightCount, 7);
    // Removal closes the gap and keeps the order: the light at index 3 moves to 2, the one at 7 to
    // 6.
    EXPECT_EQ(o.staticLights[2], lights[3]);
    EXPECT_EQ(o.staticLights[6], lights[7]);
    // The two lists are separate; lights[4] is still in the static one.
    o.AddDynamicLight(lights[4]);
    EXPECT_EQ(o.dynamicLightCount, 1);
}

TEST(SceneObject, FlagOperations)
{
    Scene s;
    L3DObject* parent = s.Make("Parent");
    L3DObject* child = s.Make("Child");
    child->SetParent(parent, 0);

    // Hidden objects show no box; hiding clears it.
    parent->ShowBoundingBox(1, 1);
    EXPECT_TRUE(parent->IsBoundingBoxShown());
    EXPECT_TRUE(child->IsBoundingBoxShown());
    parent->Hide(1);
    EXPECT_FALSE(parent->IsVisible());
    EXPECT_FALSE(child->IsVisible());
    EXPECT_FALSE(parent->IsBoundingBoxShown());
    // The request is ignored while the object is hidden, not remembered for later.
    parent->ShowBoundingBox(1, 0);
    EXPECT_FALSE(parent->IsBoundingBoxShown());

    // While the world shows no objects a plain object stays hidden.
    s.world.objectsShown = 0;
    // Show has no effect here, so the object has to be shown again once objectsShown is back at 1.
    parent->Show();
    EXPECT_FALSE(parent->IsVisible());
    s.world.objectsShown = 1;
    parent->Show();
    EXPECT_TRUE(parent->IsVisible());
    EXPECT_TRUE(child->IsVisible());

    // A child keeps its saved flag; an object at world level loses it.
    child->SetSaved(0);
    EXPECT_TRUE(child->IsSaved());
    parent->SetSaved(0);
    EXPECT_FALSE(parent->IsSaved());

    // The shadow setting reaches the child, while collision below stays with the object it was set
    // on.
    parent->SetProjectedShadow(1);
    EXPECT_TRUE(child->HasProjectedShadow());
    // Written directly, so previousPosition is not changed with it. Enabling collision then has to
    // copy the 4 across.
    parent->position[0] = 4;
    parent->SetCollision(1);
    EXPECT_TRUE(parent->IsCollisionEnabled());
    EXPECT_FALSE(child->IsCollisionEnabled());
    EXPECT_EQ(parent->previousPosition[0], 4.0f);
}

TEST(SceneObject, DestroyingAnObjectDestroysItsChildren)
{
    Scene s;
    // The counter goes out of scope before the scene, so the objects that hold it have to be
    // deleted within the test.
    DeleteCounter counter;
    L3DObject* grand = s.Make("Grand");
    auto* parent = new L3DObject("Parent", &s.world, &counter);
    s.world.AddObject(parent, 0);
    parent->SetParent(grand, 0);
    for (const char* n : {"A", "B", "C"}) {
        auto* c = new L3DObject(n, &s.world, &counter);
        s.world.AddObject(c, 0);
        c->SetParent(parent, 0);
    }
    EXPECT_EQ(parent->children->count, 3);
    // Only the topmost object remains in the world's own list.
    EXPECT_EQ(s.world.GetObjectCount(), 1);
    delete parent;
    // The parent and A, B and C. The bounding boxes do not report to the counter.
    EXPECT_EQ(counter.deleted, 4);
    // It was the only child: the list is gone.
    EXPECT_EQ(grand->children, nullptr);
}

TEST(SceneObject, MeshPolygonsAndCounts)
{
    Scene s;
    L3DObject* o = s.Make("Mesh");
    auto* pentagon = new LPolygon(o);
    pentagon->maxVertices = 5;
    for (int i = 0; i < 5; ++i)
        pentagon->AddVertexCoords(std::cos(float(i)), std::sin(float(i)), 0, 0, 0, 0, 0);
    // Five vertices are one more than a quad and the mesh refuses them. The polygon was not taken
    // over, so the test deletes it, and its five points must not turn up in the count of 5 checked
    // below.
    EXPECT_EQ(o->AddPolygon(pentagon, 1), kStatusNoSuchPolygon);
    EXPECT_EQ(o->GetPolygonCount(0), 0);
    delete pentagon;

    // Update 0 leaves the radius and the normals.
    LPolygon* t = Triangle(*o, {{3, 0, 0}, {0, 3, 0}, {0, 0, 0}});
    ASSERT_EQ(o->AddPolygon(t, 0), 0);
    EXPECT_EQ(o->radius, 0.0f);
    EXPECT_EQ(t->vertices[0]->normal[2], 0.0f);
    // Update 1 computes both.
    LPolygon* u = Triangle(*o, {{0, 0, 0}, {0, -2, 0}, {4, 0, 0}});
    ASSERT_EQ(o->AddPolygon(u, 1), 0);
    // The radius is measured from the object's origin: the farthest corner is (4, 0, 0).
    EXPECT_EQ(o->radius, 4.0f);
    EXPECT_EQ(o->boundsValid, 1);
    EXPECT_EQ(o->GetPolygonCount(0), 2);
    // Two triangles have six corners, but both use (0, 0, 0), which the pool stores once.
    EXPECT_EQ(o->GetPointCount(0), 5);

    L3DObject* c = s.Make("Child");
    c->SetParent(o, 0);
    c->AddPolygon(Triangle(*c, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), 1);
    EXPECT_EQ(o->GetPolygonCount(1), 3);
    // 5 + 3: the child's (0, 0, 0) is in its own pool and is not shared with the parent's. The
    // argument 1 includes the children.
    EXPECT_EQ(o->GetPointCount(1), 8);
    EXPECT_EQ(o->HasPolygons(0), 1);
    L3DObject* empty = s.Make("Empty");
    EXPECT_EQ(empty->HasPolygons(1), 0);
    c->SetParent(empty, 0);
    EXPECT_EQ(empty->HasPolygons(0), 0);
    EXPECT_EQ(empty->HasPolygons(1), 1);

    // An index past the end is an error, but -1 is not: below it takes out the one polygon left,
    // and its points leave the pool too.
    EXPECT_EQ(o->RemovePolygon(7), kStatusNoSuchPolygon);
    EXPECT_EQ(o->RemovePolygon(0), 0);
    EXPECT_EQ(o->GetPolygonCount(0), 1);
    EXPECT_EQ(o->RemovePolygon(-1), 0);
    EXPECT_EQ(o->GetPolygonCount(0), 0);
    EXPECT_EQ(o->GetPointCount(0), 0);
}

TEST(SceneObject, VertexNormals)
{
    Scene s;
    L3DObject* o = s.Make("Mesh");
    LBasePoint& pool = *o->GetPoints();
    // A point that no polygon uses. Its normal has to stay zero and not become NaN from
    // normalising a zero length.
    L3DPoint* lone = pool.FindOrAddPoint(9, 9, 9, 0, 0, 0, 0, -1);
    // Two faces with normals +z and +x sharing the edge (0,0,0)-(0,1,0).
    LPolygon* a = Triangle(*o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    LPolygon* b = Triangle(*o, {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    o->AddPolygon(a, 0);
    o->AddPolygon(b, 0);
    // Both polygons were added with update 0, so their normals are computed only here.
    o->ComputeVertexNormals(nullptr, nullptr);
    const float* fa = a->FaceNormal();
    const float* fb = b->FaceNormal();
    float expected[3] = {fa[0] + fb[0], fa[1] + fb[1], fa[2] + fb[2]};
    const float l = std::sqrt(expected[0] * expected[0] + expected[1] * expected[1] + expected[2] * expected[2]);
    // The corner (0, 0, 0) is in both faces: (1, 0, 1) divided by the square root of 2 gives about
    // (0.707, 0, 0.707). The next corner, (1, 0, 0), is in face a alone and gets that face's
    // normal.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a->vertices[0]->normal[i], expected[i] / l, 1e-6f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a->vertices[1]->normal[i], fa[i], 1e-6f);
    EXPECT_EQ(lone->normal[0], 0.0f);
    EXPECT_EQ(lone->normal[1], 0.0f);
    EXPECT_EQ(lone->normal[2], 0.0f);
}

TEST(SceneObject, BoundsAndBoxTests)
{
    Scene s;
    L3DObject* o = s.Make("Slab");
    // Every vertex at x = 2: width 0. The farthest vertex is the first.
    o->AddPolygon(Triangle(*o, {{2, 5, 6}, {2, 0, 0}, {2, 1, 1}}), 1);
    EXPECT_FLOAT_EQ(o->radius, std::sqrt(4.0f + 25.0f + 36.0f));
    // The box is a separate object with its own points, so these are transformed as well before
    // sizes and bounds are read.
    o->Update(nullptr);
    o->boundingBox->TransformPoints(nullptr);
    EXPECT_EQ(o->GetWidth(), 0.0f);
    EXPECT_FLOAT_EQ(o->GetHeight(), 5.0f);
    EXPECT_FLOAT_EQ(o->GetDepth(), 6.0f);

    struct Case {
        float p[3];
        int inside, insideXZ;
    };
    // The bounds have a small margin: 2.01 is still inside at x = 2, 2.02 and 1.98 are not. The XZ
    // test ignores height, so y = 100 passes it.
    const Case cases[] = {
        {{2.01f, 1, 1}, 1, 1},  {{2.02f, 1, 1}, 0, 0}, {{2, 5.01f, 0}, 1, 1},
        {{2, -0.02f, 6}, 0, 1}, {{2, 100, 3}, 0, 1},   {{1.98f, 2, 3}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(o->PointInWorldBounds(c.p), c.inside) << c.p[0] << " " << c.p[1];
        EXPECT_EQ(o->PointInWorldBoundsXZ(c.p), c.insideXZ) << c.p[0] << " " << c.p[1];
    }
    const float lo[3] = {2, 5, 6}, hi[3] = {3, 9, 9};
    // The box's low corner is the slab's high corner, and touching counts as overlap. Below, x
    // starts at 2.5 and leaves a gap.
    EXPECT_EQ(o->BoxOverlapsWorldBounds(lo, hi), 1);
    const float lo2[3] = {2.5f, 0, 0};
    EXPECT_EQ(o->BoxOverlapsWorldBounds(lo2, hi), 0);
    L3DObject bare("Bare", nullptr);
    // Without a world there is no bounding box, and the tests and sizes answer 0.
    EXPECT_EQ(bare.PointInWorldBounds(lo), 0);
    EXPECT_EQ(bare.GetWidth(), 0.0f);
}

TEST(World, ObjectListAndCounter)
{
    Scene s;
    L3DObject* a = s.Make("Object 7");
    L3DObject* b = s.Make("Tree");
    L3DObject* c = s.Make("NoName");
    L3DObject* d = s.Make("object x");
    EXPECT_EQ(s.world.objectCounter, 4);
    // Renumbering goes through the list in order and renames "NoName" and names beginning with
    // "Object", counting only those: the third object becomes "Object 2". "object x" is kept
    // because case matters.
    s.world.RenumberObjects();
    EXPECT_EQ(NameOf(*a), "Object 1");
    EXPECT_EQ(NameOf(*b), "Tree");
    EXPECT_EQ(NameOf(*c), "Object 2");
    EXPECT_EQ(NameOf(*d), "object x");

    // A clone goes first.
    L3DObject* clone = s.Make("Copy", false);
    clone->type = kTypeClone;
    // The type has to be set before this call, since it decides the place in the list.
    s.world.AddObject(clone, 0);
    EXPECT_EQ(s.world.GetObjectAt(0), clone);
    EXPECT_EQ(s.world.GetObjectIndex(a), 1);

    EXPECT_EQ(s.world.RemoveObjectAt(9), 1);
    // This destroys a, so the pointer must not be used from here on.
    EXPECT_EQ(s.world.RemoveObjectAt(1), 0);
    EXPECT_EQ(s.world.objectCounter, 4);
    EXPECT_EQ(s.world.GetObjectCount(), 4);
    EXPECT_EQ(s.world.GetObjectAt(1), b);

    // While objects are not shown, new ones are hidden.
    s.world.objectsShown = 0;
    EXPECT_FALSE(s.Make("Late")->IsVisible());

    // Taken out without being destroyed while deleteOnRemove is 0.
    s.world.deleteOnRemove = 0;
    s.world.RemoveObject(b);
    // Set back so that later removals destroy again. Until b is added back below, nothing but this
    // test holds it.
    s.world.deleteOnRemove = 1;
    EXPECT_EQ(s.world.GetObjectIndex(b), -1);
    EXPECT_EQ(NameOf(*b), "Tree");
    s.world.AddObject(b, 0);
    // -1 empties the whole list, and the counter goes back to 0 with it.
    EXPECT_EQ(s.world.RemoveObjectAt(-1), 0);
    EXPECT_EQ(s.world.GetObjectCount(), 0);
    EXPECT_EQ(s.world.objectCounter, 0);
}
