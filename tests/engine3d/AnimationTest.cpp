/*
 * Checks two ways of animating an object: mesh frames, each with its own points and polygons, and
 * keyframe tracks, which an animated root runs on the objects attached below it. Named sequences
 * bound the current frame in both. Scene builds objects inside a world, AddKey hangs keys on their
 * tracks, and Saved turns a save call into bytes to compare. For tracks, SetFrame applies the keys
 * first and Update then carries the result into the objects' positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ChunkBytes.h"
#include "RecordingDriver.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DObjectAnimation.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LAnimationList.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LQuaternion.h"
#include "engine3d/LTrack.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

struct Scene : RecordingWorld {
    // Creates an object of the wanted class and enters it in the world. The tests hold plain
    // pointers and delete none of them.
    template <class T = L3DObject>
    T* Make(const char* name)
    {
        auto* o = new T(name, &world);
        world.AddObject(o, 0);
        return o;
    }
};

// Runs one save call on a fresh stream. The inner block ends the writer before the bytes are read.
template <class F>
std::vector<uint8_t> Saved(F&& write)
{
    MemoryOutputStream stream;
    {
        QsbChunkWriter w(stream);
        write(w);
    }
    return StreamBytes(stream);
}

// Appends a key to one of the object's tracks and returns it for the caller to fill in. The object
// must already have its tracks block, as it is used without a check.
LTrackKey* AddKey(L3DObject& o, LTrackKind kind, int frame)
{
    // A reference to the slot, so that a track made here is stored in the object and found again
    // by the next key.
    LTrack*& track = o.tracks->tracks[kind];
    if (!track)
        track = AllocTrack();
    LTrackKey* k = AllocTrackKey();
    AppendTrackKey(track, k, frame);
    return k;
}

}  // namespace

TEST(SequenceList, RecordsAndSelection)
{
    LAnimationList list;
    // A new list already holds "Main", which is current, and names are found regardless of case.
    EXPECT_EQ(list.FindSequence("main"), list.currentSequence);
    EXPECT_EQ(list.GetSequenceCount(), 1);
    // Adding refuses a name already present, an empty one and null; modifying refuses a name that
    // is not there.
    EXPECT_EQ(list.AddSequence("Main", 0, 0, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(list.AddSequence("", 0, 0, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(list.AddSequence(nullptr, 0, 0, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(list.ModifySequence("Walk", 0, 0, 1, 0, 0, 0, 0), 0);
    // Names are cut to 15 characters, and the start frame 25 is pulled back to the last frame, 20.
    ASSERT_EQ(list.AddSequence("TwentyCharactersLong", 3, 10, 20, 7, 25, 8, 9), 1);
    const LAnimationSequence* r = list.FindSequence("twentycharacter");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "TwentyCharacter");
    EXPECT_EQ(r->current, 20);
    EXPECT_EQ(r->valueA, 7);
    EXPECT_EQ(r->valueC, 9);
    // SetSequence adds the name when it is missing and changes the record when it exists, so the
    // count ends at 3. A start of 0 is raised to the first frame, 10, while 15 lies inside and
    // stays.
    EXPECT_EQ(list.SetSequence("Run", 0, 10, 20, 0, 5, 0, 0), 1);
    EXPECT_EQ(list.FindSequence("Run")->current, 10);
    EXPECT_EQ(list.SetSequence("Run", 1, 10, 20, 0, 15, 0, 0), 1);
    EXPECT_EQ(list.FindSequence("Run")->current, 15);
    EXPECT_EQ(list.GetSequenceCount(), 3);

    // Next and previous wrap around the list.
    EXPECT_EQ(list.SelectSequence("run"), 1);
    // Selecting starts at the first frame, not at the 15 stored in the record.
    EXPECT_EQ(list.currentFrame, 10);
    EXPECT_EQ(list.SelectNextSequence(), 1);
    EXPECT_STREQ(list.currentSequence->name, "Main");
    EXPECT_EQ(list.SelectPreviousSequence(), 1);
    EXPECT_STREQ(list.currentSequence->name, "Run");
    // An unknown name drops the selection, which leaves the next step nothing to start from.
    EXPECT_EQ(list.SelectSequence("Fly"), 0);
    EXPECT_EQ(list.currentSequence, nullptr);
    EXPECT_EQ(list.SelectNextSequence(), 0);
}

TEST(SequenceList, FrameSteppingLoopsOrSticks)
{
    struct Case {
        uint32_t flags;
        int32_t frame, expected;
    };
    // Both ends belong to the sequence. With looping, 21 goes round to 10 and 9 to 20; without it
    // they stop at 20 and 10.
    const Case cases[] = {
        {kSequenceLoop, 15, 15}, {kSequenceLoop, 21, 10}, {kSequenceLoop, 9, 20},
        {0, 21, 20},             {0, 9, 10},              {0, 20, 20},
    };
    for (const Case& c : cases) {
        LAnimationList list;
        list.AddSequence("Walk", 0, 10, 20, 0, 0, 0, 0);
        list.SelectSequence("Walk");
        list.listFlags = c.flags;
        list.SetFrame(c.frame);
        EXPECT_EQ(list.currentFrame, c.expected) << c.flags << " " << c.frame;
    }
}

TEST(SequenceList, RemovingTheCurrentSequence)
{
    LAnimationList list;
    list.AddSequence("Walk", 0, 10, 20, 0, 0, 0, 0);
    list.SelectSequence("Walk");
    // Removing the current sequence falls back to "Main" while that exists.
    EXPECT_EQ(list.RemoveSequence("walk"), 1);
    EXPECT_STREQ(list.currentSequence->name, "Main");
    EXPECT_EQ(list.RemoveSequence("Walk"), 0);
    // "Main" removed while current leaves no current sequence.
    EXPECT_EQ(list.RemoveSequence("Main"), 1);
    EXPECT_EQ(list.currentSequence, nullptr);
    EXPECT_EQ(list.GetSequenceCount(), 0);
    // Without a current sequence the frame request is ignored.
    list.SetFrame(4);
    EXPECT_EQ(list.currentFrame, 0);
    // Without "Main" the header is 0, 30, 0.
    const auto bytes = Saved([&](QsbChunkWriter& w) { list.SaveSequences(w); });
    // The fourth number is the count of sequences, here 0, and the list's flags close the record.
    EXPECT_EQ(bytes, ChunkBytes().U16(0).U16(30).U16(0).U16(0).U32(kSequenceLoop).bytes);
}

TEST(MeshFrames, AddRemoveAndAppend)
{
    Scene s;
    L3DObject* o = s.Make("Morph");
    // An object starts with one frame, so two more make three, and "Main" grows along to frames 0
    // to 2.
    o->AddMeshFrame();
    o->AddMeshFrame();
    ASSERT_EQ(o->GetFrameCount(), 3);
    const LAnimationSequence* main = o->FindSequence("Main");
    EXPECT_EQ(main->first, 0);
    EXPECT_EQ(main->last, 2);
    LBasePoint* f0 = o->GetFramePoints(0);
    LBasePoint* f2 = o->GetFramePoints(2);
    o->SelectSequence("Main");
    o->SetFrame(2);
    EXPECT_EQ(o->currentFrame, 2);

    // An index past the frames is refused and removes nothing.
    EXPECT_EQ(o->RemoveMeshFrame(5, 1), kStatusNoFrame);
    EXPECT_EQ(o->GetFrameCount(), 3);
    // Removing the middle frame moves the later one down: the pool from index 2 is now at index 1,
    // still the same object.
    EXPECT_EQ(o->RemoveMeshFrame(1, 1), 0);
    ASSERT_EQ(o->GetFrameCount(), 2);
    EXPECT_EQ(o->GetFramePoints(0), f0);
    EXPECT_EQ(o->GetFramePoints(1), f2);
    // The current frame and "Main" stay within the frames left.
    EXPECT_EQ(o->currentFrame, 1);
    EXPECT_EQ(main->last, 1);
    EXPECT_EQ(o->framesEdited, 1);

    // Taking over another object's frames, polygons and all.
    L3DObject* other = s.Make("Other");
    auto* t = new LPolygon(other);
    t->AddVertexCoords(0, 0, 0, 0, 0, 0, 0);
    t->AddVertexCoords(1, 0, 0, 0, 0, 0, 0);
    t->AddVertexCoords(0, 1, 0, 0, 0, 0, 0);
    other->AddPolygon(t, 1);
    // The frame is moved, not copied: the polygon changes owner, and the other object is left with
    // one empty frame.
    o->AppendMeshFrames(*other);
    ASSERT_EQ(o->GetFrameCount(), 3);
    EXPECT_EQ(o->GetFramePolygons(2)->count, 1);
    EXPECT_EQ(t->owner, o);
    EXPECT_EQ(main->last, 2);
    EXPECT_EQ(other->GetFrameCount(), 1);
    EXPECT_EQ(other->GetPolygonCount(0), 0);
    EXPECT_EQ(other->GetPointCount(0), 0);

    // Stepping past the frames that exist reads no frame.
    o->AddSequence("Far", 0, 0, 50, 0, 0, 0, 0);
    o->SelectSequence("Far");
    o->SetFrame(40);
    EXPECT_EQ(o->GetPoints(), nullptr);
    EXPECT_EQ(o->GetPolygonCount(0), -1);

    // Unlike 5 above, 9999 is accepted and clears the frames; the current frame becomes -1.
    EXPECT_EQ(o->RemoveMeshFrame(9999, 1), 0);
    EXPECT_EQ(o->GetFrameCount(), 0);
    EXPECT_EQ(o->currentFrame, -1);
    EXPECT_EQ(o->GetPoints(), nullptr);
}

TEST(MeshFrames, TwoFrameSequencesAndTheSavedForm)
{
    Scene s;
    L3DObject* o = s.Make("Morph");
    o->AddMeshFrame();
    o->AddSequence("Pair", 5, 0, 1, 1, 0, 2, 3);
    EXPECT_EQ(o->IsTwoFrameSequence(o->FindSequence("Pair")), 1);
    // One point in the second frame leaves the pair with 0 and 1 points, and it no longer counts
    // as a two-frame sequence.
    o->GetFramePoints(1)->FindOrAddPoint(1, 2, 3, 0, 0, 0, 0, -1);
    EXPECT_EQ(o->IsTwoFrameSequence(o->FindSequence("Pair")), 0);
    EXPECT_EQ(o->IsTwoFrameSequence(o->FindSequence("Main")), 0);
    EXPECT_EQ(o->IsTwoFrameSequence(nullptr), 0);

    const auto bytes = Saved([&](QsbChunkWriter& w) { o->SaveMeshAnimation(w); });
    ChunkBytes expected;
    // The length leaves out the 8 bytes of the tag and the length itself.
    expected.Tag("OANM").U32(uint32_t(bytes.size() - 8));
    expected.U16(0).U16(1).U16(0).U16(2);
    expected.Text("Main").U8(0).U16(0).U16(1).U16(0).U16(0).U16(0).U16(0);
    // The stored order differs from AddSequence's arguments: the current frame, 0, goes before the
    // first value, 1.
    expected.Text("Pair").U8(5).U16(0).U16(1).U16(0).U16(1).U16(2).U16(3);
    expected.U32(kSequenceLoop);
    EXPECT_EQ(bytes, expected.bytes);
}

TEST(AnimatedObject, SaveAndSelection)
{
    Scene s;
    auto* a = s.Make<L3DObject_Animation>("Robot");
    EXPECT_EQ(a->type, kTypeAnimated);
    EXPECT_EQ(a->keyframes.currentFrame, 0);
    // Cleared first, so that the flag seen below must come from the selection, which marks the
    // object as changed even when it fails.
    a->SetOrientationChanged(0);
    EXPECT_EQ(a->keyframes.SelectSequence("none"), 0);
    EXPECT_TRUE(a->locationFlags & kLocOrientationChanged);

    a->keyframes.RemoveSequence("Main");
    const auto bytes = Saved([&](QsbChunkWriter& w) { a->Save(w, 0); });
    // The qualified call writes the plain object's chunk alone, to compare with the tail of the
    // full save.
    const auto object = Saved([&](QsbChunkWriter& w) { a->L3DObject::Save(w, 0); });
    ChunkBytes expected;
    expected.Tag("OANI").U32(uint32_t(bytes.size() - 8)).U16(0).U16(30).U16(0).U16(0).U32(kSequenceLoop);
    // The sequences, then the object's own chunk.
    ASSERT_GT(object.size(), 8u);
    EXPECT_EQ(std::string(object.begin(), object.begin() + 4), "OB3D");
    expected.bytes.insert(expected.bytes.end(), object.begin(), object.end());
    EXPECT_EQ(bytes, expected.bytes);
    a->SetSaved(0);
    EXPECT_TRUE(Saved([&](QsbChunkWriter& w) { a->Save(w, 0); }).empty());
}

TEST(AnimatedObject, SourcesFollowTheTree)
{
    Scene s;
    auto* root = s.Make<L3DObject_Animation>("Robot");
    L3DObject* arm = s.Make("Arm");
    L3DObject* hand = s.Make("Hand");
    // The hand is attached before the arm has a source, so the later attachment has to pass the
    // root down through the arm.
    hand->SetParent(arm, 0);
    EXPECT_EQ(hand->animationSource, nullptr);
    arm->SetParent(root, 0);
    EXPECT_EQ(arm->animationSource, root);
    EXPECT_EQ(hand->animationSource, root);

    // Detached from an animated root: wrapped in a new animated object playing the same Main.
    root->keyframes.ModifySequence("Main", 4, 0, 40, 1, 7, 2, 3);
    // The arm asks for no parent but gets the wrapper as one, which is entered in the world under
    // the arm's name.
    ASSERT_EQ(arm->SetParent(nullptr, 0), 0);
    auto* wrapper = dynamic_cast<L3DObject_Animation*>(arm->parent);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_STREQ(wrapper->StoredName(), "Arm");
    EXPECT_NE(s.world.GetObjectIndex(wrapper), -1);
    EXPECT_EQ(arm->animationSource, wrapper);
    EXPECT_EQ(hand->animationSource, wrapper);
    const LAnimationSequence* main = wrapper->keyframes.FindSequence("Main");
    EXPECT_EQ(main->flags, 4);
    EXPECT_EQ(main->last, 40);
    EXPECT_EQ(main->current, 7);
    EXPECT_EQ(main->valueC, 3);

    // Kept: the object comes back alone.
    L3DObject* leg = s.Make("Leg");
    leg->SetParent(root, 0);
    ASSERT_EQ(leg->SetParent(nullptr, 1), 0);
    EXPECT_EQ(leg->parent, nullptr);
    EXPECT_EQ(leg->animationSource, nullptr);

    // An animated object attached with keep 0 dissolves into its new parent; its children run
    // their transforms with the new parent's source.
    L3DObject* base = s.Make("Base");
    const int32_t before = s.world.GetObjectCount();
    // The wrapper leaves the world here, so its pointer is not used after this line.
    ASSERT_EQ(wrapper->SetParent(base, 0), 0);
    EXPECT_EQ(s.world.GetObjectCount(), before - 1);
    EXPECT_EQ(arm->parent, base);
    EXPECT_EQ(arm->animationSource, nullptr);
    EXPECT_EQ(hand->animationSource, nullptr);
    // The arm has no offset of its own, so after the update it lies at the base's x, 3, whatever
    // the turn.
    base->SetPosition(3, 0, 0);
    base->SetAngles(0, 1, 0, 0);
    base->Update(nullptr);
    EXPECT_NEAR(arm->position[0], 3.0f, 1e-5f);
}

TEST(AnimatedObject, KeyframesMoveTheChildren)
{
    Scene s;
    auto* root = s.Make<L3DObject_Animation>("Robot");
    L3DObject* arm = s.Make("Arm");
    arm->SetParent(root, 0);
    AddKey(*arm, kTrackTranslate, 0)->value.m[0] = 5;
    LTrackKey* scaleKey = AddKey(*arm, kTrackScale, 0);
    scaleKey->value.m[0] = -1;
    scaleKey->value.m[1] = 1;
    scaleKey->value.m[2] = 1;
    LTrackKey* turn = AddKey(*arm, kTrackRotate, 0);
    QuatFromAxisAngle(0.5f, 0, 1, 0, &turn->rotation);
    turn->rotation = {0.8f, 0.2f, 0.3f, 0.4f};

    // The keys reach the arm at once: its scale and attach matrix are set here, before Update
    // works out its position.
    root->keyframes.SetFrame(0);
    EXPECT_EQ(arm->frameApplied, 1);
    EXPECT_EQ(arm->scale[0], -1.0f);
    EXPECT_EQ(arm->AttachMatrix().m[3], 5.0f);
    // A negative x scale builds the rotation from (w, x, -y, -z).
    const LQuaternion mirrored = {0.8f, 0.2f, -0.3f, -0.4f};
    LMatrix m;
    QuatToMatrix(&mirrored, &m);
    // Just the rotation cells of the matrix; 3, 7 and 11 hold the move, such as the 5 checked
    // above.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_NEAR(arm->AttachOrientation().m[i], m.m[i], 1e-6f) << i;
    root->Update(nullptr);
    EXPECT_NEAR(arm->position[0], 5.0f, 1e-5f);

    // Point moves come before the vector tracks.
    L3DObject* lid = s.Make("Lid");
    lid->SetParent(root, 0);
    L3DPoint* v = lid->GetPoints()->FindOrAddPoint(0, 0, 0, 0, 0, 0, 0, -1);
    LTrackKey* pm = AddKey(*lid, kTrackPointMove, 0);
    LPointMove* rec = AddKeyPointMove(pm);
    *rec = {0, 1, 2, 3, 0.5f, 0.25f};
    // The pool has one point, so index 99 names none. Such a record must be passed over without
    // harming the valid one.
    LPointMove* bad = AddKeyPointMove(pm);
    *bad = {99, 9, 9, 9, 0, 0};
    // Both records have to be counted, or the one with index 99 would not be tried.
    pm->pointMoveCount = 2;
    root->keyframes.SetFrame(0);
    EXPECT_EQ(v->localPos[1], 2.0f);
    EXPECT_EQ(v->storedUV[2], 0.5f);
    EXPECT_EQ(v->storedUV[3], 0.25f);
}
