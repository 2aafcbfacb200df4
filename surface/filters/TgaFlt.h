// Truevision TGA still images: colour-mapped, true-colour and grey-scale, uncompressed or
// run-length encoded, stored bottom-up or top-down; 32-bit images may carry alpha. Read only.
#pragma once

#include "surface/filters/ImageFlt.h"

class CTgaFlt : public CImageFlt {
public:
    CTgaFlt();

    CImageFlt* CreateInstance() const override;
    uint32_t GetTag() const override;
    bool Probe(InputStream* stream, uint32_t first4) override;
    bool CanReadStill() const override { return true; }
    int32_t ReadHeader(InputStream* stream) override;
    // extra: a width x height block that receives the alpha values of an image with alpha.
    int32_t ReadFrame(InputStream* stream, uint8_t* buffer, int32_t pitch, void* extra) override;

private:
    int32_t ReadColourMap(InputStream* stream);
    bool ReadRow(InputStream* stream, uint8_t* row);

    uint8_t header_[18] = {};
    bool rle_ = false;
    int32_t fileBytesPerPixel_ = 0;  // 1 for grey pixels, which decode as 24-bit ones
    int64_t pixelPos_ = -1;          // stream position of the pixels; -1 before a header
    // Run-length state, carried from row to row.
    int32_t packetLeft_ = 0;
    bool packetIsRun_ = false;
    uint8_t runValue_[4] = {};
};
