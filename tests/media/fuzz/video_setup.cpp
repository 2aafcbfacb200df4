// The frame source's set-up from an arbitrary stream information record and format block,
// then a few paced steps and a seek: every buffer that it sizes from them is written whole, so
// that one sized too small shows as an overflow.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "media/VideoFrameSource.h"
#include "media/VideoPlatform.h"
#include "surface/DibHeader.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"

namespace {

constexpr size_t kInfoBytes = 25;  // handler, scale, rate, start, length, buffer size, depth

VideoStreamInfo g_info;
std::vector<uint8_t> g_format;
// Whether 32-bit output holds 0 in every fourth byte, as a decompressor that widens 24-bit
// pixels writes them (the frame source then stretches its 32-bit frames): the low bit of the
// start field, which the frame source does not use.
bool g_widens = false;
uint32_t g_now = 0;

class FuzzStream final : public VideoStream {
public:
    bool ReadFormat(std::vector<uint8_t>* format) override
    {
        *format = g_format;
        return true;
    }
    bool GetInfo(VideoStreamInfo* info) override
    {
        *info = g_info;
        return true;
    }
    bool ReadFrame(int32_t, void* buffer, uint32_t size, uint32_t* bytes) override
    {
        std::memset(buffer, 0x5A, size);
        *bytes = size;
        return true;
    }
};

class FuzzDecoder final : public VideoDecoder {
public:
    bool Begin() override { return true; }
    void SetPalette(const BitmapInfoHeader*) override {}
    bool Decompress(const BitmapInfoHeader*, const void*, const BitmapInfoHeader* output,
                    void* bits) override
    {
        const int64_t rows = output->biHeight < 0 ? -static_cast<int64_t>(output->biHeight)
                                                  : output->biHeight;
        const size_t bytes = static_cast<size_t>(GetDIBRowBytes(output->biWidth, output->biBitCount) * rows);
        std::memset(bits, 0xA5, bytes);
        if (g_widens && output->biBitCount == 32)
            for (size_t i = 3; i < bytes; i += 4)
                static_cast<uint8_t*>(bits)[i] = 0;
        return true;
    }
};

class FuzzPlatform final : public VideoPlatform {
public:
    void Init() override {}
    void Exit() override {}
    std::unique_ptr<VideoStream> OpenVideoStream(const char*) override
    {
        return std::make_unique<FuzzStream>();
    }
    std::unique_ptr<VideoDecoder> LocateDecoder(uint32_t, const BitmapInfoHeader*,
                                                const BitmapInfoHeader*) override
    {
        return std::make_unique<FuzzDecoder>();
    }
    uint32_t Now() override { return g_now; }
};

uint32_t Word(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        InitSurfaceLibrary();
        static FuzzPlatform platform;
        SetVideoPlatform(&platform);
        return true;
    }();
    (void)ready;
    if (size < kInfoBytes)
        return 0;
    g_info.handler = Word(data);
    g_info.scale = Word(data + 4);
    g_info.rate = Word(data + 8);
    g_info.start = static_cast<int32_t>(Word(data + 12));
    g_widens = (data[12] & 1) != 0;
    // Lengths stay small so that a run plays to the end quickly.
    g_info.length = static_cast<int32_t>(Word(data + 16) % 4096);
    g_info.suggestedBufferSize = Word(data + 20) % (1u << 20);
    static const int depths[] = {8, 16, 24, 32};
    const int depth = depths[data[24] & 3];
    g_format.assign(data + kInfoBytes, data + size);
    // Frames the source accepts but that are larger than 16 MB take the same paths as smaller
    // ones at seconds a run: they are left out. Larger sizes still go through, to be refused.
    if (g_format.size() >= sizeof(BitmapInfoHeader)) {
        BitmapInfoHeader h;
        std::memcpy(&h, g_format.data(), sizeof h);
        const int64_t rows = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
        const int64_t bytes = h.biWidth > 0 && h.biWidth <= 32768 && h.biBitCount <= 32
                                  ? GetDIBRowBytes(h.biWidth, h.biBitCount) * rows
                                  : 0;
        if (bytes > (int64_t{1} << 24) && bytes <= (int64_t{1} << 28))
            return 0;
    }

    cSurfaceRef* prototype = nullptr;
    cSurfaceRef target;
    if (!GetPrototypeSurface(&prototype, depth, 1, 0) ||
        !target.Create(8 + (data[24] >> 2 & 31), 8 + (data[24] >> 4), prototype))
        return 0;
    VideoFrameSource source(&target);
    if (source.Open("fuzz.avi") != 0)
        return 0;
    source.SetState(VideoFrameSource::Playing);
    for (int i = 0; i < 6; ++i) {
        g_now += 37;
        source.Step();
    }
    source.SeekToFrame(source.GetFrameCount() / 2);
    source.Step();
    source.Close();
    return 0;
}
