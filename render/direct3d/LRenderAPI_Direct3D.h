// The renderer that draws a world through Direct3D 6 into a window, the full screen or a
// texture. This half is the device-independent logic over the LD3DDevice seam: the texture
// formats it chooses, the feature bits and the states they stand for, the cache of the last
// states set, and the drawing of material caches, sprites and the background.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/LRenderAPICLBK.h"
#include "render/direct3d/D3DDefs.h"
#include "render/direct3d/LD3DBatchingDevice.h"
#include "render/direct3d/LD3DDevice.h"
#include "render/direct3d/LD3DSystem.h"

class L3DPoint;
class LAPI_Direct3D;
struct LD3DDeviceData;
class LTexture_Direct3D;

// Cached pass of the state cache.
enum : uint32_t {
    kD3DPassUnset = 0,
    kD3DPassWireframe = 2,
    kD3DPassUntextured = 4,
    kD3DPassTextured = 8,
};

// Lighting codes of the state cache.
enum : int32_t {
    kD3DLightingUnset = -3,
    kD3DUnlit = -1,
    kD3DGouraud = 0x10,
    kD3DLambert = 0x20,
};

class LRenderAPI_Direct3D : public LRenderAPICLBK {
public:
    LRenderAPI_Direct3D(L3DWorld* world, LAPICLBK* driver);
    ~LRenderAPI_Direct3D() override;

    int SetMode(uint32_t flags, int32_t w, int32_t h, int32_t d) override;
    int32_t GetTextureDepth(int32_t requested) const override;
    void SetTextureFormat(int32_t d) override;
    int32_t GetMinTextureWidth() const override { return int32_t(TextureLimit(0)); }
    int32_t GetMinTextureHeight() const override { return int32_t(TextureLimit(1)); }
    int32_t GetMaxTextureWidth() const override { return int32_t(TextureLimit(2)); }
    int32_t GetMaxTextureHeight() const override { return int32_t(TextureLimit(3)); }
    void RenderFrame() override;
    void DrawSprite(L3DCamera* c, LSprite* sprite) override;
    void DrawBackground(L3DCamera* c, LSprite* sprite) override;
    void BeginFrame() override;
    void ClearZBuffer() override;
    void EndFrame() override;
    void BeginOverlay() override;
    void SetOverlayDepthTest() override;
    void EndOverlay() override;
    int IsFeatureSupported(uint32_t feature) const override;
    void EnableFeature(uint32_t feature) override;
    void DisableFeature(uint32_t feature) override;
    void DrawMaterialCache(LCacheMaterial* cache, L3DCamera* c, L3DObject* object) override;
    void SetBlendState(int32_t value) override;
    int Open() override;
    int SwitchFullScreen(int windowed) override;

    // Releases the device and the surfaces; the world's textures drop their copies first.
    void Close();

    // Texture formats: the list rebuilt from the device's offer for a depth (1 when an opaque
    // format was found), and the first record of a kind.
    int BuildTextureFormats(int32_t requested);
    int FindTextureFormat(uint8_t kind, LD3DTextureFormat& out, int32_t d);
    // Reads the lighting operation, two-texture, factor-blending and anisotropy caps.
    void ReadDeviceCaps();
    // The filters of the feature word on both stages, at the start of a frame.
    void ApplyFrameFilters(uint32_t featureWord);

    // Render-state cache.
    void SetTextureState(LTexture_Direct3D* texture, int32_t code, uint32_t blendBits);
    void SetTextureAlphaState(LTexture_Direct3D* texture, int32_t code);
    void SetUntexturedState(int32_t code, uint32_t blendBits) { SetPlainState(kD3DPassUntextured, code, blendBits); }
    void SetWireframeState(int32_t code, uint32_t blendBits) { SetPlainState(kD3DPassWireframe, code, blendBits); }
    void SetUntexturedBlendState(uint8_t key, int32_t code);
    void SetTextureBlend(uint8_t key, int inverted);
    void ResetBlend();
    void ResetStateCache();
    // The standard depth states, unless in overlay mode.
    void SetDepthStates();
    void SetFogStates(LD3DDevice& d);

    // The device of the renderer drawing at the moment.
    static LRenderAPI_Direct3D* current;

    std::vector<LD3DTextureFormat> textureFormats;  // at most one per kind: opaque, full alpha, one-bit
    uint32_t textureColourOp = d3d::kOpModulate;
    uint32_t textureColourArg1 = d3d::kArgTexture;
    uint32_t textureColourArg2 = d3d::kArgDiffuse;
    uint32_t cachedPass = kD3DPassUnset;
    LTexture_Direct3D* cachedTexture = nullptr;
    int32_t cachedLighting = kD3DLightingUnset;
    // The platform device behind the batching of consecutive polygons.
    std::unique_ptr<LD3DBatchingDevice> device;
    uint32_t requestedTextureDepth = 0;
    LD3DDeviceDesc deviceDesc;
    uint8_t blendOn = 0;
    uint8_t blendKey = 0xFF;
    uint8_t colourKeyOn = 0;
    uint8_t spritesInScene = 0;
    uint8_t wBufferCapable = 0;
    uint32_t twoTextures = 0;
    uint32_t factorBlending = 0;
    uint32_t overlayMode = 0;
    int32_t savedWindowStyle = -1;
    uint32_t maxAnisotropy = 0;
    std::unique_ptr<LD3DObject> renderTarget;
    std::unique_ptr<LD3DObject> clipper;
    std::unique_ptr<LD3DObject> zBuffer;
    LD3DPixelFormat zFormat;
    bool zInVideoMemory = false;
    bool usesPrimary = false;  // holds one use of the driver's shared primary surface
    // The clipped vertices a polygon is drawn with (its own are set aside meanwhile).
    std::vector<L3DPoint*> clipList;

private:
    // 0 min width, 1 min height, 2 max width, 3 max height.
    uint32_t TextureLimit(int which) const;
    void SetPlainState(uint32_t pass, int32_t code, uint32_t blendBits);
    // The unlit or lit colour operation of a textured pass.
    void SetTexturedLighting(int32_t code);
    // The shade and colour states of an untextured pass.
    void SetUntexturedLighting(int32_t code);
    void SetMaterialBlending(uint32_t blendBits);
    // Material blending for nonzero bits outside overlays; otherwise the depth states (for zero
    // bits), the colour key off when asked, and the blend reset.
    void ApplyBlendBits(uint32_t blendBits, bool keyOff);
    // Blending by the diffuse alpha, remembered under the key.
    void EnableDiffuseBlend(uint8_t key);
    void ColourKeyOff();
    // Uploads the texture when it has no copy and puts it on stage 0.
    void PutTexture(LTexture_Direct3D* texture);
    bool ProbeAddSigned();
    void SetFilters(uint32_t minFilter, uint32_t magFilter, uint32_t mipFilter);
    void SetFeatureStates(uint32_t feature, bool on);
    void RestartSceneForSprite();
    void SetSpriteTexture(LTexture_Direct3D* texture);
    void SetSpriteBlending(const LSprite& sprite, int inverted);
    void SetCullMode(const L3DCamera* c);
    bool FogOn() const;
    LAPI_Direct3D* Driver() const;
    bool CreateSurfaces(bool fullScreen);
    bool FindDeviceAndDepthFormat(const LD3DDeviceData& data);
    bool CreateZBuffer();
    bool CreateDevice(const LD3DDeviceData& data);
    // A memory-only frame: the camera drawn through the current renderer's device into the
    // top left of its target, copied into the target texture, inside the current scene.
    void RenderMemoryFrame();
    // The renderer whose device a memory-only one draws its material caches, sprites and
    // background with: the current one, unless there is none or it is this one.
    LRenderAPI_Direct3D* MemoryFrameHost() const { return current != this ? current : nullptr; }
    // A new scene after an overlay step: its sprites count afresh, colour key and blending off.
    void RestartScene();
};

// The fog byte of a background: 255 before the fog starts, 0 past its end, linear between.
uint8_t BackgroundFogByte(float start, float end, float farDistance);
