// Packed DIB sizes, export layout and import of the accepted and refused formats.
#include "SurfaceTestUtil.h"

#include "surface/DibHeader.h"
#include "surface/Palette.h"
#include "surface/SurfaceIcon.h"

#include <vector>

namespace {

TEST(PackedDibSizeTest, Cases)
{
    struct Case {
        int w, h, depth, header, total;
    } cases[] = {
        {3, 2, 24, 40, 64}, {3, 2, 8, 1064, 1072}, {5, 1, 15, 40, 52},
        {5, 1, 16, 52, 64}, {1, 1, 32, 40, 44},    {9, 2, 4, 104, 120},
    };
    // The total is the header plus rows padded to 4 bytes. For 3 x 2 at 24 bits, 9 bytes become
    // 12, so 40 + 2 * 12 = 64. At 8 bits the header includes 256 colours of 4 bytes (40 + 1024),
    // at 4 bits 16 colours (40 + 64), and at 16 bits three 4-byte masks (40 + 12).
    for (const Case& c : cases) {
        EXPECT_EQ(GetDIBHeaderSize(c.depth), c.header) << c.depth;
        EXPECT_EQ(GetPackedDIBBytes(c.w, c.h, c.depth), c.total) << c.w << "x" << c.h << "x" << c.depth;
    }
}

// Deriving an empty class gives these tests a suite name of their own while they keep the setup of
// SurfaceTest.
class PackedDibTest : public SurfaceTest {};

BitmapInfoHeader HeaderOf(const std::vector<uint8_t>& dib)
{
    BitmapInfoHeader h;
    // Copying the bytes out avoids reading the header through a cast pointer into a byte vector.
    // The vector must hold at least sizeof(BitmapInfoHeader) bytes.
    std::memcpy(&h, dib.data(), sizeof h);
    return h;
}

TEST_F(PackedDibTest, Export24BitIsBottomUpWithPaddedRows)
{
    auto s = MakeSurface(24, 3, 2);
    SetRaw(*s, 0, 0, 0x112233);
    SetRaw(*s, 2, 1, 0x445566);
    ASSERT_EQ(s->GetPackedDIBSize(), 64);
    // The filler 0xEE differs from all the values expected below, so a field or pixel byte that
    // the export leaves out shows up as a mismatch.
    std::vector<uint8_t> dib(64, 0xEE);
    ASSERT_TRUE(s->CopyToPackedDIB(dib.data(), nullptr, 0));
    const BitmapInfoHeader h = HeaderOf(dib);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, kBiRgb);
    // Two rows of 12 bytes: the size includes the 3 bytes of padding in each row.
    EXPECT_EQ(h.biSizeImage, 24u);
    EXPECT_EQ(h.biClrUsed, 0u);
    // Stored row 0 is the bottom row: (2, 1) at byte 6 in BGR order.
    EXPECT_EQ(dib[40 + 6], 0x66);
    EXPECT_EQ(dib[40 + 8], 0x44);
    // The top row of the surface is stored last, at 40 + 12 = 52. Its pixel 0x112233 has blue 0x33
    // in the first byte and red 0x11 in the third.
    EXPECT_EQ(dib[52 + 0], 0x33);
    EXPECT_EQ(dib[52 + 2], 0x11);
}

TEST_F(PackedDibTest, FifteenAndSixteenBitHeaders)
{
    auto s15 = MakeSurface(15, 2, 2);
    std::vector<uint8_t> dib(s15->GetPackedDIBSize());
    ASSERT_TRUE(s15->CopyToPackedDIB(dib.data(), nullptr, 0));
    // A DIB has no bit count of 15. Sixteen bits with kBiRgb mean 5-5-5, so only the 5-6-5 layout
    // below needs kBiBitfields and explicit masks.
    EXPECT_EQ(HeaderOf(dib).biBitCount, 16);
    EXPECT_EQ(HeaderOf(dib).biCompression, kBiRgb);

    auto s16 = MakeSurface(16, 2, 2);
    dib.assign(s16->GetPackedDIBSize(), 0);
    // 40 bytes of header, 12 of masks and two rows of 4 bytes.
    EXPECT_EQ(dib.size(), 52u + 8u);
    ASSERT_TRUE(s16->CopyToPackedDIB(dib.data(), nullptr, 0));
    EXPECT_EQ(HeaderOf(dib).biCompression, kBiBitfields);
    uint32_t masks[3];
    // The masks directly follow the 40-byte header, in the order red, green, blue.
    std::memcpy(masks, dib.data() + 40, sizeof masks);
    EXPECT_EQ(masks[0], 0xF800u);
    EXPECT_EQ(masks[1], 0x07E0u);
    EXPECT_EQ(masks[2], 0x001Fu);
}

TEST_F(PackedDibTest, HeaderOnlyExportLeavesRowsAlone)
{
    auto s = MakeSurface(24, 3, 2);
    SetRaw(*s, 0, 0, 0xFFFFFF);
    std::vector<uint8_t> dib(64, 0xEE);
    // The last argument 1 asks for the header alone. A 24-bit DIB has no colour table, so
    // everything from byte 40 on must keep the filler.
    ASSERT_TRUE(s->CopyToPackedDIB(dib.data(), nullptr, 1));
    EXPECT_EQ(HeaderOf(dib).biWidth, 3);
    for (size_t i = 40; i < dib.size(); ++i) ASSERT_EQ(dib[i], 0xEE) << i;
}

TEST_F(PackedDibTest, NullBufferIsRefused)
{
    auto s = MakeSurface(24, 3, 2);
    EXPECT_FALSE(s->CopyToPackedDIB(nullptr, nullptr, 0));
    // The refusal is both returned and left in Status, and callers may rely on either.
    EXPECT_EQ(s->Status(), 0x40010002u);
}

TEST_F(PackedDibTest, RoundTripResizesTheSurface)
{
    auto src = MakeSurface(24, 3, 2);
    SetRaw(*src, 1, 0, 0xABCDEF);
    std::vector<uint8_t> dib(src->GetPackedDIBSize());
    ASSERT_TRUE(src->CopyToPackedDIB(dib.data(), nullptr, 0));
    auto dst = MakeSurface(24, 8, 8);
    // The target starts at 8 x 8 and must take over the 3 x 2 size of the DIB.
    ASSERT_TRUE(dst->SetFromPackedDIB(reinterpret_cast<const BitmapInfoHeader*>(dib.data()), nullptr, 0));
    EXPECT_EQ(dst->Width(), 3);
    EXPECT_EQ(dst->Height(), 2);
    // The pixel was set in the top row and is found there again, so the import has to undo the
    // bottom-up order of the export.
    EXPECT_EQ(RawAt(*dst, 1, 0), 0xABCDEFu);
}

TEST_F(PackedDibTest, RefusedFormats)
{
    struct Case {
        const char* name;
        uint16_t bits;
        uint32_t compression;
        uint32_t status;
    } cases[] = {
        {"RLE8", 8, 1, 0x40010000},
        {"RLE4", 4, 2, 0x40010000},
        {"2 bits", 2, kBiRgb, 0x40010000},
        {"12 bits", 12, kBiRgb, 0x40010002},
    };
    for (const Case& c : cases) {
        // The buffer has room for a full 256-colour table and more than enough pixel data, so the
        // refusal can only come from the header fields.
        std::vector<uint8_t> dib(40 + 1024 + 64, 0);
        BitmapInfoHeader h{40, 2, 2, 1, c.bits, c.compression, 0, 0, 0, 0, 0};
        std::memcpy(dib.data(), &h, sizeof h);
        // Each case gets a new surface, so a status left by the case before cannot pass for this
        // one.
        auto s = MakeSurface(24, 2, 2);
        EXPECT_FALSE(s->SetFromPackedDIB(reinterpret_cast<const BitmapInfoHeader*>(dib.data()), nullptr, 0)) << c.name;
        EXPECT_EQ(s->Status(), c.status) << c.name;
    }
}

// A 2 x 1 4-bit DIB with colours red (index 0) and blue (index 1), pixels 0 then 1.
std::vector<uint8_t> FourBitDib()
{
    // 40 bytes of header, 16 table entries of 4 bytes and one row padded to 4 bytes. biClrUsed is
    // 0, which stands for the full table of 16, so the pixels start at 40 + 64 although only two
    // colours are set.
    std::vector<uint8_t> dib(40 + 64 + 4, 0);
    BitmapInfoHeader h{40, 2, 1, 1, 4, kBiRgb, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &h, sizeof h);
    dib[40 + 2] = 0xFF;      // entry 0: B G R 0 -> red
    dib[40 + 4 + 0] = 0xFF;  // entry 1: blue
    // The high half of a byte is the left pixel, so 0x01 holds index 0 and then index 1.
    dib[40 + 64] = 0x01;
    return dib;
}

TEST_F(PackedDibTest, FourBitIntoSixteenBitKeepsItsColours)
{
    const auto dib = FourBitDib();
    auto s = MakeSurface(16, 2, 1);
    ASSERT_TRUE(s->SetFromPackedDIB(reinterpret_cast<const BitmapInfoHeader*>(dib.data()), nullptr, 0));
    uint32_t c0 = 0, c1 = 0;
    ASSERT_TRUE(s->GetPixel(0, 0, &c0));
    ASSERT_TRUE(s->GetPixel(1, 0, &c1));
    // GetPixel returns red in the low byte, so red is 0x0000F8 and blue 0xF80000. The value is
    // 0xF8 and not 0xFF because only 5 bits of each survive in a 16-bit pixel.
    EXPECT_EQ(c0, 0x0000F8u);
    EXPECT_EQ(c1, 0xF80000u);
}

TEST_F(PackedDibTest, FourBitIntoEightBitAdoptsColoursFromIndexTen)
{
    const auto dib = FourBitDib();
    auto s = MakeSurface(8, 2, 1);
    // With 4 as the last argument the surface takes over the colours of the DIB. Entries 0 and 1
    // land at 10 and 11, behind the first ten static colours, and the pixels must be moved by the
    // same 10 to keep their colours.
    ASSERT_TRUE(s->SetFromPackedDIB(reinterpret_cast<const BitmapInfoHeader*>(dib.data()), nullptr, 4));
    PaletteEntry e[256];
    ASSERT_EQ(s->GetPaletteEntries(e, 0, 256), 256);
    EXPECT_EQ(e[10].Color(), 0x0000FFu);
    EXPECT_EQ(e[11].Color(), 0xFF0000u);
    EXPECT_EQ(RawAt(*s, 0, 0), 10u);
    EXPECT_EQ(RawAt(*s, 1, 0), 11u);
}

} // namespace

namespace {

TEST(IconFitTest, Cases)
{
    struct Case {
        int w, h, W, H;
        SurfaceRect expected;
    } cases[] = {
        {64, 32, 32, 32, {0, 8, 32, 24}},
        {16, 16, 32, 32, {8, 8, 24, 24}},
        {10, 100, 32, 32, {14, 0, 17, 32}},
        {1000, 1, 32, 32, {0, 15, 32, 16}},
    };
    // Images are shrunk to fit and centred, but not enlarged. 64 x 32 becomes 32 x 16 with (32 -
    // 16) / 2 = 8 rows above it, and 16 x 16 keeps its size. 10 x 100 gives a width of 3.2, cut to
    // 3, at left (32 - 3) / 2 = 14. For 1000 x 1 the height would round to 0 and is held at 1.
    for (const Case& c : cases) {
        const SurfaceRect r = FitIconRect(c.w, c.h, c.W, c.H);
        EXPECT_EQ(r.left, c.expected.left) << c.w << "x" << c.h;
        EXPECT_EQ(r.top, c.expected.top) << c.w << "x" << c.h;
        EXPECT_EQ(r.right, c.expected.right) << c.w << "x" << c.h;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.w << "x" << c.h;
    }
}

TEST(KeepAspectTest, Cases)
{
    int w = 0, h = 0;
    // Unlike the icon fit, this also enlarges: 100 x 50 grows by 3 until the width fills the box.
    // For 30 x 90 the height is the limit, and 100 * 30 / 90 is cut to 33.
    KeepAspectSize(100, 50, 300, 300, &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 150);
    KeepAspectSize(30, 90, 100, 100, &w, &h);
    EXPECT_EQ(w, 33);
    EXPECT_EQ(h, 100);
}

TEST(IconMaskTest, TopRowFirstAndRowsOfSixteenBits)
{
    EXPECT_EQ(IconMaskRowBytes(24), 4);
    EXPECT_EQ(IconMaskRowBytes(32), 4);
    // 33 pixels need 5 bytes, and rounding up to whole 16-bit units makes 6.
    EXPECT_EQ(IconMaskRowBytes(33), 6);
    // A 9 x 2 DIB: stored row 0 (the bottom) all red, stored row 1 (the top) black but pixel 8.
    const int rowBytes = GetDIBRowBytes(9, 24);
    std::vector<uint8_t> rows(static_cast<size_t>(rowBytes) * 2, 0);
    for (int x = 0; x < 9; ++x) rows[x * 3 + 2] = 0xFF;
    // Blue 1 is the smallest step away from black, so the comparison has to be exact for pixel 8
    // to stay out of the mask.
    rows[rowBytes + 8 * 3] = 1;
    uint8_t mask[4];
    BuildIconMask(rows.data(), 9, 2, 0, mask);
    // Black pixels give set bits, the leftmost in the highest bit. The top row comes first
    // although it is stored last: eight black pixels make 0xFF, pixel 8 and the unused bits leave
    // the second byte 0, and the red bottom row fills the last two bytes with 0.
    EXPECT_EQ(mask[0], 0xFF);
    EXPECT_EQ(mask[1], 0x00);
    EXPECT_EQ(mask[2], 0x00);
    EXPECT_EQ(mask[3], 0x00);
}

} // namespace
