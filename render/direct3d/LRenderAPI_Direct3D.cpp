/*
 * Chooses the texture formats the device offers, reports its limits and abilities, and turns
 * feature bits into device states. ReadDeviceCaps records what the device can do, and the polygon
 * routines and filter setup rely on those values. EnableFeature and DisableFeature update the
 * feature word and then call SetFeatureStates, which may in turn enable or disable related bits.
 * The format list is built on first need and rebuilt when the texture depth is set.
 */
#include "render/direct3d/LRenderAPI_Direct3D.h"

#include "engine3d/LBaseTexture.h"
#include "render/direct3d/LTexture_Direct3D.h"

using namespace d3d;

// The renderer the polygon routines draw with; they draw nothing while it is null.
LRenderAPI_Direct3D* LRenderAPI_Direct3D::current = nullptr;

LRenderAPI_Direct3D::LRenderAPI_Direct3D(L3DWorld* w, LAPICLBK* d) : LRenderAPICLBK(w, d)
{
    desktopDepthSwitch = 1;
}

LRenderAPI_Direct3D::~LRenderAPI_Direct3D()
{
    Close();
    target = nullptr;
    // Another renderer may have become current in the meantime, and destroying this one must not
    // detach it.
    if (current == this)
        current = nullptr;
}

// ---- Texture formats and size limits ----

namespace {

// Depths tried for a requested depth, in order.
const uint32_t* DepthOrder(int32_t requested)
{
    static const uint32_t k8[4] = {32, 24, 16, 15};
    static const uint32_t k15[4] = {15, 16, 32, 24};
    static const uint32_t k16[4] = {16, 15, 32, 24};
    static const uint32_t k24[4] = {24, 32, 16, 15};
    static const uint32_t k32[4] = {32, 16, 15, 24};
    switch (requested) {
    case 8:
        return k8;
    case 15:
        return k15;
    case 24:
        return k24;
    case 32:
        return k32;
    default:  // 16 and depths without an order of their own
        return k16;
    }
}

// Enumeration callback that compares one device format with the request in context. It returns 1
// to go on and 0 to stop, so the first match wins and is copied into the request. Formats below 16
// bits, FourCC formats and luminance or bump formats are passed over.
int TakeTextureFormat(const LD3DPixelFormat* format, void* context)
{
    auto* request = static_cast<LD3DTextureFormat*>(context);
    if (!format || !request)
        return 1;
    if (format->flags & kPfLuminanceOrBump)
        return 1;
    if (format->bitCount < 16 || (format->flags & kPfFourCC))
        return 1;
    const bool hasAlpha = (format->flags & kPfAlphaPixels) != 0;
    if (hasAlpha != (request->alpha != 0))
        return 1;
    // Depths 15 and 16 both report 16 bits, so only the colour masks tell them apart: 0xF800,
    // 0x07E0, 0x001F is 5-6-5, and 0x7C00, 0x03E0, 0x001F is 5-5-5. A layout with four bits per
    // colour is accepted for either.
    if (format->bitCount == 16 && format->alphaMask == request->alphaMask &&
        (request->depth == 15 || request->depth == 16)) {
        const uint32_t r = format->redMask, g = format->greenMask, b = format->blueMask;
        const bool exact = request->depth == 16 ? (r == 0xF800 && g == 0x07E0 && b == 0x001F)
                                                : (r == 0x7C00 && g == 0x03E0 && b == 0x001F);
        const bool fourBits = r == 0x0F00 && g == 0x00F0 && b == 0x000F;
        if (!exact && !fourBits)
            return 1;
    } else if (format->bitCount != request->depth || format->alphaMask != request->alphaMask) {
        return 1;
    }
    request->pixelFormat = *format;
    request->found = 1;
    return 0;
}

}  // namespace

// Builds a list of up to three formats: opaque, full alpha and one-bit alpha, each the first match
// in the depth order. Only the opaque one is required: without it the result is 0, while a missing
// alpha format just leaves its kind out of the list.
int LRenderAPI_Direct3D::BuildTextureFormats(int32_t requested)
{
    textureFormats.clear();
    if (!device)
        return 0;
    const uint32_t* order = DepthOrder(requested);
    LD3DTextureFormat request;
    for (int i = 0; i < 4; ++i) {
        request.depth = order[i];
        request.found = 0;
        device->EnumTextureFormats(TakeTextureFormat, &request);
        if (request.found) {
            textureFormats.push_back(request);
            break;
        }
    }
    if (textureFormats.empty())
        return 0;
    for (int i = 0; i < 4; ++i) {
        request.found = 0;
        // A 24-bit format has no room for alpha. At 32 bits the alpha is the top byte; at 15 or 16
        // it is the top four bits, which matches a 4-4-4-4 layout.
        if (order[i] == 24 || order[i] == 8)
            continue;
        request.depth = order[i];
        request.alpha = 1;
        request.kind = kD3DFormatFullAlpha;
        request.alphaMask = order[i] == 32 ? 0xFF000000u : 0xF000u;
        device->EnumTextureFormats(TakeTextureFormat, &request);
        if (request.found) {
            textureFormats.push_back(request);
            break;
        }
    }
    for (int i = 0; i < 4; ++i) {
        request.found = 0;
        // One-bit alpha is sought only at 15 and 16 bits. With mask 0x8000 the 5-5-5 layout fits
        // depth 15, so a request for 16 tries 16 first and then finds it at 15.
        if (order[i] == 24 || order[i] == 8 || order[i] == 32)
            continue;
        request.depth = order[i];
        request.alpha = 1;
        request.alphaMask = 0x8000;
        request.kind = kD3DFormatOneBitAlpha;
        device->EnumTextureFormats(TakeTextureFormat, &request);
        if (request.found) {
            textureFormats.push_back(request);
            break;
        }
    }
    return 1;
}

// d matters only when the list is still empty and has to be built. On a result of 0, out is left
// as it was.
int LRenderAPI_Direct3D::FindTextureFormat(uint8_t kind, LD3DTextureFormat& out, int32_t d)
{
    if (textureFormats.empty())
        BuildTextureFormats(d);
    for (const LD3DTextureFormat& f : textureFormats) {
        if (f.kind == kind) {
            out = f;
            return 1;
        }
    }
    return 0;
}

int32_t LRenderAPI_Direct3D::GetTextureDepth(int32_t requested) const
{
    // Builds the list on first use, which is why const is cast away. It uses the depth set earlier
    // through SetTextureFormat; the argument is only the answer when there is no opaque format.
    if (textureFormats.empty())
        const_cast<LRenderAPI_Direct3D*>(this)->BuildTextureFormats(int32_t(requestedTextureDepth));
    for (const LD3DTextureFormat& f : textureFormats)
        if (f.kind == kD3DFormatOpaque)
            return int32_t(f.depth);
    return requested;
}

void LRenderAPI_Direct3D::SetTextureFormat(int32_t d)
{
    requestedTextureDepth = uint32_t(d);
    BuildTextureFormats(d);
}

// which selects minimum width, minimum height, maximum width or maximum height and must be 0 to 3.
// When the capabilities cannot be read, the minimum is 0 and the maximum 0x7FFFFFFF, so neither
// restricts anything.
uint32_t LRenderAPI_Direct3D::TextureLimit(int which) const
{
    LD3DDeviceDesc hw, sw;
    if (!device || device->GetCaps(hw, sw) < 0)
        return which < 2 ? 0 : 0x7FFFFFFFu;
    // A hardware description without flags means there is no hardware device, so the software one
    // is used.
    const LD3DDeviceDesc& desc = hw.flags ? hw : sw;
    const uint32_t limits[4] = {desc.minTextureWidth, desc.minTextureHeight, desc.maxTextureWidth,
                                desc.maxTextureHeight};
    return limits[which];
}

// ---- Features and device capabilities ----

bool LRenderAPI_Direct3D::ProbeAddSigned()
{
    // Sets up the add-signed operation on stage 0 and asks the driver whether it accepts it. Only
    // the unsupported-operation error counts as a no. The states stay set afterwards, and the
    // device must exist.
    device->SetRenderState(kFillMode, kFillSolid);
    device->SetRenderState(kCullMode, kCullNone);
    device->SetTextureStageState(0, kColorArg2, kArgTexture);
    device->SetTextureStageState(0, kColorOp, kOpAddSigned);
    device->SetTextureStageState(0, kColorArg1, kArgDiffuse);
    device->SetRenderState(kShadeMode, kShadeGouraud);
    return device->ValidateDevice() != kErrUnsupportedColorOperation;
}

int LRenderAPI_Direct3D::IsFeatureSupported(uint32_t feature) const
{
    switch (feature) {
    case 2:
    case 4:
    case 8:
    case 32:
    case 128:
    case 0x400:
    case 0x800:
    case 0x1000:
    case 0x2000:
    case 0x4000:
    case 0x8000:
        return 1;
    // This query changes device states, because it runs the probe. Without a device the answer is
    // yes.
    case 16:
        return device ? int(const_cast<LRenderAPI_Direct3D*>(this)->ProbeAddSigned()) : 1;
    case 64:
        return int(twoTextures);
    case 0x200:
        return wBufferCapable;
    default:
        return 0;
    }
}

// Sets both stages alike, so that a second texture is filtered like the first. The anisotropy
// limit is sent only with the anisotropic filter.
void LRenderAPI_Direct3D::SetFilters(uint32_t minFilter, uint32_t magFilter, uint32_t mipFilter)
{
    for (uint32_t stage = 0; stage < 2; ++stage) {
        device->SetTextureStageState(stage, kMinFilter, minFilter);
        device->SetTextureStageState(stage, kMagFilter, magFilter);
        if (minFilter == kMinAnisotropic)
            device->SetTextureStageState(stage, kMaxAnisotropy, maxAnisotropy);
        device->SetTextureStageState(stage, kMipFilter, mipFilter);
    }
}

void LRenderAPI_Direct3D::SetFeatureStates(uint32_t feature, bool on)
{
    // Bits whose states exist without a device come first.
    switch (feature) {
    case 8:
        if (on) {
            textureColourOp = kOpModulate;
            textureColourArg1 = kArgTexture;
            textureColourArg2 = kArgDiffuse;
        }
        return;
    case 16:
        if (on) {
            // Falls back to modulating when the device refuses add-signed. Turning the bit off
            // changes nothing here; the other lighting bit sets its own operation.
            const bool addSigned = !device || ProbeAddSigned();
            textureColourOp = addSigned ? kOpAddSigned : kOpModulate;
            textureColourArg1 = addSigned ? kArgDiffuse : kArgTexture;
            textureColourArg2 = addSigned ? kArgTexture : kArgDiffuse;
        }
        return;
    // Applies to both on and off: the formats are rebuilt first, so that the reloaded textures use
    // the new list.
    case 0x1000:
        SetTextureFormat(depth);
        if (world && world->textures)
            world->textures->ReloadAll();
        return;
    case 0x400:
    case 0x2000:
    case 0x4000:
    case 0x8000:
        // The four filter bits exclude one another. The others are disabled before the second
        // switch runs, because disabling them sets point filters that would otherwise overwrite
        // the new ones.
        if (on) {
            for (uint32_t other : {0x400u, 0x2000u, 0x4000u, 0x8000u})
                if (other != feature)
                    DisableFeature(other);
        }
        break;
    default:
        break;
    }
    if (!device)
        return;
    switch (feature) {
    case 2:
        device->SetRenderState(kAntialias, on ? kAntialiasSortIndependent : kAntialiasNone);
        break;
    case 4:
        device->SetRenderState(kTexturePerspective, on ? kTrue : kFalse);
        break;
    // Turning this bit off moves to the w-buffer when the mode has a depth buffer and the device
    // can do it; otherwise the bit is turned straight back on. Case 0x200 returns here in the same
    // way when it is turned off.
    case 0x100:
        if (on)
            device->SetRenderState(kZEnable, kZbTrue);
        else if ((modeFlags & kRenderZBuffer) && wBufferCapable)
            EnableFeature(0x200);
        else
            EnableFeature(0x100);
        break;
    case 0x200:
        if (!(modeFlags & kRenderZBuffer))
            break;
        if (!on) {
            EnableFeature(0x100);
        } else if (wBufferCapable) {
            device->SetRenderState(kZWriteEnable, kTrue);
            device->SetRenderState(kZFunc, kCmpGreaterEqual);
            device->SetRenderState(kZEnable, kZbUseW);
        }
        break;
    case 0x400:
        if (on)
            SetFilters(kMinAnisotropic, kMagAnisotropic, kMipNone);
        else
            SetFilters(kFilterPoint, kFilterPoint, kMipNone);
        break;
    case 0x2000:
        SetFilters(on ? kFilterLinear : kFilterPoint, on ? kFilterLinear : kFilterPoint, on ? kMipNone : kMipPoint);
        break;
    case 0x4000:
        SetFilters(on ? kFilterLinear : kFilterPoint, on ? kFilterLinear : kFilterPoint, on ? kMipLinear : kMipPoint);
        break;
    case 0x8000:
        if (on)
            SetFilters(kFilterPoint, kFilterPoint, kMipPoint);
        break;
    default:
        break;
    }
}

void LRenderAPI_Direct3D::EnableFeature(uint32_t feature)
{
    LRenderAPICLBK::EnableFeature(feature);
    SetFeatureStates(feature, true);
}

void LRenderAPI_Direct3D::DisableFeature(uint32_t feature)
{
    // The bit is cleared first because SetFeatureStates may enable the same bit again as a
    // fallback, and clearing it afterwards would undo that.
    features &= ~feature;
    SetFeatureStates(feature, false);
}

// Caches what the device can do. It must run after the device exists and before two-texture
// drawing or anisotropic filtering relies on the values.
void LRenderAPI_Direct3D::ReadDeviceCaps()
{
    if (!device)
        return;
    const bool addSigned = (features & 16) && ProbeAddSigned();
    textureColourOp = addSigned ? kOpAddSigned : kOpModulate;
    textureColourArg1 = addSigned ? kArgDiffuse : kArgTexture;
    textureColourArg2 = addSigned ? kArgTexture : kArgDiffuse;
    LD3DDeviceDesc hw, sw;
    // Unreadable capabilities count as the least a device can offer: one texture, no anisotropy
    // and no factor blending.
    if (device->GetCaps(hw, sw) < 0) {
        twoTextures = 0;
        maxAnisotropy = 1;
        factorBlending = 0;
        return;
    }
    maxAnisotropy = 8;
    if (hw.flags) {
        twoTextures = hw.maxSimultaneousTextures >= 2 ? 1 : 0;
        if (hw.textureOpCaps & kTexOpBlendFactorAlpha)
            factorBlending = 1;
    } else {
        // The software device never uses factor blending, so a second texture is added instead.
        twoTextures = sw.maxSimultaneousTextures >= 2 ? 1 : 0;
        factorBlending = 0;
    }
}

void LRenderAPI_Direct3D::ApplyFrameFilters(uint32_t featureWord)
{
    // Anisotropic filtering comes first, then linear, then point; with none of these bits the
    // filters stay as they are. Word 0x3000 gives linear filtering with linear mipmaps, while
    // 0x2000 alone gives linear filtering without mipmaps.
    const uint32_t mip = (featureWord & 0x1000) ? 0u : 1u;  // 0: mipmapping on
    if (featureWord & 0x400)
        SetFilters(kMinAnisotropic, kMagAnisotropic, kMipNone);
    else if (featureWord & (0x2000 | 0x4000))
        SetFilters(kFilterLinear, kFilterLinear, mip == 0 ? kMipLinear : kMipNone);
    else if (featureWord & 0x8000)
        SetFilters(kFilterPoint, kFilterPoint, mip == 0 ? kMipPoint : kMipNone);
}
