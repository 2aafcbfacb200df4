// The script class Zone: an invisible box of a World (an engine zone of its zone list) that
// answers whether a point or a located object is inside.
#pragma once

#include "script3d/CILocation.h"

class L3DZone;

class CIZone : public CILocation {
public:
    explicit CIZone(CInterpretor* interpretor);

    void Execute(int memberId) override;
    // Removes and deletes the engine zone (outside the teardown).
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    // A World, a position (three numbers or a located object), width, height, depth (100 each).
    // Raises 54, 18, 15.
    void Construct() override;
    void NotifyChanged() override;
    void OnEngineDelete() override;

    // The Zone of an engine zone, made and linked on first use; null for none.
    static CIZone* GetZoneObject(CInterpretor* interpretor, CIWorld* world, L3DZone* zone);
    L3DZone* Engine() const { return m_zone; }

private:
    void Attach(CIWorld* world, L3DZone* zone);

    L3DZone* m_zone = nullptr;  // owned by the World's zone list
};

// Stores the Zone of the engine zone, or 0, in the call's result.
void ReturnZoneObject(CInterpretor* interpretor, CIWorld* world, L3DZone* zone);

void RegisterZoneClass();
