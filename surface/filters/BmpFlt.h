// Windows bitmap filter: reads 8-, 16-, 24- and 32-bit bitmaps (with or without the file
// header; uncompressed, bit fields or 8-bit run-length; uncompressed ones bottom up or top
// down) and writes uncompressed bitmaps.
#pragma once

#include "surface/filters/ImageFlt.h"

class CBmpFlt : public CImageFlt {
public:
    CBmpFlt();

    CImageFlt* CreateInstance() const override;
    uint32_t GetTag() const override;
    bool Probe(InputStream* stream, uint32_t first4) override;
    bool CanReadStill() const override { return true; }
    bool CanWrite() const override { return true; }
    int32_t ReadHeader(InputStream* stream) override;
    int32_t ReadFrame(InputStream* stream, uint8_t* buffer, int32_t pitch, void* extra) override;
    int32_t WriteImage(OutputStream* stream, const uint8_t* pixels, int32_t width, int32_t height,
                       int32_t depth, int32_t pitch, const LogPalette* palette,
                       void* extra) override;

private:
    int32_t ReadRleRows(InputStream* stream, uint8_t* line, uint8_t* out, int32_t outPitch,
                        int32_t outRowBytes);
    void EmitRow(uint8_t* dst, const uint8_t* line);

    uint32_t compression_ = 0;  // 0 none, 1 run-length 8 bits, 2 run-length 4 bits, 3 bit fields
    int64_t pixelPos_ = -1;     // stream position of the pixel data; -1 before a header
    bool topDown_ = false;      // first stored row is the top one (negative height)
};
