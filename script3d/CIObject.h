// The script class Object: a located mesh object of a World, its polygons, points, materials,
// shadows and mesh frames, and its two animation channels (keyframes and mesh frames) played
// in the interpreter's batched animations.
#pragma once

#include "core/DisplayInterface.h"
#include "script3d/CIWorldObject.h"
#include "ui/AnimSequencer.h"

#include <cstddef>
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
    // The channels' frame lists go with the engine object.
    void OnEngineDelete() override;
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

    // The frames a channel's sequencer plays: the frame list of the channel's run, asked
    // without a call. Defined beside the animation members, where the sequencer over this
    // class is made.
    class ChannelFrames {
    public:
        explicit ChannelFrames(const Channel& run);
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

        const Channel& m_run;
        LAnimationList* m_list;
    };
    // Every sequencer over this class is a channel's.
    friend ChannelFrames FramesOf(const CFrameSequencer<CIObject>& sequencer);

    // The queued polygon updates.
    void UpdateBounds() override;
    void Rebuild(int full) override;
    void UpdateFromEngine() override { NotifyChanged(); }

private:
    // A list without sequence at frame 0: a step reads it like a list of frames and changes
    // nothing.
    static LAnimationList* NoFrames();
    // A channel is its sequencer (whose context is the channel, 0 or 1) and its run. Aligned,
    // so that what Advance reads (the sequencer, the list and the rate) shares one cache line.
    struct alignas(64) Channel final : CFrameSequencer<CIObject> {
        // The frame list of the run. While idle and once the engine object is gone (an
        // Object's engine object is linked once and only ever dropped), NoFrames().
        LAnimationList* list = NoFrames();
        int32_t rate = 0;     // hundredths of a frame per 20 ms step
        uint32_t handle = 0;  // in the batched animations, 0 when not entered
        // The owner's world while the owner's engine object is in it, so that a step's repaint
        // request does not read the owner; else null, and the step asks the owner.
        CIWorld* repaintWorld = nullptr;
        uint32_t startTime = 0;
        bool playing = false;
    };

    // Keeps the channels' repaint worlds in step with the world and the in-world flag.
    void OnWorldLinkChanged() override;

    // The engine object goes: the channels' frame lists become NoFrames().
    void ForgetFrameLists();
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
    // What the batched step of a playing channel reads and writes, kept in the channel's record
    // of the batch so that a tick reads no channel in its common case. While the channel is
    // entered, the record's step time and accumulator are the run's (the channel's own are
    // brought up to date around Advance); the rest copy the channel's and follow its changes.
    struct ChannelStep {
        LAnimationList* list;
        CIWorld* repaintWorld;
        uint32_t stepTime;
        uint32_t accumulator;
        uint32_t rate;
        uint16_t period;  // SingleStepPeriod()
        bool endless;     // looping without count
        bool mesh;        // the list is the engine object's mesh frames
    };
    // The whole step state from the channel.
    static ChannelStep StepOf(const Channel& c);
    // The entered channel's record takes the channel's list, repaint world and rate again.
    void Restate(Channel& c);
    // The interpreter's batched step: a tick of every playing channel.
    static void TickChannels(CBatchedAnimation* records, size_t count, uint32_t now);
    // A tick of one rate step forwards, within the sequence or looping endlessly, over the
    // record alone; false, with nothing changed, for any other.
    static bool StepInline(CBatchedAnimation& record, uint32_t now);
    // Advance over the channel, its clocks taken from the record and the record taken again
    // from the channel after.
    static void AdvanceChannel(CBatchedAnimation& record, uint32_t now);

    Channel m_channels[2];
    int32_t m_shadowMode = 0;  // 0 projected, 1 texture
    int32_t m_animMode = 1;    // 1 keyframes, 2 mesh frames
};

extern template class CFrameSequencer<CIObject>;

// The values of point p of a PointArray of kind 3, 5 or 7 as x, y, z, u, v, u2, v2: texture
// pairs 1.0 for kind 3, the second pair the first for kind 5.
void PointArrayValues(const CIPointArray& array, int32_t p, float c[7]);

void RegisterObjectClass();
