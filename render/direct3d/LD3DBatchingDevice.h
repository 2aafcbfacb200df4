// The device the Direct3D renderer draws through: it passes every call on to the platform's
// device, except that consecutive triangle fans drawn with the same vertex format and flags
// are gathered into one indexed triangle list. Any call that may change how the gathered
// triangles look (a state set to a new value, a texture, a scene boundary, a clear, another
// draw) first sends what is gathered, so the pixels are those of the fans drawn one by one.
// A state set again to the value it already has keeps the batch.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/direct3d/LD3DDevice.h"

class LD3DBatchingDevice : public LD3DDevice {
public:
    explicit LD3DBatchingDevice(std::unique_ptr<LD3DDevice> inner);

    LD3DDevice& Inner() { return *m_inner; }
    // Sends the gathered triangles: a lone fan as it came, several as one indexed list.
    void Flush();

    void SetRenderState(uint32_t state, uint32_t value) override;
    void SetLightState(uint32_t state, uint32_t value) override;
    void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    int32_t SetTexture(uint32_t stage, LD3DTextureSurface* texture) override;
    int32_t ValidateDevice() override;
    int32_t GetCaps(LD3DDeviceDesc& hardware, LD3DDeviceDesc& emulation) override;
    void EnumTextureFormats(int (*take)(const LD3DPixelFormat* format, void* context), void* context) override;
    void DrawPrimitive(uint32_t type, uint32_t fvf, const LRendererVertex* vertices, uint32_t count,
                       uint32_t flags) override;
    void DrawIndexedPrimitive(uint32_t type, uint32_t fvf, const LRendererVertex* vertices, uint32_t vertexCount,
                              const uint16_t* indices, uint32_t indexCount, uint32_t flags) override;
    void Begin(uint32_t type, uint32_t fvf, uint32_t flags) override;
    void Vertex(const LRendererVertex& vertex) override;
    void End() override;
    int32_t BeginScene() override;
    int32_t EndScene() override;
    void Clear(uint32_t width, uint32_t height, uint32_t flags, uint32_t colour, float z) override;
    bool CreateLightingMaterial() override;
    bool CreateViewport(uint32_t width, uint32_t height) override;
    std::unique_ptr<LD3DTextureSurface> CreateTexture(const LD3DTextureRequest& request) override;

    // The most vertices one batch holds: its indices are 16 bits.
    static constexpr uint32_t kMaxVertices = 0xFFFF;

private:
    static constexpr uint32_t kRenderStates = 256, kStages = 8, kStageStates = 32;
    // A state's last value sent; `known` false until the first.
    struct Known {
        uint32_t value = 0;
        bool known = false;
    };
    // True when the state already has the value (and remembers it otherwise).
    static bool Same(Known& slot, uint32_t value);

    std::unique_ptr<LD3DDevice> m_inner;
    std::vector<LRendererVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    uint32_t m_fans = 0;
    uint32_t m_fvf = 0, m_flags = 0;
    Known m_renderStates[kRenderStates];
    Known m_stageStates[kStages][kStageStates];
    LD3DTextureSurface* m_textures[kStages] = {};
    bool m_texturesKnown[kStages] = {};
};
