// The animated object and its keyframe sequence list.
#include "engine3d/L3DObjectAnimation.h"

#include "engine3d/QsbChunkWriter.h"

L3DObject_Animation::L3DObject_Animation(const char* name, L3DWorld* w, LCLBKObject* callback)
    : L3DObject(name, w, callback)
{
    type = kTypeAnimated;
    SetDynamic();
}

int L3DObject_Animation::KeyframeList::SelectSequence(const char* name)
{
    const int found = LAnimationList::SelectSequence(name);
    object.SetOrientationChanged(1);
    return found;
}

void L3DObject_Animation::KeyframeList::SetFrame(int32_t frame)
{
    LAnimationList::SetFrame(frame);
    if (object.children) {
        object.BeforeRotate();
        object.ForEachChild([&](L3DObject* c) { c->EvaluateKeyframesTree(frame); });
        object.AfterRotate();
    }
    object.SetOrientationChanged(1);
}

uint32_t L3DObject_Animation::Save(QsbChunkWriter& writer, uint32_t mask) const
{
    if (!IsSaved())
        return 0;
    const uint32_t start = writer.BeginChunk(ChunkTag("OANI"), 0);
    keyframes.SaveSequences(writer);
    // The object's own chunk inside, so that its mesh, tracks and children come back with it.
    L3DObject::Save(writer, mask);
    return writer.EndChunk(start);
}
