// JPEG filter over libjpeg (release 6 interface): reads baseline and progressive images as
// 24-bit pictures and writes 24-bit images as baseline JPEG.
#pragma once

#include "surface/filters/ImageFlt.h"

#include <memory>

class CJpegFlt : public CImageFlt {
public:
    CJpegFlt();
    ~CJpegFlt() override;

    CImageFlt* CreateInstance() const override;
    uint32_t GetTag() const override;
    uint32_t GetWritableDepths() const override { return 0x20; }
    bool Probe(InputStream* stream, uint32_t first4) override;
    bool CanReadStill() const override { return true; }
    bool CanWrite() const override { return true; }
    int32_t ReadHeader(InputStream* stream) override;
    int32_t ReadFrame(InputStream* stream, uint8_t* buffer, int32_t pitch, void* extra) override;
    int32_t WriteImage(OutputStream* stream, const uint8_t* pixels, int32_t width, int32_t height,
                       int32_t depth, int32_t pitch, const LogPalette* palette,
                       void* extra) override;
    void EndRead(InputStream* stream) override;

    struct Decoder;

private:
    void DestroyDecoder();

    std::unique_ptr<Decoder> decoder_;  // present while a decompressor exists
};
