// The movement controller of a located object, as the object sees it: one kind at a time
// (1 timed, 2 follow, 3 look-at, 4 orbit, 5 first person), ticked every 50 ms by the
// interpreter's movement list while it runs. Stop takes it out of the list and posts the
// owner's OnStopMovement; the controller stays the owner's until replaced. Deleting it posts
// nothing.
#pragma once

#include "core/Refresh.h"
#include "script3d/CILocation.h"

// The omitted value of the setups.
inline constexpr float kOmitted3D = -99999.0f;

// The owner's place as a controller's tick found it, so that the tick repaints only after a
// change.
struct CheckedPlace {
    float position[3];
    float angles[3];
    void Store(const CILocation& owner);
    bool Changed(const CILocation& owner) const;
};

class LocatedMovement : public CMovementTick {
public:
    LocatedMovement(CInterpretor* interpretor, CILocation* owner, int kind);
    ~LocatedMovement() override;

    int Kind() const { return m_kind; }
    // Whether the controller follows, watches or orbits the object.
    virtual bool IsTarget(const void*) const { return false; }
    bool IsTargetOrOwner(const void* object) const override { return object == m_owner || IsTarget(object); }
    void Stop();
    void Pause();
    void Resume();

protected:
    virtual void OnStop() {}
    virtual void OnPause() {}
    virtual void OnResume() {}
    bool IsPaused() const { return m_paused; }
    // Runs the move on the owner; the owner repaints when it moved or turned.
    template <class Move>
    void MoveAndRepaint(Move&& move)
    {
        CheckedPlace before;
        before.Store(*m_owner);
        move(*m_owner->EngineLocation());
        if (before.Changed(*m_owner))
            m_owner->NotifyChanged();
    }

    CILocation* m_owner;

private:
    int m_kind;
    bool m_paused = false;
};
