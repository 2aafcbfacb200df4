// The script class Object: a located mesh object of a World, its polygons, points, materials,
// shadows and mesh frames, and its two animation channels (keyframes and mesh frames) played
// on the interpreter's animated-object tick list.
#pragma once

#include "core/DisplayInterface.h"
#include "script3d/CIWorldObject.h"
#include "ui/AnimSequencer.h"

#include <cstdint>

class CIPointArray;
class LAnimationList;
struct LAnimationSequence;
class LPolygon;

class CIObject final : public CIWorldObject, public CPolygonUpdateTarget {
    struct Channel;

public:
    explicit CIObject(CInterpretor* interpretor);

    void Execute(int memberId) override;
    // Drops the queued polygon updates and the tick-list entries before the engine object goes.
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    // A World and a name, in either order. Raises 14, 54, 15.
    void Construct() override;

    // The script object of an engine object (the one linked to it, a Position too), made and
    // linked on first use; null for none or an engine kind that is no Object.
    static CIWorldObject* FromEngineObject(CInterpretor* interpretor, CIWorld* world, L3DObject* object);
    // Plays the sequence named by argument a (speed a + 1, flags from a + 2 on) on the channel;
    // the tick-list handle, 0 when nothing plays.
    uint32_t PlayAnimation(int a, int channel);
    // The channel's tick-list entry removed, its handle and playing flag cleared.
    void StopChannel(int channel);
    // Appends the vertices given from argument first on: coordinate triples, Point3D and
    // PointArray objects. Raises 120, 83, 57, 53.
    void AddVerticesFromArguments(LPolygon* polygon, int first);
    bool IsPlaying(int channel) const { return m_channels[channel].playing; }
    uint32_t TickHandle(int channel) const { return m_channels[channel].handle; }
    // When the channel's run started.
    uint32_t StartTime(int channel) const { return m_channels[channel].startTime; }
    // The channel's current frame; 0 when the engine kind has no list for it.
    int32_t GetCurrentFrame(uint32_t channel) const;

    // The frames a channel's sequencer plays (the context is the channel, 0 or 1): the frame
    // list of the channel's run, asked without a call. Defined beside the animation members,
    // where the sequencer over this class is made.
    class ChannelFrames {
    public:
        ChannelFrames(CIObject* owner, uint32_t channel);
        int32_t Current() const;
        int32_t First() const;
        int32_t Last() const;
        int32_t LoopStart() const;
        // The speed rate.
        uint32_t Timing(int32_t frame) const;
        bool Paused() const { return false; }
        void Set(int32_t frame) const;
        // The one repaint request of a step.
        void Show() const;
        void End() const;

    private:
        const LAnimationSequence* Sequence() const;

        CIObject* m_owner;
        const Channel* m_run;    // null for a context that is no channel
        LAnimationList* m_list;  // null when idle or the engine object is gone
        uint32_t m_channel;
    };
    friend ChannelFrames FramesOf(CIObject* owner, uint32_t channel) { return {owner, channel}; }

    // The queued polygon updates.
    void UpdateBounds() override;
    void Rebuild(int full) override;
    void UpdateFromEngine() override { NotifyChanged(); }

private:
    // Aligned, so that what a step reads (the sequencer, the list and the rate) shares one
    // cache line.
    struct alignas(64) Channel {
        CFrameSequencer<CIObject> sequencer;
        // The frame list of the run; null when idle. An Object's engine object is linked once
        // and only ever dropped (m_object null), so the list lives while m_object is set.
        LAnimationList* list = nullptr;
        int32_t rate = 0;     // hundredths of a frame per 20 ms step
        uint32_t handle = 0;  // in the animated-object tick list, 0 when not entered
        uint32_t startTime = 0;
        bool playing = false;
    };

    // The sequence list of the channel; null when the engine kind has none.
    LAnimationList* ChannelList(int channel) const;
    // The list of the animation mode's channel; raises 72 or 92 when the kind has none.
    LAnimationList* CheckedList();
    int Current() const { return m_animMode == 2 ? 1 : 0; }
    // Raises 126 on a clone.
    void RefuseClone();
    bool IsClone() const;
    void ExecuteMesh(int memberId);
    void ExecuteAnimation(int memberId);
    void ExecuteShadow(int memberId);
    void AddPolygon();
    void AddPoint();
    void ReplaceMaterialMember(int memberId);
    void AppendObjectAsMeshFrame();
    void RemoveMeshFrame();
    void CloneOrDuplicate(bool clone);
    void AddAnimDefinition(bool modify);
    void SelectSequence(int a, int channel, bool* selected);
    static int32_t Rate(const LAnimationSequence& s, uint32_t speed);

    Channel m_channels[2];
    int32_t m_shadowMode = 0;  // 0 projected, 1 texture
    int32_t m_animMode = 1;    // 1 keyframes, 2 mesh frames
};

extern template class CFrameSequencer<CIObject>;

// The values of point p of a PointArray of kind 3, 5 or 7 as x, y, z, u, v, u2, v2: texture
// pairs 1.0 for kind 3, the second pair the first for kind 5.
void PointArrayValues(const CIPointArray& array, int32_t p, float c[7]);

void RegisterObjectClass();
