// Copies and clones of scene objects, the clone's lending of its state to its source in a
// frame and in picking, and the render modes of an object's materials.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ChunkBytes.h"
#include "RecordingRenderer.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DBlob.h"
#include "engine3d/L3DGrid.h"
#include "engine3d/L3DObjectClone.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/L3DZone.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LTexture.h"
#include "engine3d/LTrack.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

struct Scene : RenderingWorld {
    template <class T = L3DObject>
    T* Make(const char* name)
    {
        auto* o = new T(name, &world);
        world.AddObject(o, 0);
        return o;
    }
    // A brick of the world's list at (x, y, z).
    L3DObject* Brick(float size, float x, float y, float z)
    {
        L3DObject* o = L3DObject::CreateBrick(&world, size, size, size);
        world.AddObject(o, 1);
        o->SetPosition(x, y, z);
        return o;
    }
    int Drawn(const L3DObject* o) const
    {
        int n = 0;
        for (LDataLinkNode* p = o->GetPolygonList()->head; p; p = p->next)
            n += renderer.CountPolygon(p->data);
        return n;
    }
    bool Listed(const L3DObject* o) const { return world.GetObjectIndex(o) >= 0; }
};

std::string NameOf(const L3DObject& o)
{
    char buffer[300];
    o.GetName(buffer, sizeof buffer);
    return buffer;
}

LTrackKey* AddKey(L3DObject& o, LTrackKind kind, int frame)
{
    LTrack*& track = o.tracks->tracks[kind];
    if (!track)
        track = AllocTrack();
    LTrackKey* k = AllocTrackKey();
    AppendTrackKey(track, k, frame);
    return k;
}

// Counts the engine objects that told it they went away.
struct DeleteCounter : LCLBKObject {
    void OnEngineDelete() override { ++deleted; }
    int deleted = 0;
};

}  // namespace

TEST(ObjectClone, BindingAndRefusals)
{
    Scene s;
    L3DObject* source = s.Brick(10, 1, 2, 3);
    source->SetName("$$$DUMMYDoor");
    source->SetStatic(0);
    const int32_t count = s.world.GetObjectCount();
    EXPECT_EQ(source->Clone(nullptr), nullptr);
    EXPECT_EQ(s.world.GetObjectCount(), count);

    L3DObject* dynamicSource = s.Brick(10, 1, 2, 3);
    dynamicSource->SetName("$$$DUMMYGate");
    L3DObject* clone = dynamicSource->Clone(nullptr);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->type, kTypeClone);
    EXPECT_EQ(clone->CloneSource(), dynamicSource);
    EXPECT_EQ(dynamicSource->cloneCount, 1);
    EXPECT_STREQ(dynamicSource->StoredName(), "Gate");
    EXPECT_EQ(s.world.GetObjectAt(0), clone);  // clones stand first
    EXPECT_EQ(clone->position[0], 1.0f);
    EXPECT_EQ(NameOf(*clone).rfind("Object ", 0), 0u);

    // A clone of the clone is one more clone of the same source, where the first one stands
    // unless a place is given.
    clone->SetPosition(50, 0, 0);
    L3DObject* second = clone->Clone(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->CloneSource(), dynamicSource);
    EXPECT_EQ(second->position[0], 50.0f);
    L3DLocation place(7, 8, 9);
    L3DObject* third = clone->Clone(&place);
    EXPECT_EQ(third->position[2], 9.0f);
    EXPECT_EQ(dynamicSource->cloneCount, 3);

    // Unbound: a static source is refused; every query answers 0 and setters do nothing.
    L3DObjectClone unbound("Unbound", &s.world);
    EXPECT_EQ(unbound.SetSource(source), 0);
    EXPECT_EQ(unbound.SetSource(nullptr), 0);
    EXPECT_EQ(unbound.GetSource(), nullptr);
    unbound.Hide(1);
    unbound.SetGouraud(1);
    unbound.SetWireframe(1);
    EXPECT_EQ(unbound.GetPolygonCount(1) + unbound.HasPolygons(1) + unbound.IsVisible() + unbound.IsGouraud() +
                  unbound.IsDynamic() + unbound.IsFlat() + unbound.IsCollisionEnabled(),
              0);
    EXPECT_EQ(unbound.Clone(nullptr), nullptr);
    unbound.Update(&s.camera);
    unbound.DrawLit(&s.camera);
}

// Zones, blobs and the grid are neither cloned nor copied, though they are dynamic objects: a
// clone would share a mesh its owner list or renderer deletes.
TEST(ObjectClone, ZonesBlobsAndTheGridAreNeitherClonedNorCopied)
{
    Scene s;
    const L3DLocation place(5, 0, 0);
    L3DZone* zone = s.world.zones->CreateZone(&place, 10, 10, 10, 1, nullptr);
    L3DBlob* blob = s.world.blobs->CreateBlob(place, "Blob", 16, 16, nullptr, nullptr);
    std::unique_ptr<L3DGrid> grid(L3DGrid::Create(&s.world));
    struct Case {
        const char* name;
        L3DObject* object;
    };
    const Case cases[] = {{"zone", zone}, {"blob", blob}, {"grid", grid.get()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.object, nullptr);
        EXPECT_EQ(c.object->Clone(nullptr), nullptr);
        EXPECT_EQ(c.object->Clone(&place), nullptr);
        EXPECT_EQ(c.object->Copy(nullptr), nullptr);
        EXPECT_EQ(c.object->cloneCount, 0);
    }
    EXPECT_EQ(s.world.GetObjectCount(), 0);
}

TEST(ObjectClone, FlagsFollowTheSourceButTheBoxIsTheClones)
{
    Scene s;
    L3DObject* source = s.Brick(10, 0, 0, 0);
    L3DObject* withBox = source->Clone(nullptr);
    L3DObject* without = source->Clone(nullptr);
    withBox->ShowBoundingBox(1, 0);
    EXPECT_EQ(withBox->IsBoundingBoxShown(), 1);
    EXPECT_EQ(without->IsBoundingBoxShown(), 0);
    EXPECT_EQ(source->IsBoundingBoxShown(), 0);

    source->SetCollision(1);
    EXPECT_TRUE(withBox->flags & kObjBoxShown);
    EXPECT_TRUE(withBox->flags & kObjCollision);
    source->flags |= kObjBoxShown;
    source->ShowAxis(1);
    EXPECT_TRUE(without->flags & kObjBoxShown);

    // Hiding a clone hides the source and every clone of it, not its children.
    L3DObject* child = s.Make("Child");
    child->SetParent(source, 1);
    without->Hide(1);
    EXPECT_EQ(source->IsVisible(), 0);
    EXPECT_EQ(withBox->IsVisible(), 0);
    EXPECT_EQ(child->IsVisible(), 1);
    withBox->Show();
    EXPECT_EQ(source->IsVisible(), 1);
    without->SetGouraud(1);
    EXPECT_EQ(source->IsGouraud(), 1);
    EXPECT_EQ(withBox->IsGouraud(), 1);
}

TEST(ObjectClone, SourceStateComesBackExactlyAfterAFrame)
{
    Scene s;
    L3DObject* source = s.Brick(20, 5000, 0, 200);  // out of view: only the clone shows it
    source->SetAngles(10, 20, 30, 0);
    source->AddMeshFrame();
    source->currentFrame = 0;
    L3DObject* clone = source->Clone(nullptr);
    clone->SetPosition(0, 0, 200);
    clone->SetAngles(0, 45, 0, 0);
    clone->currentFrame = 1;
    clone->flags |= kObjBoxShown;

    const L3DLocation before(*source);
    const uint32_t flags = source->flags;
    const LMatrix orientation = source->orientationMatrix;
    const float scale[3] = {source->scale[0], source->scale[1], source->scale[2]};
    s.world.Render(&s.camera);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(source->position[i], before.position[i]);
        EXPECT_EQ(source->angles[i], before.angles[i]);
        EXPECT_EQ(source->scale[i], scale[i]);
    }
    EXPECT_EQ(std::memcmp(&source->orientationMatrix, &orientation, sizeof orientation), 0);
    EXPECT_EQ(source->flags, flags);
    EXPECT_EQ(source->currentFrame, 0);
    EXPECT_EQ(source->cacheDrawing, 1);
    // The clone's frame 1 has no polygons: nothing drawn; on frame 0 the source's polygons
    // show at the clone's place.
    EXPECT_EQ(s.Drawn(source), 0);
    clone->currentFrame = 0;
    clone->SetPositionChanged(1);
    s.world.Render(&s.camera);
    EXPECT_GT(s.Drawn(source), 0);
    EXPECT_EQ(clone->IsInView(), 1);
    EXPECT_EQ(source->position[0], 5000.0f);

    // Picking at the clone's place reports the clone.
    EXPECT_EQ(s.world.FindObjectAt(&s.camera, 320, 240, kPickObjects), clone);
    EXPECT_EQ(source->position[0], 5000.0f);
}

TEST(ObjectClone, ClonesDieBeforeTheirSourceWhereverTheyStand)
{
    Scene s;
    L3DObject* parent = s.Make("Parent");
    L3DObject* source = s.Brick(10, 0, 0, 0);
    DeleteCounter told;
    L3DObject* a = source->Clone(nullptr);
    L3DObject* b = source->Clone(nullptr);
    a->callback = &told;
    b->callback = &told;
    // Moving the source under a parent keeps both clones listed.
    source->SetParent(parent, 1);
    EXPECT_TRUE(s.Listed(a));
    EXPECT_TRUE(s.Listed(b));
    // A clone under another object, and one under a clone.
    L3DObject* other = s.Make("Other");
    b->SetParent(other, 1);
    L3DObject* c = source->Clone(nullptr);
    c->callback = &told;
    c->SetParent(a, 1);
    EXPECT_EQ(source->cloneCount, 3);
    // Nor goes a source (or an ancestor of it) under one of its clones.
    EXPECT_EQ(parent->SetParent(a, 1), kStatusAttachRefused);
    EXPECT_EQ(source->SetParent(c, 1), kStatusAttachRefused);
    s.world.RemoveObject(parent);
    EXPECT_EQ(told.deleted, 3);
    EXPECT_FALSE(s.Listed(a));
    EXPECT_EQ(other->children, nullptr);
    s.world.Render(&s.camera);

    // A clone in its source's own tree, beside it: the tree leaves the list before it is
    // destroyed, and the clone still goes before the source (ASan).
    L3DObject* root = s.Make("Root");
    L3DObject* inner = s.Brick(10, 0, 0, 0);
    inner->SetParent(root, 1);
    L3DObject* beside = inner->Clone(nullptr);
    beside->callback = &told;
    ASSERT_EQ(beside->SetParent(root, 1), 0);
    s.world.RemoveObject(root);
    EXPECT_EQ(told.deleted, 4);

    // A tree being destroyed whose clone stands in another tree, under which stands a source
    // of a clone in the first tree: destroying the first source's clone reaches the second
    // source, whose clone is in a tree no longer listed nor above it (ASan).
    L3DObject* first = s.Make("First");
    L3DObject* firstSource = s.Brick(10, 0, 0, 0);
    ASSERT_EQ(firstSource->SetParent(first, 1), 0);
    L3DObject* away = s.Make("Away");
    L3DObject* firstClone = firstSource->Clone(nullptr);
    ASSERT_EQ(firstClone->SetParent(away, 1), 0);
    L3DObject* secondSource = s.Brick(10, 0, 0, 0);
    ASSERT_EQ(secondSource->SetParent(firstClone, 1), 0);
    L3DObject* secondClone = secondSource->Clone(nullptr);
    secondClone->callback = &told;
    ASSERT_EQ(secondClone->SetParent(first, 1), 0);
    s.world.RemoveObject(first);
    EXPECT_EQ(told.deleted, 5);
    EXPECT_EQ(away->children, nullptr);
}

// A source may not go under a clone of something below one of its clones: saving it would walk
// source, clone, child, the child's clone and the source again without end.
TEST(ObjectClone, NoCycleThroughClonesOfDescendants)
{
    Scene s;
    L3DObject* source = s.Brick(10, 0, 0, 0);
    L3DObject* clone = source->Clone(nullptr);
    L3DObject* below = s.Brick(10, 0, 0, 0);
    ASSERT_EQ(below->SetParent(clone, 1), 0);
    L3DObject* belowClone = below->Clone(nullptr);
    ASSERT_NE(belowClone, nullptr);
    EXPECT_EQ(L3DObject::CanAttach(source, belowClone), 0);
    EXPECT_EQ(source->SetParent(belowClone, 1), kStatusAttachRefused);
    // Refused, the tree is as it was.
    EXPECT_EQ(source->parent, nullptr);
    EXPECT_TRUE(s.Listed(source));
    EXPECT_EQ(belowClone->children, nullptr);
    EXPECT_EQ(below->parent, clone);
    MemoryOutputStream stream;
    {
        QsbChunkWriter writer(stream);
        EXPECT_GT(source->Save(writer, 0), 0u);
    }
    // A clone under a clone of the same source makes no cycle.
    L3DObject* sibling = source->Clone(nullptr);
    EXPECT_EQ(sibling->SetParent(clone, 1), 0);
}

// A source counts the clones bound to it, and "OCLO" saves that count: a clone bound anew
// leaves its old source, and a refused binding changes neither.
TEST(ObjectClone, EachSourceCountsTheClonesBoundToIt)
{
    auto savedCount = [](const L3DObject& o) {
        MemoryOutputStream stream;
        {
            QsbChunkWriter writer(stream);
            o.SaveClones(writer, 0);
        }
        const std::vector<uint8_t> b = StreamBytes(stream);
        return b.size() >= 10 ? int(b[8] | b[9] << 8) : -1;
    };
    struct Case {
        const char* name;
        int to;  // 0 the first source, 1 the other, 2 a static object (refused)
        int first, other;
    };
    const Case cases[] = {
        {"bound to another source", 1, 0, 1},
        {"bound to its source again", 0, 1, 0},
        {"refused", 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        L3DObject* first = s.Brick(10, 0, 0, 0);
        L3DObject* other = s.Brick(10, 5, 0, 0);
        L3DObject* still = s.Brick(10, 9, 0, 0);
        still->SetStatic(0);
        auto* clone = static_cast<L3DObjectClone*>(first->Clone(nullptr));
        ASSERT_NE(clone, nullptr);
        L3DObject* to[] = {first, other, still};
        EXPECT_EQ(clone->SetSource(to[c.to]), c.to == 2 ? 0 : 1);
        EXPECT_EQ(first->cloneCount, c.first);
        EXPECT_EQ(other->cloneCount, c.other);
        EXPECT_EQ(savedCount(*first), c.first);
        EXPECT_EQ(savedCount(*other), c.other);
        s.world.RemoveObject(clone);
        EXPECT_EQ(first->cloneCount, 0);
        EXPECT_EQ(other->cloneCount, 0);
    }
}

// Bindings that would close a cycle are refused and keep the clone's source.
TEST(ObjectClone, BindingThatWouldCloseACycleIsRefused)
{
    // The clone, bound to its first source, has a child and stands under a parent beside
    // another object.
    struct Family {
        Scene s;
        L3DObject* first = s.Brick(10, 0, 0, 0);
        L3DObjectClone* clone = static_cast<L3DObjectClone*>(first->Clone(nullptr));
        L3DObject* child = s.Brick(10, 0, 0, 0);
        L3DObject* parent = s.Brick(10, 0, 0, 0);
        L3DObject* other = s.Brick(10, 0, 0, 0);
    };
    struct Case {
        const char* name;
        L3DObject* (*to)(Family&);
        int bound;
    };
    const Case cases[] = {
        {"itself", [](Family& f) -> L3DObject* { return f.clone; }, 0},
        {"its child", [](Family& f) { return f.child; }, 0},
        {"its parent", [](Family& f) { return f.parent; }, 0},
        {"a clone of its child", [](Family& f) { return f.child->Clone(nullptr); }, 0},
        {"a clone of the object beside it", [](Family& f) { return f.other->Clone(nullptr); }, 1},
        {"an unrelated object", [](Family& f) { return f.s.Brick(10, 0, 0, 0); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Family f;
        ASSERT_EQ(f.child->SetParent(f.clone, 1), 0);
        ASSERT_EQ(f.clone->SetParent(f.parent, 1), 0);
        ASSERT_EQ(f.other->SetParent(f.parent, 1), 0);
        L3DObject* to = c.to(f);
        ASSERT_NE(to, nullptr);
        EXPECT_EQ(f.clone->SetSource(to), c.bound);
        EXPECT_EQ(f.clone->GetSource(), c.bound ? to : f.first);
    }
}

TEST(ObjectCopy, MeshesTracksNamesAndChildren)
{
    Scene s;
    L3DObject* source = s.Brick(10, 3, 4, 5);
    source->SetName("Crate");
    source->SetAngles(0, 90, 0, 0);
    source->SetLambert(1);
    source->SetCollision(1);
    L3DObject* child = L3DObject::CreateBrick(&s.world, 2, 2, 2);
    s.world.AddObject(child, 1);
    child->SetParent(source, 1);
    AddKey(*source, kTrackMorph, 3)->SetIntValue(77);
    AddKey(*source, kTrackHide, 4)->SetIntValue(1);
    AddKey(*source, kTrackMatrix, 0);
    AddKey(*source, kTrackPointMove, 0);
    AddKey(*source, kTrackTranslate, 2)->value.m[1] = 6.5f;
    source->tracks->tracks[kTrackTranslate]->first->time = 2.75f;

    L3DObject* copy = source->Copy(nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(s.Listed(copy));
    EXPECT_EQ(NameOf(*copy), "Crate");
    EXPECT_EQ(copy->GetPolygonCount(0), source->GetPolygonCount(0));
    EXPECT_NE(copy->GetPolygon(0), source->GetPolygon(0));
    EXPECT_NE(copy->GetPoints()->GetPoint(0), source->GetPoints()->GetPoint(0));
    EXPECT_EQ(copy->GetPolygon(0)->material, source->GetPolygon(0)->material);
    EXPECT_EQ(copy->position[0], 3.0f);
    EXPECT_EQ(copy->angles[1], source->angles[1]);
    EXPECT_EQ(copy->IsLambert(), 1);
    EXPECT_EQ(copy->IsCollisionEnabled(), 1);
    ASSERT_NE(copy->children, nullptr);
    EXPECT_EQ(copy->children->count, 1);
    const LTrackSet& t = *copy->tracks;
    EXPECT_EQ(t.tracks[kTrackMorph]->first->GetIntValue(), 77);
    EXPECT_EQ(t.tracks[kTrackHide]->first->GetIntValue(), 1);
    EXPECT_EQ(t.tracks[kTrackTranslate]->first->value.m[1], 6.5f);
    EXPECT_EQ(t.tracks[kTrackTranslate]->first->time, 2.0f);
    EXPECT_EQ(t.tracks[kTrackMatrix], nullptr);
    EXPECT_EQ(t.tracks[kTrackPointMove], nullptr);
    EXPECT_EQ(source->tracks->tracks[kTrackMorph]->first->GetIntValue(), 77);

    // An unnamed source's copy keeps its own name; the copy outlives the source.
    L3DObject* unnamed = s.Make<L3DObject>(nullptr);
    L3DObject* unnamedCopy = unnamed->Copy(nullptr);
    EXPECT_EQ(NameOf(*unnamedCopy).rfind("Object ", 0), 0u);
    s.world.RemoveObject(source);
    EXPECT_EQ(copy->GetPolygonCount(1), 24);
    s.world.Render(&s.camera);

    // Without the mesh bit nothing is made.
    L3DObject* entity = s.Make("Entity");
    entity->type = 0x804;
    EXPECT_EQ(entity->Copy(nullptr), nullptr);
    auto* animated = s.Make<L3DObject_Animation>("Walker");
    animated->type = 0x400;
    EXPECT_EQ(animated->Copy(nullptr), nullptr);
}

TEST(ObjectClone, AnimatedClonePlaysItsOwnSequence)
{
    Scene s;
    auto* source = s.Make<L3DObject_Animation>("Walker");
    source->keyframes.AddSequence("walk", 0, 5, 10, 0, 5, 0, 0);
    source->keyframes.AddSequence("run", 0, 20, 30, 0, 20, 0, 0);
    source->keyframes.SelectSequence("run");
    auto* clone = dynamic_cast<LAnimationClone*>(source->Clone(nullptr));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->type, kTypeAnimatedClone);
    EXPECT_EQ(clone->keyframes.GetSequenceCount(), 3);
    EXPECT_EQ(clone->keyframes.SelectSequence("walk"), 1);
    EXPECT_EQ(clone->keyframes.currentFrame, 5);
    EXPECT_STREQ(source->keyframes.currentSequence->name, "run");
    s.world.Render(&s.camera);
    EXPECT_STREQ(source->keyframes.currentSequence->name, "run");
    // A clone's list removes none of the shared records.
    EXPECT_EQ(clone->keyframes.RemoveSequence("walk"), 0);
    // Removing the record the clone plays puts it on "Main".
    EXPECT_EQ(source->keyframes.RemoveSequence("walk"), 1);
    EXPECT_EQ(clone->keyframes.currentSequence, source->keyframes.FindSequence("Main"));
    clone->keyframes.SetFrame(3);

    L3DObject* copy = source->Copy(nullptr);
    auto* animatedCopy = dynamic_cast<L3DObject_Animation*>(copy);
    ASSERT_NE(animatedCopy, nullptr);
    EXPECT_NE(animatedCopy->keyframes.FindSequence("run"), nullptr);
    EXPECT_STREQ(animatedCopy->keyframes.currentSequence->name, "Main");
}

TEST(ObjectRenderModes, MaterialsOfTheCaches)
{
    Scene s;
    L3DObject* o = s.Brick(10, 0, 0, 0);
    LMaterial* plain = s.world.materials->CreateMaterial("plain", nullptr, 0, 0, nullptr);
    LMaterial* second = s.world.materials->CreateMaterial("second", nullptr, 0, 0, nullptr);
    o->SetPolygonMaterial(-1, plain);
    o->GetPolygon(0)->SetMaterial(second);
    EXPECT_EQ(o->GetCaches()->count, 2);
    o->SetMapped(1);
    EXPECT_TRUE(plain->flags & kMaterialWireFrame);
    EXPECT_EQ(o->IsWireframe(), 1);
    second->flags = kMaterialFlat;
    plain->flags = 0;
    // The second entry of the cache list answers.
    const LMaterial* read = static_cast<LCacheMaterial*>(o->GetCaches()->head->next->data)->material;
    EXPECT_EQ(o->IsFlat(), (read->flags & kMaterialFlat) ? 1 : 0);
    o->SetFlat(0);
    o->SetWireframe(0);
    EXPECT_EQ(o->IsFlat() + o->IsWireframe(), 0);

    // Without polygons the first child answers; the default material only turns wireframe.
    L3DObject* holder = s.Make("Holder");
    EXPECT_EQ(holder->IsMapped(), 0);
    o->SetParent(holder, 1);
    o->SetPolygonMaterial(-1, s.world.GetDefaultMaterial());
    holder->SetFlat(1);
    EXPECT_EQ(holder->IsWireframe(), 1);
    EXPECT_EQ(s.world.GetDefaultMaterial()->flags & kMaterialFlat, 0u);
}
