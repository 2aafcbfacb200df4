// The Direct3D 6 numbers the portable half of the Direct3D renderer speaks in (render states,
// stage states and their values, caps bits) and the small records it shares with its device:
// a pixel format, a device description and a texture-format request. The Win32 side checks
// each number against the platform's headers.
#pragma once

#include <cstdint>

namespace d3d {

// Render states.
enum : uint32_t {
    kAntialias = 2,
    kTexturePerspective = 4,
    kZEnable = 7,
    kFillMode = 8,
    kShadeMode = 9,
    kZWriteEnable = 14,
    kSrcBlend = 19,
    kDestBlend = 20,
    kCullMode = 22,
    kZFunc = 23,
    kDitherEnable = 26,
    kAlphaBlendEnable = 27,
    kFogEnable = 28,
    kSpecularEnable = 29,
    kFogColor = 34,
    kFogTableMode = 35,
    kColorKeyEnable = 41,
    kRangeFogEnable = 48,
    kFlushBatch = 50,
    kTextureFactor = 60,
};

// Light states.
enum : uint32_t {
    kLightMaterial = 1,
    kLightAmbient = 2,
    kLightFogMode = 4,
    kLightFogStart = 5,
    kLightFogEnd = 6,
    kLightFogDensity = 7,
};

// Texture stage states.
enum : uint32_t {
    kColorOp = 1,
    kColorArg1 = 2,
    kColorArg2 = 3,
    kAlphaOp = 4,
    kAlphaArg1 = 5,
    kTexCoordIndex = 11,
    kAddress = 12,
    kMagFilter = 16,
    kMinFilter = 17,
    kMipFilter = 18,
    kMaxAnisotropy = 21,
};

// Values.
enum : uint32_t {
    kFalse = 0,
    kTrue = 1,
    kZbTrue = 1,
    kZbUseW = 2,
    kFillWireframe = 2,
    kFillSolid = 3,
    kShadeFlat = 1,
    kShadeGouraud = 2,
    kBlendZero = 1,
    kBlendOne = 2,
    kBlendSrcAlpha = 5,
    kBlendInvSrcAlpha = 6,
    kCullNone = 1,
    kCullCW = 2,
    kCmpLess = 2,
    kCmpGreaterEqual = 7,
    kCmpAlways = 8,
    kAntialiasNone = 0,
    kAntialiasSortIndependent = 2,
    kFogNone = 0,
    kAddressWrap = 1,
    kOpDisable = 1,
    kOpSelectArg1 = 2,
    kOpModulate = 4,
    kOpAdd = 7,
    kOpAddSigned = 8,
    kOpBlendFactorAlpha = 14,
    kArgDiffuse = 0,
    kArgCurrent = 1,
    kArgTexture = 2,
    kFilterPoint = 1,
    kFilterLinear = 2,
    kMinAnisotropic = 3,
    kMagAnisotropic = 5,
    kMipNone = 1,
    kMipPoint = 2,
    kMipLinear = 3,
};

// Primitives and draw flags.
enum : uint32_t {
    kLineList = 2,
    kTriangleList = 4,
    kTriangleFan = 6,
    kDoNotClip = 4,
    kDoNotUpdateExtents = 8,
    kDoNotLight = 16,
};

// Clear flags.
enum : uint32_t { kClearTarget = 1, kClearZBuffer = 2, kClearStencil = 4 };

// Pixel-format flags.
enum : uint32_t {
    kPfAlphaPixels = 1,
    kPfFourCC = 4,
    kPfRgb = 0x40,
    kPfZBuffer = 0x400,
    kPfLuminanceOrBump = 0xE0000,
};

// Caps bits.
enum : uint32_t {
    kTexCapsPow2 = 2,
    kTexCapsSquareOnly = 0x20,
    kRasterZBufferLessHsr = 0x8000,
    kRasterWBuffer = 0x40000,
    kTexOpBlendFactorAlpha = 0x2000,
};

// ValidateDevice's answer for an unsupported colour operation.
inline constexpr int32_t kErrUnsupportedColorOperation = int32_t(0x88760819u);
inline constexpr int32_t kErrFail = int32_t(0x80004005u);

}  // namespace d3d

// A surface pixel format, laid out as the platform's 32-byte record.
struct LD3DPixelFormat {
    uint32_t size = 32;
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t bitCount = 0;  // RGB bits, or the z-buffer's bits
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    uint32_t alphaMask = 0;
};
static_assert(sizeof(LD3DPixelFormat) == 32, "the platform's pixel-format record is 32 bytes");

// What the renderer reads of a device description.
struct LD3DDeviceDesc {
    uint32_t flags = 0;  // nonzero for a description that holds anything (a hardware device)
    uint32_t rasterCaps = 0;
    uint32_t textureCaps = 0;
    uint32_t textureOpCaps = 0;
    uint32_t maxSimultaneousTextures = 0;
    uint32_t minTextureWidth = 0, minTextureHeight = 0;
    uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
};

// Texture-format kinds.
enum : uint8_t { kD3DFormatOpaque = 0, kD3DFormatOneBitAlpha = 2, kD3DFormatFullAlpha = 4 };

// One request of the texture-format search and its answer.
struct LD3DTextureFormat {
    uint32_t depth = 0;
    uint32_t alpha = 0;
    uint32_t palettised = 0;
    uint32_t found = 0;
    uint32_t alphaMask = 0;
    uint8_t kind = kD3DFormatOpaque;
    LD3DPixelFormat pixelFormat;
};
