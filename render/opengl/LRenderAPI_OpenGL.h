// The renderer that draws a world through OpenGL 1.1 in immediate mode into a window or the
// full screen. A pixel-exact orthographic projection takes the scene model's projected
// vertices as they are; every drawing operation closes the open primitive, sets the state it
// needs (through a small cache of the last state) and opens the next. The rendering context
// belongs to the world and is shared by its renderers.
#pragma once

#include <cstdint>
#include <vector>

#include "engine3d/LRenderAPICLBK.h"

class LTexture_OpenGL;

// Drawing states of the state cache.
enum : int32_t {
    kGLStateNone = 0,
    kGLStateLines = 2,
    kGLStateUntextured = 4,
    kGLStateTextured = 8,
};

// Status codes of Open.
enum : int {
    kRenderPixelFormatNotSet = 27,
    kRenderNoPixelFormat = 28,
    kRenderNoContext = 29,
};

class LRenderAPI_OpenGL : public LRenderAPICLBK {
public:
    LRenderAPI_OpenGL(L3DWorld* world, LAPICLBK* driver);
    ~LRenderAPI_OpenGL() override;

    int SetMode(uint32_t flags, int32_t w, int32_t h, int32_t d) override;
    int32_t GetTextureDepth(int32_t requested) const override { return requested; }
    void RenderFrame() override;
    void DrawSprite(L3DCamera* c, LSprite* sprite) override;
    void DrawBackground(L3DCamera* c, LSprite* sprite) override;
    void BeginFrame() override;
    void BeginOverlay() override;
    void SetOverlayDepthTest() override;
    void EndOverlay() override;
    int IsFeatureSupported(uint32_t feature) const override;
    void EnableFeature(uint32_t feature) override;
    void DisableFeature(uint32_t feature) override;
    void DrawMaterialCache(LCacheMaterial* cache, L3DCamera* c, L3DObject* object) override;
    int Open() override;
    virtual LRenderAPI_OpenGL* GetCurrent() const { return current; }
    virtual void Present(void* dc);

    // Deletes the world's textures' objects, lowers the world's use count and deletes the
    // context when it reaches 0, and gives back the device context.
    void ReleaseContext();
    void ResetStateCache()
    {
        stateKind = kGLStateNone;
        boundTexture = nullptr;
        currentColour = -1;
    }
    void SetLineState(uint32_t colour, uint32_t blendBits);
    void SetUntexturedState(int32_t n, uint32_t colour, int32_t shading, uint32_t blendBits, bool translucent);
    void SetTexturedState(int32_t n, LTexture_OpenGL* texture, int32_t shading, uint32_t blendBits, uint8_t alpha);
    // glBegin of GL_TRIANGLES for 3 vertices, else of GL_POLYGON.
    void OpenPrimitive(int32_t n);

    // The renderer whose Open or RenderFrame ran last.
    static LRenderAPI_OpenGL* current;

    void* deviceContext = nullptr;
    int32_t stateKind = kGLStateNone;
    LTexture_OpenGL* boundTexture = nullptr;
    int32_t currentColour = -1;
    int32_t currentPrimitive = 3;
    int32_t openResult = kRenderNoContext;
    int32_t overlay = 0;
    int32_t savedStyle = -1;
    int32_t savedRect[4] = {0, 0, 0, 0};  // left, top, right, bottom
    // The texture pairs a clipped polygon is drawn with (its own are set aside meanwhile).
    std::vector<float> clipUVs;
    std::vector<L3DPoint*> clipList;

private:
    void SetUpProjection(bool culling);
    void SetCulling();
    // Both filters of the bound texture, magnification first.
    void SetFilters(int32_t magnification, int32_t minification);
    void RenewPrimitive(int32_t n);
    void SetShading(int32_t shading, uint32_t colour, bool untextured);
    void SetBlending(uint32_t blendBits, bool translucent);
    void SetSpriteState(LTexture_OpenGL* texture, uint8_t opacity, bool alphaTest);
    void SendSpriteCorners(const LSprite& sprite, const LTexture_OpenGL* texture);
    void ReloadTextures();
};

// Deletes the context a world's renderers left with it (the world is being destroyed).
void ReleaseWorldContext(L3DWorld& world);
