// The script class Light: a point light of a World, with a colour, a radius, an intensity and
// the members every located class shares.
#pragma once

#include "script3d/CILocation.h"

class L3DLight;

class CILight : public CILocation {
public:
    explicit CILight(CInterpretor* interpretor);

    // A World and optionally a located object anywhere; colour, radius, intensity and kind in
    // the order they come. Raises 50, 55, 14 and 15.
    void Construct() override;
    void Execute(int memberId) override;
    // Removes the engine light from its world (outside the teardown).
    void Destroy(int flag) override;
    // A light dies with its World.
    int OnObjectDying(CIBaseClassImpl* dying) override;
    void NotifyChanged() override;

    L3DLight* Engine() const;
    // The script light of an engine light, made and linked on first use; null for none or when
    // memory runs out.
    static CILight* WrapEngineLight(CInterpretor* interpretor, CIWorld* world, L3DLight* light);

private:
    // The engine light (owned by the world's light list) becomes this object's located part.
    void Link(CIWorld* world, L3DLight* light, bool createdHere);
};

void RegisterLightClass();
