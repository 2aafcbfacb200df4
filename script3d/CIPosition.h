// The script class Position: a located point of a World without a mesh, for markers, pivots
// and targets.
#pragma once

#include "script3d/CIWorldObject.h"

class CIPosition : public CIWorldObject {
public:
    explicit CIPosition(CInterpretor* interpretor);

    // A World, then optionally a location (six numbers or a located object). Raises 54.
    void Construct() override;
    // A Position of the world at the given place and angles; null when memory runs out.
    static CIPosition* MakeAt(CInterpretor* interpretor, CIWorld* world, const L3DLocation& place);

private:
    // A new engine object for a Position; null when memory runs out.
    static L3DObject* NewEngineObject(CIWorld* world, const L3DLocation* place);
    // Links it and enters it in the world.
    void Adopt(CIWorld* world, L3DObject* object);
};

void RegisterPositionClass();
