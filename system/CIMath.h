// The script class Math: the mathematical functions and constants.
// A singleton made at every reset; New refuses it.
// Its members join with the rest of its library; until then it has its class record only.
#pragma once

#include "core/CIBaseClassImpl.h"

class CIMath : public CIBaseClassImpl {
public:
    explicit CIMath(CInterpretor* interpretor);
    bool IsReferenced() override { return true; }
};

// Registers the maker of the singleton.
void RegisterMathClass();
