// FLI (0xAF11) and FLC (0xAF12) animations of 8 bits per pixel, read frame by frame.
#pragma once

#include "surface/filters/ImageFlt.h"

#include <cstddef>
#include <memory>

class CFliFlt : public CImageFlt {
public:
    CFliFlt();

    CImageFlt* CreateInstance() const override;
    uint32_t GetTag() const override;
    uint32_t GetWritableDepths() const override { return 0x04; }
    bool Probe(InputStream* stream, uint32_t first4) override;
    bool IsAnimationFormat() const override { return true; }
    int32_t ReadHeader(InputStream* stream) override;
    int32_t ReadFrame(InputStream* stream, uint8_t* buffer, int32_t pitch, void* extra) override;
    bool IsAnimated() const override { return true; }
    void Rewind(InputStream* stream) override;

private:
    int32_t ReadPaletteChunk(const uint8_t* data, size_t size, int shift);
    int32_t DecodeSubChunk(uint32_t type, const uint8_t* data, size_t size, uint8_t* buffer,
                           int32_t pitch);
    // Writes count pixels at (x, y), from src or, when src is null, count copies of value.
    bool Put(uint8_t* buffer, int32_t pitch, int64_t x, int64_t y, const uint8_t* src,
             int32_t count, uint8_t value);
    bool PutPairs(uint8_t* buffer, int32_t pitch, int64_t x, int64_t y, const uint8_t* pair,
                  int32_t pairs);

    int64_t firstFramePos_ = -1;
    int64_t secondFramePos_ = -1;
    int64_t nextFramePos_ = -1;
    std::unique_ptr<uint8_t[]> work_;  // source row of repeated pixels for conversion
};
