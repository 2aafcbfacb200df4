// PNG filter over libpng: reads PNG images and the one image of simple MNG streams, writes
// 8-bit palette and 24-bit RGB images.
#pragma once

#include "core/QZException.h"
#include "surface/filters/ImageFlt.h"

struct png_struct_def;
struct png_info_def;

class CPngFlt : public CImageFlt {
public:
    // Thrown by the library's error callback, caught at the filter's boundary.
    class CPngException : public CQZException {
    public:
        ~CPngException() override;
        int IsPlainKind() const override { return 0; }
    };

    CPngFlt();
    ~CPngFlt() override;

    CImageFlt* CreateInstance() const override;
    uint32_t GetTag() const override;
    uint32_t GetWritableDepths() const override { return 0x24; }
    bool Probe(InputStream* stream, uint32_t first4) override;
    bool CanReadStill() const override { return true; }
    bool CanWrite() const override { return true; }
    int32_t ReadHeader(InputStream* stream) override;
    int32_t ReadFrame(InputStream* stream, uint8_t* buffer, int32_t pitch, void* extra) override;
    int32_t WriteImage(OutputStream* stream, const uint8_t* pixels, int32_t width, int32_t height,
                       int32_t depth, int32_t pitch, const LogPalette* palette,
                       void* extra) override;

private:
    void DestroyStructures();

    png_struct_def* png_ = nullptr;
    png_info_def* info_ = nullptr;
    png_info_def* endInfo_ = nullptr;
};
