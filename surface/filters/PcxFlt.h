// PCX still images: 8 bits per pixel in one plane with the 256-colour palette at the end of
// the file, and 24 bits as three 8-bit planes; run-length encoded or not. Read only.
#pragma once

#include "surface/filters/ImageFlt.h"

class CPcxFlt : public CImageFlt {
public:
    CPcxFlt();

    CImageFlt* CreateInstance() const override;
    uint32_t GetTag() const override;
    uint32_t GetWritableDepths() const override { return 0x24; }
    bool Probe(InputStream* stream, uint32_t first4) override;
    bool CanReadStill() const override { return true; }
    int32_t ReadHeader(InputStream* stream) override;
    int32_t ReadFrame(InputStream* stream, uint8_t* buffer, int32_t pitch, void* extra) override;

private:
    int32_t planes_ = 0;
    int32_t bytesPerLine_ = 0;
    int32_t bitsPerPlane_ = 0;
    bool encoded_ = false;
    int64_t dataPos_ = -1;  // stream position of the pixel data; -1 before a header
};
