// The script class Display: the screen's mouse cursor, polygon-change batches, the
// vertical-sync switch, and the choice and description of the 3D display interfaces. A
// singleton made at every reset; New refuses it.
#pragma once

#include "core/CIBaseClassImpl.h"

class CIDisplay : public CIBaseClassImpl {
public:
    explicit CIDisplay(CInterpretor* interpretor);
    void Execute(int memberId) override;
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }
    bool IsReferenced() override { return true; }

private:
    void EndPolygonChange();
};

// Registers the member table, the constants and the maker of the singleton.
void RegisterDisplayClass();
