// The OpenGL render-API driver: it holds one use of the OpenGL loader for its lifetime, makes
// OpenGL renderers, polygons and textures, and lists the screen's display settings (without
// 8-bit modes) under one "Default" display driver and device.
#pragma once

#include "engine3d/LAPICLBK.h"

class LAPI_OpenGL : public LAPICLBK {
public:
    // A driver with its catalogue filled; null when OpenGL cannot be loaded.
    static LAPICLBK* Create();
    // 1 when OpenGL and GLU can be loaded.
    static int IsAvailable();
    ~LAPI_OpenGL() override;

    LRenderAPICLBK* CreateRenderer(L3DWorld* world) override;
    LPolygon* CreatePolygon(L3DObject* owner, int32_t kind, void* companion) override;
    LTexture* CreateTexture(L3DWorld* world, const char* name, LCLBKObject* callback) override;
    uint32_t GetId() const override { return 0x31314C47; }  // "GL11"
    int IsAccelerated() const override { return 1; }
    const char* GetDisplayName() const override { return "OpenGL 1.1"; }
    void EnumerateModes() override;

private:
    LAPI_OpenGL() = default;
};
