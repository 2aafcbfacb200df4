// PCX filter: run-length lines, planes and depths, the palette at the end behind its marker,
// and broken lines and files.
#include "ImageTestUtil.h"

#include <gtest/gtest.h>

namespace {

// The defaults describe a 4 x 2 image of 8 bits with run-length lines and a palette. data holds
// the line bytes just as they stand in the file; MakePcx does not encode them.
struct PcxSpec {
    int32_t xmin = 0, ymin = 0, width = 4, height = 2;
    uint8_t bits = 8, planes = 1, encoding = 1;
    int32_t bytesPerLine = 4;
    Bytes data;
    bool palette = true;  // entry i is (i, 255 - i, i / 2)
};

Bytes MakePcx(const PcxSpec& s)
{
    Bytes b(128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = s.encoding;
    b[3] = s.bits;
    // Header numbers are 16 bits wide with the low byte first.
    auto put16 = [&](size_t at, uint32_t v) {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
    };
    put16(4, uint32_t(s.xmin));
    put16(6, uint32_t(s.ymin));
    // The bounds are inclusive, so the right edge is xmin + width - 1: width 4 from 0 gives 3.
    put16(8, uint32_t(s.xmin + s.width - 1));
    put16(10, uint32_t(s.ymin + s.height - 1));
    b[65] = s.planes;
    put16(66, uint32_t(s.bytesPerLine));
    for (uint8_t v : s.data) b.push_back(v);
    if (s.palette) {
        // The marker and 256 colours of 3 bytes make 769 bytes, and they have to be the last ones
        // in the file.
        b.push_back(12);
        for (int i = 0; i < 256; ++i)
            b.insert(b.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    }
    return b;
}

TEST(Pcx, RunLengthLinesTable)
{
    struct Case {
        const char* name;
        Bytes data;
        Bytes pixels;  // two rows of 4 (pitch 4)
    };
    // Bytes from 0xC0 up are counts in their low six bits, followed by the value. 0xC5 0x07 asks
    // for five pixels in a line of four, so the fifth is dropped and the next line starts with the
    // byte 1. A value of 0xC0 or more needs a run of one, as in 0xC1 0xC0. A count of 0 uses up
    // both bytes and draws nothing.
    const Case cases[] = {
        {"run 0xC5 0x07 is five 0x07, cut at the line's end", {0xC5, 0x07, 1, 2, 3, 4},
         {7, 7, 7, 7, 1, 2, 3, 4}},
        {"literal 0xBF is one byte", {0xBF, 0xC2, 9, 0x3F, 0xC1, 0xC0, 0xC4, 5},
         {0xBF, 9, 9, 0x3F, 0xC0, 5, 5, 5}},
        {"run of zero length", {0xC0, 8, 1, 2, 3, 4, 0xC4, 6}, {1, 2, 3, 4, 6, 6, 6, 6}},
    };
    for (const Case& c : cases) {
        PcxSpec s;
        s.data = c.data;
        const Decoded d = DecodeBytes(MakePcx(s));
        ASSERT_EQ(d.identify, ImgOk) << c.name;
        EXPECT_EQ(d.read, ImgOk) << c.name;
        EXPECT_EQ(d.depth, 8) << c.name;
        EXPECT_EQ(d.pixels, c.pixels) << c.name;
    }
}

TEST(Pcx, HeaderVariantsTable)
{
    struct Case {
        const char* name;
        uint8_t bits, planes;
        int32_t identify;
    };
    // Four bits per pixel in total are reported as too low a depth, whether in one plane or in
    // four. Other unusual combinations are unsupported variants, even eight planes of 1 bit, which
    // also add up to 8.
    const Case cases[] = {
        {"16 colours", 4, 1, ImgDepthTooLow},
        {"4 planes of 1 bit", 1, 4, ImgDepthTooLow},
        {"2 planes", 8, 2, ImgUnsupportedVariant},
        {"24 bits in one plane", 24, 1, ImgUnsupportedVariant},
        {"8 planes of 1 bit", 1, 8, ImgUnsupportedVariant},
        {"8 bits", 8, 1, ImgOk},
        {"24 bits in three planes", 8, 3, ImgOk},
    };
    for (const Case& c : cases) {
        PcxSpec s;
        s.bits = c.bits;
        s.planes = c.planes;
        // 64 bytes are more than the 4 * 3 * 2 = 24 that the largest accepted case needs, so the
        // header alone decides the outcome.
        s.data = Bytes(64, 0);
        EXPECT_EQ(DecodeBytes(MakePcx(s)).identify, c.identify) << c.name;
    }
    Bytes notPcx = MakePcx(PcxSpec{});
    notPcx[0] = 11;
    EXPECT_EQ(DecodeBytes(notPcx).identify, ImgUnknownFormat);
}

TEST(Pcx, EightBitsThroughThePalette)
{
    PcxSpec s;
    s.xmin = 10;  // the size comes from the bounds
    s.ymin = 3;
    s.width = 3;
    s.height = 1;
    s.bytesPerLine = 4;  // even line length, one byte of padding
    // Without run-length coding 200 (0xC8) is a plain index; with it, the byte would be read as a
    // run of eight.
    s.encoding = 0;
    s.data = {0, 1, 200, 0xAA};
    const Decoded d = DecodeBytes(MakePcx(s), 24);
    ASSERT_EQ(d.read, ImgOk);
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.palette.entries[200].green, 55);
    // Index 200 has the colour (200, 55, 100), written as 100, 55, 200 in BGR order. The padding
    // byte 0xAA must not turn into a pixel.
    EXPECT_EQ(Bytes(d.pixels.begin(), d.pixels.begin() + 9),
              (Bytes{0, 255, 0, 0, 254, 1, 100, 55, 200}));
}

TEST(Pcx, ThreePlanesInterleave)
{
    PcxSpec s;
    s.planes = 3;
    s.width = 2;
    s.height = 2;
    s.bytesPerLine = 2;
    s.palette = false;
    // Row 0: red 10 20, green 30 40, blue 50 60 as a run across the planes; row 1 literal.
    s.data = {10, 20, 30, 40, 0xC2, 50, 1, 2, 3, 4, 5, 6};
    const Decoded d = DecodeBytes(MakePcx(s));
    ASSERT_EQ(d.read, ImgOk);
    EXPECT_EQ(d.depth, 24);
    EXPECT_EQ(Bytes(d.pixels.begin(), d.pixels.begin() + 6), (Bytes{50, 30, 10, 50, 40, 20}));
    // Two pixels take 6 bytes and the decoded rows are padded to 4, so the second row starts at
    // byte 8.
    EXPECT_EQ(Bytes(d.pixels.begin() + 8, d.pixels.begin() + 14), (Bytes{5, 3, 1, 6, 4, 2}));
    const Decoded d16 = DecodeBytes(MakePcx(s), 16);
    ASSERT_EQ(d16.read, ImgOk);
    // The two bytes are joined low byte first and compared with red 10, green 30 and blue 50 cut
    // to 5, 6 and 5 bits.
    EXPECT_EQ(d16.pixels[0] | d16.pixels[1] << 8,
              ((10 & 0xF8) << 8) | ((30 & 0xFC) << 3) | (50 >> 3));
}

TEST(Pcx, BrokenLines)
{
    PcxSpec narrow;  // lines shorter than the image
    // Four pixels cannot come from a line of 3 bytes. There is plenty of data, so the line length
    // is the only reason for the error.
    narrow.bytesPerLine = 3;
    narrow.data = Bytes(16, 1);
    EXPECT_EQ(DecodeBytes(MakePcx(narrow)).read, ImgDataError);

    for (uint8_t encoding : {0, 1}) {
        PcxSpec cut;  // 24 bits need no palette, so the data can end the file
        cut.planes = 3;
        cut.palette = false;
        cut.encoding = encoding;
        // One row needs 3 planes of 4 bytes and the data stops after 5. With run-length coding the
        // end falls between a count and its value; without it, 0xC3 is just the last sample.
        cut.data = {1, 2, 3, 4, 0xC3};
        EXPECT_EQ(DecodeBytes(MakePcx(cut)).read, ImgDataError) << int(encoding);
    }
}

TEST(Pcx, EightBitFilesWithoutThePaletteMarkerAreCutShort)
{
    PcxSpec whole;
    whole.width = 40;
    whole.height = 30;
    whole.bytesPerLine = 40;
    for (int y = 0; y < whole.height; ++y) {
        whole.data.insert(whole.data.end(), {0xC9, uint8_t(y)});  // a run of 9, then literals
        // The mask keeps each literal below 0x40, so none of them is taken for a run count.
        for (int x = 9; x < whole.width; ++x) whole.data.push_back(uint8_t((x * 3 + y) & 0x3F));
    }
    const Bytes file = MakePcx(whole);
    ASSERT_EQ(DecodeBytes(file).read, ImgOk);
    Bytes wrongMarker = file;
    // The marker stands 769 bytes before the end, in front of the 768 palette bytes.
    wrongMarker[file.size() - 769] = 0x0B;
    PcxSpec small;  // too short to hold a palette
    small.palette = false;
    small.data = Bytes(8, 1);
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"last byte cut", Bytes(file.begin(), file.end() - 1)},
        {"palette cut", Bytes(file.begin(), file.end() - 500)},
        {"palette and some lines cut", Bytes(file.begin(), file.end() - 1000)},
        {"marker not 12", wrongMarker},
        {"too short for a palette", MakePcx(small)},
    };
    // The palette is looked for from the end of the file, so a missing tail moves the marker's
    // place onto some other byte. With one byte cut, that is the last pixel byte, (39 * 3 + 29) &
    // 0x3F = 18 and not 12. The error already comes from identification, before any row is
    // decoded.
    for (const auto& c : cases) EXPECT_EQ(DecodeBytes(c.data).identify, ImgDataError) << c.name;
}

} // namespace
