// An object whose descendants are moved by their keyframe tracks: its keyframe sequence list
// plays the frames, and every frame set is evaluated by the whole subtree.
#pragma once

#include "engine3d/L3DObject.h"

class L3DObject_Animation : public L3DObject {
public:
    // The keyframe sequences: "Main" selected at frame 0, looping.
    class KeyframeList : public LAnimationList {
    public:
        explicit KeyframeList(L3DObject_Animation& o) : object(o) { currentFrame = 0; }
        // Either way the object is marked for redrawing.
        int SelectSequence(const char* name) override;
        // The frame as the list steps it; the children evaluate their tracks at the frame as
        // passed.
        void SetFrame(int32_t frame) override;
        // Clones playing the removed sequence go back to "Main" as this list does.
        int RemoveSequence(const char* name) override;

        L3DObject_Animation& object;
    };

    L3DObject_Animation(const char* name, L3DWorld* world, LCLBKObject* callback = nullptr);

    // An animated clone that plays its own sequence over this object's definitions.
    L3DObject* Clone(const L3DLocation* location) override;
    // A copy with the keyframe sequences too; the answer of the script's Duplicate.
    L3DObject* Copy(const L3DLocation* location) override;

    // The chunk "OANI" (header and sequences) of a saved object; nothing otherwise.
    uint32_t Save(QsbChunkWriter& writer, uint32_t mask) const override;

    KeyframeList keyframes{*this};
};
