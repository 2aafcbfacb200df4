// A renderer: draws one world, seen through one camera, into one target. Only the operations
// the scene model calls exist so far, in their slot order; the others take their places in
// between as they come.
#pragma once

#include <cstdint>

class L3DCamera;
class L3DObject;
class L3DWorld;
class LAPICLBK;
class LCacheMaterial;
class LSprite;

class LRenderAPICLBK {
public:
    LRenderAPICLBK(L3DWorld* w, LAPICLBK* d) : world(w), driver(d) {}
    virtual ~LRenderAPICLBK() = default;
    LRenderAPICLBK(const LRenderAPICLBK&) = delete;
    LRenderAPICLBK& operator=(const LRenderAPICLBK&) = delete;

    virtual int32_t GetMinTextureWidth() const { return 0; }
    virtual int32_t GetMinTextureHeight() const { return 0; }
    virtual int32_t GetMaxTextureWidth() const { return 0x7FFFFFFF; }
    virtual int32_t GetMaxTextureHeight() const { return 0x7FFFFFFF; }
    virtual void DetachCamera() { camera = nullptr; }
    // One sprite of the world, after the scene.
    virtual void DrawSprite(L3DCamera*, LSprite*) {}
    // The world's panorama background, before the scene.
    virtual void DrawBackground(L3DCamera*, LSprite*) {}
    virtual void DrawMaterialCache(LCacheMaterial*, L3DCamera*, L3DObject*) {}
    // The axis grid of the attached camera; there is no grid yet.
    virtual void DrawGridOfCamera() {}
    // Around an object's planar shadow, with its intensity.
    virtual void SetBlendState(int32_t) {}
    virtual void EndBlendState() {}

    L3DWorld* world;
    LAPICLBK* driver;
    L3DCamera* camera = nullptr;
    uint8_t depth = 16;
};
