// Frame stepping over time, shared by every object that plays a sequence of frames: the owner
// answers questions about its frames and shows a frame when told (CAnimatedObject); the
// sequencer it embeds decides which frame comes next and when.
#pragma once

#include "core/Refresh.h"

#include <cstdint>

class CAnimatedObject {
public:
    // Every operation receives the sequencer's context value last.
    virtual int32_t GetCurrentFrame(uint32_t context) = 0;
    virtual void SetCurrentFrame(int32_t frame, uint32_t context) = 0;
    virtual void ShowFrame(uint32_t context) = 0;
    virtual void OnSequenceEnd(uint32_t context) = 0;
    // Duration mode: the frame's display time in milliseconds; speed mode: the rate in percent
    // added per 20 ms step.
    virtual uint32_t GetFrameTiming(int32_t frame, uint32_t context) = 0;
    virtual int32_t GetFirstFrame(uint32_t context) = 0;
    virtual int32_t GetLastFrame(uint32_t context) = 0;
    virtual int32_t GetLoopStartFrame(uint32_t context) = 0;
    virtual bool IsPaused(uint32_t context) = 0;

protected:
    ~CAnimatedObject() = default;
};

// Direction flags of a sequencer.
enum : uint32_t {
    kSequenceReverse = 1,
    kSequenceAlternate = 4,
};

class CAnimSequencer final : public CAnimationTick {
public:
    // Stores the source, the step time and the mode (0 duration, other speed); clears the
    // speed accumulator. Context, loops and flags are the owner's.
    void Start(CAnimatedObject* source, uint32_t time, uint32_t mode);
    // Shows the frame when it lies within the sequence; the step time becomes time.
    void GoToFrame(uint32_t time, int32_t frame);
    // The frame after frame under the loop rules; ended is set when the sequence is over.
    int32_t NextFrameIndex(int32_t frame, bool* ended);
    void Advance(uint32_t now) override;
    // One step at once, forwards or backwards.
    void StepForward(uint32_t now);
    void StepBackward(uint32_t now);

    CAnimatedObject* m_source = nullptr;
    uint32_t m_context = 0;
    int32_t m_loopsLeft = 0;
    int32_t m_loopCount = 0;
    uint32_t m_flags = 0;
    uint32_t m_speedAccumulator = 0;
    uint32_t m_mode = 0;

private:
    // Shows frame when it differs from the current one, then reports the end.
    // current: the source's frame when the step began.
    void Show(int32_t frame, int32_t current, bool ended);
};
