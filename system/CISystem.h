// The script class System: information on the machine and the session.
// A singleton made at every reset; New refuses it.
// Its members join with the rest of its library; until then it has its class record only.
#pragma once

#include "core/CIBaseClassImpl.h"

class CISystem : public CIBaseClassImpl {
public:
    explicit CISystem(CInterpretor* interpretor);
    bool IsReferenced() override { return true; }
};

// Registers the maker of the singleton.
void RegisterSystemClass();
