// The part that Object and Position share: an engine object (type 0xA) entered in its world's
// object list at the first change, owned by the script object until then and by the world
// afterwards.
#pragma once

#include "script3d/CILocation.h"
#include "script3d/CIWorld.h"

class CIWorldObject : public CILocation {
public:
    CIWorldObject(CInterpretor* interpretor, int classId) : CILocation(interpretor, classId) {}

    void Execute(int memberId) override { ExecuteLocation(memberId); }
    // Takes the engine object out of the world (outside the teardown), or deletes it while it
    // is still the script object's own.
    void Destroy(int flag) override;
    // Enters the engine object in the world on first use, then repaints the world's views.
    // Inline: every step of a playing Object asks it.
    void NotifyChanged() override
    {
        if (!m_world)
            return;
        if (!m_inWorld)
            EnterWorld();
        m_world->RefreshViews();
    }

    // The located script object linked to the engine object; null when none.
    static CIWorldObject* Linked(L3DObject* object);
    void SetInWorld(bool in)
    {
        m_inWorld = in;
        OnWorldLinkChanged();
    }
    bool IsInWorld() const { return m_inWorld; }

protected:
    // Links the engine object to this script object and to the world.
    void Link(CIWorld* world, L3DObject* object, bool createdHere);
    // After the world or the in-world flag changed.
    virtual void OnWorldLinkChanged() {}

private:
    // Enters the engine object in the world's object list when there is one of each.
    void EnterWorld();
};
