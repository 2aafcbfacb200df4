// An image that materials and sprites put on polygons: pixels in one of five depths, an
// optional alpha plane, a colour key, opacity, tiling, offset and environment mapping. The
// renderers' kinds keep a copy of their own; before uploading they fit the image to powers of
// two within their limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine3d/LManageCLBKObject.h"

class L3DCamera;
class L3DWorld;
class LRenderAPICLBK;
struct LogPalette;

enum : uint32_t {
    kTextureColourKey = 0x80,
    kTextureEnvironmentMap = 0x200000,
};

enum : int { kStatusTexture = 15 };

class LTexture : public LManageCLBKObject {
public:
    // Fills a texture from another source (the script's 2D images); status 1 when filled.
    using OwnLoader = int (*)(LTexture* texture);

    LTexture(L3DWorld* world, const char* name, LCLBKObject* callback);
    ~LTexture() override;

    // The renderer drawing at the moment, or null.
    virtual LRenderAPICLBK* GetCurrentRenderer() const { return currentRenderer; }
    // The current renderer's depth, else the texture's own, else the world's effective format.
    virtual int32_t GetBitsPerPixel() const;
    // Takes the image (and, with owns 1, the buffers, allocated with new[]) and fits it to
    // powers of two.
    virtual void SetPixels(uint8_t* pixels, int32_t pitch, uint8_t* alpha, int32_t alphaRowPitch, int32_t width,
                           int32_t height, uint32_t owns, int32_t bits, const LogPalette* palette);
    virtual uint8_t* GetAlphaPlane() const { return alphaPlane; }
    virtual void SetTransparentColor(int on, uint32_t colour);
    // Drops the renderer's copy of the image.
    virtual void ReleaseRendererData() {}
    // Makes the texture show what a camera sees: an image of the size and depth (zeroed) and,
    // unless the texture has one, a memory-only renderer of the camera's world that draws the
    // camera into it.
    virtual void AllocateRenderTarget(L3DCamera* c, int32_t w, int32_t h, int32_t bits);

    void SetOpacity(uint8_t value);
    uint8_t GetOpacity() const { return opacity; }
    void SetTiling(float x, float y);
    void SetOffset(float x, float y);
    void SetEnvironmentMapping(int on);
    void GetTiling(float out[2]) const;
    void GetOffset(float out[2]) const;
    void GetName(char* buffer, size_t size) const;
    void GetFileName(char* buffer, size_t size) const;
    void SetName(const char* text);
    void SetFileName(const char* path);
    void Reload();
    // Rescales the image to power-of-two sizes within the renderer's limits (none without one).
    void FitToRenderer(const LRenderAPICLBK* renderer);
    // 2 without pixels, else 0.
    int CopyPixelsTo(uint8_t* buffer, int32_t pitch, int32_t rows) const;

    // True when the key is on, the opacity is below 255 or an alpha plane exists.
    bool IsTransparent() const { return (flags & kTextureColourKey) || opacity < 255 || GetAlphaPlane(); }
    bool IsEnvironmentMapped() const { return (flags & kTextureEnvironmentMap) != 0; }

    // Set by the software renderer around its frame.
    static LRenderAPICLBK* currentRenderer;

    void* loaderData = nullptr;  // the installer of the own loader
    OwnLoader ownLoader = nullptr;
    uint8_t opacity = 255;
    uint8_t keyPaletteIndex = 0;
    uint32_t flags = 0;
    uint32_t keyColour = 0;
    uint8_t* pixels = nullptr;
    uint8_t* alphaPlane = nullptr;
    int32_t alphaRowPitch = 0;
    int32_t number;
    int32_t bufferPitch = 0;
    int32_t bufferRowLength = 0;
    int32_t bufferRows = 0;
    int32_t imagePitch = 0;
    int32_t width = 0;
    int32_t height = 0;
    float tiling[2] = {1.0f, 1.0f};
    float offset[2] = {0.0f, 0.0f};
    char fileName[260] = {};
    char name[256] = {};
    uint32_t ownsPixels = 1;
    uint32_t bitsPerPixel = 0;
    L3DCamera* camera = nullptr;
    LRenderAPICLBK* cameraRenderer = nullptr;
    L3DWorld* world;
    uint32_t useMark = 0;

private:
    void FreePixels();
    void RefreshMaterials();
};

// Nearest-neighbour scaling, source driven, in 16.16 fixed point: enlarging repeats pixels and
// rows, shrinking keeps the first of each run. Nothing is written when a size is 0.
void ScaleImage(uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight, int32_t dstPitch, const uint8_t* src,
                uint32_t srcWidth, uint32_t srcHeight, int32_t srcPitch, int32_t bits);
