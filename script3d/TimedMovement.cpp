/*
 * Moves and turns an owner over time through two independent channels. Each start call overwrites
 * its own channel with the present clock and leaves the other one running. Tick works out each
 * channel's place from the time elapsed, not from a count of ticks, so late ticks make the motion
 * coarser but not longer. All times come from Now3D, not from Tick's argument, and a resume shifts
 * the channel starts.
 */
#include "script3d/TimedMovement.h"

#include "core/Interpretor.h"
#include "engine3d/L3DLocation.h"
#include "script3d/CILocation.h"
#include "script3d/CIObject.h"
#include "script3d/Clock3D.h"

TimedMovement::TimedMovement(CInterpretor* interpretor, CILocation* owner)
    : LocatedMovement(interpretor, owner, kKind)
{
}

void TimedMovement::StartTranslation(const float end[3], uint32_t ms)
{
    // Starting from the present place lets a new translation replace a running one without a jump.
    const L3DLocation& l = *m_owner->EngineLocation();
    m_translation = Channel{true, nullptr, {l.position[0], l.position[1], l.position[2]}, {end[0], end[1], end[2]},
                            0.0f, 0.0f, Now3D(), ms};
    StartTicking();
}

void TimedMovement::StartRotation(const float end[3], uint32_t ms)
{
    const L3DLocation& l = *m_owner->EngineLocation();
    m_rotation = Channel{true, nullptr, {l.GetXAngle(), l.GetYAngle(), l.GetZAngle()}, {end[0], end[1], end[2]},
                         0.0f, 0.0f, Now3D(), ms};
    StartTicking();
}

void TimedMovement::StartStep(Operation step, float distance, uint32_t ms)
{
    m_translation = Channel{true, step, {0, 0, 0}, {0, 0, 0}, distance, 0.0f, Now3D(), ms};
    StartTicking();
}

void TimedMovement::StartTurn(Operation turn, float angle, uint32_t ms)
{
    m_rotation = Channel{true, turn, {0, 0, 0}, {0, 0, 0}, angle, 0.0f, Now3D(), ms};
    StartTicking();
}

// A stopped movement keeps no channel that the next start would carry on.
void TimedMovement::OnStop()
{
    m_translation.active = false;
    m_rotation.active = false;
}

void TimedMovement::OnPause() { m_pausedAt = Now3D(); }

void TimedMovement::OnResume()
{
    // The channels end as much later as the pause lasted.
    const uint32_t pause = Now3D() - m_pausedAt;
    m_translation.start += pause;
    m_rotation.start += pause;
}

bool TimedMovement::Share(const Channel& c, uint32_t now, float* f)
{
    // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 0x10
    // is 32 ms.
    const uint32_t elapsed = now - c.start;
    // The test for 0 also guards the division below.
    if (c.duration == 0 || elapsed >= c.duration) {
        *f = 1.0f;
        return true;
    }
    *f = float(elapsed) / float(c.duration);
    return false;
}

bool TimedMovement::Advance(Channel& c, uint32_t now, L3DLocation& location, bool angles)
{
    float f;
    const bool ended = Share(c, now, &f);
    // Only the difference from the part already done is applied. For a total of 10 over 200 ms,
    // ticks at 50 and 120 ms give amounts of 2.5 and 6, so the owner moves by 2.5 and then by 3.5.
    if (c.operation) {
        // The last tick makes up the whole amount, whatever the earlier ones rounded.
        const float amount = ended ? c.total : c.total * f;
        (location.*c.operation)(amount - c.done);
        c.done = amount;
        return !ended;
    }
    float v[3];
    // Angles are blended as plain numbers, not by the shorter way round: from 0.1 to 6.2 passes
    // 3.15 at half time. The end value is taken as it is, free of rounding.
    for (int i = 0; i < 3; ++i)
        v[i] = ended ? c.to[i] : c.from[i] + (c.to[i] - c.from[i]) * f;
    angles ? location.SetAngles(v[0], v[1], v[2], 0) : location.SetPosition(v[0], v[1], v[2]);
    return !ended || c.duration == 0;
}

void TimedMovement::Tick(uint32_t)
{
    L3DLocation* location = m_owner->EngineLocation();
    if (IsPaused() || !location)
        return;
    const uint32_t now = Now3D();
    if (m_rotation.active)
        m_rotation.active = Advance(m_rotation, now, *location, true);
    if (m_translation.active)
        m_translation.active = Advance(m_translation, now, *location, false);
    m_owner->NotifyChanged();
    if (!m_translation.active && !m_rotation.active) {
        Stop();
        // The pointer is cleared before the call, so one movement's end stops the animation once.
        if (CIObject* animated = m_animated) {
            m_animated = nullptr;
            animated->StopChannel(0);
        }
    }
}
