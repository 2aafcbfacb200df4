// The script class Display: the screen, display interfaces and polygon batches.
// A singleton made at every reset; New refuses it.
// Its members join with the rest of its library; until then it has its class record only.
#pragma once

#include "core/CIBaseClassImpl.h"

class CIDisplay : public CIBaseClassImpl {
public:
    explicit CIDisplay(CInterpretor* interpretor);
    bool IsReferenced() override { return true; }
};

// Registers the maker of the singleton.
void RegisterDisplayClass();
