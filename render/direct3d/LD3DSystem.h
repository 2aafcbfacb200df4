// The seam between the Direct3D renderer and DirectDraw: one DirectDraw object with its
// IDirect3D3 for a display driver, and the surfaces, clipper, device search, depth-buffer
// formats and devices made on it, plus the window calls the renderer needs. The Win32 side
// fills it in; the host tests fake it.
#pragma once

#include <cstdint>
#include <memory>

#include "render/direct3d/LD3DDevice.h"

struct LD3DGuid {
    uint8_t bytes[16] = {};
};

// A surface or clipper of the DirectDraw object, released with its owner.
class LD3DObject {
public:
    virtual ~LD3DObject() = default;
};

class LD3DSystem {
public:
    virtual ~LD3DSystem() = default;

    // Results are the platform's: negative on failure.
    virtual int32_t SetCooperativeLevel(void* window, uint32_t flags) = 0;
    virtual int32_t SetDisplayMode(uint32_t width, uint32_t height, uint32_t bits) = 0;
    virtual void RestoreDisplayMode() = 0;
    // The desktop's RGB bits; 0 when it cannot be read.
    virtual uint32_t DesktopBits() = 0;
    // The primary surface, with one back buffer for a flipping chain. Null on failure.
    virtual std::unique_ptr<LD3DObject> CreatePrimary(bool flipping) = 0;
    virtual std::unique_ptr<LD3DObject> GetBackBuffer(LD3DObject& primary) = 0;
    // An off-screen surface a device can draw into.
    virtual std::unique_ptr<LD3DObject> CreateRenderTarget(uint32_t width, uint32_t height) = 0;
    // A clipper of the window.
    virtual std::unique_ptr<LD3DObject> CreateClipper(void* window) = 0;
    virtual int32_t SetClipper(LD3DObject& primary, LD3DObject& clipper) = 0;
    virtual int32_t FindDevice(const LD3DGuid& guid, LD3DDeviceDesc& hardware, LD3DDeviceDesc& emulation) = 0;
    // Calls take for every depth-buffer format of the device until it answers 0.
    virtual void EnumZBufferFormats(const LD3DGuid& guid, int (*take)(const LD3DPixelFormat* format, void* context),
                                    void* context) = 0;
    virtual std::unique_ptr<LD3DObject> CreateZBuffer(uint32_t width, uint32_t height, bool videoMemory,
                                                      const LD3DPixelFormat& format) = 0;
    virtual int32_t AttachZBuffer(LD3DObject& target, LD3DObject& zBuffer) = 0;
    // The device of the GUID on the target, or the published software device for a null one.
    virtual std::unique_ptr<LD3DDevice> CreateDevice(const LD3DGuid* guid, LD3DObject& target) = 0;
    // Waits for the start of the next vertical blank; false when that fails.
    virtual bool WaitForVerticalBlank() = 0;
    virtual void Flip(LD3DObject& primary) = 0;
    // Copies the source's (0, 0, width, height) to (x, y) of the destination.
    virtual void Blt(LD3DObject& destination, int32_t x, int32_t y, LD3DObject& source, uint32_t width,
                     uint32_t height) = 0;
    // The text in white on a transparent background at the surface's top left.
    virtual void DrawStatistics(LD3DObject& surface, const char* text) = 0;
    // The window's client-area origin on the screen.
    virtual void ClientOrigin(void* window, int32_t& x, int32_t& y) = 0;
    virtual int32_t GetWindowStyle(void* window) = 0;
    virtual void SetWindowStyle(void* window, int32_t style) = 0;
};
