// Base of the image file filters: the decoded header (size, depth, palette, frame data) and
// the conversion of decoded rows into the depth and palette the caller asks for.
#pragma once

#include "surface/Palette.h"

#include <cstdint>
#include <cstring>
#include <memory>

class InputStream;
class OutputStream;

// Result codes of the image loader and the filters.
enum ImageResult : int32_t {
    ImgOk = 0,
    ImgOutOfMemory = 1,
    ImgCannotOpen = 2,
    ImgCannotCreate = 3,
    ImgWriteError = 4,
    ImgUnknownFormat = 5,      // no filter recognises the data, or the header is unreadable
    ImgUnsupportedVariant = 6, // planes, bit-field masks
    ImgNoSource = 7,           // no file name or stream given
    ImgNotSupported = 8,       // operation not supported, or not an animation
    ImgNotReady = 9,           // no filter or stream, or no header read yet
    ImgDepthNotWritable = 10,
    ImgDataError = 11,         // data ends early or cannot be read, or the image library failed
    ImgDepthTooLow = 12,
    ImgSizeMismatch = 13,
    ImgBadArgument = 14,
    ImgNoOutputFormat = 15,
    ImgPaletteTooSmall = 16,
    ImgStreamAttached = 17,
    ImgNoMoreFrames = 18,
};

// Four characters as a little-endian word, first character in the low byte.
constexpr uint32_t ImageTag(const char (&t)[5])
{
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 |
           uint32_t(uint8_t(t[2])) << 16 | uint32_t(uint8_t(t[3])) << 24;
}

// Bit of a depth in a writable-depth mask: 8 -> 4, 15 -> 8, 16 -> 16, 24 -> 32, 32 -> 64; 0
// for any other depth.
uint32_t DepthMaskBit(int32_t depth);

struct ImageRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CImageFlt {
public:
    CImageFlt(uint32_t id1, uint32_t id2, uint32_t id3);
    virtual ~CImageFlt();
    CImageFlt(const CImageFlt&) = delete;
    CImageFlt& operator=(const CImageFlt&) = delete;

    virtual CImageFlt* CreateInstance() const = 0;
    virtual uint32_t GetTag() const = 0;
    // The filter's three string-resource ids (0 to 2).
    uint32_t GetStringId(int which) const { return which >= 0 && which < 3 ? stringIds_[which] : 0; }
    virtual uint32_t GetWritableDepths() const { return 0x7C; }
    virtual void SetQuality(int32_t) {}
    // first4: the stream's first four bytes as a little-endian word; the stream is at them.
    virtual bool Probe(InputStream* stream, uint32_t first4) = 0;
    virtual bool CanReadStill() const { return false; }
    virtual bool IsAnimationFormat() const { return false; }
    virtual bool CanWrite() const { return false; }
    virtual bool CanWriteAnimation() const { return false; }
    virtual int32_t ReadHeader(InputStream* stream) = 0;
    // pitch: signed distance in bytes from one output row to the next.
    virtual int32_t ReadFrame(InputStream* stream, uint8_t* buffer, int32_t pitch, void* extra) = 0;
    virtual int32_t WriteImage(OutputStream* stream, const uint8_t* pixels, int32_t width,
                               int32_t height, int32_t depth, int32_t pitch,
                               const LogPalette* palette, void* extra);
    virtual void EndRead(InputStream*) {}
    virtual void EndWrite(OutputStream*) {}

    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    int32_t GetPitch() const { return pitch_; }
    int32_t GetDepth() const { return depth_; }
    int32_t GetImageSize() const { return pitch_ * height_; }
    const LogPalette* GetPalette() const { return palette_.get(); }
    bool HasAlpha() const { return alpha_; }

    int32_t SetOutputFormat(int32_t depth, const LogPalette* palette);

    virtual bool IsAnimated() const { return false; }
    int32_t GetFrameCount() const { return frameCount_; }
    int32_t GetCurrentFrame() const { return currentFrame_; }
    virtual void GetFrameRect(ImageRect* rect) const;
    virtual const void* GetExtraData() const { return nullptr; }
    virtual uint32_t GetExtraDataSize() const { return 0; }
    uint32_t GetTotalTime() const { return totalTime_; }
    virtual uint32_t GetFrameDelay(int32_t) const { return frameDelay_; }
    virtual int32_t GetAnimParam1() const { return 1; }
    virtual int32_t GetAnimParam2() const { return 0; }
    virtual void Rewind(InputStream*) {}
    // (stream, width, height, depth, frame count, frame delay, parameter 1, parameter 2,
    // extra data, extra size)
    virtual int32_t BeginWriteAnimation(OutputStream*, int32_t, int32_t, int32_t, int32_t,
                                        uint32_t, int32_t, int32_t, const void*, uint32_t)
    {
        return ImgNotSupported;
    }
    // (stream, previous image or null, image, width, height, pitch, unused, palette, delay,
    // flags)
    virtual int32_t WriteFrame(OutputStream*, const uint8_t*, const uint8_t*, int32_t, int32_t,
                               int32_t, int32_t, const LogPalette*, uint32_t, uint32_t)
    {
        return ImgNotSupported;
    }
    virtual void AddFrameTime(OutputStream*, uint32_t) {}

    // Nearest entry by the sum of absolute channel differences; lower index on ties.
    static int NearestIndex(const LogPalette* palette, int red, int green, int blue);

    // Whether decoded rows must go through ConvertRow before they reach the caller.
    bool NeedsConversion() const { return convert_; }
    // Converts count decoded pixels into the output format.
    void ConvertRow(uint8_t* dst, const uint8_t* src, int32_t count);

protected:
    // Bytes per pixel and row bytes of the decoded image from width and depth.
    void ComputeRowBytes();
    // Makes (or clears) the image palette with n valid entries; false when memory runs out.
    bool SetPaletteCount(int n);
    int32_t GetOutputBytesPerPixel() const { return outBytesPerPixel_; }
    // count decoded pixels into the caller's buffer, converted when the output needs it.
    void EmitPixels(uint8_t* dst, const uint8_t* src, int32_t count)
    {
        if (convert_)
            ConvertRow(dst, src, count);
        else
            std::memcpy(dst, src, size_t(count) * size_t(bytesPerPixel_));
    }

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t depth_ = 0;
    int32_t rowBytes_ = 0;
    int32_t bytesPerPixel_ = 0;
    int32_t pitch_ = 0;
    bool alpha_ = false;
    int32_t frameCount_ = 1;
    int32_t currentFrame_ = -1;
    uint32_t frameDelay_ = 0;
    uint32_t totalTime_ = 0;
    std::unique_ptr<LogPalette> palette_;

private:
    bool BuildConversion();
    static bool SameColours(const LogPalette* a, const LogPalette* b);

    uint32_t stringIds_[3];
    bool convert_ = false;
    bool outPaletteChanged_ = false;
    int32_t outDepth_ = 0;
    int32_t outBytesPerPixel_ = 0;
    std::unique_ptr<LogPalette> outPalette_;
    std::unique_ptr<LogPalette> paletteCopy_;
    std::unique_ptr<uint8_t[]> indexMap_;     // 256 bytes: image index -> output index
    std::unique_ptr<uint8_t[]> colourCache_;  // 65536 bytes by 5-6-5 colour; 0xFD not yet known
};
