// The SIMD row routines against the plain routines, bit for bit, on random rows of every width
// that reaches their block and tail paths.
#include "SurfaceTestUtil.h"

#include "surface/IndexTranslation.h"
#include "surface/Palette.h"
#include "surface/PixelOps.h"
#include "surface/PixelOpsAvx2.h"
#include "surface/PixelOpsSse2.h"
#include "surface/PixelOpsSsse3.h"
#include "surface/SurfaceKinds.h"

#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kGuard = 32;  // bytes after the row that no routine may touch

// One SIMD variant of a routine; variants the processor lacks are skipped.
template <typename Fn> struct Variant {
    const char* name;
    Fn run;
    bool available;
};

// 24-bit pixels: a third 0, a third with a single non-zero byte, the rest random.
Bytes RandomPixels24(std::mt19937& rng, int n)
{
    Bytes row(size_t(3 * n + kGuard), 0xEE);
    for (int x = 0; x < n; ++x) {
        uint8_t* p = &row[size_t(3 * x)];
        switch (rng() % 3) {
        case 0: p[0] = p[1] = p[2] = 0; break;
        case 1:
            p[0] = p[1] = p[2] = 0;
            p[rng() % 3] = uint8_t(1 + rng() % 255);
            break;
        default:
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(rng());
            break;
        }
    }
    return row;
}

TEST(PixelRows, TransparentRow24MatchesThePlainRule)
{
    const Variant<void (*)(const uint8_t*, uint8_t*, int)> variants[] = {
        {"sse2", TransparentRow24Sse2, true}, {"ssse3", TransparentRow24Ssse3, HasSsse3()}};
    std::mt19937 rng(99);
    for (const auto& v : variants) {
        if (!v.available) continue;
        for (int n = 0; n <= 70; ++n) {
            const Bytes src = RandomPixels24(rng, n);
            Bytes dst(src.size());
            for (uint8_t& b : dst) b = uint8_t(rng());
            Bytes expected = dst;
            for (int x = 0; x < n; ++x) {
                const uint8_t* p = &src[size_t(3 * x)];
                if (p[0] | p[1] | p[2])
                    for (int k = 0; k < 3; ++k) expected[size_t(3 * x + k)] = p[k];
            }
            v.run(src.data(), dst.data(), n);
            ASSERT_EQ(dst, expected) << v.name << " width " << n;
        }
    }
}

TEST(PixelRows, Keys15From32GivesTheKeysAndTellsOfZeroWords)
{
    const Variant<bool (*)(const uint8_t*, uint16_t*, int)> variants[] = {
        {"sse2", Keys15From32Sse2, true}, {"ssse3", Keys15From32Ssse3, HasSsse3()}};
    std::mt19937 rng(5);
    for (const auto& v : variants) {
        if (!v.available) continue;
        for (int n = 0; n <= 40; ++n) {
            for (bool withZero : {false, true}) {
                std::vector<uint32_t> pixels(static_cast<size_t>(n));
                for (uint32_t& p : pixels) p = rng() % 3 == 0 ? 0xFF000000u : rng() | 1;
                if (withZero && n > 0) pixels[rng() % size_t(n)] = 0;
                std::vector<uint16_t> keys(size_t(n) + 8, 0xBEEF);
                const bool zeros = v.run(reinterpret_cast<const uint8_t*>(pixels.data()), keys.data(), n);
                EXPECT_EQ(zeros, withZero && n > 0) << v.name << " width " << n;
                for (int x = 0; x < n; ++x)
                    ASSERT_EQ(keys[size_t(x)], ColorKey15(SwapRB(pixels[size_t(x)] & 0xFFFFFF)))
                        << v.name << " width " << n << " pixel " << x;
                for (size_t x = size_t(n); x < keys.size(); ++x)
                    ASSERT_EQ(keys[x], 0xBEEF) << v.name << " width " << n;
            }
        }
    }
}

TEST(PixelRows, CopyClearingFourthBytesAtEveryAlignment)
{
    std::mt19937 rng(11);
    for (bool stream : {false, true}) {
        for (int offset = 0; offset < 16; ++offset) {
            for (int n : {0, 1, 3, 4, 5, 8, 17, 64, 67}) {
                Bytes src(size_t(4 * n));
                for (uint8_t& b : src) b = uint8_t(rng());
                Bytes dst(size_t(4 * n + 16 + kGuard), 0xEE);
                // Rows start 16 bytes into the buffer plus the offset.
                uint8_t* row = dst.data() + ((16 - (reinterpret_cast<uintptr_t>(dst.data()) & 15)) & 15) + offset;
                CopyClearingFourthBytesSse2(src.data(), row, n, stream);
                for (int x = 0; x < n; ++x)
                    for (int k = 0; k < 4; ++k)
                        ASSERT_EQ(row[4 * x + k], k == 3 ? 0 : src[size_t(4 * x + k)])
                            << "stream " << stream << " offset " << offset << " width " << n;
                for (uint8_t* p = dst.data(); p < row; ++p) ASSERT_EQ(*p, 0xEE) << "before the row";
                for (uint8_t* p = row + 4 * n; p < dst.data() + dst.size(); ++p)
                    ASSERT_EQ(*p, 0xEE) << "after the row";
            }
        }
    }
}

// Every doubling row routine against the pixel rules: each source pixel (converted to 32 bits
// for the converting ones) written twice, into one row or two, at every width through the
// blocks and the tails, on rows that start at every offset from a 32-byte boundary (the wide
// routines take pixels one by one up to one); nothing before or after the rows changes.
TEST(PixelRows, DoubledRowsWriteEachPixelTwiceInEveryVariant)
{
    using Fn = void (*)(const uint8_t*, uint8_t*, uint8_t*, int, int);
    const auto ssse3 = [](const uint8_t* src, uint8_t* dst, uint8_t* second, int n, int) {
        DoubleRow24To32Ssse3(src, dst, second, n);
    };
    struct Case {
        const char* name;
        Fn run;
        bool available;
        int argument;  // bytes of a pixel kept as it is, or the depth of a pixel made 32-bit
        bool to32;
    };
    const Case cases[] = {
        {"sse2 8", DoubleRowSse2, true, 1, false},            {"avx2 8", DoubleRowAvx2, HasAvx2(), 1, false},
        {"sse2 16", DoubleRowSse2, true, 2, false},           {"avx2 16", DoubleRowAvx2, HasAvx2(), 2, false},
        {"sse2 32", DoubleRowSse2, true, 4, false},           {"avx2 32", DoubleRowAvx2, HasAvx2(), 4, false},
        {"sse2 15 to 32", DoubleRowTo32Sse2, true, 15, true}, {"avx2 15 to 32", DoubleRowTo32Avx2, HasAvx2(), 15, true},
        {"sse2 16 to 32", DoubleRowTo32Sse2, true, 16, true}, {"avx2 16 to 32", DoubleRowTo32Avx2, HasAvx2(), 16, true},
        {"sse2 24 to 32", DoubleRowTo32Sse2, true, 24, true}, {"ssse3 24 to 32", ssse3, HasSsse3(), 24, true},
        {"avx2 24 to 32", DoubleRowTo32Avx2, HasAvx2(), 24, true},
    };
    std::mt19937 rng(17);
    for (const Case& c : cases) {
        if (!c.available) continue;
        const int in = c.to32 ? (c.argument + 7) / 8 : c.argument, out = c.to32 ? 4 : in;
        const int format = c.argument == 15 ? 1 : c.argument == 16 ? 2 : 3;
        for (int n = 0; n <= 72; ++n)
            for (int offset = 0; offset < 32; ++offset) {
                const bool two = (n + offset) % 2 == 1;
                Bytes src(size_t(in * n));  // ASan catches a read past the row
                for (uint8_t& b : src) b = uint8_t(rng());
                Bytes expected(size_t(2 * out * n), 0);
                for (int x = 0; x < n; ++x) {
                    uint32_t pixel = 0;
                    std::memcpy(&pixel, &src[size_t(in * x)], size_t(in));
                    if (c.to32) pixel = ColorToRaw(4, RawToColor(format, pixel));
                    std::memcpy(&expected[size_t(2 * out * x)], &pixel, size_t(out));
                    std::memcpy(&expected[size_t(2 * out * x + out)], &pixel, size_t(out));
                }
                // Two rows in one buffer, the first at the offset from a 32-byte boundary and
                // each followed by guard bytes.
                const size_t stride = expected.size() + kGuard;
                Bytes rows(2 * stride + 64, 0xEE);
                uint8_t* first = rows.data() + ((32 - (reinterpret_cast<uintptr_t>(rows.data()) & 31)) & 31) + offset;
                uint8_t* second = first + stride;
                c.run(src.data(), first, two ? second : nullptr, n, c.argument);
                Bytes row = expected;
                row.resize(stride, 0xEE);
                ASSERT_EQ(Bytes(rows.data(), first), Bytes(size_t(first - rows.data()), 0xEE))
                    << c.name << " width " << n << " offset " << offset << " before the row";
                ASSERT_EQ(Bytes(first, first + stride), row) << c.name << " width " << n << " offset " << offset;
                ASSERT_EQ(Bytes(second, second + stride), two ? row : Bytes(stride, 0xEE))
                    << c.name << " width " << n << " offset " << offset << " second row";
            }
    }
}

// The fast 32 -> 8 conversion gives the plain loop's indices and leaves the palette's inverse
// table filled the same way, including cells that the first colour of a key fills. Entry 7 has
// key 0, which words of 0 share and must not take.
TEST_F(SurfaceTest, Convert32To8FastPathMatchesThePlainLoop)
{
    std::mt19937 rng(77);
    LogPalette lp;
    for (int i = 0; i < 256; ++i)
        lp.entries[i] = PaletteEntry{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
    lp.entries[7] = PaletteEntry{3, 2, 1, 0};
    const int widths[] = {1, 7, 8, 9, 255, 256, 257, 600};
    for (int w : widths) {
        const int h = 3;
        auto src = MakeSurface(32, w, h);
        auto dst = MakeSurface(8, w, h);
        ASSERT_TRUE(dst->Surface()->SetPaletteEntries(&lp, 0));
        cPalette* palette = dst->Surface()->GetPalette();
        ASSERT_TRUE(cPalette::BuildInverseTable(palette));
        ASSERT_NE(palette->inverse[0], 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Few keys, many exact colours per key, zero words and top-byte-only words.
                const uint32_t pick = rng() % 8;
                const uint32_t base = (rng() % 6) * 0x00284028u;
                const uint32_t raw = pick == 0 ? 0 : pick == 1 ? 0xFF000000u : (base + (rng() & 0x070307)) | (rng() << 24);
                SetRaw(*src, x, y, raw);
            }
        const Bytes tableBefore(palette->inverse, palette->inverse + 32768);
        Bytes results[2], tables[2];
        for (int fast = 0; fast < 2; ++fast) {
            std::copy(tableBefore.begin(), tableBefore.end(), palette->inverse);
            SurfaceInfo& info = src->Surface()->Info();
            info.flags = fast ? (info.flags | 1) : (info.flags & ~1u);
            ASSERT_TRUE(src->Blit(dst.get(), 0, 0, 0, 0, w, h, 0, 0, 0, 0));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) results[fast].push_back(uint8_t(RawAt(*dst, x, y)));
            tables[fast].assign(palette->inverse, palette->inverse + 32768);
        }
        EXPECT_EQ(results[1], results[0]) << "width " << w;
        EXPECT_EQ(tables[1], tables[0]) << "width " << w;
    }
}

// The pair table gives each index the plain table's translation, in place and into another
// row, over widths around its blocks of sixteen and at every alignment; nothing past the row
// is written.
TEST(PixelRows, IndexTranslationMatchesThePlainTable)
{
    std::mt19937 rng(23);
    uint8_t table[256];
    for (uint8_t& entry : table) entry = uint8_t(rng());
    IndexTranslation translation;
    translation.Set(table);
    for (bool inPlace : {false, true})
        for (int offset = 0; offset < 8; ++offset)
            for (int n : {0, 1, 15, 16, 17, 31, 33, 320}) {
                Bytes from(size_t(n + offset + kGuard));
                for (uint8_t& b : from) b = uint8_t(rng());
                Bytes to = inPlace ? from : Bytes(from.size(), 0xEE);
                translation.TranslateRow(to.data() + offset, from.data() + offset, n);
                for (int x = 0; x < n; ++x)
                    ASSERT_EQ(to[size_t(offset + x)], table[from[size_t(offset + x)]])
                        << "in place " << inPlace << " offset " << offset << " width " << n << " at " << x;
                for (size_t k = size_t(offset + n); k < to.size(); ++k)
                    ASSERT_EQ(to[k], inPlace ? from[k] : 0xEE) << "after the row, width " << n;
            }
}

// Doubling the width with the fast routines picks and converts the pixels that the column map
// does: every depth pair, widths around the blocks and tails, odd heights and a target offset.
TEST_F(SurfaceTest, DoubledStretchMatchesTheColumnMap)
{
    struct Case {
        int from, to;
    };
    const Case cases[] = {{8, 8},   {8, 15},  {8, 16},  {8, 24},  {8, 32},  {15, 15}, {16, 16},
                          {24, 24}, {32, 32}, {15, 32}, {16, 32}, {32, 16}, {24, 32}, {32, 15}};
    std::mt19937 rng(31);
    LogPalette palette;
    for (PaletteEntry& e : palette.entries) e = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
    for (const Case& c : cases)
        for (int sw : {1, 3, 4, 7, 8, 9, 16, 17, 21}) {
            const int sh = 3, tw = 2 * sw, th = 7;
            auto src = MakeSurface(c.from, sw, sh);
            if (c.from == 8) {
                ASSERT_TRUE(src->SetPaletteEntries(&palette, 0));
            }
            for (int y = 0; y < sh; ++y)
                for (int x = 0; x < sw; ++x) SetRaw(*src, x, y, rng() % 4 == 0 ? 0 : rng());
            std::unique_ptr<cSurfaceRef> results[2];
            for (int fast = 0; fast < 2; ++fast) {
                results[fast] = MakeSurface(c.to, tw + 3, th + 2);
                if (c.to == 8) {
                    ASSERT_TRUE(results[fast]->SetPaletteEntries(&palette, 0));
                }
                SurfaceInfo& info = src->Surface()->Info();
                info.flags = fast ? (info.flags | 1) : (info.flags & ~1u);
                ASSERT_TRUE(src->StretchBlit(results[fast].get(), 2, 1, tw, th, 0, 0, sw, sh, 0, 0, 0, 0));
            }
            for (int y = 0; y < th + 2; ++y)
                for (int x = 0; x < tw + 3; ++x)
                    ASSERT_EQ(RawAt(*results[1], x, y), RawAt(*results[0], x, y))
                        << c.from << "->" << c.to << " width " << sw << " at " << x << "," << y;
        }
}

// A source row that covers one, two or more target rows gives each of them the pixels of that
// row stretched alone, whichever routine scales it (doubled or through the column map, SIMD or
// plain) and whichever way the target stores its rows (the rows are made in the order of its
// memory), and nothing outside the target rectangle changes.
TEST_F(SurfaceTest, StretchedRowsEachEqualTheirSourceRowStretchedAlone)
{
    struct Depths {
        int from, to;
    };
    const Depths depths[] = {{8, 8},   {8, 16},  {8, 32},  {8, 24},  {15, 15},
                             {16, 32}, {24, 32}, {32, 32}, {32, 16}, {24, 24}};
    struct Rows {
        int sh, th;
        std::vector<int> sourceRow;  // of each target row
    };
    const Rows rows[] = {{3, 7, {0, 0, 1, 1, 2, 2, 2}}, {2, 7, {0, 0, 0, 1, 1, 1, 1}},
                         {4, 9, {0, 0, 1, 1, 2, 2, 3, 3, 3}}, {1, 5, {0, 0, 0, 0, 0}},
                         {3, 3, {0, 1, 2}}, {7, 3, {2, 4, 4}}};
    constexpr uint32_t kSentinel = 0x5A5A5A5A;
    std::mt19937 rng(37);
    LogPalette palette;
    for (PaletteEntry& e : palette.entries) e = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
    for (const Depths& d : depths)
        for (const Rows& r : rows)
            for (int sw : {1, 5, 9, 17})
                for (int tw : {2 * sw, 2 * sw + 1})
                    for (int fast = 0; fast < 2; ++fast)
                        for (bool bottomUp : {false, true}) {
                        auto src = MakeSurface(d.from, sw, r.sh);
                        if (d.from == 8) {
                            ASSERT_TRUE(src->SetPaletteEntries(&palette, 0));
                        }
                        for (int y = 0; y < r.sh; ++y)
                            for (int x = 0; x < sw; ++x) SetRaw(*src, x, y, rng());
                        SurfaceInfo& info = src->Surface()->Info();
                        info.flags = fast ? (info.flags | 1) : (info.flags & ~1u);
                        auto target = MakeSurface(d.to, tw + 3, r.th + 2);
                        auto alone = MakeSurface(d.to, tw, 1);
                        for (cSurfaceRef* t : {target.get(), alone.get()})
                            if (d.to == 8) {
                                ASSERT_TRUE(t->SetPaletteEntries(&palette, 0));
                            }
                        const uint32_t sentinel = kSentinel & ((d.to + 1) / 8 == 4 ? 0xFFFFFFFF : (1u << d.to) - 1);
                        for (int y = 0; y < r.th + 2; ++y)
                            for (int x = 0; x < tw + 3; ++x) SetRaw(*target, x, y, sentinel);
                        ASSERT_TRUE(src->StretchBlit(target.get(), 2, 1, tw, r.th, 0, 0, sw, r.sh, 0, 0, 0, 0));
                        if (bottomUp) {
                            // The same memory seen bottom-up: its row y is the surface's row
                            // th + 1 - y. The stretch above built the palettes' tables.
                            for (int y = 0; y < r.th + 2; ++y)
                                for (int x = 0; x < tw + 3; ++x) SetRaw(*target, x, y, sentinel);
                            SurfaceInfo flipped = target->Surface()->Info();
                            flipped.row0 = flipped.Row(flipped.height - 1);
                            flipped.rowStep = -flipped.rowStep;
                            flipped.bottomUp = 1;
                            if (d.from == d.to)
                                StretchNearest(&flipped, 2, 1, &info, 0, 0, tw, r.th, sw, r.sh);
                            else
                                StretchConvertNearest(&flipped, 2, 1, &info, 0, 0, tw, r.th, sw, r.sh);
                        }
                        for (int y = 0; y < r.th + 2; ++y) {
                            const bool inside = y >= 1 && y <= r.th;
                            if (inside) {
                                ASSERT_TRUE(src->StretchBlit(alone.get(), 0, 0, tw, 1, 0, r.sourceRow[size_t(y - 1)], sw, 1,
                                                             0, 0, 0, 0));
                            }
                            for (int x = 0; x < tw + 3; ++x) {
                                const bool in = inside && x >= 2 && x < tw + 2;
                                ASSERT_EQ(RawAt(*target, x, bottomUp ? r.th + 1 - y : y),
                                          in ? RawAt(*alone, x - 2, 0) : sentinel)
                                    << d.from << "->" << d.to << " " << sw << "x" << r.sh << " to " << tw << "x"
                                    << r.th << (fast ? " fast" : " plain") << (bottomUp ? " bottom-up" : "")
                                    << " at " << x << "," << y;
                            }
                        }
                    }
}

// A surface's indices mapped from another's: every pixel through the table, row y from row y
// whichever way each surface stores its rows, in place too, and the padding after each row of
// the target left as it was.
TEST_F(SurfaceTest, IndicesTranslatedFromASurfaceMapEveryPixelAndNoPadding)
{
    struct Case {
        int width, height;
        bool sourceBottomUp, targetBottomUp, inPlace;
    };
    const Case cases[] = {{16, 3, false, false, false}, {16, 3, true, true, false}, {16, 3, false, true, false},
                          {16, 3, true, false, false},  {5, 4, true, true, false},  {21, 3, false, false, false},
                          {16, 3, true, true, true},    {5, 4, false, false, true}};
    std::mt19937 rng(43);
    uint8_t table[256];
    for (uint8_t& entry : table) entry = uint8_t(rng());
    IndexTranslation translation;
    translation.Set(table);
    for (const Case& c : cases) {
        const int pitch = (c.width + 3) / 4 * 4;
        const auto header = [&](bool bottomUp) {
            BitmapInfoHeader h{};
            h.biSize = 40;
            h.biWidth = c.width;
            h.biHeight = bottomUp ? c.height : -c.height;
            h.biPlanes = 1;
            h.biBitCount = 8;
            return h;
        };
        const BitmapInfoHeader sourceHeader = header(c.sourceBottomUp), targetHeader = header(c.targetBottomUp);
        Bytes sourceBytes(size_t(pitch * c.height));
        for (uint8_t& b : sourceBytes) b = uint8_t(rng());
        Bytes targetBytes = c.inPlace ? sourceBytes : Bytes(sourceBytes.size(), 0xEE);
        const Bytes before = targetBytes;
        cViewSurface source(&sourceHeader, sourceBytes.data(), false);
        cViewSurface target(&targetHeader, c.inPlace ? sourceBytes.data() : targetBytes.data(), false);
        const Bytes original = sourceBytes;
        cViewSurface originalView(&sourceHeader, const_cast<uint8_t*>(original.data()), false);
        ASSERT_TRUE(target.TranslateIndicesFrom(c.inPlace ? &target : &source, translation));
        const Bytes& result = c.inPlace ? sourceBytes : targetBytes;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < pitch; ++x) {
                const size_t at = size_t(target.Info().At(x, y) - (c.inPlace ? sourceBytes.data() : targetBytes.data()));
                const uint8_t expected = x < c.width ? table[*originalView.Info().At(x, y)] : before[at];
                ASSERT_EQ(result[at], expected) << c.width << "x" << c.height << " bottom-up " << c.sourceBottomUp
                                                << c.targetBottomUp << " in place " << c.inPlace << " at " << x
                                                << "," << y;
            }
    }
}

} // namespace
