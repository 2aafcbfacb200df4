// Copies and clones of scene objects: the clone bound to its source, the deep copy of meshes,
// keyframe tracks, children and state, and the animated forms of both.
#include <cstdio>

#include "engine3d/L3DObjectClone.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LTrack.h"

namespace {

// "Object %d" after the world's object count.
struct NewObjectName {
    explicit NewObjectName(const L3DWorld* world)
    {
        // The count is read, not raised, so the name depends on how many objects the world has
        // counted at this moment. Without a world it is "Object 0".
        std::snprintf(text, sizeof text, "Object %d", int(world ? world->objectCounter : 0));
    }
    // Room for the longest result: seven characters of text, at most eleven for the int, and the
    // terminator.
    char text[32];
};

// Appends to what the target already has; nothing is cleared first.
void AddSequencesOf(const LAnimationList& from, LAnimationList& to)
{
    for (int32_t i = 0; i < from.GetSequenceCount(); ++i) {
        const LAnimationSequence& s = *from.SequenceAt(i);
        to.AddSequence(s.name, s.flags, s.first, s.last, s.valueA, s.current, s.valueB, s.valueC, s.valueD, s.valueE);
    }
}

// What Clone and Copy do last: the place, the mesh sequences and the mesh frame.
void FinishCopy(const L3DObject& from, L3DObject& to, const L3DLocation* location)
{
    // The qualified call copies the location only; L3DObject's own CopyFrom is the deep copy and
    // hides it. With a null location the target stays where it already is.
    if (location)
        to.L3DLocation::CopyFrom(*location);
    AddSequencesOf(from, to);
    to.currentFrame = from.currentFrame;
}

// A copy's last steps: those of a clone, and the source's scale.
void FinishDuplicate(const L3DObject& from, L3DObject& to, const L3DLocation* location)
{
    FinishCopy(from, to, location);
    // CopyFrom does not take the scale, so it is set here.
    for (int i = 0; i < 3; ++i)
        to.scale[i] = from.scale[i];
}

// The source's flag word, with the clone's own bounding-box bit.
void TakeFlagsOf(const L3DObject& source, L3DObject& clone)
{
    if (source.world)
        clone.flags = source.flags | (clone.flags & kObjBoxShown);
}

// Translate, scale, rotate, morph and hide; the matrix and point-move tracks are not copied.
void CopyTracks(const LTrackSet& from, LTrackSet& to)
{
    for (int kind = kTrackTranslate; kind <= kTrackHide; ++kind) {
        const LTrack* source = from.tracks[kind];
        // A track the target already has is kept, not merged or replaced.
        if (!source || to.tracks[kind])
            continue;
        LTrack* track = AllocTrack();
        if (!track)
            continue;
        track->flags = source->flags;
        // Attached before its keys are filled in, so if a key cannot be allocated the track stays
        // with the keys copied so far.
        to.tracks[kind] = track;
        for (const LTrackKey* k = source->first; k; k = k->next) {
            LTrackKey* key = AllocTrackKey();
            if (!key)
                break;
            CopyTrackKeyParams(key, k);
            // These two kinds carry an integer in their keys, which goes through its accessors;
            // the others carry four values.
            if (kind == kTrackMorph || kind == kTrackHide)
                key->SetIntValue(k->GetIntValue());
            else
                for (int i = 0; i < 4; ++i)
                    key->value.m[i] = k->value.m[i];
            AppendTrackKey(track, key, int32_t(k->time));
        }
    }
}

// Every animated clone of source in the tree of o.
template <class F>
void ForEachAnimatedCloneIn(L3DObject* o, const L3DObject* source, F&& f)
{
    // The type is tested first, so the cast is tried only on clones of this source.
    if (o->type == kTypeAnimatedClone && o->CloneSource() == source)
        if (auto* clone = dynamic_cast<LAnimationClone*>(o))
            f(*clone);
    o->ForEachChild([&](L3DObject* c) { ForEachAnimatedCloneIn(c, source, f); });
}

}  // namespace

L3DObject* L3DObject::Clone(const L3DLocation* location)
{
    if (type & kTypeCloneBit) {
        // A clone of a clone is one more clone of the same source, where this one stands.
        L3DObject* source = CloneSource();
        L3DObject* clone = source ? source->Clone(this) : nullptr;
        if (clone && location)
            clone->L3DLocation::CopyFrom(*location);
        return clone;
    }
    const NewObjectName name(world);
    auto clone = std::make_unique<L3DObjectClone>(name.text, world);
    // Only a dynamic object can be a source. The unique_ptr still owns the clone here and deletes
    // it on this return.
    if (!(flags & kObjDynamic))
        return nullptr;
    clone->SetSource(this);
    TakeFlagsOf(*this, *clone);
    L3DObjectClone* made = clone.release();
    if (world)
        world->AddObject(made, 0);
    FinishCopy(*this, *made, location);
    return made;
}

L3DObject* L3DObject::Copy(const L3DLocation* location)
{
    if (!(type & 0x2))
        return nullptr;
    const NewObjectName name(world);
    auto* copy = new L3DObject(name.text, world);
    // CopyFrom sets the source's position, so the caller's location has to be applied after it, in
    // FinishDuplicate.
    copy->CopyFrom(*this);
    FinishDuplicate(*this, *copy, location);
    return copy;
}

// Fills this object from the source and files it in the source's world, then does the same for
// each child, so the whole subtree is duplicated. The state switches come last, when the children
// exist.
L3DObject* L3DObject::CopyFrom(const L3DObject& source)
{
    SetXAngle(source.GetXAngle(), 0);
    SetYAngle(source.GetYAngle(), 0);
    SetZAngle(source.GetZAngle(), 0);
    // Takes the rotation as the source holds it, over whatever the angle setters left. Only the
    // 3x3 part is copied.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            worldMatrix.m[row * 4 + column] = source.worldMatrix.m[row * 4 + column];
    SetX(source.position[0]);
    SetY(source.position[1]);
    SetZ(source.position[2]);
    StoreHotSpot(source.hotSpot[0], source.hotSpot[1], source.hotSpot[2]);
    // Replaces the numbered name given at construction; a source without a stored name leaves that
    // one in place.
    if (source.StoredName())
        SetName(source.StoredName());
    SetWorld(source.world);
    CopyMeshFrames(source);
    if (source.tracks) {
        if (!tracks)
            tracks = AllocTrackSet();
        if (tracks)
            CopyTracks(*source.tracks, *tracks);
    }
    if (source.world)
        source.world->AddObject(this, 0);
    SetPositionChanged(0);
    source.ForEachChild([&](L3DObject* child) {
        const NewObjectName name(source.world);
        // Each child becomes a plain L3DObject, whatever its own type. It is filled first, which
        // also files it in the world, and only then hung under this object.
        auto* copy = new L3DObject(name.text, source.world);
        copy->SetDynamic();
        copy->CopyFrom(*child);
        copy->SetParent(this, 0);
    });
    SetProjectedShadow(source.HasProjectedShadow());
    SetSaved(source.IsSaved());
    ShowAxis(source.IsAxisShown());
    SetCollision(source.IsCollisionEnabled());
    ShowBoundingBox(source.IsBoundingBoxShown(), 0);
    if (source.IsVisible())
        Show();
    else
        Hide(1);
    // Each lighting setter clears the other mode's bit: the one that is on goes last.
    if (source.IsLambert()) {
        SetGouraud(0);
        SetLambert(1);
    } else {
        SetLambert(0);
        SetGouraud(source.IsGouraud());
    }
    return this;
}

L3DObject* L3DObject_Animation::Clone(const L3DLocation* location)
{
    const NewObjectName name(world);
    auto clone = std::make_unique<LAnimationClone>(name.text, world);
    // SetSource refuses a source that is not dynamic, and the unfinished clone is then deleted.
    if (!clone->SetSource(this))
        return nullptr;
    TakeFlagsOf(*this, *clone);
    LAnimationClone* made = clone.release();
    if (world) {
        world->AddObject(made, 0);
        // The clone gets no keyframe definitions of its own: its list looks the name up in the
        // source, so the source must be bound before this call.
        made->keyframes.SelectSequence("Main");
    }
    FinishCopy(*this, *made, location);
    return made;
}

L3DObject* L3DObject_Animation::Copy(const L3DLocation* location)
{
    if (!(type & 0x2))
        return nullptr;
    const NewObjectName name(world);
    auto* copy = new L3DObject_Animation(name.text, world);
    // Unlike a clone, a copy owns its keyframe sequences. They are separate from the mesh
    // sequences, which FinishDuplicate adds.
    for (int32_t i = 0; i < keyframes.GetSequenceCount(); ++i) {
        const LAnimationSequence& s = *keyframes.SequenceAt(i);
        copy->keyframes.SetSequence(s.name, s.flags, s.first, s.last, s.valueA, s.current, s.valueB, s.valueC);
    }
    copy->keyframes.currentFrame = keyframes.currentFrame;
    copy->keyframes.listFlags = keyframes.listFlags;
    copy->keyframes.SelectSequence("Main");
    copy->CopyFrom(*this);
    FinishDuplicate(*this, *copy, location);
    return copy;
}

// Clones point directly at the source's sequences, so those playing the removed one are moved to
// "Main", at its first frame, before the base class removes it.
int L3DObject_Animation::KeyframeList::RemoveSequence(const char* name)
{
    LAnimationSequence* removed = name && *name ? FindSequence(name) : nullptr;
    if (removed && object.world && object.cloneCount > 0) {
        LAnimationSequence* main = FindSequence("Main");
        // When "Main" itself goes there is nothing to fall back on: the clones are left with no
        // current sequence and keep their frame.
        if (main == removed)
            main = nullptr;
        // The list is walked from its head and each tree is searched downwards, so clones hanging
        // under other objects are found too.
        for (LDataLinkNode* n = object.world->objects.head; n; n = n->next)
            ForEachAnimatedCloneIn(static_cast<L3DObject*>(n->data), &object, [&](LAnimationClone& clone) {
                if (clone.keyframes.currentSequence != removed)
                    return;
                clone.keyframes.currentSequence = main;
                if (main)
                    clone.keyframes.currentFrame = main->first;
            });
    }
    return LAnimationList::RemoveSequence(name);
}
