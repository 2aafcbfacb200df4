// The Direct3D render-API driver: it holds the DirectDraw object of the default display device
// (through the LD3DSystem seam), the primary surface its renderers share, and the catalogue of
// display devices, their Direct3D devices and modes, which the platform fills in.
#pragma once

#include <cstdint>
#include <memory>

#include "engine3d/LAPICLBK.h"
#include "render/direct3d/LD3DSystem.h"

// A Direct3D device of the catalogue (a device record's data).
struct LD3DDeviceData {
    LD3DGuid guid;
    LD3DDeviceDesc description;
    uint32_t hardware = 0;
    uint32_t windowed = 0;
};

class LAPI_Direct3D;

// What the platform gives the driver: the DirectDraw object of the default display device (null
// when none can be made), the catalogue, and the DirectX version (0x600 for Direct3D 6).
struct D3DPlatform {
    std::unique_ptr<LD3DSystem> (*createSystem)();
    void (*enumerate)(LAPI_Direct3D& driver);
    uint32_t (*directXVersion)();
    // The DirectDraw driver (software renderers presented through DirectDraw).
    LAPICLBK* (*createDirectDraw)();
};

// The DirectDraw kind of the registry: made by the platform, available from DirectX 3 on.
LAPICLBK* CreateDirectDrawDriver();
int IsDirectDrawAvailable();

// Installs the platform (null: none; no driver is then made). The table must outlive its use.
void SetD3DPlatform(const D3DPlatform* platform);
const D3DPlatform* GetD3DPlatform();

class LAPI_Direct3D : public LAPICLBK {
public:
    // A driver with its catalogue filled; null without a platform.
    static LAPICLBK* Create();
    // DirectX 6 and a desktop of at least 15 bits.
    static int IsAvailable();
    explicit LAPI_Direct3D(std::unique_ptr<LD3DSystem> system);
    ~LAPI_Direct3D() override;

    LRenderAPICLBK* CreateRenderer(L3DWorld* world) override;
    LPolygon* CreatePolygon(L3DObject* owner, int32_t kind, void* companion) override;
    LTexture* CreateTexture(L3DWorld* world, const char* name, LCLBKObject* callback) override;
    uint32_t GetId() const override { return 0x44335844; }  // "DX3D"
    int IsAccelerated() const override { return 1; }
    int HandlesVerticalBlank() const override { return 1; }
    // With the switch on: 1 when the wait succeeded.
    int WaitForVerticalBlank() override { return verticalBlank && system && system->WaitForVerticalBlank() ? 1 : 0; }
    const char* GetDisplayName() const override { return "Direct3D 6.x"; }
    void FreeDeviceData(uintptr_t data) override { delete reinterpret_cast<LD3DDeviceData*>(data); }
    void FreeDisplayDriverData(uintptr_t key) override { delete reinterpret_cast<LD3DGuid*>(key); }

    // A renderer's primary surface: taken as the shared one when none is, counted when it is
    // the shared one; null gives one use back, and the last use releases it.
    void SharePrimarySurface(std::unique_ptr<LD3DObject> surface);
    // One more use of the shared primary surface (the renderer found one shared).
    void SharePrimarySurface(LD3DObject* shared);
    void ReleasePrimarySurface();

    std::unique_ptr<LD3DSystem> system;
    std::unique_ptr<LD3DObject> primary;
    uint32_t primaryUsers = 0;
};
