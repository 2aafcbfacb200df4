#include "script3d/LocatedMovement.h"

#include "engine3d/L3DLocation.h"
#include "script3d/CILocation.h"

#include <algorithm>
#include <vector>

namespace {

// Every live controller: a stopped one is out of the tick list but still holds its target.
std::vector<LocatedMovement*>& LiveMovements()
{
    static std::vector<LocatedMovement*> live;
    return live;
}

}  // namespace

LocatedMovement::LocatedMovement(CInterpretor* interpretor, CILocation* owner, int kind)
    : CMovementTick(interpretor), m_owner(owner), m_kind(kind)
{
    LiveMovements().push_back(this);
}

LocatedMovement::~LocatedMovement()
{
    std::vector<LocatedMovement*>& live = LiveMovements();
    live.erase(std::find(live.begin(), live.end(), this));
    m_owner->MovementGone(this);
}

void LocatedMovement::DropTargetsOf(const void* object)
{
    std::vector<LocatedMovement*>& live = LiveMovements();
    for (size_t i = live.size(); i-- > 0;)
        if (i < live.size() && live[i]->IsTarget(object))
            delete live[i];
}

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
    for (int i = 0; i < 3; ++i)
        if (now.position[i] != position[i] || now.angles[i] != angles[i])
            return true;
    return false;
}
