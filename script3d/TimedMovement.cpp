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
    const L3DLocation& l = *m_owner->EngineLocation();
    m_translation = Channel{true, {l.position[0], l.position[1], l.position[2]}, {end[0], end[1], end[2]}, Now3D(), ms};
    StartTicking();
}

void TimedMovement::StartRotation(const float end[3], uint32_t ms)
{
    const L3DLocation& l = *m_owner->EngineLocation();
    m_rotation = Channel{true, {l.GetXAngle(), l.GetYAngle(), l.GetZAngle()}, {end[0], end[1], end[2]}, Now3D(), ms};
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

bool TimedMovement::Step(const Channel& c, uint32_t now, float out[3])
{
    const uint32_t elapsed = now - c.start;
    if (c.duration == 0 || elapsed >= c.duration) {
        for (int i = 0; i < 3; ++i)
            out[i] = c.to[i];
        return c.duration != 0;
    }
    const float t = float(elapsed) / float(c.duration);
    for (int i = 0; i < 3; ++i)
        out[i] = c.from[i] + (c.to[i] - c.from[i]) * t;
    return false;
}

void TimedMovement::Tick(uint32_t)
{
    L3DLocation* location = m_owner->EngineLocation();
    if (IsPaused() || !location)
        return;
    const uint32_t now = Now3D();
    float v[3];
    if (m_translation.active) {
        m_translation.active = !Step(m_translation, now, v);
        location->SetPosition(v[0], v[1], v[2]);
    }
    if (m_rotation.active) {
        m_rotation.active = !Step(m_rotation, now, v);
        location->SetAngles(v[0], v[1], v[2], 0);
    }
    m_owner->NotifyChanged();
    if (!m_translation.active && !m_rotation.active) {
        Stop();
        if (CIObject* animated = m_animated) {
            m_animated = nullptr;
            animated->StopChannel(0);
        }
    }
}
