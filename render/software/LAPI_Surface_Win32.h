// The software (DIB) render-API driver: it makes software renderers presented through GDI and
// software polygons, and lists the screen's display settings under one "Default" display
// driver and device.
#pragma once

#include "engine3d/LAPICLBK.h"

class LAPI_Surface_Win32 : public LAPICLBK {
public:
    // A driver with its catalogue filled.
    static LAPICLBK* Create();
    ~LAPI_Surface_Win32() override;

    LRenderAPICLBK* CreateRenderer(L3DWorld* world) override;
    LPolygon* CreatePolygon(L3DObject* owner, int32_t kind, void* companion) override;
    uint32_t GetId() const override { return 0x32335753; }  // "SW32"
    const char* GetDisplayName() const override { return "DIB"; }
    void EnumerateModes() override;
};
