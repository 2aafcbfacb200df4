// Frame stepping over time, shared by every object that plays a sequence of frames: the owner
// answers questions about its frames and shows a frame when told; the sequencer it embeds
// decides which frame comes next and when. The sequencer is written over its owner's type: at
// each step it asks FramesOf(sequencer) for a view of the frames played, whose questions
// the 3D Object answers inline from its frame list (a scene's playing meshes step every 20 ms);
// the other owners answer through the CAnimatedObject interface.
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

// Source: an owner type for which FramesOf(const CFrameSequencer<Source>&) gives a view of the
// frames the sequencer plays, with the operations of CAnimatedFrames. The view is taken afresh
// at each step.
template <class Source>
class CFrameSequencer : public CAnimationTick {
public:
    // Stores the source, the step time and the mode (0 duration, other speed); clears the
    // speed accumulator. Context, loops and flags are the owner's.
    void Start(Source* source, uint32_t time, uint32_t mode);
    // Shows the frame when it lies within the sequence; the step time becomes time.
    void GoToFrame(uint32_t time, int32_t frame);
    void Advance(uint32_t now) override;
    // The period within which a tick after the step time is one rate step forwards without
    // alternating (what an owner may step inline instead of calling Advance); 0 for a run in
    // duration mode, backwards or alternating.
    uint32_t SingleStepPeriod() const
    {
        return (m_flags & (kSequenceReverse | kSequenceAlternate)) ? 0 : m_ratePeriod;
    }
    // One step at once, forwards or backwards.
    void StepForward(uint32_t now) { Step(now, 0); }
    void StepBackward(uint32_t now) { Step(now, kSequenceReverse); }

    Source* m_source = nullptr;
    uint32_t m_context = 0;
    int32_t m_loopsLeft = 0;
    int32_t m_loopCount = 0;
    uint32_t m_flags = 0;
    uint32_t m_speedAccumulator = 0;

private:
    // The speed rate's step in milliseconds; 0 in duration mode. Advance's loop runs once for
    // a tick 1 to m_ratePeriod ms after the step time.
    static constexpr uint32_t kRateStep = 20;
    uint32_t m_ratePeriod = 0;

    // direction: kSequenceReverse to step against the flags' direction, else 0.
    void Step(uint32_t now, uint32_t direction);
    // The frame after frame under the loop rules; ended is set when the sequence is over.
    template <class Frames>
    int32_t NextFrameIndex(const Frames& frames, int32_t frame, bool* ended);
    // NextFrameIndex at the sequence's ends and in reverse; last: the last frame.
    template <class Frames>
    int32_t BoundFrameIndex(const Frames& frames, int32_t frame, int32_t last, bool* ended);
    // Shows frame when it differs from the current one, then reports the end.
    // current: the source's frame when the step began.
    template <class Frames>
    void Show(const Frames& frames, int32_t frame, int32_t current, bool ended);
};

using CAnimSequencer = CFrameSequencer<CAnimatedObject>;

// The view of a CAnimatedObject's frames: each question one call of the interface.
class CAnimatedFrames {
public:
    CAnimatedFrames(CAnimatedObject* source, uint32_t context) : m_source(source), m_context(context) {}
    int32_t Current() const { return m_source->GetCurrentFrame(m_context); }
    int32_t First() const { return m_source->GetFirstFrame(m_context); }
    int32_t Last() const { return m_source->GetLastFrame(m_context); }
    int32_t LoopStart() const { return m_source->GetLoopStartFrame(m_context); }
    uint32_t Timing(int32_t frame) const { return m_source->GetFrameTiming(frame, m_context); }
    bool Paused() const { return m_source->IsPaused(m_context); }
    void Set(int32_t frame) const { m_source->SetCurrentFrame(frame, m_context); }
    void Show() const { m_source->ShowFrame(m_context); }
    void End() const { m_source->OnSequenceEnd(m_context); }

private:
    CAnimatedObject* m_source;
    uint32_t m_context;
};

inline CAnimatedFrames FramesOf(const CAnimSequencer& s) { return {s.m_source, s.m_context}; }

extern template class CFrameSequencer<CAnimatedObject>;

// The steps: loop counting forwards and backwards, alternating play, and stepping by frame
// durations or by a speed rate.
template <class Source>
void CFrameSequencer<Source>::Start(Source* source, uint32_t time, uint32_t mode)
{
    m_source = source;
    m_stepTime = time;
    m_ratePeriod = mode ? kRateStep : 0;
    m_speedAccumulator = 0;
}

template <class Source>
void CFrameSequencer<Source>::GoToFrame(uint32_t time, int32_t frame)
{
    const auto frames = FramesOf(*this);
    if (frame != frames.Current() && frame >= frames.First() && frame <= frames.Last()) {
        frames.Set(frame);
        frames.Show();
    }
    m_stepTime = time;
}

template <class Source>
template <class Frames>
inline int32_t CFrameSequencer<Source>::NextFrameIndex(const Frames& frames, int32_t frame, bool* ended)
{
    *ended = false;
    const int32_t last = frames.Last();
    // Forwards within the sequence the last frame is the only bound asked.
    if (!(m_flags & kSequenceReverse) && frame < last)
        return frame + 1;
    return BoundFrameIndex(frames, frame, last, ended);
}

template <class Source>
template <class Frames>
int32_t CFrameSequencer<Source>::BoundFrameIndex(const Frames& frames, int32_t frame, int32_t last, bool* ended)
{
    const int32_t restart = frames.LoopStart();
    const bool alternate = (m_flags & kSequenceAlternate) != 0;

    if (!(m_flags & kSequenceReverse)) {
        if (m_loopsLeft == 0) {
            *ended = true;
            return frame;
        }
        int32_t result = restart;
        if (alternate) {
            m_flags ^= kSequenceReverse;
            result = last;
        }
        if (m_loopsLeft != -1)
            --m_loopsLeft;
        return result;
    }

    // Reverse: the repeat counter counts up towards the loop count.
    const int32_t first = frames.First();
    if (m_loopCount == 0 || (m_loopsLeft != -1 && m_loopsLeft == m_loopCount)) {
        if (frame > first)
            return frame - 1;
        *ended = true;
        return frame;
    }
    if (m_loopsLeft == -1) {
        if (frame != restart && frame > first)
            return frame - 1;
        if (alternate) {
            m_flags ^= kSequenceReverse;
            return frame == restart ? frame : first;
        }
        return last;
    }
    if (frame > restart)
        return frame - 1;
    int32_t result = last;
    if (alternate) {
        m_flags ^= kSequenceReverse;
        result = restart;
    }
    ++m_loopsLeft;
    return result;
}

template <class Source>
template <class Frames>
inline void CFrameSequencer<Source>::Show(const Frames& frames, int32_t frame, int32_t current, bool ended)
{
    if (frame != current) {
        frames.Set(frame);
        frames.Show();
    }
    if (ended)
        frames.End();
}

template <class Source>
void CFrameSequencer<Source>::Advance(uint32_t now)
{
    const auto frames = FramesOf(*this);
    const int32_t current = frames.Current();
    if (frames.Paused()) {
        m_stepTime = now;
        return;
    }
    bool ended = false;
    int32_t frame = current;
    if (m_ratePeriod == 0) {
        uint32_t stepTime = m_stepTime;
        int64_t elapsed = static_cast<int32_t>(now - m_stepTime);
        for (;;) {
            uint32_t d = frames.Timing(frame);
            if (d == 0)
                d = 1;
            elapsed -= d;
            if (elapsed < 0)
                break;
            stepTime += d;
            frame = NextFrameIndex(frames, frame, &ended);
            if (ended)
                break;
        }
        m_stepTime = stepTime;
    } else {
        // One rate step per 20 ms begun since the step time; the step time becomes now. The
        // signed difference, so that the clock's wrap does not run the loop for ages.
        const uint32_t rate = frames.Timing(frame);
        uint32_t accumulator = m_speedAccumulator;
        for (uint32_t t = m_stepTime; static_cast<int32_t>(t - now) < 0; t += kRateStep) {
            accumulator += rate;
            if (accumulator >= 100) {
                accumulator -= 100;
                frame = NextFrameIndex(frames, frame, &ended);
                if (ended)
                    break;
            }
        }
        m_speedAccumulator = accumulator;
        m_stepTime = now;
    }
    // OnSequenceEnd may take the owner out of the tick list; the sequencer itself stays.
    Show(frames, frame, current, ended);
}

template <class Source>
void CFrameSequencer<Source>::Step(uint32_t now, uint32_t direction)
{
    const auto frames = FramesOf(*this);
    bool ended = false;
    const int32_t current = frames.Current();
    m_flags ^= direction;
    const int32_t frame = NextFrameIndex(frames, current, &ended);
    m_flags ^= direction;
    if (!ended)
        m_stepTime = now;
    Show(frames, frame, current, ended);
}
