// The script class Position: a located point of a World without a mesh, for markers, pivots
// and targets.
#pragma once

#include "script3d/CIWorldObject.h"

class CIPosition : public CIWorldObject {
public:
    explicit CIPosition(CInterpretor* interpretor);

    // A World, then optionally a location (six numbers or a located object). Raises 54.
    void Construct() override;
};

void RegisterPositionClass();
