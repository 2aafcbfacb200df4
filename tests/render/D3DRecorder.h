// A recording Direct3D device for the host tests: every call lands in one log as text, caps,
// texture formats and results are set by the test, and texture surfaces are plain memory
// with a pitch and mip levels of the test's choosing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/direct3d/LD3DDevice.h"
#include "render/direct3d/LD3DSystem.h"

struct D3DRecorder;

class D3DFakeSurface : public LD3DTextureSurface {
public:
    D3DFakeSurface(D3DRecorder& owner, const LD3DTextureRequest& request);
    ~D3DFakeSurface() override;
    bool Lock(uint32_t level, LD3DLockedRect& out) override;
    void Unlock(uint32_t level) override;
    uint32_t MipLevelCount() const override { return uint32_t(levels.size()) - 1; }
    void RemoveSourceKey() override;
    void CopyFrom(LD3DObject& renderTarget, uint32_t width, uint32_t height) override;

    struct Level {
        uint32_t width, height;
        int32_t pitch;
        std::vector<uint8_t> bytes;
    };
    D3DRecorder& recorder;
    LD3DTextureRequest request;
    std::vector<Level> levels;
};

struct D3DRecorder : LD3DDevice {
    // Behaviour.
    int32_t validateResult = 0;
    int32_t capsResult = 0;
    LD3DDeviceDesc hardware, emulation;
    std::vector<LD3DPixelFormat> formats;
    int32_t beginSceneResult = 0;
    bool textureFails = false;
    bool materialFails = false;
    bool viewportFails = false;
    int lockFailures = 0;          // locks that fail before they succeed
    int32_t extraPitch = 0;        // bytes a surface row has beyond its pixels
    int32_t bytesPerPixel = 2;     // of the surfaces made
    int liveSurfaces = 0;
    D3DFakeSurface* lastSurface = nullptr;

    std::vector<std::string> log;
    std::vector<LRendererVertex> drawn;  // vertices of the last draw call
    std::vector<uint16_t> drawnIndices;  // indices of the last indexed draw call

    void SetRenderState(uint32_t state, uint32_t value) override;
    void SetLightState(uint32_t state, uint32_t value) override;
    void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    int32_t SetTexture(uint32_t stage, LD3DTextureSurface* texture) override;
    int32_t ValidateDevice() override;
    int32_t GetCaps(LD3DDeviceDesc& hw, LD3DDeviceDesc& sw) override;
    void EnumTextureFormats(int (*take)(const LD3DPixelFormat*, void*), void* context) override;
    void DrawPrimitive(uint32_t type, uint32_t fvf, const LRendererVertex* v, uint32_t count, uint32_t flags) override;
    void DrawIndexedPrimitive(uint32_t type, uint32_t fvf, const LRendererVertex* v, uint32_t vertexCount,
                              const uint16_t* indices, uint32_t indexCount, uint32_t flags) override;
    void Begin(uint32_t type, uint32_t fvf, uint32_t flags) override;
    void Vertex(const LRendererVertex& v) override;
    void End() override;
    int32_t BeginScene() override;
    int32_t EndScene() override;
    void Clear(uint32_t width, uint32_t height, uint32_t flags, uint32_t colour, float z) override;
    bool CreateLightingMaterial() override;
    bool CreateViewport(uint32_t width, uint32_t height) override;
    std::unique_ptr<LD3DTextureSurface> CreateTexture(const LD3DTextureRequest& request) override;

    // The entries starting with one of the prefixes.
    std::vector<std::string> Calls(std::initializer_list<const char*> prefixes) const;
    int Count(const std::string& entry) const;
};

// Pixel formats as the platform lists them.
LD3DPixelFormat D3DFormat(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t extraFlags = 0);

// A fake DirectDraw object: surfaces and clippers are numbered objects, calls land in the log
// of the recorder given, and each device it makes is a new recorder sharing that log's
// behaviour through the template.
class D3DFakeObject : public LD3DObject {
public:
    D3DFakeObject(std::vector<std::string>& log, std::string name) : m_log(log), name(std::move(name)) {}
    ~D3DFakeObject() override { m_log.push_back("Release " + name); }
    std::vector<std::string>& m_log;
    std::string name;
};

struct D3DFakeSystem : LD3DSystem {
    std::vector<std::string> log;
    int32_t cooperativeResult = 0;
    uint32_t desktopBits = 32;
    bool hardwareDeviceFails = false;  // the device GUID fails, the software device works
    LD3DDeviceDesc hardware, emulation;
    std::vector<LD3DPixelFormat> zFormats;
    D3DRecorder* lastDevice = nullptr;
    int32_t style = 0x10CF0000;

    int32_t SetCooperativeLevel(void* window, uint32_t flags) override;
    int32_t SetDisplayMode(uint32_t width, uint32_t height, uint32_t bits) override;
    void RestoreDisplayMode() override;
    uint32_t DesktopBits() override { return desktopBits; }
    std::unique_ptr<LD3DObject> CreatePrimary(bool flipping) override;
    std::unique_ptr<LD3DObject> GetBackBuffer(LD3DObject& primary) override;
    std::unique_ptr<LD3DObject> CreateRenderTarget(uint32_t width, uint32_t height) override;
    std::unique_ptr<LD3DObject> CreateClipper(void* window) override;
    int32_t SetClipper(LD3DObject& primary, LD3DObject& clipper) override;
    int32_t FindDevice(const LD3DGuid& guid, LD3DDeviceDesc& hw, LD3DDeviceDesc& sw) override;
    void EnumZBufferFormats(const LD3DGuid& guid, int (*take)(const LD3DPixelFormat*, void*), void* context) override;
    std::unique_ptr<LD3DObject> CreateZBuffer(uint32_t width, uint32_t height, bool videoMemory,
                                              const LD3DPixelFormat& format) override;
    int32_t AttachZBuffer(LD3DObject& target, LD3DObject& zBuffer) override;
    std::unique_ptr<LD3DDevice> CreateDevice(const LD3DGuid* guid, LD3DObject& target) override;
    bool WaitForVerticalBlank() override { return true; }
    void Flip(LD3DObject& primary) override;
    void Blt(LD3DObject& destination, int32_t x, int32_t y, LD3DObject& source, uint32_t width,
             uint32_t height) override;
    void DrawStatistics(LD3DObject& surface, const char* text) override;
    void ClientOrigin(void* window, int32_t& x, int32_t& y) override;
    int32_t GetWindowStyle(void*) override { return style; }
    void SetWindowStyle(void*, int32_t s) override;

    int Count(const std::string& prefix) const;

private:
    std::unique_ptr<LD3DObject> Make(const std::string& what);
    int m_next = 1;
};
