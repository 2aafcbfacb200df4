// TGA filter: orientations (rows either way up, pixels either way along), run-length packets
// across rows, alpha, colour maps, 16-bit and grey pixels, and the probe.
#include "ImageTestUtil.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Builds TGA files in memory from a field-by-field description and checks what the decoder makes
// of them. A spec starts as an uncompressed 2 x 2 image of 24 bits stored bottom row first; a test
// changes the fields it is about, MakeTga turns the spec into bytes, and DecodeBytes, a loader or
// the filter probe reads them. Nothing ties the pixel or map bytes to the header, so a spec may
// contradict itself, which the rejection and truncation tests rely on. The last test derives its
// stored orders and packets with Arrange and RunLength and compares them with one plain reference
// decode.
struct TgaSpec {
    uint8_t idLength = 0, mapType = 0, type = 2;
    uint16_t mapFirst = 0, mapLength = 0;
    uint8_t mapBits = 0;
    uint16_t width = 2, height = 2;
    uint8_t bits = 24, descriptor = 0;
    Bytes map, pixels;
};

Bytes MakeTga(const TgaSpec& s)
{
    // The header comes to 18 bytes, multi-byte fields low byte first; the order of these calls is
    // the file layout.
    Bytes b = {s.idLength, s.mapType, s.type};
    PutLe16(b, s.mapFirst);
    PutLe16(b, s.mapLength);
    b.push_back(s.mapBits);
    // The x and y origins, two 16-bit zeros written at once.
    PutLe32(b, 0);
    PutLe16(b, s.width);
    PutLe16(b, s.height);
    b.push_back(s.bits);
    b.push_back(s.descriptor);
    // Filler of the length the header announces; a reader that does not skip it takes these bytes
    // for map or pixels.
    b.insert(b.end(), s.idLength, 'i');
    b.insert(b.end(), s.map.begin(), s.map.end());
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    return b;
}

// 3 x 2 pixels of 24 bits, top row first.
const Bytes kTop = {1, 2, 3, 4, 5, 6, 7, 8, 9};
// Each byte is 10 more than its counterpart in kTop, so swapped rows show in a comparison.
const Bytes kBottom = {11, 12, 13, 14, 15, 16, 17, 18, 19};

// Joins two rows in file order. Which of them is the top one depends on the descriptor of the spec
// that uses them.
Bytes Rows(const Bytes& a, const Bytes& b)
{
    Bytes r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

TEST(Tga, OrientationsAndRunLengthReadAlike)
{
    TgaSpec bottomUp;
    bottomUp.width = 3;
    bottomUp.pixels = Rows(kBottom, kTop);
    TgaSpec topDown = bottomUp;
    // Bit 5 of the descriptor says that the top row is stored first, hence the swapped rows below.
    topDown.descriptor = 0x20;
    topDown.pixels = Rows(kTop, kBottom);
    TgaSpec rle = bottomUp;  // a literal packet of 2, then one crossing into the top row
    rle.type = 10;
    // A packet byte holds the pixel count less one in its low seven bits, so 0x01 is two literal
    // pixels. Three packets give the six pixels; the middle one holds the last pixel of the bottom
    // row and the first of the top row.
    rle.pixels = {0x01, 11, 12, 13, 14, 15, 16, 0x01, 17, 18, 19, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9};
    TgaSpec run = bottomUp;  // a run of 4 across the rows
    run.type = 10;
    // 0x83 has the run bit set and repeats one pixel 3 + 1 = 4 times: three fill the bottom row
    // and the fourth starts the top row, which two literal pixels complete.
    run.pixels = {0x83, 5, 5, 5, 0x01, 6, 6, 6, 6, 6, 6};
    // Output rows are top first. Nine bytes of pixels are padded to 12, and the padding must still
    // hold 0xEE, so a decoder that writes past the pixels of a row fails here.
    const Bytes expected = Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE,
                                 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE, 0xEE, 0xEE};
    for (const TgaSpec* s : {&bottomUp, &topDown, &rle}) {
        const Decoded d = DecodeBytes(MakeTga(*s));
        ASSERT_EQ(d.identify, ImgOk);
        EXPECT_EQ(d.read, ImgOk);
        EXPECT_EQ(d.pixels, expected) << "type " << int(s->type) << ", descriptor "
                                      << int(s->descriptor);
    }
    const Decoded r = DecodeBytes(MakeTga(run));
    ASSERT_EQ(r.read, ImgOk);
    EXPECT_EQ(Bytes(r.pixels.begin(), r.pixels.begin() + 9), (Bytes{5, 5, 5, 6, 6, 6, 6, 6, 6}));
    // The second output row starts at byte 12, after the padding, and holds the first three pixels
    // of the run.
    EXPECT_EQ(Bytes(r.pixels.begin() + 12, r.pixels.begin() + 21), Bytes(9, 5));
}

TEST(Tga, ThirtyTwoBitAlpha)
{
    // The low four bits count the alpha bits, and 0x20 means top row first. The last value
    // declares no alpha although each pixel still has a fourth byte.
    for (uint8_t descriptor : {0x08, 0x28, 0x00}) {
        TgaSpec s;
        s.bits = 32;
        s.width = 2;
        s.height = 2;
        s.descriptor = descriptor;
        const Bytes first = {1, 2, 3, 10, 4, 5, 6, 20}, second = {7, 8, 9, 30, 1, 1, 1, 40};
        s.pixels = Rows(first, second);
        MemoryInputStream in;
        const Bytes file = MakeTga(s);
        in.SetData(file.data(), uint32_t(file.size()));
        CImageLoader loader(TestManager());
        ASSERT_EQ(loader.AttachStream(&in), ImgOk);
        const bool alpha = (descriptor & 0x0F) == 8;
        EXPECT_EQ(loader.HasAlpha(), alpha) << int(descriptor);
        // The mask starts at 255, the value expected when the file declares no alpha. The pixel
        // buffer holds two rows of 8 bytes.
        Bytes mask(4, 255), pixels(16);
        ASSERT_EQ(loader.ReadImage(pixels.data(), 2, 2, 8, 0, nullptr, mask.data()), ImgOk);
        // The mask follows the image's rows whichever way the file stores them.
        const bool topDown = descriptor & 0x20;
        const Bytes expected = !alpha ? Bytes(4, 255)
                               : topDown ? Bytes{10, 20, 30, 40}
                                         : Bytes{30, 40, 10, 20};
        EXPECT_EQ(mask, expected) << int(descriptor);
        // Stored bottom-up, the second stored row is the top of the image, so its first byte, 7,
        // comes out first.
        EXPECT_EQ(pixels[0], topDown ? 1 : 7) << int(descriptor);
        loader.Close();
    }
}

TEST(Tga, AlphaMaskThroughASurfaceLoad)
{
    // This is a plain TEST without the surface fixture, so it starts and ends the library itself.
    InitSurfaceLibrary();
    TgaSpec s;
    s.bits = 32;
    s.width = 2;
    s.height = 1;
    s.descriptor = 0x08;
    s.pixels = {1, 2, 3, 0x80, 4, 5, 6, 0x40};
    const Bytes file = MakeTga(s);
    MemoryInputStream in;
    in.SetData(file.data(), uint32_t(file.size()));
    cSurfaceRef ref;
    uint8_t* mask = nullptr;
    EXPECT_EQ(LoadImageIntoSurface(TestManager(), &ref, &in, 0, &mask), 1);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask[0], 0x80);
    EXPECT_EQ(mask[1], 0x40);
    EXPECT_EQ(ref.Depth(), 32);
    // The load hands the mask over to the caller, who releases it with free.
    std::free(mask);
    ExitSurfaceLibrary();
}

TEST(Tga, ProbeOrderAmongTheFilters)
{
    // Files without a signature of their own are recognised after those that have one.
    TgaSpec tga;
    tga.pixels = Bytes(12, 1);
    const Bytes anm = {'A', 'N', 'M', 'P', 0, 0, 0, 0};
    const Bytes fli = {0, 0, 0, 0, 0x11, 0xAF, 1, 0};
    // The magic at offset 4 is 0xAF12 here and 0xAF11 above; one filter claims both, so both cases
    // expect the same tag.
    const Bytes flc = {0, 0, 0, 0, 0x12, 0xAF, 1, 0};
    const Bytes pcx = {10, 5, 1, 8};
    const struct {
        const char* name;
        Bytes data;
        uint32_t tag;
    } cases[] = {
        {"TGA", MakeTga(tga), ImageTag("TGA ")},
        {"ANM", anm, ImageTag("ANM ")},
        {"FLI", fli, ImageTag("FLI ")},
        {"FLC", flc, ImageTag("FLI ")},
        {"PCX", pcx, ImageTag("PCX ")},
        {"FLI magic cut", Bytes(fli.begin(), fli.begin() + 5), 0},
    };
    for (const auto& c : cases) {
        MemoryInputStream in;
        in.SetData(c.data.data(), uint32_t(c.data.size()));
        CImageFlt* f = TestManager()->FindFilterByProbe(&in);
        // No match gives a null filter, counted as tag 0. The cut case gets there because its five
        // bytes end in the middle of the two-byte magic.
        EXPECT_EQ(f ? f->GetTag() : 0u, c.tag) << c.name;
        // Probing must leave the stream at its start, or whatever reads the image next would miss
        // the header.
        EXPECT_EQ(in.Tell(), 0u) << c.name;
        // The caller owns the filter that the probe returns; deleting null does nothing.
        delete f;
    }
}

TEST(Tga, ColourMaps)
{
    TgaSpec s;
    s.type = 1;
    s.mapType = 1;
    // The map fills palette entries 10 to 29 only.
    s.mapFirst = 10;
    s.mapLength = 20;
    s.mapBits = 24;
    // Entries are stored blue, green, red, so map entry i becomes palette entry 10 + i with blue i
    // and red 200.
    for (int i = 0; i < 20; ++i) s.map.insert(s.map.end(), {uint8_t(i), 100, 200});
    s.bits = 8;
    s.pixels = {10, 29, 11, 12};
    Decoded d = DecodeBytes(MakeTga(s));
    ASSERT_EQ(d.read, ImgOk);
    EXPECT_EQ(d.depth, 8);
    // The neighbours of the map on both sides and the two ends of the palette must stay black.
    for (int i : {0, 9, 30, 255}) {
        const PaletteEntry& e = d.palette.entries[i];
        EXPECT_EQ(e.red | e.green | e.blue, 0) << i;
    }
    EXPECT_EQ(d.palette.entries[10].red, 200);
    EXPECT_EQ(d.palette.entries[29].blue, 19);
    // The top row is the second stored pair. Pixel values remain palette indices and are not
    // shifted by mapFirst.
    EXPECT_EQ(Bytes(d.pixels.begin(), d.pixels.begin() + 2), (Bytes{11, 12}));

    // 16-bit entries: blue in the low five bits, red in bits 10-14.
    s.mapBits = 16;
    // PutLe16 appends, so the 24-bit entries have to go first.
    s.map.clear();
    for (int i = 0; i < 20; ++i) PutLe16(s.map, 0x7C00 | 0x0001);
    d = DecodeBytes(MakeTga(s));
    ASSERT_EQ(d.read, ImgOk);
    // Five bits become eight by a left shift of three, with the low bits left at zero: 31 gives
    // 0xF8, not 0xFF, and 1 gives 0x08.
    EXPECT_EQ(d.palette.entries[10].red, 0xF8);
    EXPECT_EQ(d.palette.entries[10].blue, 0x08);

    s.mapBits = 0;  // entries of no bytes
    EXPECT_EQ(DecodeBytes(MakeTga(s)).identify, ImgUnknownFormat);
}

TEST(Tga, SixteenBitsReadAsFifteen)
{
    TgaSpec s;
    s.bits = 16;
    s.width = 2;
    s.height = 1;
    // Low byte first, these are 0x801F and 0x7FE0.
    s.pixels = {0x1F, 0x80, 0xE0, 0x7F};  // attribute bit over blue; red and green
    const Decoded d = DecodeBytes(MakeTga(s));
    ASSERT_EQ(d.read, ImgOk);
    EXPECT_EQ(d.depth, 15);
    TgaSpec s15 = s;
    s15.bits = 15;
    s15.pixels = {0x1F, 0x00, 0xE0, 0x7F};
    // Both files are read as 24 bits, where a top bit that leaked into a colour would make the
    // 16-bit one differ.
    const Decoded d24 = DecodeBytes(MakeTga(s), 24), e24 = DecodeBytes(MakeTga(s15), 24);
    EXPECT_EQ(d24.pixels, e24.pixels);
    // In blue, green, red order, the first pixel is pure blue and the second has green and red
    // full.
    EXPECT_EQ(Bytes(d24.pixels.begin(), d24.pixels.begin() + 6),
              (Bytes{0xF8, 0, 0, 0, 0xF8, 0xF8}));
}

TEST(Tga, GreyPixelsAreOneByteEach)
{
    // Type 11 is the run-length form of type 3.
    for (uint8_t type : {3, 11}) {
        TgaSpec s;
        s.type = type;
        s.bits = 8;
        s.width = 3;
        s.height = 2;
        s.descriptor = 0x20;
        // In the packet form, 0x02 is three literal pixels and 0x82 a run of three, one packet for
        // each row.
        s.pixels = type == 3 ? Bytes{10, 20, 30, 40, 50, 60} : Bytes{0x02, 10, 20, 30, 0x82, 40};
        const Decoded d = DecodeBytes(MakeTga(s));
        ASSERT_EQ(d.read, ImgOk) << int(type);
        // Grey is delivered as 24 bits with the byte repeated in all three channels.
        EXPECT_EQ(d.depth, 24);
        const Bytes row1 = type == 3 ? Bytes{40, 40, 40, 50, 50, 50, 60, 60, 60} : Bytes(9, 40);
        EXPECT_EQ(Bytes(d.pixels.begin(), d.pixels.begin() + 9),
                  (Bytes{10, 10, 10, 20, 20, 20, 30, 30, 30}))
            << int(type);
        EXPECT_EQ(Bytes(d.pixels.begin() + 12, d.pixels.begin() + 21), row1) << int(type);
    }
}

TEST(Tga, ProbeAndHeaderTable)
{
    struct Case {
        const char* name;
        TgaSpec spec;
        int32_t identify;
    };
    // A valid colour-mapped file: two entries of three bytes make the six map bytes. The next two
    // cases each break it in one respect.
    TgaSpec mapped;
    mapped.type = 1;
    mapped.mapType = 1;
    mapped.mapLength = 2;
    mapped.mapBits = 24;
    mapped.map = Bytes(6, 1);
    mapped.bits = 8;
    mapped.pixels = Bytes(4, 0);
    TgaSpec noMap = mapped;
    noMap.mapType = 0;
    TgaSpec bigMap = mapped;
    // 250 + 7 = 257, so the last entry would be number 256, one past the palette, although the
    // length alone would fit.
    bigMap.mapFirst = 250;
    bigMap.mapLength = 7;
    TgaSpec grey16;
    grey16.type = 3;
    grey16.bits = 16;
    TgaSpec depth8;
    depth8.bits = 8;
    TgaSpec empty;
    empty.width = 0;
    TgaSpec type4;
    type4.type = 4;
    TgaSpec withId;
    withId.idLength = 5;
    withId.pixels = Bytes(12, 1);
    const Case cases[] = {
        {"colour-mapped", mapped, ImgOk},
        {"colour-mapped without a map", noMap, ImgUnknownFormat},
        {"map past entry 255", bigMap, ImgUnknownFormat},
        {"grey of 16 bits", grey16, ImgUnknownFormat},
        {"true colour of 8 bits", depth8, ImgUnknownFormat},
        {"no width", empty, ImgUnknownFormat},
        {"type 4", type4, ImgUnknownFormat},
        {"image id passed over", withId, ImgOk},
    };
    // Only the identification is compared, so the cases to be rejected by their header need no
    // pixel data.
    for (const Case& c : cases)
        EXPECT_EQ(DecodeBytes(MakeTga(c.spec)).identify, c.identify) << c.name;
}

TEST(Tga, TruncatedData)
{
    for (uint8_t type : {2, 10}) {
        TgaSpec s;
        s.type = type;
        // The image needs 12 bytes. The raw form is one byte short; the packet form gives a run of
        // two pixels and then a literal packet whose pixel is missing.
        s.pixels = type == 2 ? Bytes(11, 1) : Bytes{0x81, 1, 2, 3, 0x00};
        EXPECT_EQ(DecodeBytes(MakeTga(s)).read, ImgDataError) << int(type);
    }
}

// Pixels of bpp bytes each, given top row first and left to right, in the order the
// descriptor's bits 4 (right to left) and 5 (top down) give.
Bytes Arrange(const Bytes& pixels, int w, int h, int bpp, uint8_t descriptor)
{
    Bytes out;
    for (int r = 0; r < h; ++r) {
        // r counts rows in stored order and y is the image row that goes there. For 4 x 2 pixels
        // and descriptor 0x10, the first pixel written is x 3, y 1, the bottom right one.
        const int y = descriptor & 0x20 ? r : h - 1 - r;
        for (int c = 0; c < w; ++c) {
            const int x = descriptor & 0x10 ? w - 1 - c : c;
            const auto at = pixels.begin() + (y * w + x) * bpp;
            out.insert(out.end(), at, at + bpp);
        }
    }
    return out;
}

// Run-length packets over stored pixels: a run of two where a pixel repeats, else literals of
// one, so that packets of both kinds occur.
Bytes RunLength(const Bytes& stored, int bpp)
{
    Bytes out;
    const size_t n = stored.size() / size_t(bpp);
    for (size_t i = 0; i < n;) {
        const auto at = stored.begin() + long(i * bpp);
        // The bound is tested first, so the last pixel is not compared with bytes past the end.
        // Row ends are not looked at, and a longer repeat is split into runs of two.
        const bool run = i + 1 < n && std::equal(at, at + bpp, at + bpp);
        out.push_back(run ? 0x81 : 0x00);
        out.insert(out.end(), at, at + bpp);
        i += run ? 2 : 1;
    }
    return out;
}

TEST(Tga, RightToLeftAndTopDownReadAsBottomUpLeftToRight)
{
    // 4 x 2 pixels, top row first, with a repeated pair in each row for the run packets.
    constexpr int kW = 4, kH = 2;
    const uint8_t order[kW * kH] = {1, 2, 3, 3, 4, 4, 5, 6};
    struct Depth {
        const char* name;
        uint8_t type, bits, attributes;  // attributes: the descriptor's low bits
        int bpp;
    };
    const Depth depths[] = {
        {"colour-mapped", 1, 8, 0, 1},
        {"15 bits", 2, 15, 0, 2},
        {"16 bits", 2, 16, 1, 2},
        {"24 bits", 2, 24, 0, 3},
        {"32 bits with alpha", 2, 32, 8, 4},
        {"grey", 3, 8, 0, 1},
    };
    for (const Depth& d : depths) {
        Bytes pixels;
        // Every byte of the six colours differs: steps of 29 leave room for offsets up to 21, and
        // the largest value, 6 * 29 + 3 * 7 = 195, fits a byte.
        for (uint8_t p : order)
            for (int k = 0; k < d.bpp; ++k) pixels.push_back(uint8_t(p * 29 + k * 7));
        TgaSpec base;
        base.type = d.type;
        base.bits = d.bits;
        base.width = kW;
        base.height = kH;
        if (d.type == 1) {
            base.mapType = 1;
            // A full map, so that any pixel byte is a valid index.
            base.mapLength = 256;
            base.mapBits = 24;
            for (int i = 0; i < 256; ++i) base.map.insert(base.map.end(), {uint8_t(i), 7, 9});
        }
        TgaSpec reference = base;
        // With both layout bits clear, the reference is stored bottom-up and left to right,
        // without packets.
        reference.descriptor = d.attributes;
        reference.pixels = Arrange(pixels, kW, kH, d.bpp, reference.descriptor);
        Bytes expectedAlpha;
        const Decoded expected = DecodeBytes(MakeTga(reference), 0, nullptr, 0xEE, &expectedAlpha);
        ASSERT_EQ(expected.read, ImgOk) << d.name;
        // Alpha is expected only for eight attribute bits; the single one of the 16-bit pixels
        // gives none.
        EXPECT_EQ(expectedAlpha.empty(), d.attributes != 8) << d.name;
        // Layout 0x00 repeats the reference when raw, but with packets it tests the run-length
        // path alone.
        for (uint8_t layout : {0x10, 0x30, 0x20, 0x00}) {
            for (bool rle : {false, true}) {
                TgaSpec s = base;
                s.descriptor = uint8_t(layout | d.attributes);
                s.pixels = Arrange(pixels, kW, kH, d.bpp, s.descriptor);
                if (rle) {
                    // Adding 8 turns types 1, 2 and 3 into their run-length forms 9, 10 and 11.
                    // The packets are built after the pixels are arranged, since they cover the
                    // stored order.
                    s.type = uint8_t(s.type + 8);
                    s.pixels = RunLength(s.pixels, d.bpp);
                }
                Bytes alpha;
                const Decoded got = DecodeBytes(MakeTga(s), 0, nullptr, 0xEE, &alpha);
                const std::string what = std::string(d.name) + ", descriptor " +
                                         std::to_string(s.descriptor) + (rle ? ", RLE" : "");
                ASSERT_EQ(got.read, ImgOk) << what;
                EXPECT_EQ(got.pixels, expected.pixels) << what;
                EXPECT_EQ(alpha, expectedAlpha) << what;
            }
        }
    }
}

} // namespace
