// Reads and writes image files through the filters of a filter manager: identifies a stream's
// format, decodes images and animation frames at the depth and palette asked for, steps
// animations and writes still images.
#pragma once

#include "surface/filters/ImageFlt.h"
#include "surface/filters/ImageFltManager.h"

#include <memory>

class cSurfaceRef;

class CImageLoader {
public:
    explicit CImageLoader(const CImageFltManager* manager);
    ~CImageLoader();
    CImageLoader(const CImageLoader&) = delete;
    CImageLoader& operator=(const CImageLoader&) = delete;

    int32_t OpenFile(const char* path);
    int32_t AttachStream(InputStream* stream);
    // 1 when a filter with the tag exists (it becomes the current filter), else 0.
    int32_t SelectFilterByTag(uint32_t tag);
    int32_t ReadImage(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch, int32_t depth,
                      const LogPalette* palette, void* extra);
    void Close();
    int32_t WriteFile(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
                      int32_t depth, int32_t pitch, const LogPalette* palette, void* extra);

    int32_t GetWidth() const;
    int32_t GetHeight() const;
    int32_t GetDepth() const;
    const LogPalette* GetPaletteEntries() const;
    bool HasAlpha() const;
    uint32_t GetWritableDepths() const;
    bool CanWrite() const;
    int32_t GetFrameCount() const;
    // frame -1: the current frame.
    uint32_t GetFrameDelay(int32_t frame) const;
    int32_t GetAnimParam1() const;
    int32_t GetAnimParam2() const;
    int32_t GetCurrentFrame() const;
    void Rewind();
    int32_t SeekFrame(uint8_t* buffer, int32_t pitch, int32_t frame);

private:
    int32_t IdentifyFormat();
    int32_t PrepareOutput(int32_t width, int32_t height, int32_t depth, const LogPalette* palette);
    void ReleaseStream();

    const CImageFltManager* manager_;
    InputStream* stream_ = nullptr;
    bool ownsStream_ = false;
    bool outputSet_ = false;
    std::unique_ptr<CImageFlt> filter_;
};

// Flags of LoadImageIntoSurface.
enum : uint32_t {
    LoadKeepDepth = 1,    // the image is converted to the surface's depth
    LoadKeepPalette = 2,  // an 8-bit surface keeps its palette; the image is mapped onto it
};

// Loads an image into a surface: 1 on success, 0 on failure, which leaves the surface as it
// was. mask, when given, receives a width x height block of alpha values (owned by the caller,
// released with free) when the image has alpha, else null.
int32_t LoadImageIntoSurface(const CImageFltManager* manager, cSurfaceRef* surface,
                             InputStream* stream, uint32_t flags, uint8_t** mask);
