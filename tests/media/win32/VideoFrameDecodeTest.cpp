// The frame source over the system's AVIFile and decompressors gives the Surface the frames of
// ffmpeg's own decode of the same clips, frame by frame through a clip, a seek back to its
// start and the whole clip again: MS Video 1 and RLE8 exactly, Cinepak within a per-channel
// tolerance (the two decoders convert its colours differently). Straight into a target of the
// stream's size and depth, and through the intermediate surface stretched x2 onto a target of
// twice the size, where each target pixel is its source pixel.
#include "media/VideoFrameSource.h"
#include "media/VideoPlatform.h"
#include "surface/Palette.h"
#include "surface/Surface.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "tests/media/AviFixture.h"
#include "tests/media/win32/SteppedVideoPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Channels = std::array<int, 3>;  // red, green, blue

// A clip and ffmpeg's decode of it: every frame, top row first, 5-5-5 words (2 bytes a pixel)
// or blue, green, red bytes (3).
struct Clip {
    const char* name;
    const char* avi;
    const char* decoded;
    int width, height;
    int pixelBytes;
    // The largest difference allowed in any channel, in the channel's own units.
    int tolerance;
};

#ifndef MSVIDEO1_DECODED
#define MSVIDEO1_CLIP nullptr
#define MSVIDEO1_DECODED nullptr
#endif
#ifndef CINEPAK_DECODED
#define CINEPAK_CLIP nullptr
#define CINEPAK_DECODED nullptr
#endif
#ifndef RLE8_DECODED
#define RLE8_CLIP nullptr
#define RLE8_DECODED nullptr
#endif

const Clip kMsVideo1{"MsVideo1", MSVIDEO1_CLIP, MSVIDEO1_DECODED, 320, 240, 2, 0};
// The system's decompressor and ffmpeg's turn Cinepak's luma and chroma into RGB by formulas
// that round apart; measured: at most 1 in a channel.
const Clip kCinepak{"Cinepak", CINEPAK_CLIP, CINEPAK_DECODED, 320, 240, 3, 1};
const Clip kRle8{"Rle8", RLE8_CLIP, RLE8_DECODED, 162, 90, 3, 0};

enum class TargetPalette { None, Stream, Own };

struct Case {
    const char* name;
    const Clip* clip;
    int depth;
    int scale;  // target side over the stream's: 1 straight, 2 through the intermediate
    TargetPalette palette;
};

// Names the case in gtest's messages.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"MsVideo1Straight", &kMsVideo1, 15, 1, TargetPalette::None},
    {"MsVideo1Doubled", &kMsVideo1, 15, 2, TargetPalette::None},
    {"CinepakStraight", &kCinepak, 24, 1, TargetPalette::None},
    {"CinepakDoubled", &kCinepak, 24, 2, TargetPalette::None},
    // The decompressor asked for 32-bit frames.
    {"CinepakDoubledAt32Bits", &kCinepak, 32, 2, TargetPalette::None},
    {"Rle8Straight", &kRle8, 8, 1, TargetPalette::Stream},
    // The target keeps its own palette; straight into it, it holds the stream's indices,
    // through the intermediate surface their colours mapped to its palette.
    {"Rle8StraightOwnPalette", &kRle8, 8, 1, TargetPalette::Own},
    {"Rle8DoubledOwnPalette", &kRle8, 8, 2, TargetPalette::Own},
    {"Rle8DoubledAt24Bits", &kRle8, 24, 2, TargetPalette::None},
};

// The RLE8 picture's palette, or the same colours in reverse order in entries 1 to 255 (the
// picture uses no index 0, which a map to an own palette never gives).
LogPalette PaletteOf(TargetPalette kind)
{
    LogPalette palette;
    for (int i = 0; i < 256; ++i) {
        const int index = kind == TargetPalette::Own && i > 0 ? 256 - i : i;
        const uint32_t c = Rle8PictureColor(static_cast<uint8_t>(index));
        palette.entries[i] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                              static_cast<uint8_t>(c >> 16), 0};
    }
    return palette;
}

Channels From555(const uint8_t* p)
{
    const int v = p[0] | p[1] << 8;
    return {v >> 10 & 31, v >> 5 & 31, v & 31};
}

Channels TargetPixel(const SurfaceInfo& info, const PaletteEntry* palette, int x, int y)
{
    const uint8_t* p = info.At(x, y);
    switch (info.depth) {
    case 8: return {palette[p[0]].red, palette[p[0]].green, palette[p[0]].blue};
    case 15: return From555(p);
    default: return {p[2], p[1], p[0]};
    }
}

std::string Show(const Channels& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

class VideoFrameDecode : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        InitSurfaceLibrary();
        SetVideoPlatform(&m_platform);
    }
    void TearDown() override
    {
        SetVideoPlatform(nullptr);
        ExitSurfaceLibrary();
    }

    // The first pixel of the target that differs from frame frame of the reference by more
    // than the tolerance, described; empty when none does. m_largest gathers the largest
    // difference seen.
    std::string Compare(cSurfaceRef* target, const Clip& clip, int scale, int32_t frame)
    {
        PaletteEntry palette[256] = {};
        if (GetParam().palette == TargetPalette::Own && scale == 1) {
            // Indices of the stream: its colours are those of the stream's palette.
            const LogPalette stream = PaletteOf(TargetPalette::Stream);
            std::copy(std::begin(stream.entries), std::end(stream.entries), palette);
        } else if (target->IsPaletted()) {
            target->GetPaletteEntries(palette, 0, 256);
        }
        const size_t frameBytes = static_cast<size_t>(clip.width) * clip.height * clip.pixelBytes;
        const uint8_t* reference = m_reference.data() + frameBytes * static_cast<size_t>(frame);
        std::string failure;
        const SurfaceInfo& info = target->Surface()->Info();
        target->LockBits();
        for (int y = 0; y < info.height && failure.empty(); ++y)
            for (int x = 0; x < info.width; ++x) {
                const uint8_t* r =
                    reference + (static_cast<size_t>(y / scale) * clip.width + x / scale) * clip.pixelBytes;
                const Channels expected = clip.pixelBytes == 2 ? From555(r) : Channels{r[2], r[1], r[0]};
                const Channels actual = TargetPixel(info, palette, x, y);
                int difference = 0;
                for (int c = 0; c < 3; ++c)
                    difference = std::max(difference, std::abs(actual[c] - expected[c]));
                m_largest = std::max(m_largest, difference);
                if (difference > clip.tolerance) {
                    failure = "frame " + std::to_string(frame) + ", pixel (" + std::to_string(x) + ", " +
                              std::to_string(y) + "): " + Show(actual) + ", ffmpeg " + Show(expected);
                    break;
                }
            }
        target->UnlockBits(nullptr);
        return failure;
    }

    // Plays count frames from the source's current frame, one a step, comparing each as it
    // is shown (the frame before the current one) and the target's palette with its own, if
    // given; false after the first that differs.
    bool PlayAndCompare(VideoFrameSource* source, cSurfaceRef* target, const LogPalette* own, int32_t count)
    {
        const Case& c = GetParam();
        const int32_t fps = source->GetFramesPerSecond();
        const int32_t first = source->GetCurrentFrame();
        source->Step();  // the clock starts here
        const uint32_t base = m_platform.now;
        for (int32_t k = 1; k <= count; ++k) {
            // Whole milliseconds, rounded up, of k frames: exactly k frames at fps.
            m_platform.now = base + static_cast<uint32_t>((k * 1000 + fps - 1) / fps);
            source->Step();
            if (source->GetCurrentFrame() != first + k) {
                ADD_FAILURE() << "at frame " << source->GetCurrentFrame() << " after " << k
                              << " frames' time from frame " << first;
                return false;
            }
            if (own) {
                LogPalette kept;
                target->GetPaletteEntries(kept.entries, 0, 256);
                if (!std::equal(std::begin(kept.entries), std::end(kept.entries), std::begin(own->entries),
                                [](const PaletteEntry& a, const PaletteEntry& b) { return a.Color() == b.Color(); })) {
                    ADD_FAILURE() << "the target lost its own palette at frame " << first + k - 1;
                    return false;
                }
            }
            const std::string failure = Compare(target, *c.clip, c.scale, first + k - 1);
            if (!failure.empty()) {
                ADD_FAILURE() << failure;
                return false;
            }
        }
        return true;
    }

    SteppedVideoPlatform m_platform;
    std::vector<uint8_t> m_reference;
    int m_largest = 0;
};

TEST_P(VideoFrameDecode, SurfaceHoldsTheReferenceDecode)
{
    const Case& c = GetParam();
    const Clip& clip = *c.clip;
    if (!clip.decoded)
        GTEST_SKIP() << "no " << clip.name << " clip: ffmpeg (or, for RLE8, a build-host C++ compiler) "
                     << "was not found at build time";
    std::ifstream in(clip.decoded, std::ios::binary);
    m_reference.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const size_t frameBytes = static_cast<size_t>(clip.width) * clip.height * clip.pixelBytes;
    ASSERT_GT(m_reference.size(), 0u) << clip.decoded;
    ASSERT_EQ(m_reference.size() % frameBytes, 0u) << clip.decoded;
    const auto frames = static_cast<int32_t>(m_reference.size() / frameBytes);

    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, c.depth, 1, 0);
    cSurfaceRef target;
    ASSERT_NE(target.Create(clip.width * c.scale, clip.height * c.scale, prototype), nullptr);
    LogPalette palette;
    if (c.palette != TargetPalette::None) {
        palette = PaletteOf(c.palette);
        ASSERT_TRUE(target.SetPaletteEntries(&palette, 0));
    }
    ASSERT_TRUE(target.Clear(0));
    VideoFrameSource source(&target);
    ASSERT_EQ(source.Open(clip.avi), 0) << clip.avi;
    EXPECT_EQ(source.HasIntermediateSurface(), c.scale != 1);
    ASSERT_EQ(source.GetFrameCount(), frames);
    source.SetState(VideoFrameSource::Playing);
    const LogPalette* own = c.palette != TargetPalette::None ? &palette : nullptr;
    // Half the clip, then, from a seek back to its first frame (a key frame), all of it.
    ASSERT_TRUE(PlayAndCompare(&source, &target, own, frames / 2));
    source.SeekToFrame(0);
    ASSERT_TRUE(PlayAndCompare(&source, &target, own, frames));
    EXPECT_EQ(source.GetState(), VideoFrameSource::Stopped);
    RecordProperty("largest_difference", m_largest);
}

INSTANTIATE_TEST_SUITE_P(Clips, VideoFrameDecode, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
