/*
 * Turns a texture's image into 8-bit RGB or RGBA and hands it to OpenGL as a texture object.
 * SetPixels uploads at once, while SetTransparentColor only drops the object and the copy. The
 * drawing code tests for an empty uploadedCopy, so a dropped texture is uploaded again when next
 * drawn. Upload works out the row length and calls ConvertTextureImage, which picks a pixel reader
 * by depth and runs Convert with it.
 */
#include "render/opengl/LTexture_OpenGL.h"

#include <new>

#include "render/opengl/LRenderAPI_OpenGL.h"
#include "render/opengl/OpenGLLoader.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Pixel readers of the source depths, and the key's match in each.
struct Pixel15 {
    static constexpr int kBytes = 2;
    static uint32_t Read(const uint8_t* p) { return uint32_t(p[0] | (p[1] << 8)); }
    // Each channel's five bits go to the top of its byte, so full white, 0x7FFF, becomes 248, 248,
    // 248.
    static Rgb ToRgb(uint32_t v) { return {uint8_t((v >> 7) & 0xF8), uint8_t((v >> 2) & 0xF8), uint8_t((v << 3) & 0xF8)}; }
    // The key colour has red in its low byte: 0x0000FF packs to 0x7C00. The low three bits of each
    // channel are lost, so neighbouring colours match the same key.
    static uint32_t Key(uint32_t c)
    {
        return ((c & 0xF8) << 7) | (((c >> 8) & 0xF8) << 2) | (((c >> 16) & 0xFF) >> 3);
    }
};
struct Pixel16 {
    static constexpr int kBytes = 2;
    static uint32_t Read(const uint8_t* p) { return uint32_t(p[0] | (p[1] << 8)); }
    // Green has six bits here, so it reaches 252 where red and blue stop at 248.
    static Rgb ToRgb(uint32_t v) { return {uint8_t((v >> 8) & 0xF8), uint8_t((v >> 3) & 0xFC), uint8_t((v << 3) & 0xF8)}; }
    static uint32_t Key(uint32_t c)
    {
        return ((c & 0xF8) << 8) | (((c >> 8) & 0xFC) << 3) | (((c >> 16) & 0xFF) >> 3);
    }
};
template <int Bytes>
struct PixelBgr {
    static constexpr int kBytes = Bytes;
    // Blue comes first in memory, and the value is built with red lowest. That is the layout of
    // keyColour, so Key only masks. A fourth byte is not read.
    static uint32_t Read(const uint8_t* p) { return uint32_t(p[2] | (p[1] << 8) | (p[0] << 16)); }
    static Rgb ToRgb(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)}; }
    static uint32_t Key(uint32_t c) { return c & 0xFFFFFF; }
};

// The source pointer runs on from row to row without a skip, so w must be the whole row length in
// texels and not just the visible width.
template <class P>
void Convert(const LTexture& t, int32_t w, int32_t h, bool withAlpha, uint8_t* out)
{
    const bool keyed = (t.flags & kTextureColourKey) != 0;
    const uint32_t key = P::Key(t.keyColour);
    const uint8_t* alpha = t.GetAlphaPlane();
    const int32_t alphaStride = t.alphaRowPitch > 0 ? t.alphaRowPitch : w;
    const uint8_t* src = t.pixels;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* a = alpha ? alpha + int64_t(y) * alphaStride : nullptr;
        for (int32_t x = 0; x < w; ++x, src += P::kBytes) {
            const uint32_t v = P::Read(src);
            const Rgb c = P::ToRgb(v);
            *out++ = c.r;
            *out++ = c.g;
            *out++ = c.b;
            if (withAlpha) {
                const uint8_t base = a ? a[x] : t.GetOpacity();
                *out++ = keyed && v == key ? 0 : base;
            }
        }
    }
}

}  // namespace

GLenum ConvertTextureImage(const LTexture& t, int32_t w, int32_t h, std::unique_ptr<uint8_t[]>& out)
{
    const int32_t bits = int32_t(t.bitsPerPixel);
    if ((bits != 15 && bits != 16 && bits != 24 && bits != 32) || !t.pixels || w <= 0 || h <= 0)
        return 0;
    const bool withAlpha = (t.flags & kTextureColourKey) || t.GetAlphaPlane() || t.GetOpacity() < 255;
    const size_t size = size_t(w) * size_t(h) * (withAlpha ? 4 : 3);
    out.reset(new (std::nothrow) uint8_t[size]);
    if (!out)
        return 0;
    switch (bits) {
    case 15: Convert<Pixel15>(t, w, h, withAlpha, out.get()); break;
    case 16: Convert<Pixel16>(t, w, h, withAlpha, out.get()); break;
    case 24: Convert<PixelBgr<3>>(t, w, h, withAlpha, out.get()); break;
    default: Convert<PixelBgr<4>>(t, w, h, withAlpha, out.get()); break;
    }
    return withAlpha ? GL_RGBA : GL_RGB;
}

LTexture_OpenGL::LTexture_OpenGL(L3DWorld* w, const char* n, LCLBKObject*) : LTexture(w, n, nullptr) {}

LTexture_OpenGL::~LTexture_OpenGL() { LTexture_OpenGL::ReleaseRendererData(); }

LRenderAPICLBK* LTexture_OpenGL::GetCurrentRenderer() const { return LRenderAPI_OpenGL::current; }

void LTexture_OpenGL::SetPixels(uint8_t* p, int32_t pitch, uint8_t* alpha, int32_t alphaPitch, int32_t w, int32_t h,
                                uint32_t owns, int32_t bits, const LogPalette* palette)
{
    LTexture::SetPixels(p, pitch, alpha, alphaPitch, w, h, owns, bits, palette);
    Upload();
}

void LTexture_OpenGL::SetTransparentColor(int on, uint32_t colour)
{
    if ((on != 0) == ((flags & kTextureColourKey) != 0) && colour == keyColour)
        return;
    // Keyed texels get their zero alpha during conversion, so after a change of key the old copy
    // no longer fits.
    LTexture::SetTransparentColor(on, colour);
    ReleaseRendererData();
}

void LTexture_OpenGL::ReleaseRendererData()
{
    // Without the library the names went with their contexts.
    if (glName != kNoName && OpenGLUserCount() > 0)
        gl.glDeleteTextures(1, &glName);
    glName = kNoName;
    uploadedCopy.reset();
}

int LTexture_OpenGL::Upload()
{
    ReleaseRendererData();
    LRenderAPI_OpenGL* renderer = LRenderAPI_OpenGL::current;
    FitToRenderer(renderer);
    switch (bitsPerPixel) {
    case 8: bufferRowLength = bufferPitch; break;
    case 15:
    // The pitch is in bytes: 512 bytes at 16 bits are 256 texels. SendSpriteCorners divides by
    // this length too.
    case 16: bufferRowLength = bufferPitch / 2; break;
    case 24: bufferRowLength = bufferPitch / 3; break;
    case 32: bufferRowLength = bufferPitch / 4; break;
    default: break;
    }
    // Tested before glGenTextures, so on this return glName is still kNoName and there is nothing
    // to delete.
    if (width == 0 || height == 0 || !renderer || OpenGLUserCount() <= 0)
        return 0;
    gl.glGenTextures(1, &glName);
    gl.glBindTexture(GL_TEXTURE_2D, glName);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // Modulating multiplies each texel by the current colour, which is how the drawing code
    // applies shading and opacity.
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const int32_t w = bufferRowLength, h = bufferRows;
    const GLenum format = ConvertTextureImage(*this, w, h, uploadedCopy);
    if (!format)
        return 0;
    gl.gluBuild2DMipmaps(GL_TEXTURE_2D, 4, w, h, format, GL_UNSIGNED_BYTE, uploadedCopy.get());
    return 1;
}
