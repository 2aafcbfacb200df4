/*
 * Runs the stop, pause and resume of a movement controller, tells its owner when it stops or is
 * destroyed, and compares the owner's place before and after a move.
 */
#include "script3d/LocatedMovement.h"

#include "engine3d/L3DLocation.h"
#include "script3d/CILocation.h"

LocatedMovement::LocatedMovement(CInterpretor* interpretor, CILocation* owner, int kind)
    : CMovementTick(interpretor), m_owner(owner), m_kind(kind)
{
}

LocatedMovement::~LocatedMovement() { m_owner->MovementGone(this); }

void LocatedMovement::Stop()
{
    OnStop();
    StopTicking();
    m_paused = false;
    m_owner->PostStopMovement();
}

void LocatedMovement::Pause()
{
    if (!m_paused) {
        m_paused = true;
        OnPause();
    }
}

void LocatedMovement::Resume()
{
    // Both hooks run with IsPaused true: Pause sets the flag before its hook, and Resume clears it
    // afterwards.
    if (m_paused) {
        OnResume();
        m_paused = false;
    }
}

void CheckedPlace::Store(const CILocation& owner)
{
    const L3DLocation& l = *owner.EngineLocation();
    for (int i = 0; i < 3; ++i)
        position[i] = l.position[i];
    angles[0] = l.GetXAngle();
    angles[1] = l.GetYAngle();
    angles[2] = l.GetZAngle();
}

bool CheckedPlace::Changed(const CILocation& owner) const
{
    CheckedPlace now;
    now.Store(owner);
    // The comparison is exact, so the smallest difference in a coordinate or angle counts as a
    // change.
    for (int i = 0; i < 3; ++i)
        if (now.position[i] != position[i] || now.angles[i] != angles[i])
            return true;
    return false;
}
