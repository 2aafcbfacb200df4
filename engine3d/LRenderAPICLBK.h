// A renderer: draws one world, seen through one camera, into one target (a window, the full
// screen or a block of memory). It keeps what every renderer shares: the display driver, device
// and mode in use, the target's size, depth and pitch, the display-kind flags, the features,
// the viewport and the frame statistics. The drawing is the subclasses'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DWorld.h"

class L3DObject;
class LAPICLBK;
class LCacheMaterial;
class LSprite;
struct LDisplayDriverInfo;
struct LDisplayModeInfo;

// Display-kind flags.
enum : uint32_t {
    kRenderFullScreen = 2,
    kRenderWindowed = 4,
    kRenderStatistics = 8,
    kRenderZBuffer = 16,
    kRenderStencil = 32,
    kRenderMemory = 64,
    kRenderClear = 128,
    kRenderFixedDepth = 0x100,
};

// Status codes of the renderers.
enum : int {
    kRenderOk = 0,
    kRenderBadArgument = 2,
    kRenderNoCamera = 4,
    kRenderNoModeLargeEnough = 17,
    kRenderNoWindow = 18,
    kRenderNoTargetSurface = 30,
    kRenderNotSupported = 31,
    kRenderMemoryOnly = 32,
    kRenderNoFurtherMode = 33,
    kRenderDepthNotOffered = 34,
};

// -99999 in a mode argument keeps the current value.
inline constexpr int32_t kKeepMode = -99999;

class L3DGrid;

class LRenderAPICLBK {
public:
    LRenderAPICLBK(L3DWorld* w, LAPICLBK* d);
    // Deletes the grid.
    virtual ~LRenderAPICLBK();
    LRenderAPICLBK(const LRenderAPICLBK&) = delete;
    LRenderAPICLBK& operator=(const LRenderAPICLBK&) = delete;

    virtual int NextMode() { return StepMode(true); }
    virtual int PreviousMode() { return StepMode(false); }
    virtual int SetMode(uint32_t, int32_t, int32_t, int32_t) { return kRenderNotSupported; }
    virtual int32_t GetTextureDepth(int32_t requested) const { return requested; }
    virtual void SetTextureFormat(int32_t) {}
    virtual int32_t GetMinTextureWidth() const { return 0; }
    virtual int32_t GetMinTextureHeight() const { return 0; }
    virtual int32_t GetMaxTextureWidth() const { return 0x7FFFFFFF; }
    virtual int32_t GetMaxTextureHeight() const { return 0x7FFFFFFF; }
    virtual void RenderFrame() {}
    // 4 without a camera.
    virtual int AttachCamera(L3DCamera* c)
    {
        if (camera)
            camera->currentRenderer = nullptr;
        camera = c;
        if (!c)
            return kRenderNoCamera;
        c->currentRenderer = this;
        c->SetViewSize(int32_t(width), int32_t(height));
        if (world)
            world->SetTextureFormat(depth);
        viewport[4] = uint32_t(c->farDistance);
        c->SetViewRect(int32_t(viewport[0]), int32_t(viewport[1]), int32_t(viewport[3]), int32_t(viewport[2]));
        return kRenderOk;
    }
    virtual void DetachCamera() { camera = nullptr; }
    // One sprite of the world, after the scene.
    virtual void DrawSprite(L3DCamera*, LSprite*) {}
    virtual void DrawBackground(L3DCamera*, LSprite*) {}
    virtual void BeginFrame() {}
    virtual void ClearZBuffer() {}
    virtual void EndFrame() {}
    virtual uint8_t* LockSurface() { return nullptr; }
    virtual void UnlockSurface(uint8_t*) {}
    virtual void BeginOverlay() {}
    virtual void SetOverlayDepthTest() {}
    virtual void EndOverlay() {}
    virtual int IsFeatureSupported(uint32_t) const { return 0; }
    // Lighting by colour channels (8) and by intensity (16) exclude each other.
    virtual void EnableFeature(uint32_t feature)
    {
        if (!IsFeatureSupported(feature))
            return;
        features |= feature;
        if (feature == 8 && (features & 16))
            features &= ~16u;
        else if (feature == 16 && (features & 8))
            features &= ~8u;
    }
    virtual void DisableFeature(uint32_t feature) { features &= ~feature; }
    virtual void DrawMaterialCache(LCacheMaterial*, L3DCamera*, L3DObject*) {}
    // The axis grid for the attached camera.
    virtual void DrawGridOfCamera() { DrawGrid(camera); }
    // When there is a grid: its location marked changed, then the grid drawn for the camera.
    virtual void DrawGrid(L3DCamera* c);
    // Parts as a byte, 2 axis X, 4 axis Y, 8 axis Z: showing makes the world's grid on first
    // use; hiding the last shown part deletes it.
    void ShowGrid(uint32_t parts);
    void HideGrid(uint32_t parts);
    // Around an object's planar shadow, with its intensity.
    virtual void SetBlendState(int32_t) {}
    virtual void EndBlendState() {}
    virtual int Open() { return kRenderNotSupported; }
    virtual int SwitchFullScreen(int windowed);

    // Brings the renderer to an open target: the depth from the desktop or the caller, the
    // device and depth the catalogue offers, the defaults of the features, then Open. Virtual
    // so that the scene model's textures call it without linking the renderers' library.
    virtual int InitDisplay(int32_t w, int32_t h, uint32_t flags, int32_t d, uint32_t colour, void* window);
    int SetDevice(LDisplayDriverInfo* driverInfo, int windowed, int switchNow);
    void SetPitch(int32_t p)
    {
        pitch = p;
        absPitch = uint32_t(p < 0 ? -int64_t(p) : int64_t(p));
    }
    // -1 selects a value's default: the whole target and a distance of 65536.
    void SetViewport(int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t distance);
    // Counts the frame; with room for 64 characters writes "W*H*D frames" (detailed: with the
    // world's polygon count and accelerated flag).
    void FrameStatistics(char* buffer, size_t size, int detailed);
    // The screen's depth (15 for a 16-bit screen that drops green 4), 16 when the desktop is
    // not probed.
    int32_t DesktopDepth() const;

    uint32_t temporaryVertices = 0;
    uint32_t deviceLocked = 0;
    LDisplayDriverInfo* displayDriver = nullptr;
    LDisplayModeInfo* displayMode = nullptr;
    L3DCamera* camera = nullptr;
    L3DWorld* world;
    std::unique_ptr<L3DGrid> grid;  // null until ShowGrid
    uint32_t modeFlags = 0;
    uint32_t width = 0, height = 0;
    uint8_t depth = 16;
    uint32_t absPitch = 0;
    int32_t pitch = 0;
    uint32_t background = 0;
    void* target = nullptr;  // the window shown in, or the texture drawn into; not owned
    uint32_t features = 0xFFFFFFFF;
    LAPICLBK* driver;
    uint32_t viewport[5] = {0, 0, 0, 0, 0x10000};  // top, bottom, right, left, distance
    uint32_t desktopDepthSwitch = 1;
    // Time of the last frame, current time, accumulated milliseconds, duration of the last
    // frame, frames in the current window, frames in the last complete window.
    uint32_t statistics[6] = {0, 0, 0, 0, 0, 0};

private:
    int StepMode(bool forward);
};
