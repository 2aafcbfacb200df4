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
class LPolygon;

class CIObject : public CIWorldObject, public CAnimatedObject, public CPolygonUpdateTarget {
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

    // The frame stepping of the sequencers; the context is the channel.
    int32_t GetCurrentFrame(uint32_t channel) override;
    void SetCurrentFrame(int32_t frame, uint32_t channel) override;
    void ShowFrame(uint32_t channel) override;
    void OnSequenceEnd(uint32_t channel) override;
    uint32_t GetFrameTiming(int32_t frame, uint32_t channel) override;
    int32_t GetFirstFrame(uint32_t channel) override;
    int32_t GetLastFrame(uint32_t channel) override;
    int32_t GetLoopStartFrame(uint32_t channel) override;
    bool IsPaused(uint32_t) override { return false; }

    // The queued polygon updates.
    void UpdateBounds() override;
    void Rebuild(int full) override;
    void UpdateFromEngine() override { NotifyChanged(); }

private:
    struct Channel {
        bool playing = false;
        CAnimSequencer sequencer;
        uint32_t handle = 0;  // in the animated-object tick list, 0 when not entered
        int32_t rate = 0;     // hundredths of a frame per 20 ms step
        uint32_t startTime = 0;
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
    static int32_t Rate(const struct LAnimationSequence& s, uint32_t speed);

    Channel m_channels[2];
    int32_t m_shadowMode = 0;  // 0 projected, 1 texture
    int32_t m_animMode = 1;    // 1 keyframes, 2 mesh frames
};

// The values of point p of a PointArray of kind 3, 5 or 7 as x, y, z, u, v, u2, v2: texture
// pairs 1.0 for kind 3, the second pair the first for kind 5.
void PointArrayValues(const CIPointArray& array, int32_t p, float c[7]);

void RegisterObjectClass();
