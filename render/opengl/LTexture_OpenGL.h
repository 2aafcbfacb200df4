// The texture kind of a world drawn through OpenGL: besides the image it keeps an OpenGL
// texture object and the image converted to 8-bit RGB or RGBA, given to OpenGL with a full
// mipmap chain. The copy is made when a drawing first needs it and whenever new pixels arrive;
// releasing the renderer data deletes both, so the next use uploads again.
#pragma once

#include <cstdint>
#include <memory>

#include "engine3d/LTexture.h"
#include "render/opengl/GLTypes.h"

class LTexture_OpenGL : public LTexture {
public:
    static constexpr GLuint kNoName = 0xFFFF;

    // The callback object is not kept.
    LTexture_OpenGL(L3DWorld* world, const char* name, LCLBKObject* callback);
    ~LTexture_OpenGL() override;

    LRenderAPICLBK* GetCurrentRenderer() const override;
    void SetPixels(uint8_t* p, int32_t pitch, uint8_t* alpha, int32_t alphaPitch, int32_t w, int32_t h,
                   uint32_t owns, int32_t bits, const LogPalette* palette) override;
    // Nothing when the key's state and colour stay as they are.
    void SetTransparentColor(int on, uint32_t colour) override;
    void ReleaseRendererData() override;

    // Makes the texture object and, for 15 to 32 bits, the converted copy with its mipmaps;
    // 1 when a copy was made, 0 when none was (no image, no renderer, 8 bits).
    int Upload();

    GLuint glName = kNoName;
    std::unique_ptr<uint8_t[]> uploadedCopy;
};

// The image of w x h texels converted for OpenGL: 4 bytes a texel (R, G, B, A) when the key,
// the alpha plane or an opacity below 255 asks for alpha, else 3 (R, G, B). Returns GL_RGBA
// or GL_RGB, or 0 for a depth other than 15, 16, 24 and 32 (then out is not touched).
GLenum ConvertTextureImage(const LTexture& texture, int32_t w, int32_t h, std::unique_ptr<uint8_t[]>& out);
