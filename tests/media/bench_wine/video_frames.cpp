// Time per frame of the video frame source under Wine against the decompressor alone, in one
// run, on 320 x 240 clips: RLE8 (runs of 4 pixels, made here) and, when the build made them
// with ffmpeg, MS Video 1 and Cinepak clips of a moving test picture. For each clip, in rounds: ICDecompress of
// frames read beforehand into a buffer of the stream's format; the same with each frame read
// just before; the frame source decoding straight into a Surface of the stream's size and depth
// (for RLE8 with a palette of its own, which it gets back after each frame, and with the
// stream's palette); the frame source decoding into its intermediate surface and stretching it over a
// 640 x 480 32-bit Surface (for RLE8 also over a 640 x 480 8-bit Surface of a palette of its
// own, each frame's indices mapped to it); that stretch alone; and the floor of every stretched
// case: each frame read and decompressed as alone, then the 640 x 480 32-bit target written
// once with the fastest stores (any stretch onto it writes it whole). Last, the ways of writing
// that target alone: plain 32-bit stores, memset, rep stosb, 16 and 32-byte vector stores and
// non-temporal ones. A clock of the seam advances one frame per step, so that every step decodes
// one frame. Google Benchmark has no Windows build here: this program times rounds of the cases
// in turn and prints each case's best, median and worst round, and its ratio to the
// decompressor alone.
#include <windows.h>
#include <vfw.h>

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "media/VideoFrameSource.h"
#include "media/VideoPlatform.h"
#include "surface/PixelOpsAvx2.h"
#include "surface/Surface.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "tests/media/AviFixture.h"
#include "tests/media/win32/SteppedVideoPlatform.h"
#include "tools/pack/ContainerWriter.h"

namespace {

constexpr int32_t kWidth = 320, kHeight = 240;
constexpr uint32_t kRleFrames = 240, kRleRate = 25;
constexpr int kRounds = 11;

using Clock = std::chrono::steady_clock;

// Ways of writing n bytes (a multiple of 64, from a 32-byte boundary) with the 32-bit value v.
// Plain stores are volatile, so that the compiler neither vectorises them nor calls memset.
void FillPlain(uint8_t* p, size_t n, uint32_t v)
{
    auto* q = reinterpret_cast<volatile uint32_t*>(p);
    for (size_t i = 0; i < n / 4; ++i)
        q[i] = v;
}

void FillMemset(uint8_t* p, size_t n, uint32_t v) { std::memset(p, static_cast<int>(v & 0xFF), n); }

void FillRepStosb(uint8_t* p, size_t n, uint32_t v)
{
    asm volatile("rep stosb" : "+D"(p), "+c"(n) : "a"(v) : "memory");
}

// The vector stores fill a 64-byte line per step, so that each way issues its stores alike;
// the non-temporal ones go past the caches, and the fence that ends each is theirs.
template <bool Streaming> __attribute__((always_inline)) inline void Store(uint8_t* at, __m128i x)
{
    if constexpr (Streaming)
        _mm_stream_si128(reinterpret_cast<__m128i*>(at), x);
    else
        _mm_store_si128(reinterpret_cast<__m128i*>(at), x);
}

template <bool Streaming> __attribute__((target("avx2"), always_inline)) inline void Store(uint8_t* at, __m256i x)
{
    if constexpr (Streaming)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(at), x);
    else
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), x);
}

template <bool Streaming> void FillSse2(uint8_t* p, size_t n, uint32_t v)
{
    const __m128i x = _mm_set1_epi32(static_cast<int>(v));
    for (size_t i = 0; i < n; i += 64) {
        Store<Streaming>(p + i, x);
        Store<Streaming>(p + i + 16, x);
        Store<Streaming>(p + i + 32, x);
        Store<Streaming>(p + i + 48, x);
    }
    _mm_sfence();
}

template <bool Streaming> __attribute__((target("avx2"))) void FillAvx2(uint8_t* p, size_t n, uint32_t v)
{
    const __m256i x = _mm256_set1_epi32(static_cast<int>(v));
    for (size_t i = 0; i < n; i += 64) {
        Store<Streaming>(p + i, x);
        Store<Streaming>(p + i + 32, x);
    }
    _mm_sfence();
}

using FillFunction = void (*)(uint8_t*, size_t, uint32_t);

// The fastest way measured here (32-byte stores; rep stosb is as fast), for the floor cases.
FillFunction FastestFill() { return HasAvx2() ? FillAvx2<false> : FillRepStosb; }

// A surface's pixel memory, locked while the object lives: from its lowest address, whichever
// way its rows run.
class LockedPixels {
public:
    explicit LockedPixels(cSurfaceRef* surface) : m_surface(surface)
    {
        m_surface->LockBits();
        const SurfaceInfo& info = m_surface->Surface()->Info();
        m_bits = info.bottomUp ? info.Row(info.height - 1) : info.row0;
        m_bytes = static_cast<size_t>(info.pitch) * static_cast<size_t>(info.height);
    }
    ~LockedPixels() { m_surface->UnlockBits(m_bits); }
    LockedPixels(const LockedPixels&) = delete;
    LockedPixels& operator=(const LockedPixels&) = delete;

    uint8_t* Bits() const { return m_bits; }
    size_t Bytes() const { return m_bytes; }

private:
    cSurfaceRef* m_surface;
    uint8_t* m_bits = nullptr;
    size_t m_bytes = 0;
};

// A clip's format block, handler, rate and compressed frames, read once.
struct Clip {
    std::string path;
    std::vector<uint8_t> format;
    DWORD handler = 0;
    DWORD rate = 0, scale = 1;
    std::vector<std::vector<uint8_t>> frames;

    const BITMAPINFOHEADER* Header() const { return reinterpret_cast<const BITMAPINFOHEADER*>(format.data()); }
    int Depth() const { return Header()->biBitCount == 16 ? 15 : Header()->biBitCount; }
};

bool LoadClip(const std::string& path, Clip* clip)
{
    PAVISTREAM stream = nullptr;
    if (AVIStreamOpenFromFileA(&stream, path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr) != 0)
        return false;
    AVISTREAMINFOA info = {};
    LONG formatSize = 0;
    bool done = AVIStreamInfoA(stream, &info, sizeof info) == 0 &&
                AVIStreamReadFormat(stream, 0, nullptr, &formatSize) == 0 && formatSize >= 40;
    if (done) {
        clip->path = path;
        clip->format.resize(static_cast<size_t>(formatSize));
        AVIStreamReadFormat(stream, 0, clip->format.data(), &formatSize);
        clip->handler = info.fccHandler;
        clip->rate = info.dwRate;
        clip->scale = info.dwScale ? info.dwScale : 1;
        clip->frames.resize(info.dwLength);
        for (DWORD k = 0; k < info.dwLength && done; ++k) {
            LONG bytes = 0;
            AVIStreamRead(stream, static_cast<LONG>(k), 1, nullptr, 0, &bytes, nullptr);
            clip->frames[k].resize(static_cast<size_t>(bytes));
            done = bytes == 0 || AVIStreamRead(stream, static_cast<LONG>(k), 1, clip->frames[k].data(), bytes,
                                               nullptr, nullptr) == 0;
        }
    }
    AVIStreamRelease(stream);
    return done && !clip->frames.empty();
}

// Microseconds per frame of ICDecompress alone over the clip's frames, read beforehand, or
// with each frame read by AVIStreamRead just before (the calls that the frame source makes),
// into a buffer of the stream's own format; with a target, each frame is followed by the
// target's pixel memory written whole with the fastest stores.
double DecompressAlone(Clip& clip, bool reading, cSurfaceRef* target = nullptr)
{
    std::vector<uint8_t> inputFormat(clip.format);
    auto* input = reinterpret_cast<BITMAPINFOHEADER*>(inputFormat.data());
    std::vector<uint8_t> outputFormat(clip.format);
    auto* output = reinterpret_cast<BITMAPINFOHEADER*>(outputFormat.data());
    output->biCompression = BI_RGB;
    const LONG rowBytes = (output->biWidth * output->biBitCount + 31) / 32 * 4;
    output->biSizeImage = static_cast<DWORD>(rowBytes * std::abs(output->biHeight));
    std::vector<uint8_t> bits(output->biSizeImage);
    HIC decoder = ICLocate(ICTYPE_VIDEO, clip.handler, input, output, ICMODE_DECOMPRESS);
    if (!decoder)
        return -1;
    if (ICDecompressBegin(decoder, input, output) != ICERR_OK) {
        ICClose(decoder);
        return -1;
    }
    PAVISTREAM stream = nullptr;
    if (reading && AVIStreamOpenFromFileA(&stream, clip.path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr) != 0)
        stream = nullptr;
    std::unique_ptr<LockedPixels> written(target ? new LockedPixels(target) : nullptr);
    const FillFunction fill = FastestFill();
    const auto start = Clock::now();
    for (size_t k = 0; k < clip.frames.size(); ++k) {
        std::vector<uint8_t>& frame = clip.frames[k];
        if (stream)
            AVIStreamRead(stream, static_cast<LONG>(k), 1, frame.data(), static_cast<LONG>(frame.size()), nullptr,
                          nullptr);
        input->biSizeImage = static_cast<DWORD>(frame.size());
        ICDecompress(decoder, 0, input, frame.data(), output, bits.data());
        if (written)
            fill(written->Bits(), written->Bytes(), static_cast<uint32_t>(k));
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (stream)
        AVIStreamRelease(stream);
    ICDecompressEnd(decoder);
    ICClose(decoder);
    return reading && !stream ? -1 : us / static_cast<double>(clip.frames.size());
}

// The stream's colour table as a palette.
bool StreamPalette(const Clip& clip, LogPalette* palette)
{
    const size_t header = clip.Header()->biSize;
    if (clip.Header()->biBitCount != 8 || clip.format.size() < header + 4 * 256)
        return false;
    for (size_t i = 0; i < 256; ++i) {
        const uint8_t* quad = clip.format.data() + header + 4 * i;
        palette->entries[i] = {quad[2], quad[1], quad[0], 0};
    }
    return true;
}

// A surface of that size and depth, written whole once as a surface that has been drawn has
// been: the first writes into new pixel memory fault its pages in (300 of them for 640 x 480 x
// 32 bits, about 2 us a frame over a clip here), which the decompressor alone does not pay
// either, its buffer being filled when made.
std::unique_ptr<cSurfaceRef> MakeTarget(int width, int height, int depth, const LogPalette* palette)
{
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, depth, 1, 0);
    auto target = std::make_unique<cSurfaceRef>();
    if (!target->Create(width, height, prototype) || (palette && !target->SetPaletteEntries(palette, 0)) ||
        !target->Clear(0))
        return nullptr;
    return target;
}

// Microseconds per frame of the frame source playing the whole clip into a target of that
// size and depth (holding the given palette, if any), or -1 when it does not run or goes
// through its intermediate surface otherwise than expected.
double FrameSource(SteppedVideoPlatform* platform, const Clip& clip, int width, int height, int depth,
                   const LogPalette* palette, bool throughIntermediate)
{
    std::unique_ptr<cSurfaceRef> target = MakeTarget(width, height, depth, palette);
    if (!target)
        return -1;
    VideoFrameSource source(target.get());
    if (source.Open(clip.path.c_str()) != 0 || source.HasIntermediateSurface() != throughIntermediate)
        return -1;
    source.SetState(VideoFrameSource::Playing);
    source.Step(); // the clock starts here
    // Whole milliseconds of one frame, rounded up, so that each step advances one frame.
    const uint32_t frameMs = static_cast<uint32_t>((1000ull * clip.scale + clip.rate - 1) / clip.rate);
    const auto start = Clock::now();
    int32_t decoded = 0;
    while (source.GetState() == VideoFrameSource::Playing) {
        platform->now += frameMs;
        const int32_t before = source.GetCurrentFrame();
        source.Step();
        decoded += source.GetCurrentFrame() - before;
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    return decoded > 0 ? us / decoded : -1;
}

// Microseconds of one stretch of a surface of the stream's size and depth over the 32-bit
// target, as the frame source makes it, best of the clip's length in repetitions.
double StretchAlone(const Clip& clip)
{
    LogPalette palette;
    const bool paletted = StreamPalette(clip, &palette);
    std::unique_ptr<cSurfaceRef> frame = MakeTarget(kWidth, kHeight, clip.Depth(), paletted ? &palette : nullptr);
    std::unique_ptr<cSurfaceRef> target = MakeTarget(2 * kWidth, 2 * kHeight, 32, nullptr);
    if (!frame || !target)
        return -1;
    const auto start = Clock::now();
    for (size_t k = 0; k < clip.frames.size(); ++k)
        frame->StretchTo(target.get(), 0);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
           static_cast<double>(clip.frames.size());
}

struct Case {
    const char* name;
    std::vector<double> us;  // per round
};

// Microseconds of one write of the whole target with the given stores, over the clip length of
// a 240-frame clip in repetitions.
double FillAlone(cSurfaceRef* target, FillFunction fill)
{
    constexpr int kWrites = 240;
    LockedPixels pixels(target);
    const auto start = Clock::now();
    for (int k = 0; k < kWrites; ++k)
        fill(pixels.Bits(), pixels.Bytes(), static_cast<uint32_t>(k));
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kWrites;
}

double Best(const Case& c) { return *std::min_element(c.us.begin(), c.us.end()); }

double Median(const Case& c)
{
    std::vector<double> sorted = c.us;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
}

// Best and median round, worst round, and the ratios of the best and of the median rounds to
// the decompressor's.
void Report(const Case& c, const Case* alone)
{
    std::printf("  %-36s %7.1f %7.1f %7.1f", c.name, Best(c), Median(c),
                *std::max_element(c.us.begin(), c.us.end()));
    if (alone)
        std::printf("  %5.2fx  %5.2fx", Best(c) / Best(*alone), Median(c) / Median(*alone));
    std::printf("\n");
}

// Runs the clip's cases in turn for the rounds; false when one did not run.
bool BenchClip(SteppedVideoPlatform* platform, Clip& clip, const char* label)
{
    LogPalette streamPalette;
    const bool paletted = StreamPalette(clip, &streamPalette);
    Case alone{"ICDecompress alone", {}};
    Case read{"AVIStreamRead, ICDecompress", {}};
    Case straight{paletted ? "frame source, straight, own palette" : "frame source, straight", {}};
    Case matched{"  target in the stream's palette", {}};
    Case stretched{"frame source, stretched x2 to 32", {}};
    Case stretchedOwn{"frame source, stretched x2 to 8, own", {}};
    Case stretchOnly{"  the stretch alone", {}};
    Case floor{"  floor: read, decode, write target", {}};
    std::unique_ptr<cSurfaceRef> floorTarget = MakeTarget(2 * kWidth, 2 * kHeight, 32, nullptr);
    if (!floorTarget)
        return false;
    for (int round = 0; round < kRounds; ++round) {
        const double values[] = {
            DecompressAlone(clip, false),
            DecompressAlone(clip, true),
            FrameSource(platform, clip, kWidth, kHeight, clip.Depth(), nullptr, false),
            paletted ? FrameSource(platform, clip, kWidth, kHeight, 8, &streamPalette, false) : 1,
            FrameSource(platform, clip, 2 * kWidth, 2 * kHeight, 32, nullptr, true),
            paletted ? FrameSource(platform, clip, 2 * kWidth, 2 * kHeight, 8, nullptr, true) : 1,
            StretchAlone(clip),
            DecompressAlone(clip, true, floorTarget.get()),
        };
        if (*std::min_element(std::begin(values), std::end(values)) <= 0) {
            std::printf("%s: a case failed to run\n", label);
            return false;
        }
        Case* cases[] = {&alone, &read, &straight, &matched, &stretched, &stretchedOwn, &stretchOnly, &floor};
        static_assert(std::size(cases) == std::size(values));
        for (size_t k = 0; k < std::size(cases); ++k)
            cases[k]->us.push_back(values[k]);
    }
    std::printf("%s, %d x %d, %zu frames, %d rounds; us per frame: best, median and worst round; ratio to\n"
                "ICDecompress alone of the best rounds and of the median rounds\n",
                label, kWidth, kHeight, clip.frames.size(), kRounds);
    Report(alone, nullptr);
    Report(read, &alone);
    Report(straight, &alone);
    if (paletted)
        Report(matched, &alone);
    Report(stretched, &alone);
    if (paletted)
        Report(stretchedOwn, &alone);
    Report(stretchOnly, nullptr);
    Report(floor, &alone);
    return true;
}

// The ways of writing the 640 x 480 32-bit target whole, in rounds of each in turn.
bool BenchFills()
{
    std::unique_ptr<cSurfaceRef> target = MakeTarget(2 * kWidth, 2 * kHeight, 32, nullptr);
    if (!target)
        return false;
    const bool avx2 = HasAvx2();
    Case plain{"plain 32-bit stores", {}}, memset{"memset", {}}, stosb{"rep stosb", {}};
    Case sse2{"SSE2 16-byte stores", {}}, wide{"AVX2 32-byte stores", {}};
    Case stream{"SSE2 non-temporal stores", {}}, wideStream{"AVX2 non-temporal stores", {}};
    const std::pair<Case*, FillFunction> fills[] = {
        {&plain, FillPlain},   {&memset, FillMemset},          {&stosb, FillRepStosb},
        {&sse2, FillSse2<false>}, {&wide, avx2 ? FillAvx2<false> : nullptr}, {&stream, FillSse2<true>},
        {&wideStream, avx2 ? FillAvx2<true> : nullptr},
    };
    for (int round = 0; round < kRounds; ++round)
        for (const auto& [c, fill] : fills)
            if (fill)
                c->us.push_back(FillAlone(target.get(), fill));
    std::printf("The %d x %d 32-bit target written whole, %d rounds; us per write: best, median and worst round\n",
                2 * kWidth, 2 * kHeight, kRounds);
    for (const auto& [c, fill] : fills)
        if (fill)
            Report(*c, nullptr);
    return true;
}

} // namespace

int main()
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    const std::string path = std::string(folder) + "video_frames_bench.avi";
    Pack::WriteFileBytes(path, MakeRle8Avi(kWidth, kHeight, kRleFrames, kRleRate, true));
    InitSurfaceLibrary();
    AVIFileInit();
    SteppedVideoPlatform platform;
    SetVideoPlatform(&platform);

    const std::pair<const char*, std::string> clips[] = {
        {"RLE8", path},
#ifdef MSVIDEO1_CLIP
        {"MS Video 1", MSVIDEO1_CLIP},
#endif
#ifdef CINEPAK_CLIP
        {"Cinepak", CINEPAK_CLIP},
#endif
    };
    bool ran = true;
    for (const auto& [label, file] : clips) {
        Clip clip;
        if (!LoadClip(file, &clip) || !BenchClip(&platform, clip, label)) {
            std::printf("%s (%s) did not run\n", label, file.c_str());
            ran = false;
        }
    }
    if (!BenchFills()) {
        std::printf("the target writes did not run\n");
        ran = false;
    }
    SetVideoPlatform(nullptr);
    AVIFileExit();
    ExitSurfaceLibrary();
    DeleteFileA(path.c_str());
    return ran ? 0 : 1;
}
