// Time per frame of the video frame source under Wine against the decompressor alone, in one
// run, on 320 x 240 RLE8 frames (runs of 4 pixels): ICDecompress of frames read beforehand
// into a buffer of the stream's format, and the same with each frame read just before; the
// frame source decoding straight into an 8-bit Surface of the stream's size, with a palette of
// its own (each frame's indices mapped to it) and with the stream's palette; the frame source
// decoding into its intermediate surface and stretching it over a 640 x 480 32-bit Surface. A
// clock of the seam advances one frame per step, so that every step decodes one frame. Google
// Benchmark has no Windows build here: this program times rounds of the five cases in turn and
// prints each case's best round.
#include <windows.h>
#include <vfw.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media/VideoFrameSource.h"
#include "media/VideoPlatform.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "tests/media/AviFixture.h"
#include "tools/pack/ContainerWriter.h"

namespace {

constexpr int32_t kWidth = 320, kHeight = 240;
constexpr uint32_t kFrames = 120, kRate = 25;
constexpr int kRounds = 7;

using Clock = std::chrono::steady_clock;

// The Win32 seam with a clock that the program moves.
class SteppedPlatform final : public VideoPlatform {
public:
    void Init() override { m_real->Init(); }
    void Exit() override { m_real->Exit(); }
    std::unique_ptr<VideoStream> OpenVideoStream(const char* path) override { return m_real->OpenVideoStream(path); }
    std::unique_ptr<VideoDecoder> LocateDecoder(uint32_t handler, const BitmapInfoHeader* input,
                                                const BitmapInfoHeader* output) override
    {
        return m_real->LocateDecoder(handler, input, output);
    }
    uint32_t Now() override { return now; }
    uint32_t now = 0;

private:
    VideoPlatform* m_real = GetDefaultVideoPlatform();
};

// Microseconds per frame of ICDecompress alone over the clip's frames, read beforehand, or
// with each frame read by AVIStreamRead just before (the calls that the frame source makes).
double DecompressAlone(const char* path, bool reading)
{
    PAVISTREAM stream = nullptr;
    if (AVIStreamOpenFromFileA(&stream, path, streamtypeVIDEO, 0, OF_READ, nullptr) != 0)
        return -1;
    LONG formatSize = 0;
    AVIStreamReadFormat(stream, 0, nullptr, &formatSize);
    std::vector<uint8_t> format(static_cast<size_t>(formatSize));
    AVIStreamReadFormat(stream, 0, format.data(), &formatSize);
    std::vector<std::vector<uint8_t>> frames(kFrames);
    for (uint32_t k = 0; k < kFrames; ++k) {
        LONG bytes = 0;
        AVIStreamRead(stream, static_cast<LONG>(k), 1, nullptr, 0, &bytes, nullptr);
        frames[k].resize(static_cast<size_t>(bytes));
        AVIStreamRead(stream, static_cast<LONG>(k), 1, frames[k].data(), bytes, nullptr, nullptr);
    }
    AVIStreamRelease(stream);

    auto* input = reinterpret_cast<BITMAPINFOHEADER*>(format.data());
    // The output: the same frame unpacked, with the stream's colour table.
    std::vector<uint8_t> outputFormat(format);
    auto* output = reinterpret_cast<BITMAPINFOHEADER*>(outputFormat.data());
    output->biCompression = BI_RGB;
    output->biSizeImage = static_cast<DWORD>(kWidth * kHeight);
    std::vector<uint8_t> bits(static_cast<size_t>(kWidth * kHeight));
    HIC decoder = ICLocate(ICTYPE_VIDEO, mmioFOURCC('m', 'r', 'l', 'e'), input, output, ICMODE_DECOMPRESS);
    if (!decoder || ICDecompressBegin(decoder, input, output) != ICERR_OK)
        return -1;
    if (reading && AVIStreamOpenFromFileA(&stream, path, streamtypeVIDEO, 0, OF_READ, nullptr) != 0)
        return -1;
    const auto start = Clock::now();
    for (uint32_t k = 0; k < kFrames; ++k) {
        std::vector<uint8_t>& frame = frames[k];
        if (reading)
            AVIStreamRead(stream, static_cast<LONG>(k), 1, frame.data(), static_cast<LONG>(frame.size()), nullptr, nullptr);
        input->biSizeImage = static_cast<DWORD>(frame.size());
        ICDecompress(decoder, 0, input, frame.data(), output, bits.data());
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (reading)
        AVIStreamRelease(stream);
    ICDecompressEnd(decoder);
    ICClose(decoder);
    return us / kFrames;
}

// The stream's colour table as a palette.
bool StreamPalette(const char* path, LogPalette* palette)
{
    PAVISTREAM stream = nullptr;
    if (AVIStreamOpenFromFileA(&stream, path, streamtypeVIDEO, 0, OF_READ, nullptr) != 0)
        return false;
    LONG formatSize = 0;
    AVIStreamReadFormat(stream, 0, nullptr, &formatSize);
    std::vector<uint8_t> format(static_cast<size_t>(formatSize));
    AVIStreamReadFormat(stream, 0, format.data(), &formatSize);
    AVIStreamRelease(stream);
    const size_t header = sizeof(BITMAPINFOHEADER);
    if (format.size() < header + 4 * 256)
        return false;
    for (size_t i = 0; i < 256; ++i) {
        const uint8_t* quad = format.data() + header + 4 * i;
        palette->entries[i] = {quad[2], quad[1], quad[0], 0};
    }
    return true;
}

// Microseconds per frame of the frame source playing the whole clip into a target of that
// size and depth (holding the given palette, if any), and whether it went through its
// intermediate surface.
double FrameSource(SteppedPlatform* platform, const char* path, int width, int height, int depth,
                   const LogPalette* palette, bool* intermediate)
{
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, depth, 1, 0);
    cSurfaceRef target;
    if (!target.Create(width, height, prototype) || (palette && !target.SetPaletteEntries(palette, 0)))
        return -1;
    VideoFrameSource source(&target);
    if (source.Open(path) != 0)
        return -1;
    *intermediate = source.HasIntermediateSurface();
    source.SetState(VideoFrameSource::Playing);
    source.Step(); // the clock starts here
    const auto start = Clock::now();
    int32_t decoded = 0;
    while (source.GetState() == VideoFrameSource::Playing && source.GetCurrentFrame() < static_cast<int32_t>(kFrames)) {
        platform->now += 1000 / kRate;
        const int32_t before = source.GetCurrentFrame();
        source.Step();
        decoded += source.GetCurrentFrame() - before;
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    return decoded > 0 ? us / decoded : -1;
}

} // namespace

int main()
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    const std::string path = std::string(folder) + "video_frames_bench.avi";
    Pack::WriteFileBytes(path, MakeRle8Avi(kWidth, kHeight, kFrames, kRate, true));
    InitSurfaceLibrary();
    AVIFileInit();
    SteppedPlatform platform;
    SetVideoPlatform(&platform);

    LogPalette streamPalette;
    const bool hasPalette = StreamPalette(path.c_str(), &streamPalette);
    double alone = 1e30, read = 1e30, direct = 1e30, matched = 1e30, stretched = 1e30;
    bool directThrough = true, matchedThrough = true, stretchedThrough = false;
    for (int round = 0; round < kRounds; ++round) {
        bool through = false;
        alone = std::min(alone, DecompressAlone(path.c_str(), false));
        read = std::min(read, DecompressAlone(path.c_str(), true));
        direct = std::min(direct, FrameSource(&platform, path.c_str(), kWidth, kHeight, 8, nullptr, &through));
        directThrough = through;
        matched = std::min(matched, FrameSource(&platform, path.c_str(), kWidth, kHeight, 8, &streamPalette, &through));
        matchedThrough = through;
        stretched = std::min(stretched,
                             FrameSource(&platform, path.c_str(), 2 * kWidth, 2 * kHeight, 32, nullptr, &through));
        stretchedThrough = through;
    }
    SetVideoPlatform(nullptr);
    AVIFileExit();
    ExitSurfaceLibrary();
    DeleteFileA(path.c_str());
    if (!hasPalette || alone <= 0 || read <= 0 || direct <= 0 || matched <= 0 || stretched <= 0 || directThrough ||
        matchedThrough || !stretchedThrough) {
        std::printf("a case failed to run (%.1f, %.1f, %.1f, %.1f, %.1f us)\n", alone, read, direct, matched, stretched);
        return 1;
    }
    std::printf("%d x %d RLE8, %u frames, best of %d rounds, us per frame\n", kWidth, kHeight, kFrames, kRounds);
    std::printf("ICDecompress alone           %8.1f\n", alone);
    std::printf("AVIStreamRead, ICDecompress  %8.1f  (%.2fx)\n", read, read / alone);
    std::printf("frame source, straight       %8.1f  (%.2fx)\n", direct, direct / alone);
    std::printf("  target in stream's palette %8.1f  (%.2fx)\n", matched, matched / alone);
    std::printf("frame source, stretched x2   %8.1f  (%.2fx)\n", stretched, stretched / alone);
    return 0;
}
