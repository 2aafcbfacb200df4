/*
 * Gathers runs of triangle fans and forwards everything else to the wrapped device. DrawPrimitive
 * appends a fan's vertices and indices, and Flush sends and empties them. The remembered states
 * and textures only decide whether a flush is needed; the call itself is passed on even when the
 * value repeats. The destructor sends nothing, so EndScene or an explicit Flush must follow the
 * last fan.
 */
#include "render/direct3d/LD3DBatchingDevice.h"

using namespace d3d;

namespace {

// What a batch starts with: a frame of a few thousand small polygons fits without growing.
constexpr size_t kReservedVertices = 8192;

}  // namespace

LD3DBatchingDevice::LD3DBatchingDevice(std::unique_ptr<LD3DDevice> inner) : m_inner(std::move(inner))
{
    m_vertices.reserve(kReservedVertices);
    // A fan of n vertices yields 3 x (n - 2) indices, so three per vertex is enough for any mix of
    // fans.
    m_indices.reserve(kReservedVertices * 3);
}

// The first value counts as a change whatever it is, since the slot's starting 0 was never sent.
bool LD3DBatchingDevice::Same(Known& slot, uint32_t value)
{
    if (slot.known && slot.value == value)
        return true;
    slot.known = true;
    slot.value = value;
    return false;
}

void LD3DBatchingDevice::Flush()
{
    if (m_fans == 0)
        return;
    // A lone fan needs no indices, so those built for it are simply dropped below.
    if (m_fans == 1)
        m_inner->DrawPrimitive(kTriangleFan, m_fvf, m_vertices.data(), uint32_t(m_vertices.size()), m_flags);
    else
        m_inner->DrawIndexedPrimitive(kTriangleList, m_fvf, m_vertices.data(), uint32_t(m_vertices.size()),
                                      m_indices.data(), uint32_t(m_indices.size()), m_flags);
    m_vertices.clear();
    m_indices.clear();
    m_fans = 0;
}

// The range test comes before Same, which would otherwise index past the array. The flush precedes
// the forwarded call so that the waiting fans are drawn under the old value.
void LD3DBatchingDevice::SetRenderState(uint32_t state, uint32_t value)
{
    // The flush state is a command, not a value to remember.
    if (state == kFlushBatch || state >= kRenderStates || !Same(m_renderStates[state], value))
        Flush();
    m_inner->SetRenderState(state, value);
}

void LD3DBatchingDevice::SetLightState(uint32_t state, uint32_t value)
{
    // Light states are not remembered, so even a repeated value ends the batch.
    Flush();
    m_inner->SetLightState(state, value);
}

void LD3DBatchingDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage >= kStages || type >= kStageStates || !Same(m_stageStates[stage][type], value))
        Flush();
    m_inner->SetTextureStageState(stage, type, value);
}

// The known flag is kept apart from the pointer because null is a real setting; without it, a
// first call with null would pass for a repeat.
int32_t LD3DBatchingDevice::SetTexture(uint32_t stage, LD3DTextureSurface* texture)
{
    if (stage >= kStages || !m_texturesKnown[stage] || m_textures[stage] != texture)
        Flush();
    const int32_t result = m_inner->SetTexture(stage, texture);
    if (stage < kStages) {
        // After a failure the stage's texture is not known.
        m_texturesKnown[stage] = result >= 0;
        m_textures[stage] = texture;
    }
    return result;
}

// No flush is needed: states and textures are forwarded as they are set, so the inner device is
// already up to date while fans wait here.
int32_t LD3DBatchingDevice::ValidateDevice() { return m_inner->ValidateDevice(); }

int32_t LD3DBatchingDevice::GetCaps(LD3DDeviceDesc& hardware, LD3DDeviceDesc& emulation)
{
    return m_inner->GetCaps(hardware, emulation);
}

void LD3DBatchingDevice::EnumTextureFormats(int (*take)(const LD3DPixelFormat*, void*), void* context)
{
    m_inner->EnumTextureFormats(take, context);
}

void LD3DBatchingDevice::DrawPrimitive(uint32_t type, uint32_t fvf, const LRendererVertex* vertices, uint32_t count,
                                       uint32_t flags)
{
    // These draws cannot join a batch, so they go straight through, after the waiting fans to keep
    // the drawing order.
    if (type != kTriangleFan || count < 3 || count > kMaxVertices) {
        Flush();
        m_inner->DrawPrimitive(type, fvf, vertices, count, flags);
        return;
    }
    // With 65533 vertices waiting, a fan of 4 would make 65537, so the batch is sent and the fan
    // starts a new one at index 0.
    if (m_fans > 0 && (fvf != m_fvf || flags != m_flags || m_vertices.size() + count > kMaxVertices))
        Flush();
    m_fvf = fvf;
    m_flags = flags;
    // Taken before the insert, so it is the index of the fan's first vertex. A quad added after 4
    // vertices has base 4 and indices 4, 5, 6 and 4, 6, 7.
    const auto base = uint16_t(m_vertices.size());
    // The vertices are copied, so the caller may reuse its array at once.
    m_vertices.insert(m_vertices.end(), vertices, vertices + count);
    // The fan's triangles in the fan's own order: (0, i, i + 1).
    for (uint32_t i = 1; i + 1 < count; ++i) {
        m_indices.push_back(base);
        m_indices.push_back(uint16_t(base + i));
        m_indices.push_back(uint16_t(base + i + 1));
    }
    ++m_fans;
}

void LD3DBatchingDevice::DrawIndexedPrimitive(uint32_t type, uint32_t fvf, const LRendererVertex* vertices,
                                              uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                              uint32_t flags)
{
    // Indexed draws are not merged; the flush keeps them behind the fans issued earlier.
    Flush();
    m_inner->DrawIndexedPrimitive(type, fvf, vertices, vertexCount, indices, indexCount, flags);
}

void LD3DBatchingDevice::Begin(uint32_t type, uint32_t fvf, uint32_t flags)
{
    Flush();
    m_inner->Begin(type, fvf, flags);
}

// Begin has already emptied the batch, so the vertices can go straight through.
void LD3DBatchingDevice::Vertex(const LRendererVertex& vertex) { m_inner->Vertex(vertex); }

void LD3DBatchingDevice::End() { m_inner->End(); }

int32_t LD3DBatchingDevice::BeginScene()
{
    Flush();
    return m_inner->BeginScene();
}

int32_t LD3DBatchingDevice::EndScene()
{
    // The last fans must reach the device while the scene is still open.
    Flush();
    return m_inner->EndScene();
}

void LD3DBatchingDevice::Clear(uint32_t width, uint32_t height, uint32_t flags, uint32_t colour, float z)
{
    // Fans issued before the clear must be drawn before it, or they would appear on top of the
    // cleared target.
    Flush();
    m_inner->Clear(width, height, flags, colour, z);
}

bool LD3DBatchingDevice::CreateLightingMaterial()
{
    Flush();
    return m_inner->CreateLightingMaterial();
}

bool LD3DBatchingDevice::CreateViewport(uint32_t width, uint32_t height)
{
    Flush();
    return m_inner->CreateViewport(width, height);
}

std::unique_ptr<LD3DTextureSurface> LD3DBatchingDevice::CreateTexture(const LD3DTextureRequest& request)
{
    // A new surface may take the address of one released since: no stage's texture is known.
    Flush();
    for (bool& known : m_texturesKnown)
        known = false;
    return m_inner->CreateTexture(request);
}
