// The video frame source over a fake AVIFile and decompressor: pacing by the clock, direct and
// intermediate decoding, palettes, seeks, the ends of the stream and malformed records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "media/VideoFrameSource.h"
#include "media/VideoPlatform.h"
#include "surface/DibHeader.h"
#include "surface/PixelOps.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"

namespace {

struct FakeMedium {
    std::vector<uint8_t> format;
    VideoStreamInfo info;
    bool hasDecoder = true;
    bool beginFails = false;
    bool laterFramesWriteOneRow = false;  // frames after the first write only their first row
    int refusedOutputBits = 0;            // no decompressor writes this depth
    bool widens = false;                  // 32-bit output holds 0 in every fourth byte
};

// The log of one run: frames read and decoded, palettes given, and a hook run at each decode.
struct FakeLog {
    std::vector<int32_t> decoded;
    int palettesGiven = 0;
    BitmapInfoHeader output = {};
    std::function<void()> onDecode;
};

FakeMedium g_medium;
FakeLog g_log;
uint32_t g_now = 1000;

class FakeStream final : public VideoStream {
public:
    bool ReadFormat(std::vector<uint8_t>* format) override
    {
        *format = g_medium.format;
        return true;
    }
    bool GetInfo(VideoStreamInfo* info) override
    {
        *info = g_medium.info;
        return true;
    }
    bool ReadFrame(int32_t frame, void* buffer, uint32_t size, uint32_t* bytes) override
    {
        if (frame < 0 || frame >= g_medium.info.length || size < 4)
            return false;
        std::memcpy(buffer, &frame, 4);
        *bytes = 4;
        return true;
    }
};

// Fills every byte of the frame with the frame number + 1.
class FakeDecoder final : public VideoDecoder {
public:
    bool Begin() override { return !g_medium.beginFails; }
    void SetPalette(const BitmapInfoHeader*) override { ++g_log.palettesGiven; }
    bool Decompress(const BitmapInfoHeader* input, const void* data,
                    const BitmapInfoHeader* output, void* bits) override
    {
        int32_t frame = 0;
        EXPECT_EQ(input->biSizeImage, 4u);
        std::memcpy(&frame, data, 4);
        g_log.decoded.push_back(frame);
        g_log.output = *output;
        const int rows = output->biHeight < 0 ? -output->biHeight : output->biHeight;
        const size_t rowBytes = static_cast<size_t>(GetDIBRowBytes(output->biWidth, output->biBitCount));
        if (g_medium.laterFramesWriteOneRow && frame > 0)
            std::memset(bits, frame + 1, rowBytes);
        else
            std::memset(bits, frame + 1, rowBytes * rows);
        if (g_medium.widens && output->biBitCount == 32)
            for (size_t i = 3; i < rowBytes * rows; i += 4)
                static_cast<uint8_t*>(bits)[i] = 0;
        if (g_log.onDecode)
            g_log.onDecode();
        return true;
    }
};

class FakeVideoPlatform final : public VideoPlatform {
public:
    void Init() override { ++inits; }
    void Exit() override { --inits; }
    std::unique_ptr<VideoStream> OpenVideoStream(const char* path) override
    {
        if (std::string(path) == "missing.avi")
            return nullptr;
        return std::make_unique<FakeStream>();
    }
    std::unique_ptr<VideoDecoder> LocateDecoder(uint32_t handler, const BitmapInfoHeader*,
                                                const BitmapInfoHeader* output) override
    {
        EXPECT_EQ(handler, 0x43565343u);
        if (!g_medium.hasDecoder || output->biBitCount == g_medium.refusedOutputBits)
            return nullptr;
        return std::make_unique<FakeDecoder>();
    }
    uint32_t Now() override { return g_now; }
    int inits = 0;
};

// A format block of width x height x bits with colours table entries (entry i is i, 2i, 3i).
std::vector<uint8_t> Format(int32_t width, int32_t height, uint16_t bits, int colours = 0)
{
    BitmapInfoHeader h = {};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = 0x43565343;
    std::vector<uint8_t> block(40 + 4 * static_cast<size_t>(colours));
    std::memcpy(block.data(), &h, 40);
    for (int i = 0; i < colours; ++i) {
        block[40 + 4 * i] = static_cast<uint8_t>(3 * i);
        block[41 + 4 * i] = static_cast<uint8_t>(2 * i);
        block[42 + 4 * i] = static_cast<uint8_t>(i);
    }
    return block;
}

class VideoFrameSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSurfaceLibrary();
        SetVideoPlatform(&m_platform);
        ResetMedium();
    }
    static void ResetMedium()
    {
        g_medium = FakeMedium();
        g_medium.format = Format(16, 8, 24);
        g_medium.info.handler = 0x43565343;
        g_medium.info.rate = 30;
        g_medium.info.scale = 1;
        g_medium.info.length = 300;
        g_log = FakeLog();
        g_now = 1000;
    }
    void TearDown() override
    {
        SetVideoPlatform(nullptr);
        EXPECT_EQ(m_platform.inits, 0);
        ExitSurfaceLibrary();
    }

    static void MakeTarget(cSurfaceRef* target, int width, int height, int depth)
    {
        cSurfaceRef* prototype = nullptr;
        GetPrototypeSurface(&prototype, depth, 1, 0);
        ASSERT_NE(target->Create(width, height, prototype), nullptr);
    }

    // An 8-bit target whose own palette has entry i = (255 - i, 7, 9).
    static void MakeTargetOfItsOwnPalette(cSurfaceRef* target, int width, int height)
    {
        MakeTarget(target, width, height, 8);
        LogPalette own;
        for (int i = 0; i < 256; ++i)
            own.entries[i] = {static_cast<uint8_t>(255 - i), 7, 9, 0};
        target->SetPaletteEntries(&own, 0);
    }

    FakeVideoPlatform m_platform;
};

TEST_F(VideoFrameSourceTest, PacesFramesByTheClockWithoutLosingFractions)
{
    struct Case {
        const char* name;
        uint32_t rate, scale;
        uint32_t step;   // ms between steps
        uint32_t total;  // ms of clock time
        int32_t frame;   // current frame then
    };
    const Case cases[] = {
        {"29.97 in one step", 30000, 1001, 1000, 1000, 29},
        {"29.97 in 1 ms steps", 30000, 1001, 1, 1000, 29},
        {"30 in 1 ms steps", 30, 1, 1, 1000, 30},
        {"30 at the 51 ms pump", 30, 1, 51, 2040, 61},
        {"15 in 7 ms steps over 2 s", 15, 1, 7, 2002, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_medium.info.rate = c.rate;
        g_medium.info.scale = c.scale;
        g_log = FakeLog();
        cSurfaceRef target;
        MakeTarget(&target, 16, 8, 24);
        VideoFrameSource source(&target);
        ASSERT_EQ(source.Open("clip.avi"), 0);
        source.SetState(VideoFrameSource::Playing);
        EXPECT_EQ(source.Step(), 1);  // the clock starts here
        for (uint32_t t = c.step; t <= c.total; t += c.step) {
            g_now += c.step;
            EXPECT_EQ(source.Step(), 1);
        }
        EXPECT_EQ(source.GetCurrentFrame(), c.frame);
        ASSERT_EQ(static_cast<int32_t>(g_log.decoded.size()), c.frame);
        for (int32_t i = 0; i < c.frame; ++i)
            ASSERT_EQ(g_log.decoded[i], i);
    }
}

TEST_F(VideoFrameSourceTest, DecodesStraightIntoATargetOfTheStreamsSizeAndDepth)
{
    struct Case {
        const char* name;
        int width, height, depth;
        std::vector<uint8_t> format;
        bool intermediate;
    };
    const Case cases[] = {
        {"same size and depth", 16, 8, 24, Format(16, 8, 24), false},
        {"top-down stream", 16, 8, 24, Format(16, -8, 24), false},
        {"16-bit stream, 15-bit target", 16, 8, 15, Format(16, 8, 16), false},
        {"larger target", 32, 16, 24, Format(16, 8, 24), true},
        {"other depth", 16, 8, 32, Format(16, 8, 24), true},
        {"16-bit stream, 16-bit target", 16, 8, 16, Format(16, 8, 16), true},
        {"larger target of another depth", 40, 20, 32, Format(16, 8, 24), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_medium.format = c.format;
        cSurfaceRef target;
        MakeTarget(&target, c.width, c.height, c.depth);
        target.Clear(0);
        VideoFrameSource source(&target);
        ASSERT_EQ(source.Open("clip.avi"), 0);
        EXPECT_EQ(source.HasIntermediateSurface(), c.intermediate);
        source.SetState(VideoFrameSource::Playing);
        source.Step();
        g_now += 100;  // three frames
        EXPECT_EQ(source.Step(), 1);
        EXPECT_EQ(source.GetCurrentFrame(), 3);
        // The decoder wrote the surface's rows; the last frame (2) fills bytes with 3.
        EXPECT_EQ(g_log.output.biWidth, 16);
        EXPECT_EQ(std::abs(g_log.output.biHeight), 8);
        uint32_t pixel = 0;
        ASSERT_TRUE(target.GetPixel(c.width - 1, c.height - 1, &pixel));
        EXPECT_NE(pixel, 0u);
        ASSERT_TRUE(target.GetPixel(0, 0, &pixel));
        EXPECT_NE(pixel, 0u);
        // Bytes of 3 are grey 3 wherever no bits are lost.
        if (c.depth >= 24 && c.format[14] == 24)
            for (const int x : {0, c.width / 2, c.width - 1})
                for (const int y : {0, c.height / 2, c.height - 1}) {
                    ASSERT_TRUE(target.GetPixel(x, y, &pixel));
                    EXPECT_EQ(pixel, 0x030303u) << x << ", " << y;
                }
    }
}

// A 24-bit stream onto a 32-bit target through the intermediate surface is decoded at 32 bits
// when the decompressor writes them as the conversion would, the fourth bytes 0 (the first
// frame shows it, and the surface is cleared after); else at 24 bits. Either way the target
// gets the same pixels.
TEST_F(VideoFrameSourceTest, TwentyFourBitStreamsOntoThirtyTwoBitTargetsAreDecodedAtThirtyTwoWhereThatIsExact)
{
    struct Case {
        const char* name;
        int width, height, depth, streamBits;
        bool widens;
        int refused;
        uint16_t outputBits;
    };
    const Case cases[] = {
        {"widening decompressor", 32, 16, 32, 24, true, 0, 32},
        {"same size, widening decompressor", 16, 8, 32, 24, true, 0, 32},
        {"fourth bytes written", 32, 16, 32, 24, false, 0, 24},
        {"32-bit output refused", 32, 16, 32, 24, true, 32, 24},
        {"24-bit target", 32, 16, 24, 24, true, 0, 24},
        {"16-bit stream", 32, 16, 32, 16, true, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetMedium();
        g_medium.format = Format(16, 8, static_cast<uint16_t>(c.streamBits));
        g_medium.widens = c.widens;
        g_medium.refusedOutputBits = c.refused;
        g_medium.laterFramesWriteOneRow = true;
        cSurfaceRef target;
        MakeTarget(&target, c.width, c.height, c.depth);
        VideoFrameSource source(&target);
        ASSERT_EQ(source.Open("clip.avi"), 0);
        EXPECT_TRUE(source.HasIntermediateSurface());
        // Frame 1 writes only its first row: the rest of the intermediate surface is as new,
        // cleared after the first frame shown at 32 bits (on the host a new surface's memory
        // is not cleared).
        source.SeekToFrame(1);
        source.SetState(VideoFrameSource::Playing);
        source.Step();
        g_now += 34;
        source.Step();
        ASSERT_EQ(g_log.decoded.back(), 1);
        EXPECT_EQ(g_log.output.biBitCount, c.outputBits);
        // The first row of the decoder's memory: the frame's last row when it is bottom-up.
        const int writtenRow = g_log.output.biHeight > 0 ? 7 : 0;
        const uint32_t pixel = c.streamBits == 24 ? 0x020202u : ColorToRaw(4, RawToColor(1, 0x0202));
        const SurfaceInfo& info = target.Surface()->Info();
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                uint32_t raw = 0;
                std::memcpy(&raw, info.Row(y) + x * info.bytesPerPixel, static_cast<size_t>(info.bytesPerPixel));
                if (y * 8 / c.height == writtenRow) {
                    ASSERT_EQ(raw, pixel) << x << ", " << y;
                } else if (c.outputBits == 32) {
                    ASSERT_EQ(raw, 0u) << x << ", " << y;
                }
            }
    }
}

TEST_F(VideoFrameSourceTest, PalettedStreamsDecodeWithTheirPaletteAndGiveTheTargetsBack)
{
    g_medium.format = Format(16, 8, 8, 2);  // only two entries in the block
    cSurfaceRef target;
    MakeTargetOfItsOwnPalette(&target, 16, 8);
    PaletteEntry own[256];
    target.GetPaletteEntries(own, 0, 256);
    VideoFrameSource source(&target);
    ASSERT_EQ(source.Open("clip.avi"), 0);
    EXPECT_FALSE(source.HasIntermediateSurface());
    EXPECT_EQ(g_log.palettesGiven, 1);
    std::vector<PaletteEntry> atDecode(256);
    g_log.onDecode = [&] { target.GetPaletteEntries(atDecode.data(), 0, 256); };
    source.SetState(VideoFrameSource::Playing);
    source.Step();
    g_now += 34;
    source.Step();
    ASSERT_EQ(g_log.decoded.size(), 1u);
    // The target holds the stream's palette while a frame is decoded into it (entry 1 is
    // (1, 2, 3)), and its own again afterwards.
    PaletteEntry after[256];
    target.GetPaletteEntries(after, 0, 256);
    EXPECT_EQ(atDecode[1].Color(), PaletteEntry({1, 2, 3, 0}).Color());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(after[i].Color(), own[i].Color()) << i;
    // It keeps the stream's indices: frame 0 wrote 1 and frame 1 writes 2, whatever colours
    // the target's own palette gives them.
    uint32_t index = 0;
    ASSERT_TRUE(target.GetPixelIndex(3, 3, &index));
    EXPECT_EQ(index, 1u);
    g_now += 34;
    source.Step();
    ASSERT_EQ(g_log.decoded.size(), 2u);
    source.Step();
    ASSERT_TRUE(target.GetPixelIndex(3, 3, &index));
    EXPECT_EQ(index, 2u);
}

TEST_F(VideoFrameSourceTest, PixelsAFrameLeavesKeepTheirIndexOrColourInATargetOfItsOwnPalette)
{
    // Frame 0 writes every pixel with the stream's index 1, frames 1 and 2 only their first
    // row. Straight into the target the pixels keep the stream's indices, 3 in the first row
    // and 1 in the others. Through the intermediate surface (twice the size: rows 2 y and
    // 2 y + 1 come from row y) each frame's colours are mapped once to the target's palette:
    // index 1 (1, 2, 3) is the target's 254 (1, 7, 9), index 3 (3, 6, 9) the library's
    // nearest, 247 (8, 7, 9); the other rows are not mapped a second time.
    const struct {
        int scale;
        uint32_t firstRow, otherRows;
    } cases[] = {{1, 3, 1}, {2, 247, 254}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        ResetMedium();
        g_medium.format = Format(16, 8, 8, 3);
        g_medium.laterFramesWriteOneRow = true;
        cSurfaceRef target;
        MakeTargetOfItsOwnPalette(&target, 16 * c.scale, 8 * c.scale);
        VideoFrameSource source(&target);
        ASSERT_EQ(source.Open("clip.avi"), 0);
        EXPECT_EQ(source.HasIntermediateSurface(), c.scale != 1);
        source.SetState(VideoFrameSource::Playing);
        source.Step();
        for (int step = 0; step < 3; ++step) {
            g_now += 34;
            source.Step();
        }
        ASSERT_EQ(g_log.decoded.size(), 3u);
        // The decoder's first row is the frame's bottom row when the output is bottom-up.
        const int firstRow = g_log.output.biHeight > 0 ? 7 : 0;
        for (int y = 0; y < 8 * c.scale; ++y) {
            uint32_t index = 0;
            ASSERT_TRUE(target.GetPixelIndex(5, y, &index));
            EXPECT_EQ(index, y / c.scale == firstRow ? c.firstRow : c.otherRows) << y;
        }
    }
}

// Deeper streams stretched onto an 8-bit target of a palette of its own take the nearest of
// its colours, as the library's own stretch of the decoded frame does: the stream has no
// palette to map from. Paletted streams take the stream's colours mapped once.
TEST_F(VideoFrameSourceTest, StretchedFramesOnAnEightBitTargetTakeItsNearestColours)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> format;
    };
    const Case cases[] = {{"24-bit stream", Format(16, 8, 24)},
                          {"16-bit stream", Format(16, 8, 16)},
                          {"8-bit stream", Format(16, 8, 8, 256)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetMedium();
        g_medium.format = c.format;
        cSurfaceRef target;
        MakeTargetOfItsOwnPalette(&target, 32, 16);
        VideoFrameSource source(&target);
        ASSERT_EQ(source.Open("clip.avi"), 0);
        ASSERT_TRUE(source.HasIntermediateSurface());
        source.SetState(VideoFrameSource::Playing);
        source.Step();
        g_now += 34;
        source.Step();
        ASSERT_EQ(g_log.decoded.size(), 1u);
        // The frame the decoder wrote (bytes of 1), stretched by the library.
        const int bits = c.format[14];
        cSurfaceRef frame, expected;
        MakeTarget(&frame, 16, 8, bits == 16 ? 15 : bits);
        MakeTargetOfItsOwnPalette(&expected, 32, 16);
        if (bits == 8) {
            LogPalette stream;
            for (int i = 0; i < 256; ++i)
                stream.entries[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(3 * i), 0};
            ASSERT_TRUE(frame.SetPaletteEntries(&stream, 0));
            const SurfaceInfo& info = frame.Surface()->Info();
            for (int y = 0; y < 8; ++y)
                std::memset(info.Row(y), 1, 16);
            cSurfaceRef deep;
            MakeTarget(&deep, 16, 8, 32);
            ASSERT_TRUE(frame.StretchTo(&deep, 0));
            ASSERT_TRUE(deep.StretchTo(&expected, 0));
        } else {
            const SurfaceInfo& info = frame.Surface()->Info();
            for (int y = 0; y < 8; ++y)
                std::memset(info.Row(y), 1, static_cast<size_t>(16 * info.bytesPerPixel));
            ASSERT_TRUE(frame.StretchTo(&expected, 0));
        }
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                uint32_t got = 0, want = 0;
                ASSERT_TRUE(target.GetPixelIndex(x, y, &got));
                ASSERT_TRUE(expected.GetPixelIndex(x, y, &want));
                ASSERT_EQ(got, want) << x << ", " << y;
            }
    }
}

TEST_F(VideoFrameSourceTest, SeeksEndsAndBackwards)
{
    cSurfaceRef target;
    MakeTarget(&target, 16, 8, 24);
    VideoFrameSource source(&target);
    ASSERT_EQ(source.Open("clip.avi"), 0);
    EXPECT_EQ(source.GetState(), VideoFrameSource::Stopped);
    EXPECT_EQ(source.Step(), 0);
    EXPECT_EQ(source.FrameToTime(45), 1500);
    EXPECT_EQ(source.TimeToFrame(1500), 45);

    // A seek while playing continues from the sought frame with the clock restarted.
    source.SetState(VideoFrameSource::Playing);
    source.Step();
    g_now += 334;
    source.Step();
    EXPECT_EQ(source.GetCurrentFrame(), 10);
    source.SeekToFrame(100);
    g_now += 5000;
    g_log.decoded.clear();
    EXPECT_EQ(source.Step(), 1);
    EXPECT_TRUE(g_log.decoded.empty());
    g_now += 100;
    source.Step();
    EXPECT_EQ(source.GetCurrentFrame(), 103);
    EXPECT_EQ(g_log.decoded, (std::vector<int32_t>{100, 101, 102}));

    // Paused: the clock follows, nothing is decoded, and play goes on from there.
    source.SetState(VideoFrameSource::Paused);
    g_now += 10000;
    EXPECT_EQ(source.Step(), 1);
    source.SetState(VideoFrameSource::Playing);
    g_now += 34;
    source.Step();
    EXPECT_EQ(source.GetCurrentFrame(), 104);

    // Backwards: the frames down from the current one.
    g_log.decoded.clear();
    source.SetState(VideoFrameSource::PlayingBackwards);
    source.SeekToFrame(5);
    source.Step();
    g_now += 100;
    source.Step();
    EXPECT_EQ(source.GetCurrentFrame(), 2);
    EXPECT_EQ(g_log.decoded, (std::vector<int32_t>{5, 4, 3}));
    g_now += 1000;
    source.Step();
    EXPECT_EQ(source.GetState(), VideoFrameSource::Stopped);
    EXPECT_EQ(source.GetCurrentFrame(), 0);

    // Playing from the end stops at the first step.
    source.SeekToFrame(300);
    source.SetState(VideoFrameSource::Playing);
    EXPECT_EQ(source.Step(), 1);
    EXPECT_EQ(source.GetState(), VideoFrameSource::Stopped);
    EXPECT_EQ(source.GetCurrentFrame(), 300);

    // The end reached while playing decodes the last frames and stops.
    source.SeekToFrame(298);
    source.SetState(VideoFrameSource::Playing);
    source.Step();
    g_now += 1000;
    g_log.decoded.clear();
    source.Step();
    EXPECT_EQ(source.GetState(), VideoFrameSource::Stopped);
    EXPECT_EQ(g_log.decoded, (std::vector<int32_t>{298, 299}));

    source.Close();
    EXPECT_EQ(source.GetState(), VideoFrameSource::Closed);
    EXPECT_EQ(source.Step(), 0);
}

TEST_F(VideoFrameSourceTest, RefusesMediaItCannotPlay)
{
    struct Case {
        const char* name;
        std::function<void(FakeMedium&)> change;
        const char* file;
    };
    auto header = [](FakeMedium& m) { return reinterpret_cast<BitmapInfoHeader*>(m.format.data()); };
    const Case cases[] = {
        {"no video stream", [](FakeMedium&) {}, "missing.avi"},
        {"scale 0", [](FakeMedium& m) { m.info.scale = 0; }, "clip.avi"},
        {"rate below the scale", [](FakeMedium& m) { m.info.rate = 1; m.info.scale = 2; }, "clip.avi"},
        {"2000 frames a second", [](FakeMedium& m) { m.info.rate = 2000; }, "clip.avi"},
        {"negative length", [](FakeMedium& m) { m.info.length = -1; }, "clip.avi"},
        {"short format block", [](FakeMedium& m) { m.format.resize(30); }, "clip.avi"},
        {"header size past the block", [&](FakeMedium& m) { header(m)->biSize = 44; }, "clip.avi"},
        {"header size below 40", [&](FakeMedium& m) { header(m)->biSize = 20; }, "clip.avi"},
        {"width 0", [&](FakeMedium& m) { header(m)->biWidth = 0; }, "clip.avi"},
        {"negative width", [&](FakeMedium& m) { header(m)->biWidth = -16; }, "clip.avi"},
        {"height 0", [&](FakeMedium& m) { header(m)->biHeight = 0; }, "clip.avi"},
        {"lowest height", [&](FakeMedium& m) { header(m)->biHeight = INT32_MIN; }, "clip.avi"},
        {"huge frame", [&](FakeMedium& m) { header(m)->biWidth = 30000; header(m)->biHeight = 30000; }, "clip.avi"},
        {"4 bits per pixel", [&](FakeMedium& m) { header(m)->biBitCount = 4; }, "clip.avi"},
        {"huge suggested buffer", [](FakeMedium& m) { m.info.suggestedBufferSize = 0xFFFFFFFF; }, "clip.avi"},
        {"no decompressor", [](FakeMedium& m) { m.hasDecoder = false; }, "clip.avi"},
        {"decompression cannot begin", [](FakeMedium& m) { m.beginFails = true; }, "clip.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetMedium();
        c.change(g_medium);
        cSurfaceRef target;
        MakeTarget(&target, 16, 8, 24);
        VideoFrameSource source(&target);
        EXPECT_EQ(source.Open(c.file), -1);
        EXPECT_EQ(source.GetState(), VideoFrameSource::Closed);
        EXPECT_EQ(source.GetFrameCount(), 0);
        EXPECT_EQ(source.Step(), 0);
    }
}

} // namespace
