// The frame source over the system's AVIFile and Cinepak decompressor: a 24-bit stream that it
// asks the decompressor for at 32 bits, to stretch onto a 32-bit target, gives the target the
// pixels of the stream's own 24-bit frames converted, bit for bit.
#include "media/VideoFrameSource.h"
#include "media/VideoPlatform.h"
#include "surface/DibHeader.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "tests/media/win32/SteppedVideoPlatform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The system's seam with, when asked, no decompressor for 32-bit output; it keeps the depth of
// the last output asked for.
class OutputPlatform final : public SteppedVideoPlatform {
public:
    std::unique_ptr<VideoDecoder> LocateDecoder(uint32_t handler, const BitmapInfoHeader* input,
                                                const BitmapInfoHeader* output) override
    {
        if (refuse32 && output->biBitCount == 32)
            return nullptr;
        outputBits = output->biBitCount;
        return SteppedVideoPlatform::LocateDecoder(handler, input, output);
    }

    bool refuse32 = false;
    int outputBits = 0;
};

// The 640 x 480 x 32 target after the first frames of the clip, as raw pixels.
std::vector<uint32_t> PlayedTarget(OutputPlatform* platform, int width, int height)
{
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, 32, 1, 0);
    cSurfaceRef target;
    EXPECT_NE(target.Create(width, height, prototype), nullptr);
    VideoFrameSource source(&target);
    EXPECT_EQ(source.Open(CINEPAK_CLIP), 0);
    source.SetState(VideoFrameSource::Playing);
    platform->now = 0;
    source.Step();
    for (int step = 0; step < 12; ++step) {
        platform->now += 34;
        source.Step();
    }
    EXPECT_EQ(source.GetCurrentFrame(), 11);  // 408 ms at 29 frames a second
    std::vector<uint32_t> pixels;
    const SurfaceInfo& info = target.Surface()->Info();
    target.LockBits();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t raw = 0;
            std::memcpy(&raw, info.Row(y) + 4 * x, 4);
            pixels.push_back(raw);
        }
    target.UnlockBits(nullptr);
    return pixels;
}

TEST(VideoDecoderOutput, CinepakAtThirtyTwoBitsEqualsItsTwentyFourBitFramesConverted)
{
#ifndef CINEPAK_CLIP
    GTEST_SKIP() << "no Cinepak clip: ffmpeg was not found at build time";
#else
    InitSurfaceLibrary();
    OutputPlatform platform;
    SetVideoPlatform(&platform);
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{320, 240}, std::pair{427, 301}}) {
        SCOPED_TRACE(width);
        platform.refuse32 = false;
        const std::vector<uint32_t> wide = PlayedTarget(&platform, width, height);
        EXPECT_EQ(platform.outputBits, 32);
        platform.refuse32 = true;
        const std::vector<uint32_t> converted = PlayedTarget(&platform, width, height);
        EXPECT_EQ(platform.outputBits, 24);
        ASSERT_EQ(wide.size(), converted.size());
        size_t differing = 0, lit = 0;
        for (size_t i = 0; i < wide.size(); ++i) {
            differing += wide[i] != converted[i];
            lit += converted[i] != 0;
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_GT(lit, wide.size() / 2);  // the clip's picture, not a blank target
    }
    SetVideoPlatform(nullptr);
    ExitSurfaceLibrary();
#endif
}

} // namespace
