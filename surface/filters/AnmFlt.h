// The system's own animation format ("ANMP"): a chunked file of a header, an optional palette,
// animation parameters and extra data, and frames that are whole images or deltas against the
// previous frame, each optionally zlib-compressed. Read and written.
#pragma once

#include "surface/filters/ImageFlt.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAnmFlt : public CImageFlt {
public:
    CAnmFlt();

    CImageFlt* CreateInstance() const override;
    uint32_t GetTag() const override;
    void SetQuality(int32_t quality) override;
    bool Probe(InputStream* stream, uint32_t first4) override;
    bool IsAnimationFormat() const override { return true; }
    bool CanWriteAnimation() const override { return true; }
    int32_t ReadHeader(InputStream* stream) override;
    int32_t ReadFrame(InputStream* stream, uint8_t* buffer, int32_t pitch, void* extra) override;
    void EndWrite(OutputStream* stream) override;

    bool IsAnimated() const override { return true; }
    void GetFrameRect(ImageRect* rect) const override { *rect = frameRect_; }
    const void* GetExtraData() const override { return extra_.get(); }
    uint32_t GetExtraDataSize() const override { return extraSize_; }
    uint32_t GetFrameDelay(int32_t frame) const override;
    int32_t GetAnimParam1() const override { return param1_; }
    int32_t GetAnimParam2() const override { return param2_; }
    void Rewind(InputStream* stream) override;
    int32_t BeginWriteAnimation(OutputStream* stream, int32_t width, int32_t height, int32_t depth,
                                int32_t frameCount, uint32_t frameDelay, int32_t param1,
                                int32_t param2, const void* extra, uint32_t extraSize) override;
    int32_t WriteFrame(OutputStream* stream, const uint8_t* previous, const uint8_t* image,
                       int32_t width, int32_t height, int32_t pitch, int32_t unused,
                       const LogPalette* palette, uint32_t delay, uint32_t flags) override;
    void AddFrameTime(OutputStream* stream, uint32_t ms) override;

    int32_t GetCompressionLevel() const { return level_; }

private:
    int32_t ApplyDelta(const uint8_t* data, size_t size, uint8_t* buffer, int32_t pitch);
    int32_t WriteFrameChunk(OutputStream* stream, uint32_t type, uint32_t delay, uint32_t flags,
                            const ImageRect& rect, const uint8_t* data, uint32_t size);
    void EncodeDelta(const uint8_t* previous, const uint8_t* image, int32_t pitch,
                     const ImageRect& box, const std::vector<int32_t>& last);
    int32_t RewriteDelay(OutputStream* stream);

    int64_t firstFramePos_ = -1;
    int64_t nextFramePos_ = -1;
    uint32_t curDelay_ = 0;
    ImageRect frameRect_;
    std::unique_ptr<uint8_t[]> extra_;
    uint32_t extraSize_ = 0;
    int32_t level_ = -1;
    int32_t param1_ = 1;
    int32_t param2_ = 0;
    // While writing: where the header and the last frame header stand, and that frame's delay.
    int64_t headerPos_ = -1;
    int64_t lastFrameHeaderPos_ = -1;
    uint32_t lastFrameDelay_ = 0;
    std::vector<uint8_t> work_;  // the frame data being encoded
};
