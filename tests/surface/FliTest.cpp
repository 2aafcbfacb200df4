// FLI and FLC filter: header timing and checks, every frame encoding, conversion, stepping
// and broken frames.
#include "tests/surface/FliBytes.h"

#include <gtest/gtest.h>

namespace {

// Checks the FLI and FLC decoder by feeding it files assembled in memory and comparing what the
// loader hands back. Play is the common path: it attaches a file to a loader, reads frames into
// one buffer until a read fails or the limit is reached, and keeps a copy of each frame. Colour64
// and ByteRunRows supply the usual first frame, and Sequence chains further encodings onto it, so
// that a delta changes pixels left by the frame before. The palette and seek tests drive a
// CImageLoader themselves, since Play records neither palette nor position.
constexpr int32_t W = kFliWidth, H = kFliHeight;

// Entry i is (4i, 2i, i), as COLOR_64 components (shifted left by 2 when read).
Bytes Colour64()
{
    Bytes d;
    PutLe16(d, 1);
    d.push_back(0);
    d.push_back(64);
    // Integer division drops the low bits: entry 3 is stored as 3, 1, 0 and read as 12, 4, 0, so
    // green is 4 * (i / 2) and not exactly 2i.
    for (int i = 0; i < 64; ++i) d.insert(d.end(), {uint8_t(i), uint8_t(i / 2), uint8_t(i / 4)});
    return d;
}

// Every row a BYTE_RUN of value y + 1.
Bytes ByteRunRows()
{
    Bytes d;
    // One packet per row: packet count 1, run length 8, value. Four rows make 12 bytes, with row 0
    // all 1 and row 3 all 4.
    for (int y = 0; y < H; ++y) d.insert(d.end(), {1, uint8_t(W), uint8_t(y + 1)});
    return d;
}

// A rejected file leaves delay at 0 and frames empty. end keeps -1 unless a read failed, so -1
// after a successful identify means that maxFrames stopped the loop.
struct Played {
    int32_t identify = -1;
    uint32_t delay = 0;
    std::vector<Bytes> frames;
    int32_t end = -1;
};

Played Play(const Bytes& file, int32_t depth = 0, int32_t maxFrames = 20)
{
    Played p;
    MemoryInputStream in;
    in.SetData(file.data(), uint32_t(file.size()));
    CImageLoader loader(TestManager());
    p.identify = loader.AttachStream(&in);
    if (p.identify != ImgOk) return p;
    p.delay = loader.GetFrameDelay(0);
    // Depth 0 means the image's own 8 bits. The + 1 makes 15 bits count as two bytes; for W = 8
    // the pitch is 8 at depth 0 and 32 at depth 32.
    const int32_t pitch = W * (((depth ? depth : 8) + 1) / 8);
    // The same buffer serves every read, because delta frames change only some pixels and rely on
    // the previous frame still being there. The 0xEE fill makes pixels that the first frame misses
    // stand out.
    Bytes buffer(size_t(pitch * H), 0xEE);
    for (int32_t i = 0; i < maxFrames; ++i) {
        const int32_t r = loader.ReadImage(buffer.data(), W, H, pitch, depth, nullptr, nullptr);
        if (r != ImgOk) {
            p.end = r;
            break;
        }
        p.frames.push_back(buffer);
    }
    loader.Close();
    return p;
}

TEST(Fli, HeaderTable)
{
    const Bytes first = FrameChunk({Sub(11, Colour64()), Sub(15, ByteRunRows())});
    struct Case {
        const char* name;
        Bytes file;
        int32_t identify;
        uint32_t delay;
    };
    // FLI speed counts ticks of 1/70 second, so 5 gives 5 * 1000 / 70 = 71 ms and 7 gives 100 ms;
    // FLC speed is already in milliseconds. The undersized chunk claims 2 bytes although its size
    // and type fields alone take 6.
    const Case cases[] = {
        {"FLI speed 5", Fli(0xAF11, 1, 5, {first}), ImgOk, 71},
        {"FLI speed 7", Fli(0xAF11, 1, 7, {first}), ImgOk, 100},
        {"FLC speed 40", Fli(0xAF12, 1, 40, {first}), ImgOk, 40},
        {"24-bit FLC", Fli(0xAF12, 1, 40, {first}, 24), ImgUnknownFormat, 0},
        {"no frame", Fli(0xAF12, 1, 40, {}), ImgUnknownFormat, 0},
        {"one frame without colours", Fli(0xAF12, 1, 40, {FrameChunk({})}), ImgOk, 40},
        {"chunk smaller than its header", Fli(0xAF12, 2, 40, {Bytes{2, 0, 0, 0, 0, 0}}),
         ImgUnknownFormat, 0},
        {"prefix chunk passed over", Fli(0xAF12, 1, 40, {Sub(0xF100, Bytes(10, 1)), first}), ImgOk,
         40},
    };
    for (const Case& c : cases) {
        const Played p = Play(c.file);
        EXPECT_EQ(p.identify, c.identify) << c.name;
        if (c.identify == ImgOk) {
            EXPECT_EQ(p.delay, c.delay) << c.name;
        }
    }
    // Everything but the magic number is valid here, so the rejection can come only from the
    // magic.
    Bytes notFli = Fli(0xAF13, 1, 5, {first});
    EXPECT_EQ(DecodeBytes(notFli).identify, ImgUnknownFormat);
}

TEST(Fli, PaletteFromALaterFrame)
{
    // The first frame has no colours: they come from the second, and playing starts at the first.
    Bytes colour256;
    PutLe16(colour256, 2);
    // Skips count on from the end of the previous packet. The first packet skips 5 and sets
    // entries 5 and 6; the second skips 250 from entry 7 and lands on 257. Its count byte 0 stands
    // for 256 colours, which must be read over but not stored.
    colour256.insert(colour256.end(), {5, 2, 10, 20, 30, 40, 50, 60, 250, 0});
    for (int i = 0; i < 256; ++i) colour256.insert(colour256.end(), {1, 2, 3});
    const Bytes file = Fli(0xAF12, 2, 10,
                           {FrameChunk({Sub(15, ByteRunRows())}),
                            FrameChunk({Sub(4, colour256), Sub(13, {})})});
    MemoryInputStream in;
    in.SetData(file.data(), uint32_t(file.size()));
    CImageLoader loader(TestManager());
    ASSERT_EQ(loader.AttachStream(&in), ImgOk);
    const LogPalette* pal = loader.GetPaletteEntries();
    // Type 4 colours are full 8-bit values, so 10 stays 10, whereas the components of type 11 are
    // shifted left by 2.
    EXPECT_EQ(pal->entries[5].red, 10);
    EXPECT_EQ(pal->entries[6].blue, 60);
    EXPECT_EQ(pal->entries[7].red, 0);
    EXPECT_EQ(pal->entries[255].red, 0);  // the 256-entry packet starts past 255
    Bytes buf(W * H);
    ASSERT_EQ(loader.ReadImage(buf.data(), W, H, W, 0, nullptr, nullptr), ImgOk);
    // Row 0 of the first frame holds 1. Had finding the palette left the stream at the second
    // frame, its type 13 chunk would have given 0.
    EXPECT_EQ(buf[0], 1);
    loader.Close();
}

// Five frames using every encoding, then the ring frame.
Bytes Sequence()
{
    Bytes deltaFli;  // line 1: skip 2, three literal bytes; line 2: skip 0, run of 4 x 9
    // The first word is the starting line, the second the number of lines. In this encoding a
    // positive count means literal bytes and a negative one a run: 0xFC is -4.
    PutLe16(deltaFli, 1);
    PutLe16(deltaFli, 2);
    deltaFli.insert(deltaFli.end(), {1, 2, 3, 0x21, 0x22, 0x23, 1, 0, 0xFC, 9});
    Bytes deltaFlc;  // skip 2 lines; line 2: last pixel 0x77, a literal pair and a run of pairs
    PutLe16(deltaFlc, 1);
    // Words with both top bits set are negative line skips, here -2. A word with only bit 15 set
    // carries the row's last pixel in its low byte, and a plain word is the packet count.
    PutLe16(deltaFlc, 0xFFFE);
    PutLe16(deltaFlc, 0x8077);
    PutLe16(deltaFlc, 2);
    // Counts are in pairs: skip 0 and one pair fill x 0 and 1, skip 1 passes x 2, and 0xFE (-2)
    // repeats the pair 0x51 0x52 over x 3 to 6.
    deltaFlc.insert(deltaFlc.end(), {0, 1, 0x41, 0x42, 1, 0xFE, 0x51, 0x52});
    Bytes copy(W * H);
    for (size_t i = 0; i < copy.size(); ++i) copy[i] = uint8_t(i);
    // The header says 5 frames while six chunks follow; the sixth is the ring frame that leads
    // back to the first.
    return Fli(0xAF11, 5, 5,
               {FrameChunk({Sub(11, Colour64()), Sub(15, ByteRunRows())}),
                FrameChunk({Sub(12, deltaFli)}), FrameChunk({Sub(7, deltaFlc)}),
                FrameChunk({Sub(13, {})}), FrameChunk({Sub(16, copy)}),
                FrameChunk({Sub(15, ByteRunRows())})});
}

TEST(Fli, EveryEncodingFrameByFrame)
{
    const Played p = Play(Sequence());
    ASSERT_EQ(p.identify, ImgOk);
    ASSERT_EQ(p.frames.size(), 6u);  // five frames and the ring frame
    EXPECT_EQ(p.end, ImgNoMoreFrames);
    Bytes f = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2,
               3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
    EXPECT_EQ(p.frames[0], f);
    // f is carried from frame to frame like the decoder's buffer, so only the pixels a delta
    // touches are changed here.
    f[8 + 2] = 0x21;
    f[8 + 3] = 0x22;
    f[8 + 4] = 0x23;
    for (int x = 0; x < 4; ++x) f[16 + x] = 9;
    EXPECT_EQ(p.frames[1], f);
    // x 2 of this row is left out on purpose: the FLC delta skips it, so it must still hold the 9
    // from the FLI delta.
    f[16 + 0] = 0x41;
    f[16 + 1] = 0x42;
    f[16 + 3] = 0x51;
    f[16 + 4] = 0x52;
    f[16 + 5] = 0x51;
    f[16 + 6] = 0x52;
    f[16 + 7] = 0x77;
    EXPECT_EQ(p.frames[2], f);
    EXPECT_EQ(p.frames[3], Bytes(W * H, 0));
    for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(p.frames[4][i], uint8_t(i));
    EXPECT_EQ(p.frames[5], p.frames[0]);
}

TEST(Fli, ThirtyTwoBitsPlaceThePixelsAlike)
{
    const Played p8 = Play(Sequence()), p32 = Play(Sequence(), 32);
    ASSERT_EQ(p32.frames.size(), p8.frames.size());
    for (size_t f = 0; f < p8.frames.size(); ++f) {
        Bytes expected;
        // The 8-bit result serves as the reference, so this checks placement and colour together.
        // Index 9 must become blue 8, green 16, red 36; 0x77 lies past the 64 colours set and must
        // be black.
        for (uint8_t index : p8.frames[f]) {
            // Entry i of the palette is red 4i, green 4(i / 2), blue 4(i / 4); BLACK clears.
            const bool black = f == 3 || index >= 64;
            expected.insert(expected.end(), {uint8_t(black ? 0 : (index / 4) << 2),
                                             uint8_t(black ? 0 : (index / 2) << 2),
                                             uint8_t(black ? 0 : index << 2), 0});
        }
        EXPECT_EQ(p32.frames[f], expected) << "frame " << f;
    }
}

TEST(Fli, SeekToAnEarlierFrameRewinds)
{
    const Bytes file = Sequence();
    MemoryInputStream in;
    in.SetData(file.data(), uint32_t(file.size()));
    CImageLoader loader(TestManager());
    ASSERT_EQ(loader.AttachStream(&in), ImgOk);
    Bytes buf(W * H);
    // SeekFrame needs the output format that a first ReadImage sets.
    ASSERT_EQ(loader.ReadImage(buf.data(), W, H, W, 0, nullptr, nullptr), ImgOk);
    ASSERT_EQ(loader.SeekFrame(buf.data(), W, 4), ImgOk);
    EXPECT_EQ(buf[5], 5);
    ASSERT_EQ(loader.SeekFrame(buf.data(), W, 1), ImgOk);
    EXPECT_EQ(loader.GetCurrentFrame(), 1);
    EXPECT_EQ(buf[8 + 2], 0x21);
    // Delta frame 1 does not touch this pixel. Its value 1 comes from frame 0, so going back must
    // decode from the start and not apply the delta to frame 4, where the pixel was 5.
    EXPECT_EQ(buf[5], 1);
    loader.Close();
}

TEST(Fli, BrokenFramesTable)
{
    auto deltaFli = [](uint16_t first, uint16_t lines, const Bytes& rest) {
        Bytes d;
        PutLe16(d, first);
        PutLe16(d, lines);
        d.insert(d.end(), rest.begin(), rest.end());
        return d;
    };
    struct Case {
        const char* name;
        Bytes sub;  // of the second frame
        int32_t result;
    };
    const Case cases[] = {
        {"FLI literal past the row's end", Sub(12, deltaFli(0, 1, {1, 6, 3, 1, 2, 3})),
         ImgDataError},
        {"FLI run past the row's end", Sub(12, deltaFli(0, 1, {1, 5, 0xFC, 1})), ImgDataError},
        {"FLI first line below the image", Sub(12, deltaFli(4, 1, {1, 0, 1, 7})), ImgDataError},
        {"FLI line count cut to the height", Sub(12, deltaFli(0, 900, Bytes(4, 0))), ImgOk},
        {"FLI packets past the data", Sub(12, deltaFli(0, 1, {2, 0, 1, 7})), ImgDataError},
        {"FLC skip past the image", Sub(7, {1, 0, 0x00, 0xFF, 1, 0, 0, 1, 7, 7}), ImgDataError},
        {"FLC pairs past the row's end", Sub(7, {1, 0, 1, 0, 7, 1, 7, 7}), ImgDataError},
        {"FLC repeated pairs past the end", Sub(7, {1, 0, 1, 0, 4, 0xFD, 7, 7}), ImgDataError},
        {"byte run past the row's end", Sub(15, {1, 9, 5}), ImgDataError},
        {"byte run data cut", Sub(15, {1, 4, 5}), ImgDataError},
        {"copy shorter than the image", Sub(16, Bytes(W * H - 1, 1)), ImgDataError},
        {"sub-chunk past the end of the file", Bytes{100, 0, 0, 0, 16, 0, 1, 2}, ImgDataError},
        {"sub-chunk header cut", Bytes{100, 0}, ImgNoMoreFrames},
        {"unknown sub-chunk passed over", Sub(99, Bytes(3, 1)), ImgOk},
    };
    for (const Case& c : cases) {
        const Bytes first = FrameChunk({Sub(11, Colour64()), Sub(15, ByteRunRows())});
        Bytes second;
        // 16 is the 6-byte chunk header, the 2-byte subchunk count and 8 reserved bytes. The count
        // stays 1 even when the subchunk itself is cut.
        PutLe32(second, uint32_t(16 + c.sub.size()));
        PutLe16(second, 0xF1FA);
        PutLe16(second, 1);
        second.insert(second.end(), 8, 0);
        second.insert(second.end(), c.sub.begin(), c.sub.end());
        // The limit of 2 stops before a third read, which would look for a ring frame that this
        // file does not have.
        const Played p = Play(Fli(0xAF12, 2, 10, {first, second}), 0, 2);
        ASSERT_EQ(p.identify, ImgOk) << c.name;
        // The intact first frame must always be delivered; only the read of the second may fail.
        EXPECT_EQ(p.frames.size(), c.result == ImgOk ? 2u : 1u) << c.name;
        if (c.result != ImgOk) {
            EXPECT_EQ(p.end, c.result) << c.name;
        }
    }
}

} // namespace
