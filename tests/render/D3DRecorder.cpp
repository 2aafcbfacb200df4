/*
 * Replaces the renderer's device, texture surfaces and display system with fakes that need no
 * graphics hardware. Calls that draw or change state append one line of text to a log, and public
 * fields set by a test decide which calls fail and what they return. The system creates the
 * device, the device creates surfaces, and surfaces write to the log of the device that made them,
 * so a device must outlive its surfaces. Created objects belong to the caller; the system and the
 * device keep only plain pointers to the latest ones.
 */
#include "tests/render/D3DRecorder.h"

#include <cstdio>

namespace {

// Joins the name and the decimal arguments with single spaces, so Entry("RS", {7, 1}) gives "RS 7
// 1". Tests compare these strings, which makes the format part of the contract.
std::string Entry(const char* name, std::initializer_list<uint32_t> args)
{
    std::string s = name;
    for (uint32_t a : args)
        s += ' ' + std::to_string(a);
    return s;
}

}  // namespace

// The alpha flag follows from the mask: a nonzero alpha mask sets it, so a caller passes only
// flags beyond these two.
LD3DPixelFormat D3DFormat(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t extraFlags)
{
    LD3DPixelFormat f;
    f.flags = d3d::kPfRgb | (a ? d3d::kPfAlphaPixels : 0u) | extraFlags;
    f.bitCount = bits;
    f.redMask = r;
    f.greenMask = g;
    f.blueMask = b;
    f.alphaMask = a;
    return f;
}

D3DFakeSurface::D3DFakeSurface(D3DRecorder& owner, const LD3DTextureRequest& r) : recorder(owner), request(r)
{
    uint32_t w = r.width, h = r.height;
    // mipLevels counts the levels below the base, hence the <=. A 64 x 16 request with 2 levels
    // gets 64 x 16, 32 x 8 and 16 x 4.
    for (uint32_t i = 0; i <= r.mipLevels; ++i) {
        // extraPitch pads each row, so code that takes the pitch to be width times pixel size
        // writes to the wrong place and is noticed.
        const int32_t pitch = int32_t(w) * owner.bytesPerPixel + owner.extraPitch;
        // The fill value makes bytes that were never written stand out from zeros that were.
        levels.push_back({w, h, pitch, std::vector<uint8_t>(size_t(pitch) * h, 0xEE)});
        // Each side stops at 1 by itself, so 4 x 1 goes on to 2 x 1 and then 1 x 1.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    ++recorder.liveSurfaces;
}

D3DFakeSurface::~D3DFakeSurface()
{
    --recorder.liveSurfaces;
    // Cleared only if it still points here, because a texture created later may have taken its
    // place.
    if (recorder.lastSurface == this)
        recorder.lastSurface = nullptr;
}

// Logs the attempt before deciding, so failed locks are seen too. On failure out is left
// untouched.
bool D3DFakeSurface::Lock(uint32_t level, LD3DLockedRect& out)
{
    recorder.log.push_back(Entry("Lock", {level}));
    // Counts down, so a value of 2 fails the next two locks and lets the third through.
    if (recorder.lockFailures > 0) {
        --recorder.lockFailures;
        return false;
    }
    if (level >= levels.size())
        return false;
    // Points straight into the level's storage, so a test can read what was written there after
    // Unlock.
    out.bits = levels[level].bytes.data();
    out.pitch = levels[level].pitch;
    return true;
}

void D3DFakeSurface::Unlock(uint32_t level) { recorder.log.push_back(Entry("Unlock", {level})); }

void D3DFakeSurface::RemoveSourceKey() { recorder.log.push_back("RemoveSourceKey"); }

// No pixels move and the source is ignored; only the size is recorded.
void D3DFakeSurface::CopyFrom(LD3DObject&, uint32_t width, uint32_t height)
{
    recorder.log.push_back(Entry("CopyFrom", {width, height}));
}

void D3DRecorder::SetRenderState(uint32_t state, uint32_t value) { log.push_back(Entry("RS", {state, value})); }

void D3DRecorder::SetLightState(uint32_t state, uint32_t value) { log.push_back(Entry("LS", {state, value})); }

void D3DRecorder::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    log.push_back(Entry("TSS", {stage, type, value}));
}

int32_t D3DRecorder::SetTexture(uint32_t stage, LD3DTextureSurface* texture)
{
    // Tells a texture from none without printing its address, which would differ from run to run.
    log.push_back(Entry("SetTexture", {stage}) + (texture ? " p" : " null"));
    return 0;
}

int32_t D3DRecorder::ValidateDevice()
{
    log.push_back("ValidateDevice");
    return validateResult;
}

int32_t D3DRecorder::GetCaps(LD3DDeviceDesc& hw, LD3DDeviceDesc& sw)
{
    hw = hardware;
    sw = emulation;
    return capsResult;
}

// Stops as soon as the callback returns 0, the way DirectDraw enumerations do; context is passed
// through unchanged.
void D3DRecorder::EnumTextureFormats(int (*take)(const LD3DPixelFormat*, void*), void* context)
{
    for (const LD3DPixelFormat& f : formats)
        if (!take(&f, context))
            return;
}

// Keeps a copy of the vertices, so the caller's array need not outlive the call. The copy replaces
// the previous one, so drawn shows the latest call only.
void D3DRecorder::DrawPrimitive(uint32_t type, uint32_t fvf, const LRendererVertex* v, uint32_t count,
                                uint32_t flags)
{
    log.push_back(Entry("DrawPrimitive", {type, fvf, count, flags}));
    drawn.assign(v, v + count);
}

void D3DRecorder::DrawIndexedPrimitive(uint32_t type, uint32_t fvf, const LRendererVertex* v, uint32_t vertexCount,
                                       const uint16_t* indices, uint32_t indexCount, uint32_t flags)
{
    log.push_back(Entry("DrawIndexedPrimitive", {type, fvf, vertexCount, indexCount, flags}));
    drawn.assign(v, v + vertexCount);
    drawnIndices.assign(indices, indices + indexCount);
}

// Starts an empty vertex list that Vertex fills one by one. End leaves it in place, so it can be
// examined afterwards.
void D3DRecorder::Begin(uint32_t type, uint32_t fvf, uint32_t flags)
{
    log.push_back(Entry("Begin", {type, fvf, flags}));
    drawn.clear();
}

void D3DRecorder::Vertex(const LRendererVertex& v)
{
    // The line holds just the whole part of x, so 12.75 is logged as 12; drawn keeps the complete
    // vertex.
    log.push_back(Entry("Vertex", {uint32_t(v.x)}));
    drawn.push_back(v);
}

void D3DRecorder::End() { log.push_back("End"); }

int32_t D3DRecorder::BeginScene()
{
    // Logged whatever the result, so a scene that fails to begin still leaves its line.
    log.push_back("BeginScene");
    return beginSceneResult;
}

int32_t D3DRecorder::EndScene()
{
    log.push_back("EndScene");
    return 0;
}

void D3DRecorder::Clear(uint32_t width, uint32_t height, uint32_t flags, uint32_t colour, float z)
{
    char buffer[96];
    // The colour is padded to six hex digits and %g drops trailing zeros, so colour 0xFF with z
    // 1.0 ends in "0x0000FF 1".
    std::snprintf(buffer, sizeof buffer, "Clear %u %u %u 0x%06X %g", width, height, flags, colour, double(z));
    log.push_back(buffer);
}

bool D3DRecorder::CreateLightingMaterial()
{
    log.push_back("CreateLightingMaterial");
    return !materialFails;
}

bool D3DRecorder::CreateViewport(uint32_t width, uint32_t height)
{
    log.push_back(Entry("CreateViewport", {width, height}));
    return !viewportFails;
}

std::unique_ptr<LD3DTextureSurface> D3DRecorder::CreateTexture(const LD3DTextureRequest& request)
{
    log.push_back(Entry("CreateTexture", {request.width, request.height, request.format.bitCount, request.mipLevels}));
    // A refused texture has its line in the log but leaves lastSurface as it was.
    if (textureFails)
        return nullptr;
    auto s = std::make_unique<D3DFakeSurface>(*this, request);
    // Taken before ownership passes to the caller; the surface's destructor resets it.
    lastSurface = s.get();
    return s;
}

// Returns the matching lines in the order they were logged. A prefix need not end at a word, so
// "Begin" also takes "BeginScene".
std::vector<std::string> D3DRecorder::Calls(std::initializer_list<const char*> prefixes) const
{
    std::vector<std::string> out;
    for (const std::string& e : log)
        for (const char* p : prefixes)
            if (e.rfind(p, 0) == 0) {
                out.push_back(e);
                // Without this, an entry that matches two of the prefixes would be returned twice.
                break;
            }
    return out;
}

// Compares whole entries, arguments included, unlike the Count of D3DFakeSystem, which takes a
// prefix.
int D3DRecorder::Count(const std::string& entry) const
{
    int n = 0;
    for (const std::string& e : log)
        n += e == entry;
    return n;
}

// One counter serves all kinds of object, so the numbers are unique and follow the order of
// creation. With the counter at 3, "back" becomes "back#3".
std::unique_ptr<LD3DObject> D3DFakeSystem::Make(const std::string& what)
{
    const std::string name = what + "#" + std::to_string(m_next++);
    log.push_back("Create " + name);
    return std::make_unique<D3DFakeObject>(log, name);
}

int32_t D3DFakeSystem::SetCooperativeLevel(void*, uint32_t flags)
{
    log.push_back(Entry("SetCooperativeLevel", {flags}));
    return cooperativeResult;
}

int32_t D3DFakeSystem::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bits)
{
    log.push_back(Entry("SetDisplayMode", {width, height, bits}));
    return 0;
}

void D3DFakeSystem::RestoreDisplayMode() { log.push_back("RestoreDisplayMode"); }

std::unique_ptr<LD3DObject> D3DFakeSystem::CreatePrimary(bool flipping) { return Make(flipping ? "flipping" : "primary"); }

std::unique_ptr<LD3DObject> D3DFakeSystem::GetBackBuffer(LD3DObject&) { return Make("back"); }

std::unique_ptr<LD3DObject> D3DFakeSystem::CreateRenderTarget(uint32_t width, uint32_t height)
{
    return Make("target" + std::to_string(width) + "x" + std::to_string(height));
}

std::unique_ptr<LD3DObject> D3DFakeSystem::CreateClipper(void*) { return Make("clipper"); }

// The casts hold only for objects that came from Make, as no check is made. The same goes for Flip
// and Blt.
int32_t D3DFakeSystem::SetClipper(LD3DObject& primary, LD3DObject& clipper)
{
    log.push_back("SetClipper " + static_cast<D3DFakeObject&>(primary).name + " " +
                  static_cast<D3DFakeObject&>(clipper).name);
    return 0;
}

int32_t D3DFakeSystem::FindDevice(const LD3DGuid&, LD3DDeviceDesc& hw, LD3DDeviceDesc& sw)
{
    hw = hardware;
    sw = emulation;
    return 0;
}

void D3DFakeSystem::EnumZBufferFormats(const LD3DGuid&, int (*take)(const LD3DPixelFormat*, void*), void* context)
{
    for (const LD3DPixelFormat& f : zFormats)
        if (!take(&f, context))
            return;
}

// Memory kind and depth go into the name, so a 16-bit buffer in video memory starts with
// "videoz16#"; the size is not recorded.
std::unique_ptr<LD3DObject> D3DFakeSystem::CreateZBuffer(uint32_t, uint32_t, bool videoMemory,
                                                         const LD3DPixelFormat& format)
{
    return Make(std::string(videoMemory ? "video" : "system") + "z" + std::to_string(format.bitCount));
}

int32_t D3DFakeSystem::AttachZBuffer(LD3DObject&, LD3DObject&)
{
    log.push_back("AttachZBuffer");
    return 0;
}

std::unique_ptr<LD3DDevice> D3DFakeSystem::CreateDevice(const LD3DGuid* guid, LD3DObject&)
{
    log.push_back(guid ? "CreateDevice guid" : "CreateDevice rgb");
    // Only a request with a guid can fail, so a caller that falls back to a null guid still gets
    // its device.
    if (guid && hardwareDeviceFails)
        return nullptr;
    auto d = std::make_unique<D3DRecorder>();
    // The device repeats the system's descriptions, so its GetCaps agrees with what FindDevice
    // reported.
    d->emulation = emulation;
    d->hardware = hardware;
    lastDevice = d.get();
    return d;
}

void D3DFakeSystem::Flip(LD3DObject& primary) { log.push_back("Flip " + static_cast<D3DFakeObject&>(primary).name); }

void D3DFakeSystem::Blt(LD3DObject& destination, int32_t x, int32_t y, LD3DObject& source, uint32_t width,
                        uint32_t height)
{
    log.push_back("Blt " + static_cast<D3DFakeObject&>(destination).name + " " + std::to_string(x) + " " +
                  std::to_string(y) + " " + static_cast<D3DFakeObject&>(source).name + " " + std::to_string(width) +
                  " " + std::to_string(height));
}

void D3DFakeSystem::DrawStatistics(LD3DObject&, const char* text) { log.push_back(std::string("DrawStatistics ") + text); }

void D3DFakeSystem::ClientOrigin(void*, int32_t& x, int32_t& y)
{
    // Two different nonzero values, so a swapped pair or a forgotten offset shows in the Blt
    // lines.
    x = 5;
    y = 7;
}

void D3DFakeSystem::SetWindowStyle(void*, int32_t s)
{
    log.push_back(Entry("SetWindowStyle", {uint32_t(s)}));
    style = s;
}

// Matches by prefix because object names end in a number: "Create back" counts back buffers
// whatever their numbers.
int D3DFakeSystem::Count(const std::string& prefix) const
{
    int n = 0;
    for (const std::string& e : log)
        n += e.rfind(prefix, 0) == 0;
    return n;
}
