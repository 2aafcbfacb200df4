// The DirectDraw surface kinds in their least form: they take part in the prototypes and the
// DirectDraw test, but make no surfaces yet, so DirectDraw reports itself unavailable and callers
// get display surfaces instead.
#pragma once

#include "surface/Surface.h"

class cDDSurface : public cSurface {
public:
    cSurface* CreateCompatible(int, int) override { return nullptr; }
    bool Init(int depth) override
    {
        cSurface::Init(depth);
        return true;
    }
    int GetKind() override { return kKindDirectDraw; }
    bool HasDC() override { return true; }
};

// The system-memory variant.
class cDDSurfaceAlt : public cDDSurface {};
