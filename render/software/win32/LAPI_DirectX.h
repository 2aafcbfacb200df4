// The DirectDraw render-API driver: the IDirectDraw2 interface of the default display device,
// its display modes under one "Default" display driver and device, and software renderers
// presented through DirectDraw.
#pragma once

#include <windows.h>
#include <ddraw.h>

#include "engine3d/LAPICLBK.h"
#include "render/direct3d/win32/ComRef.h"

class LAPI_DirectX : public LAPICLBK {
public:
    // A driver with its catalogue filled (without modes when DirectDraw cannot be had).
    static LAPICLBK* Create();
    ~LAPI_DirectX() override;

    LRenderAPICLBK* CreateRenderer(L3DWorld* world) override;
    LPolygon* CreatePolygon(L3DObject* owner, int32_t kind, void* companion) override;
    uint32_t GetId() const override { return 0x30335844; }  // "DX30"
    int HandlesVerticalBlank() const override { return 1; }
    int WaitForVerticalBlank() override;
    const char* GetDisplayName() const override { return "DirectDraw 3"; }
    void EnumerateModes() override;

    ComRef<IDirectDraw2> directDraw;
};
