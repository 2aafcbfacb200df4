/*
 * Steers an owner relative to a target by giving the engine a link record or an aim point at each
 * tick. The setups turn script arguments into that record, with kOmitted3D standing for an
 * argument not given. The ticks refresh the target's location and let the engine step the owner
 * inside MoveAndRepaint. Looking at a target starts ticking in its Setup, while following and
 * orbiting wait for Start or SetStartAngles.
 */
#include "script3d/TargetMovements.h"

#include "engine3d/NormalizeAngle.h"
#include "script3d/CILocation.h"

#include <algorithm>
#include <cmath>

L3DLocation* TargetMovement::TargetLocation() const { return m_target ? m_target->EngineLocation() : nullptr; }

void FollowMovement::Setup(CILocation* target, float distance, float smoothing, const float look[3],
                           const float angles[3])
{
    m_target = target;
    m_link.target = TargetLocation();
    const L3DLocation& own = *m_owner->EngineLocation();
    // Without a given distance the present gap is kept; with no target to measure to, it is 0.
    const float d = distance != kOmitted3D ? distance : m_link.target ? own.GetDistance(*m_link.target) : 0.0f;
    // The fraction is cut off: a gap of 12.9 is followed at 12.
    m_link.distance = int32_t(d);
    m_link.smoothing = smoothing != kOmitted3D ? smoothing : 0.0f;
    float a[3];
    for (int i = 0; i < 3; ++i) {
        m_link.lookOffset[i] = look[i] != kOmitted3D ? look[i] : 0.0f;
        a[i] = angles[i] != kOmitted3D ? angles[i] : 0.0f;
    }
    m_link.SetOffset(a[0], a[1], a[2]);
}

void FollowMovement::Tick(uint32_t)
{
    // Read again at each tick because the target's engine part can go away; the owner then stands
    // still but the movement keeps ticking.
    m_link.target = TargetLocation();
    if (!IsPaused() && m_link.target)
        MoveAndRepaint([&](L3DLocation& l) { l.StepFollow(&m_link); });
}

void LookAtMovement::Setup(CILocation* target, const float offset[3])
{
    m_target = target;
    for (int i = 0; i < 3; ++i)
        m_offset[i] = offset[i];
    StartTicking();
}

void LookAtMovement::Tick(uint32_t)
{
    if (IsPaused())
        return;
    // Without a target the offset alone is the aim, a fixed point in the world.
    L3DLocation aim;
    aim.SetPosition(m_offset[0], m_offset[1], m_offset[2]);
    if (const L3DLocation* target = TargetLocation())
        aim.SetPosition(target->position[0] + m_offset[0], target->position[1] + m_offset[1],
                        target->position[2] + m_offset[2]);
    MoveAndRepaint([&](L3DLocation& l) { l.LookAt(&aim, 0, 0xE); });
}

namespace {

// Into [0, 2pi], 2pi itself kept.
float IntoTurn(float a)
{
    // fmod would turn a full turn into 0 and shrink a range of 0 to 2pi to nothing. Other values
    // wrap: -pi/2 becomes 3pi/2.
    if (a == kTwoPi)
        return a;
    a = std::fmod(a, kTwoPi);
    return a < 0 ? a + kTwoPi : a;
}

}  // namespace

void OrbitMovement::Setup(CILocation* target, float radius, const float minimum[3], const float maximum[3],
                          const float speed[3])
{
    m_target = target;
    m_link.target = TargetLocation();
    // Without a target the radius is 1000, even when one was given.
    float r = 1000.0f;
    if (m_link.target)
        r = radius != kOmitted3D ? radius : m_owner->EngineLocation()->GetDistance(*m_link.target);
    m_link.distance = std::fabs(r);
    bool allOmitted = true;
    for (int i = 0; i < 3; ++i)
        allOmitted = allOmitted && minimum[i] == kOmitted3D && maximum[i] == kOmitted3D;
    for (int i = 0; i < 3; ++i) {
        L3DOrbitLink::Axis& axis = m_link.axes[i];
        axis.angle = 0;
        axis.step = speed[i] != kOmitted3D ? speed[i] : 0.01f;
        if (allOmitted) {
            axis.minimum = 0;
            axis.maximum = i == 2 ? 0.0f : kTwoPi;
        } else {
            // Once one bound is given, the omitted ones mean a full turn on each axis, Z included.
            axis.minimum = IntoTurn(minimum[i] != kOmitted3D ? minimum[i] : 0.0f);
            axis.maximum = IntoTurn(maximum[i] != kOmitted3D ? maximum[i] : kTwoPi);
        }
        // std::clamp in SetStartAngles needs the minimum not above the maximum.
        if (axis.minimum > axis.maximum)
            std::swap(axis.minimum, axis.maximum);
    }
}

void OrbitMovement::SetStartAngles(const float angles[3])
{
    // Needs the ranges from Setup. With a range of 0 to pi, -pi/2 wraps to 3pi/2 and is clamped to
    // pi; an omitted angle stays at 0.
    for (int i = 0; i < 3; ++i) {
        L3DOrbitLink::Axis& axis = m_link.axes[i];
        if (angles[i] != kOmitted3D) {
            float a = std::fmod(angles[i], kTwoPi);
            if (a < 0)
                a += kTwoPi;
            axis.angle = std::clamp(a, axis.minimum, axis.maximum);
        }
    }
    StartTicking();
}

void OrbitMovement::Tick(uint32_t)
{
    m_link.target = TargetLocation();
    if (!IsPaused() && m_link.target)
        MoveAndRepaint([&](L3DLocation& l) { l.StepMoveAround(&m_link); });
}
