// The frame sequencer: loop counting forwards and backwards, alternating play, and stepping by
// frame durations or by a speed rate.
#include "ui/AnimSequencer.h"

void CAnimSequencer::Start(CAnimatedObject* source, uint32_t time, uint32_t mode)
{
    m_source = source;
    m_stepTime = time;
    m_mode = mode;
    m_speedAccumulator = 0;
}

void CAnimSequencer::GoToFrame(uint32_t time, int32_t frame)
{
    if (frame != m_source->GetCurrentFrame(m_context) && frame >= m_source->GetFirstFrame(m_context) &&
        frame <= m_source->GetLastFrame(m_context)) {
        m_source->SetCurrentFrame(frame, m_context);
        m_source->ShowFrame(m_context);
    }
    m_stepTime = time;
}

int32_t CAnimSequencer::NextFrameIndex(int32_t frame, bool* ended)
{
    *ended = false;
    const int32_t last = m_source->GetLastFrame(m_context);
    // Forwards within the sequence the last frame is the only bound asked.
    if (!(m_flags & kSequenceReverse) && frame < last)
        return frame + 1;
    const int32_t first = m_source->GetFirstFrame(m_context);
    const int32_t restart = m_source->GetLoopStartFrame(m_context);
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

void CAnimSequencer::Show(int32_t frame, int32_t current, bool ended)
{
    if (frame != current) {
        m_source->SetCurrentFrame(frame, m_context);
        m_source->ShowFrame(m_context);
    }
    if (ended)
        m_source->OnSequenceEnd(m_context);
}

void CAnimSequencer::Advance(uint32_t now)
{
    bool ended = false;
    const int32_t current = m_source->GetCurrentFrame(m_context);
    int32_t frame = current;
    uint32_t stepTime = m_stepTime;
    if (m_source->IsPaused(m_context)) {
        stepTime = now;
    } else if (m_mode == 0) {
        int64_t elapsed = static_cast<int32_t>(now - m_stepTime);
        for (;;) {
            uint32_t d = m_source->GetFrameTiming(frame, m_context);
            if (d == 0)
                d = 1;
            elapsed -= d;
            if (elapsed < 0)
                break;
            stepTime += d;
            frame = NextFrameIndex(frame, &ended);
            if (ended)
                break;
        }
    } else {
        const uint32_t rate = m_source->GetFrameTiming(frame, m_context);
        stepTime = now;
        // The signed difference, so that the clock's wrap does not run the loop for ages.
        while (static_cast<int32_t>(m_stepTime - now) < 0) {
            m_speedAccumulator += rate;
            if (m_speedAccumulator >= 100) {
                m_speedAccumulator -= 100;
                frame = NextFrameIndex(frame, &ended);
                if (ended)
                    break;
            }
            m_stepTime += 20;
        }
    }
    // OnSequenceEnd may take the owner out of the tick list; the sequencer itself stays.
    m_stepTime = stepTime;
    Show(frame, current, ended);
}

void CAnimSequencer::StepForward(uint32_t now)
{
    bool ended = false;
    const int32_t current = m_source->GetCurrentFrame(m_context);
    const int32_t frame = NextFrameIndex(current, &ended);
    if (!ended)
        m_stepTime = now;
    Show(frame, current, ended);
}

void CAnimSequencer::StepBackward(uint32_t now)
{
    bool ended = false;
    m_flags ^= kSequenceReverse;
    const int32_t current = m_source->GetCurrentFrame(m_context);
    const int32_t frame = NextFrameIndex(current, &ended);
    m_flags ^= kSequenceReverse;
    if (!ended)
        m_stepTime = now;
    Show(frame, current, ended);
}
