// The seam between the Direct3D renderer and Direct3D: the calls it makes on its device (render,
// light and stage states, textures, draw calls, scenes, the viewport's clear, the caps and the
// texture formats) and the texture surfaces it makes on the device's DirectDraw object. The
// Win32 side fills it in over IDirect3DDevice3; the host tests record it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine3d/LRendererVertex.h"
#include "render/direct3d/D3DDefs.h"

struct LD3DLockedRect {
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
};

// A texture surface with its Direct3D texture interface, and its mip levels.
class LD3DTextureSurface {
public:
    virtual ~LD3DTextureSurface() = default;
    // Level 0 is the top surface, 1 on its attached mip levels. False when the lock fails.
    virtual bool Lock(uint32_t level, LD3DLockedRect& out) = 0;
    virtual void Unlock(uint32_t level) = 0;
    virtual uint32_t MipLevelCount() const = 0;
    // Takes the source colour key off.
    virtual void RemoveSourceKey() = 0;
};

struct LD3DTextureRequest {
    uint32_t width = 0, height = 0;
    LD3DPixelFormat format;
    uint32_t mipLevels = 0;    // 0: none
    bool renderTarget = false;  // a video-memory surface a frame is copied into
};

class LD3DDevice {
public:
    virtual ~LD3DDevice() = default;

    virtual void SetRenderState(uint32_t state, uint32_t value) = 0;
    // Float states go as their bits.
    virtual void SetLightState(uint32_t state, uint32_t value) = 0;
    virtual void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    // Null takes the stage's texture off. The result is the platform's (negative: failure).
    virtual int32_t SetTexture(uint32_t stage, LD3DTextureSurface* texture) = 0;
    virtual int32_t ValidateDevice() = 0;
    // Negative on failure.
    virtual int32_t GetCaps(LD3DDeviceDesc& hardware, LD3DDeviceDesc& emulation) = 0;
    // Calls take for every format the device offers until it answers 0.
    virtual void EnumTextureFormats(int (*take)(const LD3DPixelFormat* format, void* context), void* context) = 0;
    virtual void DrawPrimitive(uint32_t type, uint32_t fvf, const LRendererVertex* vertices, uint32_t count,
                               uint32_t flags) = 0;
    virtual void DrawIndexedPrimitive(uint32_t type, uint32_t fvf, const LRendererVertex* vertices,
                                      uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                      uint32_t flags) = 0;
    // An outline's line list, vertex by vertex.
    virtual void Begin(uint32_t type, uint32_t fvf, uint32_t flags) = 0;
    virtual void Vertex(const LRendererVertex& vertex) = 0;
    virtual void End() = 0;
    virtual int32_t BeginScene() = 0;
    virtual int32_t EndScene() = 0;
    // Clears (0, 0, width, height) of the current viewport.
    virtual void Clear(uint32_t width, uint32_t height, uint32_t flags, uint32_t colour, float z) = 0;
    // The material of Direct3D lighting (ambient white, made current; ambient light 0). False on
    // failure.
    virtual bool CreateLightingMaterial() = 0;
    // The viewport of (0, 0, width, height), depth 0 to 1, made current. False on failure.
    virtual bool CreateViewport(uint32_t width, uint32_t height) = 0;
    // Null when the surface or its texture interface cannot be made.
    virtual std::unique_ptr<LD3DTextureSurface> CreateTexture(const LD3DTextureRequest& request) = 0;
};
