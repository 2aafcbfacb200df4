/*
 * Checks how objects of a world follow one another once attached: who sits in which list, how a
 * parent's turn, move or scale reaches its descendants, how a child's move climbs to the root, and
 * how a subtree is baked into static geometry. Each test builds a Tree, makes objects that start
 * in the world's list, links them with SetParent and then reads their public state. The exact
 * tests recompute a child's transform from its parent's world matrix and its attachment frame, and
 * compare it bit for bit with what the engine stored. Attachment order matters throughout, because
 * SetParent captures the child's place relative to its parent at that moment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "RecordingDriver.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DObjectAnimation.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LTrack.h"
#include "engine3d/NormalizeAngle.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

// A recording world with a shorthand for objects that are already in the world's list. The
// template parameter lets a test ask for a derived kind, such as an animated parent.
struct Tree : RecordingWorld {
    template <class T = L3DObject>
    T* Make(const char* name)
    {
        auto* o = new T(name, &world);
        world.AddObject(o, 0);
        return o;
    }
};

void ExpectPosition(const L3DObject& o, float x, float y, float z)
{
    EXPECT_NEAR(o.position[0], x, 1e-4f);
    EXPECT_NEAR(o.position[1], y, 1e-4f);
    EXPECT_NEAR(o.position[2], z, 1e-4f);
}

// The start of a movement step: the previous positions are the current ones.
void Settle(std::initializer_list<L3DObject*> objects)
{
    // ChildMovesItsRoot expects a root to end at its previous position plus the child's delta, so
    // a stale previous position would shift the result. The loop copies all three coordinates for
    // each object given and touches nothing else.
    for (L3DObject* o : objects)
        for (int i = 0; i < 3; ++i)
            o->previousPosition[i] = o->position[i];
}

// Compares representations, not values: 0 and -0 differ here. This is stricter than a tolerance,
// so a kept intermediate result must equal a freshly computed one exactly.
bool SameBits(const float* a, const float* b, int n) { return std::memcmp(a, b, sizeof(float) * size_t(n)) == 0; }

// The child's transform as the products give it from its parent's world matrix and its
// attachment frame: the offset turned, the world matrix, its angles and the orientation
// rebuilt from them.
void ExpectPlainTransform(const L3DObject& child, const char* step)
{
    const LMatrix& w = child.parent->worldMatrix;
    // The expected matrix starts as a copy of the child's own, so any element that the product
    // leaves unwritten compares equal instead of holding garbage.
    LMatrix d, world = child.worldMatrix;
    MatrixMultiply(&w, &child.AttachMatrix(), &d);
    // Elements 3, 7 and 11 are the translation column of the row-major matrix. The offset is then
    // turned by the combined product d, not by the parent's world matrix alone.
    const float offset[3] = {child.AttachMatrix().m[3], child.AttachMatrix().m[7], child.AttachMatrix().m[11]};
    float turned[3];
    MatrixRotateVector(&d, offset, turned);
    const float moved[3] = {turned[0] + w.m[3], turned[1] + w.m[7], turned[2] + w.m[11]};
    // The translation that the product left in d is replaced by the turned offset plus the
    // parent's place. The same is done to the final matrix below, whose product could disturb it
    // again.
    for (int i = 0; i < 3; ++i)
        d.m[4 * i + 3] = moved[i];
    MatrixMultiply(&d, &child.AttachOrientation(), &world);
    for (int i = 0; i < 3; ++i)
        world.m[4 * i + 3] = moved[i];
    float angles[3];
    MatrixToEuler(&world, angles);
    LMatrix turn = kIdentityMatrix, orientation = kIdentityMatrix;
    // Only the rebuild uses normalised angles; the child is expected to store the raw ones from
    // MatrixToEuler, as the check of its angles shows.
    MatrixFromEuler(NormalizeAngle(angles[0]), NormalizeAngle(angles[1]), NormalizeAngle(angles[2]), &turn, nullptr);
    // A product with the identity looks redundant, but adding zeros can turn -0 into 0, and the
    // comparison below is bitwise. The order of these operations is part of what is expected.
    MatrixMultiply(&turn, &kIdentityMatrix, &orientation);
    EXPECT_TRUE(SameBits(child.position, moved, 3)) << step;
    EXPECT_TRUE(SameBits(child.worldMatrix.m, world.m, 16)) << step;
    EXPECT_TRUE(SameBits(child.angles, angles, 3)) << step;
    EXPECT_TRUE(SameBits(child.orientationMatrix.m, orientation.m, 16)) << step;
}

}  // namespace

// Follows one child through attaching, attaching again, changing parents and detaching, and checks
// both lists at each step. An object is either in the world's list or in its parent's children, so
// an attached child has index -1 there.
TEST(Hierarchy, AttachAndDetach)
{
    Tree t;
    L3DObject* parent = t.Make("Parent");
    L3DObject* child = t.Make("Child");
    L3DObject* other = t.Make("Other");
    child->SetPosition(3, 0, 0);
    ASSERT_EQ(child->SetParent(parent, 0), 0);
    EXPECT_EQ(child->parent, parent);
    EXPECT_EQ(t.world.GetObjectIndex(child), -1);
    EXPECT_EQ(t.world.GetObjectCount(), 2);
    // The parent stands at the origin, so the captured offset is the child's own x of 3.
    EXPECT_EQ(child->AttachMatrix().m[3], 3.0f);

    // The same parent again only captures the frame anew (moving alone, not its parent).
    child->movesParent = 0;
    // With movesParent still set this move would be handed up to the parent, and the parent's
    // captured position would no longer be 0 with an offset of 5.
    child->SetPosition(5, 0, 0);
    ASSERT_EQ(child->SetParent(parent, 0), 0);
    EXPECT_EQ(parent->children->count, 1);
    EXPECT_EQ(child->AttachMatrix().m[3], 5.0f);
    EXPECT_EQ(child->attachParentPosition[0], 0.0f);

    // Under another parent: the old list goes away with its last child.
    ASSERT_EQ(child->SetParent(other, 0), 0);
    // A parent without children has a null list, not an empty one, so code that reads children
    // directly must test for null.
    EXPECT_EQ(parent->children, nullptr);
    EXPECT_EQ(other->children->count, 1);
    EXPECT_EQ(other->GetRoot(), other);
    EXPECT_EQ(child->GetRoot(), other);

    // Detached: back at the end of the world's list.
    ASSERT_EQ(child->SetParent(nullptr, 0), 0);
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_EQ(other->children, nullptr);
    // Parent and Other hold indices 0 and 1, so the returning child gets 2. Detaching it once more
    // is accepted and returns 0.
    EXPECT_EQ(t.world.GetObjectIndex(child), 2);
    EXPECT_EQ(child->SetParent(nullptr, 0), 0);

    // Never under itself or its own descendant.
    L3DObject* grandchild = t.Make("Grandchild");
    grandchild->SetParent(child, 0);
    child->SetParent(parent, 0);
    // The chain is parent, child, grandchild, so this link would close a loop. A refusal must
    // leave the existing links as they were, which the two checks after it confirm.
    EXPECT_EQ(parent->SetParent(grandchild, 0), kStatusAttachRefused);
    EXPECT_EQ(parent->SetParent(parent, 0), kStatusAttachRefused);
    EXPECT_EQ(parent->parent, nullptr);
    EXPECT_EQ(grandchild->GetRoot(), parent);
}

TEST(Hierarchy, CloneRefusedUnderItsSource)
{
    // A clone kind that names its source.
    struct Clone : L3DObject {
        // The type and the CloneSource override together make this object a clone for the
        // attachment check.
        Clone(L3DWorld* w, L3DObject* s) : L3DObject("Clone", w), source(s) { type = kTypeClone; }
        L3DObject* CloneSource() const override { return source; }
        L3DObject* source;
    };
    Tree t;
    L3DObject* source = t.Make("Source");
    L3DObject* below = t.Make("Below");
    below->SetParent(source, 0);
    auto* clone = new Clone(&t.world, source);
    t.world.AddObject(clone, 0);
    EXPECT_EQ(clone->SetParent(source, 0), kStatusAttachRefused);
    // Being deeper in the source's subtree is no better than being directly under it: the source
    // would still contain a clone of itself.
    EXPECT_EQ(clone->SetParent(below, 0), kStatusAttachRefused);
    // A holder whose child is the clone is refused as well.
    L3DObject* holder = t.Make("Holder");
    clone->SetParent(holder, 0);
    // Here the object being attached is not a clone itself, so the check has to look through its
    // whole subtree and not just at its top.
    EXPECT_EQ(holder->SetParent(below, 0), kStatusAttachRefused);
    // A null parent means detaching, which is permitted even for a holder with a clone below it.
    EXPECT_EQ(L3DObject::CanAttach(holder, nullptr), 1);
}

TEST(Hierarchy, ParentTurnCarriesChild)
{
    Tree t;
    L3DObject* parent = t.Make("Parent");
    L3DObject* child = t.Make("Child");
    child->SetPosition(1, 0, 0);
    child->SetParent(parent, 0);
    parent->SetAngles(0, kHalfPi, 0, 0);
    // The offset (1, 0, 0) turned by the parent's rotation.
    const float offset[3] = {1, 0, 0};
    float turned[3];
    // The expected place is computed from the parent's own matrix, so the test does not depend on
    // which way a positive angle turns. The later check on z proves that a quarter turn really
    // took place, since an unturned offset would leave z at 0.
    MatrixRotateVector(&parent->orientationMatrix, offset, turned);
    ExpectPosition(*child, turned[0], turned[1], turned[2]);
    EXPECT_GT(std::fabs(turned[2]), 0.99f);
    // The child's orientation turned with it.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_NEAR(child->orientationMatrix.m[i], parent->orientationMatrix.m[i], 1e-5f) << i;

    // Moving the parent carries the child by the same delta.
    parent->SetPosition(10, 0, 0);
    ExpectPosition(*child, 10 + turned[0], turned[1], turned[2]);
}

TEST(Hierarchy, ChildTransformIsThePlainProductAfterEveryParentMove)
{
    // The transform pass keeps what it derives while the parent's rotation and the attachment
    // frame stay as they were: each step changes one of them, or only the position.
    Tree t;
    L3DObject* parent = t.Make("Parent");
    L3DObject* child = t.Make("Child");
    child->SetPosition(3, -2, 5);
    child->SetAngles(0.4f, 1.1f, 2.5f, 0);
    child->SetParent(parent, 0);
    struct Step {
        const char* name;
        void (*apply)(L3DObject*);
    };
    // The steps act on the same parent one after the other, so their order matters. Moves that
    // follow a turn or a scale exercise the case where the rotation is unchanged, and returning to
    // the first turn shows that the result follows the present rotation, not the one last used.
    const Step steps[] = {
        {"turn", [](L3DObject* p) { p->SetAngles(0.3f, 0.6f, 0, 0); }},
        {"move", [](L3DObject* p) { p->SetPosition(1, 2, 3); }},
        {"turn and move", [](L3DObject* p) { p->Set(0.3f, 0.7f, 0.1f, -4, 0, 9); }},
        {"move again", [](L3DObject* p) { p->SetPosition(-6, 2, 0); }},
        {"the first turn again", [](L3DObject* p) { p->SetAngles(0.3f, 0.6f, 0, 0); }},
        {"scale", [](L3DObject* p) { p->Scale(2, 1, 0.5f); }},
        {"move after the scale", [](L3DObject* p) { p->SetPosition(5, 5, 5); }},
        {"relative turn", [](L3DObject* p) { p->TurnLeft(0.25f); }},
        {"forward", [](L3DObject* p) { p->MoveForward(7); }},
    };
    for (const Step& s : steps) {
        s.apply(parent);
        ExpectPlainTransform(*child, s.name);
    }
    // The child's own turn is captured as a new attachment frame.
    child->SetAngles(1, 2, 3, 0);
    parent->SetAngles(0.5f, 0.5f, 0.5f, 0);
    ExpectPlainTransform(*child, "after the child's own turn");
    parent->SetPosition(0, 0, 0);
    ExpectPlainTransform(*child, "moved after the child's own turn");
}

LTrackKey* AddKey(L3DObject& o, LTrackKind kind)
{
    // The reference binds to the slot in the object's track table, so a newly allocated track is
    // stored there. A second key of the same kind joins the existing track, and the caller fills
    // in the key after it has been appended.
    LTrack*& track = o.tracks->tracks[kind];
    if (!track)
        track = AllocTrack();
    LTrackKey* k = AllocTrackKey();
    AppendTrackKey(track, k, 0);
    return k;
}

// Every writer of the attachment frame is followed by the next transform pass, while the
// parent's rotation stays the one that pass last derived from.
TEST(Hierarchy, TransformFollowsEveryWriterOfTheAttachmentFrame)
{
    // One way of rewriting the attachment frame. A null keys function means the child gets no
    // tracks. The cases that cast the parent to L3DObject_Animation must set animatedParent,
    // because that flag decides which type is created.
    struct Case {
        const char* name;
        bool animatedParent;
        void (*keys)(L3DObject* child);
        void (*write)(L3DObject* parent, L3DObject* child);
    };
    const auto matrixKey = [](L3DObject* c) {
        LTrackKey* k = AddKey(*c, kTrackMatrix);
        MatrixFromEuler(0.2f, 0.4f, 0.6f, &k->matrix, nullptr);
        k->matrix.m[3] = 2;
    };
    const auto vectorKeys = [](L3DObject* c) {
        AddKey(*c, kTrackTranslate)->value.m[0] = 4;
        LTrackKey* scale = AddKey(*c, kTrackScale);
        scale->value.m[0] = scale->value.m[1] = scale->value.m[2] = 1;
        AddKey(*c, kTrackRotate)->rotation = {0.8f, 0.2f, 0.3f, 0.4f};
    };
    const Case cases[] = {
        {"attached again", false, nullptr,
         [](L3DObject* p, L3DObject* c) {
             c->movesParent = 0;
             c->SetPosition(7, 1, -2);
             c->SetParent(p, 0);
         }},
        {"its own turn", false, nullptr, [](L3DObject*, L3DObject* c) { c->SetAngles(1, 2, 3, 0); }},
        {"scaled with its parent", false, nullptr, [](L3DObject* p, L3DObject*) { p->Scale(2, 1, 0.5f); }},
        {"matrix key", true, matrixKey,
         [](L3DObject* p, L3DObject* c) {
             // The key is edited in place, and setting the frame on the parent's keyframes then
             // carries the new value into the child's attachment frame.
             c->tracks->tracks[kTrackMatrix]->first->matrix.m[3] = -3;
             static_cast<L3DObject_Animation*>(p)->keyframes.SetFrame(0);
         }},
        {"translate, scale and rotate keys", true, vectorKeys,
         [](L3DObject* p, L3DObject* c) {
             c->tracks->tracks[kTrackTranslate]->first->value.m[1] = 6;
             c->tracks->tracks[kTrackRotate]->first->rotation = {0.6f, 0.0f, 0.8f, 0.0f};
             static_cast<L3DObject_Animation*>(p)->keyframes.SetFrame(0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        L3DObject* parent = c.animatedParent ? t.Make<L3DObject_Animation>("Parent") : t.Make("Parent");
        L3DObject* child = t.Make("Child");
        child->SetPosition(3, -2, 5);
        child->SetAngles(0.4f, 1.1f, 2.5f, 0);
        if (c.keys)
            c.keys(child);
        child->SetParent(parent, 0);
        // This turn makes the pass derive its results from the first frame. After the write only
        // the parent's position changes, so anything wrongly kept from the old frame would show up
        // in the second comparison.
        parent->SetAngles(0.3f, 0.6f, 0, 0);
        ExpectPlainTransform(*child, "turned");
        c.write(parent, child);
        parent->SetPosition(1, 2, 3);
        ExpectPlainTransform(*child, "moved");
    }
}

// The descendants in the children lists, depth first.
void CollectListed(const L3DObject* o, std::vector<const L3DObject*>& out)
{
    // Lists each child before that child's own descendants. The starting object itself is not
    // included.
    o->ForEachChild([&](const L3DObject* c) {
        out.push_back(c);
        CollectListed(c, out);
    });
}

// After any sequence of attachments, detachments and destructions the transform pass and the
// change flags reach exactly the objects that the children lists hold.
TEST(Hierarchy, ChildrenThatComeAndGoFollowTheParentAsListed)
{
    Tree t;
    L3DObject* parent = t.Make("Parent");
    L3DObject* kids[5];
    for (int i = 0; i < 5; ++i) {
        kids[i] = t.Make("Child");
        kids[i]->SetPosition(float(i + 1), float(i), 0);
        kids[i]->SetAngles(0.2f * float(i), 0.5f, 0, 0);
    }
    struct Edit {
        const char* name;
        void (*apply)(L3DObject* parent, L3DObject** kids);
    };
    // The edits build on each other. By index, the parent's direct children become 0 1 2 3, then 0
    // 2 3, 0 2 4, 2 4, 2 4 1, 2 1, then 1 alone with 2 below it, and finally 3 0. Changing one
    // edit alters what the later names describe.
    const Edit edits[] = {
        {"four attached",
         [](L3DObject* p, L3DObject** k) {
             for (int i = 0; i < 4; ++i)
                 k[i]->SetParent(p, 0);
         }},
        {"the middle one detached", [](L3DObject*, L3DObject** k) { k[1]->SetParent(nullptr, 0); }},
        {"the last one detached, another attached",
         [](L3DObject* p, L3DObject** k) {
             k[3]->SetParent(nullptr, 0);
             k[4]->SetParent(p, 0);
         }},
        {"the first one detached", [](L3DObject*, L3DObject** k) { k[0]->SetParent(nullptr, 0); }},
        {"a detached one attached again", [](L3DObject* p, L3DObject** k) { k[1]->SetParent(p, 0); }},
        {"the middle one destroyed",
         [](L3DObject*, L3DObject** k) {
             delete k[4];
             k[4] = nullptr;
         }},
        {"one put under its sibling", [](L3DObject*, L3DObject** k) { k[2]->SetParent(k[1], 0); }},
        {"the last one destroyed, two attached",
         [](L3DObject* p, L3DObject** k) {
             delete k[1];
             // Object 2 hung under object 1, so its pointer is dropped along with that of its
             // destroyed parent and the loops below skip both.
             k[1] = k[2] = nullptr;
             k[3]->SetParent(p, 0);
             k[0]->SetParent(p, 0);
         }},
    };
    float angle = 0.1f;
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        e.apply(parent, kids);
        std::vector<const L3DObject*> listed;
        CollectListed(parent, listed);
        std::vector<std::pair<const L3DObject*, float>> apart;
        // Survivors outside the parent's subtree are remembered with their x, to show that the
        // coming turn does not carry them along.
        for (const L3DObject* k : kids)
            if (k && std::find(listed.begin(), listed.end(), k) == listed.end())
                apart.emplace_back(k, k->position[0]);
        // A new angle in each round forces a real rotation change, so a child that the pass misses
        // cannot match by keeping its old transform.
        angle += 0.3f;
        parent->SetAngles(angle, 2 * angle, 0, 0);
        for (const L3DObject* c : listed)
            ExpectPlainTransform(*c, e.name);
        for (const auto& [k, x] : apart)
            EXPECT_EQ(k->position[0], x);
        // Flags are cleared on the objects first, so that those found afterwards come from the
        // single call on the parent.
        for (L3DObject* k : kids)
            if (k)
                k->SetOrientationChanged(0);
        parent->SetOrientationChanged(0);
        parent->SetOrientationChanged(1);
        for (const L3DObject* c : listed)
            EXPECT_TRUE(c->locationFlags & kLocOrientationChanged);
        for (const auto& [k, x] : apart)
            EXPECT_FALSE(k->locationFlags & kLocOrientationChanged);
    }
}

TEST(Hierarchy, ChildMovesItsRoot)
{
    Tree t;
    L3DObject* root = t.Make("Root");
    L3DObject* mid = t.Make("Mid");
    L3DObject* leaf = t.Make("Leaf");
    mid->SetPosition(0, 2, 0);
    leaf->SetPosition(0, 4, 0);
    mid->SetParent(root, 0);
    leaf->SetParent(mid, 0);
    root->Update(nullptr);
    Settle({root, mid, leaf});

    // Every object of the chain hands the move up: the root ends at previous + delta.
    leaf->SetPosition(1, 4, 0);
    // The leaf moves from (0, 4, 0) to (1, 4, 0), a delta of (1, 0, 0). The root goes from 0 to 1
    // in x, and the other two keep their offsets of 2 and 4 in y.
    ExpectPosition(*root, 1, 0, 0);
    ExpectPosition(*mid, 1, 2, 0);
    ExpectPosition(*leaf, 1, 4, 0);

    // A child that does not hand its moves up moves alone.
    leaf->movesParent = 0;
    Settle({root, mid, leaf});
    leaf->SetPosition(1, 4, 3);
    ExpectPosition(*root, 1, 0, 0);
    ExpectPosition(*leaf, 1, 4, 3);
}

TEST(Hierarchy, ChangeFlagsReachChildrenAndAncestors)
{
    Tree t;
    L3DObject* root = t.Make("Root");
    L3DObject* mid = t.Make("Mid");
    L3DObject* leaf = t.Make("Leaf");
    mid->SetParent(root, 0);
    leaf->SetParent(mid, 0);
    root->SetPositionChanged(0);
    root->SetOrientationChanged(0);
    // Flagging the middle object shows both directions at once: up to the root and down to the
    // leaf. The position flag is separate and must stay clear.
    mid->SetOrientationChanged(1);
    EXPECT_TRUE(root->locationFlags & kLocOrientationChanged);
    EXPECT_TRUE(leaf->locationFlags & kLocOrientationChanged);
    EXPECT_FALSE(root->locationFlags & kLocPositionChanged);
    leaf->SetPositionChanged(1);
    EXPECT_TRUE(root->locationFlags & kLocPositionChanged);

    root->locationFlags &= ~uint32_t(kLocFullLight | kLocDynamicLight);
    leaf->locationFlags &= ~uint32_t(kLocFullLight | kLocDynamicLight);
    root->InvalidateDynamicLighting();
    EXPECT_TRUE(leaf->locationFlags & kLocDynamicLight);
    // A request for full lighting replaces the pending dynamic one on the leaf, so the two bits
    // are not left set together.
    root->InvalidateLighting();
    EXPECT_TRUE(leaf->locationFlags & kLocFullLight);
    EXPECT_FALSE(leaf->locationFlags & kLocDynamicLight);
}

TEST(Hierarchy, ScaleCarriesChildOffsets)
{
    Tree t;
    L3DObject* parent = t.Make("Parent");
    L3DObject* child = t.Make("Child");
    child->SetPosition(2, 1, 0);
    child->SetParent(parent, 0);
    parent->Scale(2, 3, 1);
    EXPECT_EQ(parent->scale[0], 2.0f);
    EXPECT_EQ(child->scale[1], 3.0f);
    // The offset (2, 1, 0) is multiplied by (2, 3, 1) axis by axis, which gives (4, 3, 0) with the
    // parent at the origin. The child's own scale takes the factors as well.
    ExpectPosition(*child, 4, 3, 0);
    // Static objects are not scaled here.
    parent->flags = (parent->flags & ~kObjDynamic) | kObjStatic;
    parent->Scale(5, 5, 5);
    parent->ScaleUniform(5);
    EXPECT_EQ(parent->scale[0], 2.0f);
}

// Baking moves the transform into the vertices: afterwards each object stands at the origin, has
// no parent and is back in the world's list, while its geometry stays where it was.
TEST(Hierarchy, SetStaticBakesTheSubtree)
{
    Tree t;
    L3DObject* parent = t.Make("Parent");
    L3DObject* child = t.Make("Child");
    auto* tri = new LPolygon(child);
    tri->AddVertexCoords(0, 0, 0, 0, 0, 0, 0);
    tri->AddVertexCoords(1, 0, 0, 0, 0, 0, 0);
    tri->AddVertexCoords(0, 1, 0, 0, 0, 0, 0);
    child->AddPolygon(tri, 1);
    child->SetPosition(5, 0, 0);
    child->SetParent(parent, 0);
    parent->SetPosition(0, 10, 0);
    ExpectPosition(*child, 5, 10, 0);

    EXPECT_EQ(parent->SetStatic(0), 0);
    for (L3DObject* o : {parent, child}) {
        EXPECT_FALSE(o->IsDynamic());
        EXPECT_TRUE(o->flags & kObjStatic);
        EXPECT_EQ(o->parent, nullptr);
        EXPECT_NE(t.world.GetObjectIndex(o), -1);
        ExpectPosition(*o, 0, 0, 0);
    }
    // The child's vertices now hold their world place as local coordinates.
    const L3DPoint* v = child->GetPoints()->GetPoint(1);
    // The vertex (1, 0, 0) of a child standing at (5, 10, 0) becomes (6, 10, 0).
    EXPECT_NEAR(v->localPos[0], 6.0f, 1e-5f);
    EXPECT_NEAR(v->localPos[1], 10.0f, 1e-5f);
    // The radius is now measured from the world origin. The farthest vertex is the third, at (5,
    // 11, 0), which gives the square root of 146, about 12.08.
    EXPECT_NEAR(child->radius, std::sqrt(25.0f + 121.0f), 1e-4f);

    // A static object is left as it is.
    const uint32_t flags = child->flags;
    EXPECT_EQ(child->SetStatic(1), 0);
    EXPECT_EQ(child->flags, flags);
    child->SetDynamic();
    EXPECT_TRUE(child->IsDynamic());
    EXPECT_FALSE(child->flags & kObjStatic);
}

// Static geometry has no transform of its own: a uniform scale of a static object scales the
// meshes of every static object through the cluster, and leaves dynamic objects alone.
TEST(Hierarchy, UniformScaleOfStaticGeometryGoesThroughTheCluster)
{
    Tree t;
    auto brick = [&](float x) {
        L3DObject* o = L3DObject::CreateBrick(&t.world, 10, 10, 10);
        t.world.AddObject(o, 1);
        o->SetPosition(x, 0, 0);
        return o;
    };
    L3DObject* wall = brick(100);
    L3DObject* floor = brick(-100);
    L3DObject* mover = brick(0);
    wall->SetStatic(0);
    floor->SetStatic(0);
    auto maxX = [](const L3DObject* o) {
        float m = -1e9f;
        // The largest local x tells where a baked mesh lies, since its vertices hold world
        // coordinates; for a dynamic brick it is just half the width, 5.
        for (int32_t k = 0; k < o->GetPoints()->count; ++k)
            m = std::max(m, o->GetPoints()->GetPoint(k)->localPos[0]);
        return m;
    };
    ASSERT_NEAR(maxX(wall), 105, 1e-4f);
    wall->ScaleUniform(2);
    // Scaling is about the world origin, so places grow along with sizes: the wall's edge goes
    // from 105 to 210, and the floor's from -95 to -190.
    EXPECT_NEAR(maxX(wall), 210, 1e-4f);
    EXPECT_NEAR(maxX(floor), -190, 1e-4f);
    EXPECT_NEAR(maxX(mover), 5, 1e-4f);
    EXPECT_EQ(mover->scale[0], 1.0f);
    // A dynamic object takes the factor into its own scale instead, and the static wall stays at
    // 210.
    mover->ScaleUniform(3);
    EXPECT_EQ(mover->scale[0], 3.0f);
    EXPECT_NEAR(maxX(wall), 210, 1e-4f);
}

// SetStatic (1) merges the static objects into the world's octree at once; SetStatic (0)
// leaves them in the cluster's static list until the world is optimised.
TEST(Hierarchy, SetStaticRebuildsTheOctreeWhenAsked)
{
    Tree t;
    L3DObject* first = L3DObject::CreateBrick(&t.world, 10, 10, 10);
    t.world.AddObject(first, 1);
    first->SetStatic(0);
    EXPECT_EQ(t.world.cluster->GetRoot(), nullptr);
    EXPECT_NE(t.world.cluster->staticList.FindNode(first), nullptr);
    // A brick has six faces of two triangles each, so 12 polygons. They are counted even while the
    // brick only waits in the static list.
    EXPECT_EQ(t.world.CountPolygons(), 12);

    L3DObject* second = L3DObject::CreateBrick(&t.world, 10, 10, 10);
    t.world.AddObject(second, 1);
    second->SetPosition(50, 0, 0);
    EXPECT_EQ(second->SetStatic(1), 0);
    ASSERT_NE(t.world.cluster->GetRoot(), nullptr);
    // Both bricks went into the tree, which holds their polygons.
    EXPECT_EQ(t.world.cluster->staticList.count, 0);
    // Merged objects leave the world's list too, so from here on the geometry is reached through
    // the tree. Its 24 polygons are the 12 of each brick, including the first one, which had been
    // waiting since its own SetStatic (0).
    EXPECT_EQ(t.world.GetObjectCount(), 0);
    EXPECT_EQ(t.world.CountPolygons(), 24);
}
