// Windows bitmap filter: header variants, palettes, run-length data, pixel offsets and the
// writer's layout and round trips.
#include "ImageTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct BmpSpec {
    bool fileHeader = true;
    // 12 selects the short core header. Another value is stored in the size field as given, but
    // the header that follows is the 40-byte one.
    uint32_t headerSize = 40;
    int32_t width = 4;
    // Negative for rows stored from the top down.
    int32_t height = 2;
    uint16_t planes = 1;
    uint16_t bitCount = 8;
    uint32_t compression = 0;
    // 0 stands for the full 256 entries at 8 bits per pixel.
    uint32_t coloursUsed = 0;
    Bytes palette;     // bytes as stored after the header
    Bytes masks;       // bit-field masks
    uint32_t gap = 0;  // bytes between palette and pixels
    // When false, the offset is written as 0, which the reader cannot use.
    bool offsetField = true;
    Bytes pixels;      // as stored
};

// Lays out file header, info header, palette, masks, gap and pixels in this order. Nothing is
// checked or corrected, so a test can describe a file that contradicts itself.
Bytes MakeBmp(const BmpSpec& s)
{
    Bytes info;
    // The core header stores width and height in 16 bits and ends after the bit count: compression
    // and number of colours have no place in it.
    if (s.headerSize == 12) {
        PutLe32(info, 12);
        PutLe16(info, uint32_t(s.width));
        PutLe16(info, uint32_t(s.height));
        PutLe16(info, s.planes);
        PutLe16(info, s.bitCount);
    } else {
        PutLe32(info, s.headerSize);
        PutLe32(info, uint32_t(s.width));
        PutLe32(info, uint32_t(s.height));
        PutLe16(info, s.planes);
        PutLe16(info, s.bitCount);
        PutLe32(info, s.compression);
        PutLe32(info, uint32_t(s.pixels.size()));
        PutLe32(info, 0);
        PutLe32(info, 0);
        PutLe32(info, s.coloursUsed);
        PutLe32(info, 0);
    }
    Bytes out;
    // Where the pixels start, counted from the beginning of the file: 14 + 40 + 1024 = 1078 for an
    // 8-bit image with a full palette. It is used only when there is a file header.
    const uint32_t offset = 14 + uint32_t(info.size() + s.palette.size() + s.masks.size()) + s.gap;
    if (s.fileHeader) {
        out = {'B', 'M'};
        PutLe32(out, offset + uint32_t(s.pixels.size()));
        PutLe32(out, 0);
        PutLe32(out, s.offsetField ? offset : 0);
    }
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), s.palette.begin(), s.palette.end());
    out.insert(out.end(), s.masks.begin(), s.masks.end());
    // The filler 0xAB is no pixel value of these tests, so a reader that starts too early is found
    // out.
    out.insert(out.end(), s.gap, 0xAB);
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
    return out;
}

// Palette of n entries (blue, green, red, 0) where entry i is red i, green 2i, blue 3i.
Bytes QuadPalette(int n)
{
    Bytes p;
    for (int i = 0; i < n; ++i) {
        // The cast drops the higher bits once the product passes 255: entry 100 has blue 300 - 256
        // = 44.
        p.push_back(uint8_t(3 * i));
        p.push_back(uint8_t(2 * i));
        p.push_back(uint8_t(i));
        p.push_back(0);
    }
    return p;
}

Bytes Masks(uint32_t r, uint32_t g, uint32_t b)
{
    Bytes m;
    PutLe32(m, r);
    PutLe32(m, g);
    PutLe32(m, b);
    return m;
}

BmpSpec EightBit()
{
    BmpSpec s;
    s.palette = QuadPalette(256);
    // Rows of 4 bytes need no padding, so the 8 bytes are exactly two rows.
    s.pixels = {1, 2, 3, 4, 5, 6, 7, 8};  // bottom row first
    return s;
}

// Each case changes one or two fields of a file that is otherwise readable, which ties the result
// to that change.
TEST(BmpFilter, HeaderVariants)
{
    struct Case {
        const char* name;
        BmpSpec spec;
        int32_t identify;
        int32_t depth;
    };
    BmpSpec bare = EightBit();
    bare.fileHeader = false;
    BmpSpec rgb16;
    rgb16.bitCount = 16;
    // 4 x 2 pixels of 2 bytes, all black; this test is about the header and does not look at the
    // pixels.
    rgb16.pixels.assign(16, 0);
    BmpSpec fields565 = rgb16;
    fields565.compression = 3;
    fields565.masks = Masks(0xF800, 0x07E0, 0x001F);
    BmpSpec fields555 = fields565;
    // The bit count stays 16; the masks alone decide between depth 15 and 16. Without masks, 16
    // bits mean 5-5-5.
    fields555.masks = Masks(0x7C00, 0x03E0, 0x001F);
    BmpSpec fields32;
    fields32.bitCount = 32;
    fields32.compression = 3;
    fields32.masks = Masks(0x00FF0000, 0x0000FF00, 0x000000FF);
    fields32.pixels.assign(32, 0);
    BmpSpec otherMasks = fields32;
    // Red and blue have changed places. The reader takes one order of 32-bit channels and refuses
    // this one.
    otherMasks.masks = Masks(0x000000FF, 0x0000FF00, 0x00FF0000);
    BmpSpec fourBit;
    fourBit.bitCount = 4;
    BmpSpec twoPlanes = EightBit();
    twoPlanes.planes = 2;
    BmpSpec badSize = EightBit();
    badSize.headerSize = 64;
    BmpSpec twelveBit;
    twelveBit.bitCount = 12;
    BmpSpec jpegInside = EightBit();
    jpegInside.compression = 4;
    BmpSpec core = EightBit();
    core.headerSize = 12;
    // Core palettes have 3 bytes per entry, so 256 entries take 768 bytes, not 1024.
    core.palette.assign(768, 0);

    const Case cases[] = {
        {"headerless", bare, ImgOk, 8},
        {"16-bit plain reads as 15", rgb16, ImgOk, 15},
        {"5-6-5 bit fields", fields565, ImgOk, 16},
        {"5-5-5 bit fields", fields555, ImgOk, 15},
        {"32-bit bit fields", fields32, ImgOk, 32},
        {"32-bit other masks", otherMasks, ImgUnsupportedVariant, 0},
        {"4-bit", fourBit, ImgDepthTooLow, 0},
        {"two planes", twoPlanes, ImgUnsupportedVariant, 0},
        {"header size 64", badSize, ImgUnknownFormat, 0},
        {"12 bits per pixel", twelveBit, ImgUnsupportedVariant, 0},
        {"compression 4", jpegInside, ImgUnsupportedVariant, 0},
        {"core header", core, ImgOk, 8},
    };
    for (const Case& c : cases) {
        Decoded d = DecodeBytes(MakeBmp(c.spec));
        EXPECT_EQ(d.identify, c.identify) << c.name;
        // The depth is compared just for files that were accepted; the 0 in the other cases is a
        // filler.
        if (c.identify == ImgOk) {
            EXPECT_EQ(d.depth, c.depth) << c.name;
        }
    }
}

TEST(BmpFilter, EightBitRowsAreBottomUpAndPaletteSwapped)
{
    Decoded d = DecodeBytes(MakeBmp(EightBit()));
    ASSERT_EQ(d.read, ImgOk);
    // The row stored last comes first in the buffer.
    EXPECT_EQ(d.pixels, (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));
    ASSERT_TRUE(d.hasPalette);
    EXPECT_EQ(d.palette.count, 256);
    // Stored as 30, 20, 10 (blue, green, red). If the order were kept, red would come out as 30.
    EXPECT_EQ(d.palette.entries[10].red, 10);
    EXPECT_EQ(d.palette.entries[10].green, 20);
    EXPECT_EQ(d.palette.entries[10].blue, 30);
}

TEST(BmpFilter, PixelOffsetOfTheFileHeaderIsHonoured)
{
    BmpSpec s = EightBit();
    // The pixels start at 1078 + 20 = 1098. A reader that went on straight after the palette would
    // deliver 0xAB.
    s.gap = 20;
    Decoded d = DecodeBytes(MakeBmp(s));
    ASSERT_EQ(d.read, ImgOk);
    EXPECT_EQ(d.pixels, (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));

    // An offset that points into the header is not used: the pixels follow the palette.
    s.gap = 0;
    s.offsetField = false;
    d = DecodeBytes(MakeBmp(s));
    ASSERT_EQ(d.read, ImgOk);
    EXPECT_EQ(d.pixels, (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));
}

TEST(BmpFilter, ColourCountIsBoundedBy256AndTheFile)
{
    // 300 listed colours: 256 kept, the rest passed over before the pixels.
    BmpSpec s = EightBit();
    s.coloursUsed = 300;
    s.palette = QuadPalette(300);
    // Without a file header there is no offset to go by. The reader has to pass over the 44
    // surplus entries, 176 bytes, to find the pixels.
    s.fileHeader = false;
    Decoded d = DecodeBytes(MakeBmp(s));
    ASSERT_EQ(d.read, ImgOk);
    EXPECT_EQ(d.pixels, (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));

    // 16 colours used: the rest of the 256 entries stay black.
    s = EightBit();
    s.coloursUsed = 16;
    // 16 entries take 64 bytes, so the pixels follow at 14 + 40 + 64 = 118. Reading 256 entries
    // regardless would take the pixels for colours.
    s.palette = QuadPalette(16);
    d = DecodeBytes(MakeBmp(s));
    ASSERT_EQ(d.read, ImgOk);
    EXPECT_EQ(d.palette.count, 256);
    EXPECT_EQ(d.palette.entries[15].red, 15);
    EXPECT_EQ(d.palette.entries[16].red, 0);
    EXPECT_EQ(d.pixels, (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));

    // A count far beyond the file: the header reads, the missing pixels are an error.
    s.coloursUsed = 0x7FFFFFFF;
    s.fileHeader = false;
    d = DecodeBytes(MakeBmp(s));
    EXPECT_EQ(d.identify, ImgOk);
    EXPECT_EQ(d.read, ImgDataError);
}

TEST(BmpFilter, RunLengthEightBits)
{
    BmpSpec s;
    s.width = 6;
    s.height = 5;
    s.compression = 1;
    s.palette = QuadPalette(256);
    // Row 0 is full after 3 + 3 pixels, so the delta counts from the start of row 1: 3 columns and
    // 2 rows on is column 3 of row 3. The run of 4 at column 5 is cut at the row's end and does
    // not spill into the next row.
    s.pixels = {
        3, 9,                 // row 0: 9 9 9
        0, 3, 1, 2, 3, 0,     //        absolute run of 3 and its pad byte
        0, 2, 3, 2,           // delta: rows 1 and 2 cleared, row 3 resumes at column 3
        2, 7,                 // row 3: columns 3, 4
        4, 8,                 //        columns 5 and beyond: only column 5 kept
        0, 0,                 // end of line
        0, 1,                 // end of bitmap: row 4 keeps its content
    };
    // Filling with 0xEE first shows that the rows passed over by the delta are really cleared and
    // did not just happen to be 0.
    Decoded d = DecodeBytes(MakeBmp(s), 0, nullptr, 0xEE);
    ASSERT_EQ(d.read, ImgOk);
    const int p = d.pitch;
    // Takes a row by its place in the file, where 0 is the bottom one: file row 0 is row 4 of the
    // buffer. Only the 6 pixels are taken, as the pitch may be larger.
    auto row = [&](int fileRow) { return Bytes(d.pixels.begin() + (4 - fileRow) * p,
                                               d.pixels.begin() + (4 - fileRow) * p + 6); };
    EXPECT_EQ(row(0), (Bytes{9, 9, 9, 1, 2, 3}));
    EXPECT_EQ(row(1), (Bytes{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(row(2), (Bytes{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(row(3), (Bytes{0, 0, 0, 7, 7, 8}));
    EXPECT_EQ(row(4), (Bytes{0, 0, 0, 0, 0, 0}));

    BmpSpec cut = s;
    // What remains is 3, 9, 0, 3, 1: an absolute run that announces three pixels and has one.
    cut.pixels.resize(5);
    EXPECT_EQ(DecodeBytes(MakeBmp(cut)).read, ImgDataError);
    BmpSpec rle4 = s;
    rle4.compression = 2;
    EXPECT_EQ(DecodeBytes(MakeBmp(rle4)).read, ImgDepthTooLow);
}

// Rows of the given bytes each (top row first), stored bottom up, or top down under a negative
// height.
BmpSpec Stored(BmpSpec s, const Bytes& top, const Bytes& bottom, bool topDown)
{
    // Both forms describe the same picture; the sign of the height and the order of the rows
    // change together.
    s.height = topDown ? -2 : 2;
    s.pixels = topDown ? top : bottom;
    const Bytes& second = topDown ? bottom : top;
    s.pixels.insert(s.pixels.end(), second.begin(), second.end());
    return s;
}

// Triples (blue, green, red) of an OS/2 palette: n entries of QuadPalette's colours, then black
// up to 256.
Bytes TriplePalette(int n)
{
    Bytes p;
    for (int i = 0; i < 256; ++i)
        p.insert(p.end(), {uint8_t(i < n ? 3 * i : 0), uint8_t(i < n ? 2 * i : 0),
                           uint8_t(i < n ? i : 0)});
    return p;
}

// Compares each unusual file with a plain one of the same picture, both read by the same filter.
// The reference has to read well first, or two equal failures would pass as a match.
TEST(BmpFilter, StoredOtherwiseReadsAsBottomUpWithAFullPalette)
{
    struct Case {
        const char* name;
        BmpSpec spec, reference;  // the reference: bottom up, with 256 palette entries
        int32_t outDepth;
    };
    std::vector<Case> cases;
    const struct {
        uint16_t bits;
        uint32_t compression;
        Bytes masks;
    } layouts[] = {{8, 0, {}}, {16, 0, {}}, {16, 3, Masks(0xF800, 0x07E0, 0x001F)}, {24, 0, {}},
                   {32, 0, {}}};
    for (const auto& l : layouts) {
        BmpSpec s;
        s.bitCount = l.bits;
        s.compression = l.compression;
        s.masks = l.masks;
        if (l.bits == 8) s.palette = QuadPalette(256);
        // 4 pixels per row give 4, 8, 12 or 16 bytes, so no layout needs padding.
        const size_t rowBytes = size_t(4 * l.bits / 8);
        Bytes top(rowBytes), bottom(rowBytes);
        for (size_t i = 0; i < rowBytes; ++i) {
            top[i] = uint8_t(i * 13 + 1);
            bottom[i] = uint8_t(i * 7 + 100);
        }
        // Once at the file's own depth and once converted to 24 bits, so that the row order holds
        // with and without conversion.
        for (int32_t outDepth : {0, 24})
            cases.push_back({"top down", Stored(s, top, bottom, true), Stored(s, top, bottom, false),
                             outDepth});
    }
    // An OS/2 file whose pixels follow 16 palette entries; index 200 lies past them.
    BmpSpec os2;
    os2.headerSize = 12;
    os2.pixels = {1, 2, 15, 200, 3, 4, 5, 6};
    BmpSpec os2Short = os2, os2Full = os2;
    os2Full.palette = TriplePalette(16);
    // 16 entries of 3 bytes. The core header has no field for the number of colours, so the pixel
    // offset, 14 + 12 + 48 = 74, is what shows where the palette ends.
    os2Short.palette = Bytes(os2Full.palette.begin(), os2Full.palette.begin() + 16 * 3);
    for (int32_t outDepth : {0, 24})
        cases.push_back({"OS/2 palette of 16 entries", os2Short, os2Full, outDepth});

    for (const Case& c : cases) {
        const std::string what = std::string(c.name) + ", " + std::to_string(c.spec.bitCount) +
                                 " bits into " + std::to_string(c.outDepth);
        const Decoded expected = DecodeBytes(MakeBmp(c.reference), c.outDepth);
        ASSERT_EQ(expected.read, ImgOk) << what;
        const Decoded got = DecodeBytes(MakeBmp(c.spec), c.outDepth);
        ASSERT_EQ(got.read, ImgOk) << what;
        // A height of -2 is reported as 2; the sign must not reach the caller.
        EXPECT_EQ(got.height, 2) << what;
        EXPECT_EQ(got.depth, expected.depth) << what;
        EXPECT_EQ(got.pixels, expected.pixels) << what;
        EXPECT_EQ(0, std::memcmp(got.palette.entries, expected.palette.entries,
                                 sizeof got.palette.entries))
            << what;
    }
    // In the bottom row, the last entry the file holds and the index past them, black.
    const Decoded black = DecodeBytes(MakeBmp(os2Short), 24);
    // A row is 4 x 3 = 12 bytes, so the bottom row starts at 12 and its third pixel at 18. That
    // one has index 15: blue 45, green 30, red 15. Index 200 follows as black.
    EXPECT_EQ(Bytes(black.pixels.begin() + 18, black.pixels.begin() + 24),
              (Bytes{45, 30, 15, 0, 0, 0}));

    // Run-length data cannot be stored top down.
    for (uint32_t compression : {1, 2}) {
        BmpSpec rle = EightBit();
        rle.height = -2;
        rle.compression = compression;
        // A stream in proper form for two rows of four, so that the negative height is the reason
        // for the refusal.
        rle.pixels = {4, 1, 0, 0, 4, 2, 0, 1};
        EXPECT_EQ(DecodeBytes(MakeBmp(rle)).identify, ImgUnsupportedVariant) << compression;
    }
}

TEST(BmpFilter, TruncatedPixelsAreAnError)
{
    BmpSpec s = EightBit();
    // Two of the 8 pixel bytes are missing, so the second stored row is incomplete.
    s.pixels.resize(6);
    EXPECT_EQ(DecodeBytes(MakeBmp(s)).read, ImgDataError);
}

TEST(BmpFilter, WriterLayout)
{
    LogPalette grey = GreyPalette(256);
    const uint8_t eight[2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes file;
    ASSERT_EQ(EncodeBytes(ImageTag("BMP "), eight, 3, 2, 8, 4, &grey, &file), ImgOk);
    // The field at 10 is the pixel offset: 14 + 40 + 256 * 4 = 1078.
    EXPECT_EQ(GetLe32(file, 10), 1078u);
    // Rows are padded to a multiple of 4 bytes, so 3 pixels take 4. Since the pitch is 4 as well,
    // the padding is the caller's own fourth byte, seen below as 8 and 4.
    EXPECT_EQ(file.size(), 1078u + 2 * 4);
    // min(row size, |pitch|) bytes of each row, last row first.
    EXPECT_EQ(Bytes(file.end() - 8, file.end()), (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));

    uint8_t wide[15 + 1] = {};
    for (int i = 0; i < 15; ++i) wide[i] = uint8_t(i + 1);
    ASSERT_EQ(EncodeBytes(ImageTag("BMP "), wide, 5, 1, 24, 15, nullptr, &file), ImgOk);
    EXPECT_EQ(GetLe32(file, 10), 54u);
    ASSERT_EQ(file.size(), 54u + 16);
    EXPECT_EQ(file[54 + 14], 15);
    // The pitch is 15 but the stored row 16, so there is no source byte to copy and the padding is
    // 0.
    EXPECT_EQ(file[54 + 15], 0);

    ASSERT_EQ(EncodeBytes(ImageTag("BMP "), wide, 2, 1, 16, 4, nullptr, &file), ImgOk);
    // Three masks of 4 bytes stand between header and pixels: 54 + 12 = 66. They tell the reader
    // 5-6-5 from 5-5-5.
    EXPECT_EQ(GetLe32(file, 10), 66u);
    EXPECT_EQ(GetLe32(file, 30), 3u);  // bit fields

    // An 8-bit image needs all its entries: 16 are refused just as no palette is.
    LogPalette small = GreyPalette(16);
    EXPECT_EQ(EncodeBytes(ImageTag("BMP "), eight, 3, 2, 8, 4, &small, &file),
              ImgPaletteTooSmall);
    EXPECT_EQ(EncodeBytes(ImageTag("BMP "), eight, 3, 2, 8, 4, nullptr, &file),
              ImgPaletteTooSmall);

    CImageFlt* bmp = TestManager()->GetFilter(0)->CreateInstance();
    // 100 bytes hold the two headers, 54 bytes, but not the palette of 1024, so the writing fails
    // midway and must say so.
    FullAfterStream full(100);
    EXPECT_EQ(bmp->WriteImage(&full, eight, 3, 2, 8, 4, &grey, nullptr), ImgWriteError);
    // The instance belongs to the caller of CreateInstance.
    delete bmp;
}

TEST(BmpFilter, RoundTripAtEveryWritableDepth)
{
    const int32_t w = 7, h = 3;
    for (int32_t depth : {8, 15, 16, 24, 32}) {
        const int32_t bpp = (depth + 1) / 8;
        // The extra byte makes the pitch larger than the row. A writer that took one for the other
        // would drift by a byte per row.
        const int32_t pitch = w * bpp + 1;  // rows not aligned on purpose
        Bytes src(size_t(pitch) * h);
        for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 37 + 11);
        if (depth == 15)
            for (size_t i = 1; i < src.size(); i += 2) src[i] &= 0x7F;
        LogPalette pal = GreyPalette(256);
        Bytes file;
        ASSERT_EQ(EncodeBytes(ImageTag("BMP "), src.data(), w, h, depth, pitch, &pal, &file),
                  ImgOk) << depth;
        Decoded d = DecodeBytes(file);
        ASSERT_EQ(d.read, ImgOk) << depth;
        EXPECT_EQ(d.depth, depth);
        // Row by row, because the two buffers have different pitches and the byte between the
        // source rows is no part of the image.
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(0, std::memcmp(&d.pixels[size_t(y * d.pitch)], &src[size_t(y * pitch)],
                                     size_t(w * bpp)))
                << "depth " << depth << " row " << y;
        // The palette is passed at each depth but compared at 8 bits, where the pixels are indices
        // into it.
        if (depth == 8) {
            EXPECT_EQ(0, std::memcmp(d.palette.entries, pal.entries, sizeof pal.entries));
        }
    }
}

TEST(BmpFilter, DecodesIntoOtherDepths)
{
    // One 24-bit pixel blue 0x12, green 0x34, red 0x56.
    BmpSpec s;
    s.width = 1;
    s.height = 1;
    s.bitCount = 24;
    // The last byte pads the 3-byte row to 4.
    s.pixels = {0x12, 0x34, 0x56, 0};
    const Bytes file = MakeBmp(s);
    Decoded d16 = DecodeBytes(file, 16);
    ASSERT_EQ(d16.read, ImgOk);
    // Low bits are dropped, not rounded: red 0x56 >> 3 = 10, green 0x34 >> 2 = 13, blue 0x12 >> 3
    // = 2, and 10 << 11 | 13 << 5 | 2 is 0x51A2.
    EXPECT_EQ(d16.pixels[0] | d16.pixels[1] << 8, 0x51A2);
    Decoded d15 = DecodeBytes(file, 15);
    // Green has 5 bits here: 0x34 >> 3 = 6, and 10 << 10 | 6 << 5 | 2 is 0x28C2.
    EXPECT_EQ(d15.pixels[0] | d15.pixels[1] << 8, 0x28C2);
    Decoded d32 = DecodeBytes(file, 32);
    // The colour bytes stay as they are and the fourth byte is set to 0.
    EXPECT_EQ(d32.pixels, (Bytes{0x12, 0x34, 0x56, 0}));
}

} // namespace
