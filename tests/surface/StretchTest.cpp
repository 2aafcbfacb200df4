// Stretching (nearest and smoothed), the smooth blit's edge filter, the SIMD converters against
// the plain ones, and text in the portable build.
#include "SurfaceTestUtil.h"

#include <random>

namespace {

// The two rectangles are treated differently. A source rectangle that leaves its surface is
// refused, as with x = 1 and width 4 in a surface 4 wide. A target rectangle is cut to the
// surface, and refused only when nothing of it is left.
TEST_F(SurfaceTest, StretchRefusesSourcesOutsideAndClipsTargets)
{
    auto src = MakeSurface(32, 4, 4);
    src->Clear(0xFFFFFF);
    auto dst = MakeSurface(32, 10, 10);
    EXPECT_FALSE(src->StretchBlit(dst.get(), 0, 0, 8, 8, 1, 0, 4, 4, 0, 0, 0, 0));
    EXPECT_FALSE(src->StretchBlit(dst.get(), 20, 20, 8, 8, 0, 0, 4, 4, 0, 0, 0, 0));
    // The target covers 6 to 13, of which 6 to 9 are on the surface.
    EXPECT_TRUE(src->StretchBlit(dst.get(), 6, 6, 8, 8, 0, 0, 4, 4, 0, 0, 0, 0));
    EXPECT_EQ(RawAt(*dst, 9, 9), 0xFFFFFFu);
    EXPECT_EQ(RawAt(*dst, 5, 5), 0u);
}

TEST_F(SurfaceTest, StretchOfEqualSizesIsAPlainBlit)
{
    auto src = MakeSurface(32, 3, 3);
    SetRaw(*src, 1, 1, 0xF0F0F0);
    auto a = MakeSurface(32, 5, 5);
    auto b = MakeSurface(32, 5, 5);
    // The last argument asks for smoothing, which must have no effect at equal sizes. The single
    // bright pixel among black ones would show any blur against the plain Blit below.
    EXPECT_TRUE(src->StretchBlit(a.get(), 1, 1, 3, 3, 0, 0, 3, 3, 0, 0, 0, 1));
    EXPECT_TRUE(src->Blit(b.get(), 1, 1, 0, 0, 3, 3, 0, 0, 0, 0));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(RawAt(*a, x, y), RawAt(*b, x, y));
}

TEST_F(SurfaceTest, SmoothStretchWeights)
{
    // Twice the width: output 1 lies half way between inputs 0 and 1.
    auto two = MakeSurface(24, 2, 1);
    // 0xC8 is 200, so the half-way output is 100, or 0x64.
    SetRaw(*two, 1, 0, 0xC8C8C8);
    auto four = MakeSurface(24, 4, 1);
    ASSERT_TRUE(two->StretchBlit(four.get(), 0, 0, 4, 1, 0, 0, 2, 1, 0, 0, 0, 1));
    // The outputs lie at source positions 0, 0.5, 1 and 1.5. The last one has no right neighbour
    // to mix with, so the edge pixel is repeated.
    const uint32_t enlarged[4] = {0, 0x646464, 0xC8C8C8, 0xC8C8C8};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(RawAt(*four, x, 0), enlarged[x]) << x;

    // Half the width: a support of two source pixels, weights 0.75 and 0.25 after normalising.
    SetRaw(*four, 0, 0, 0);
    // This surface still holds the enlarged row, so all four pixels are set again before it serves
    // as the source.
    SetRaw(*four, 1, 0, 0xC8C8C8);
    SetRaw(*four, 2, 0, 0);
    SetRaw(*four, 3, 0, 0);
    ASSERT_TRUE(four->StretchBlit(two.get(), 0, 0, 2, 1, 0, 0, 4, 1, 0, 0, 0, 1));
    // 0.75 * 0 + 0.25 * 200 = 50, or 0x32.
    EXPECT_EQ(RawAt(*two, 0, 0), 0x323232u);

    // A flat picture stays flat at every depth and in both directions.
    for (int depth : {8, 16, 24, 32}) {
        auto flat = MakeSurface(depth, 5, 3);
        flat->Clear(0x808080);
        auto big = MakeSurface(depth, 13, 7);
        // 5 to 13 and 3 to 7 are not whole ratios, so the weights differ from pixel to pixel. If
        // some set of them did not add up to one, the grey would drift.
        ASSERT_TRUE(flat->StretchBlit(big.get(), 0, 0, 13, 7, 0, 0, 5, 3, 0, 0, 0, 1)) << depth;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) ASSERT_EQ(RawAt(*big, x, y), RawAt(*flat, 0, 0)) << depth;
    }
}

TEST_F(SurfaceTest, TransparentStretchGoesThroughATemporarySurface)
{
    auto src = MakeSurface(16, 2, 1);
    SetRaw(*src, 1, 0, 0xFFFF);
    auto dst = MakeSurface(16, 4, 1);
    // A backdrop other than 0 makes a skipped pixel different from one written as 0.
    for (int x = 0; x < 4; ++x) SetRaw(*dst, x, 0, 0x1234);
    // The ninth argument leaves out source pixels of raw value 0. The row 0, 0xFFFF is doubled to
    // 0, 0, 0xFFFF, 0xFFFF, and the two zeros let the backdrop show.
    ASSERT_TRUE(src->StretchBlit(dst.get(), 0, 0, 4, 1, 0, 0, 2, 1, 1, 0, 0, 0));
    const uint32_t expected[4] = {0x1234, 0x1234, 0xFFFF, 0xFFFF};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(RawAt(*dst, x, 0), expected[x]) << x;
}

TEST_F(SurfaceTest, StretchAcrossDepthsEqualsAStretchThenAConversion)
{
    // The direct path must pick the same pixels and convert them as a same-depth stretch
    // followed by a converting blit does; enlarging, shrinking and mixed, into 8 bits too.
    struct Case {
        // Source depth and target depth, then source size and target size.
        int from, to, sw, sh, tw, th;
    };
    const Case cases[] = {
        {8, 32, 7, 5, 14, 10}, {8, 16, 7, 5, 13, 11}, {8, 24, 9, 6, 4, 3}, {8, 15, 5, 9, 11, 4},
        {16, 32, 6, 4, 17, 9}, {32, 16, 13, 11, 5, 4}, {24, 32, 3, 3, 7, 7}, {32, 8, 8, 6, 19, 5},
    };
    // A fixed seed gives the same pixels and palettes on every run, so a failure can be repeated.
    std::mt19937 rng(41);
    for (const Case& c : cases) {
        auto src = MakeSurface(c.from, c.sw, c.sh);
        // About a quarter of the pixels are forced to 0, a value that random 32-bit data would
        // hardly ever produce.
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < c.sw; ++x) SetRaw(*src, x, y, (rng() % 4 == 0) ? 0 : rng());
        if (c.from == 8) {
            LogPalette palette;
            // Random colours make a wrongly picked index visible, because neighbouring entries
            // have nothing in common. The values in braces are evaluated from left to right, so
            // the palette is the same on every run.
            for (int i = 0; i < 256; ++i)
                palette.entries[i] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
            ASSERT_TRUE(src->SetPaletteEntries(&palette, 0));
        }
        auto direct = MakeSurface(c.to, c.tw, c.th);
        ASSERT_TRUE(src->StretchBlit(direct.get(), 0, 0, c.tw, c.th, 0, 0, c.sw, c.sh, 0, 0, 0, 0));
        auto same = MakeSurface(c.from, c.tw, c.th);
        if (c.from == 8) {
            // The intermediate surface needs the source's palette; with another one the converting
            // blit would look up different colours for the same indices.
            ASSERT_TRUE(same->SetPalette(src->GetPalette(), 0));
        }
        ASSERT_TRUE(src->StretchBlit(same.get(), 0, 0, c.tw, c.th, 0, 0, c.sw, c.sh, 0, 0, 0, 0));
        auto converted = MakeSurface(c.to, c.tw, c.th);
        ASSERT_TRUE(same->Blit(converted.get(), 0, 0, 0, 0, c.tw, c.th, 0, 0, 0, 0));
        for (int y = 0; y < c.th; ++y)
            for (int x = 0; x < c.tw; ++x)
                ASSERT_EQ(RawAt(*direct, x, y), RawAt(*converted, x, y))
                    << c.from << "->" << c.to << " " << c.sw << "x" << c.sh << "->" << c.tw << "x" << c.th
                    << " at " << x << "," << y;
    }
}

TEST_F(SurfaceTest, SmoothBlitSoftensInnerCorners)
{
    auto src = MakeSurface(32, 2, 2);
    SetRaw(*src, 1, 0, 0xF0F0F0);
    SetRaw(*src, 0, 1, 0xF0F0F0);
    auto dst = MakeSurface(32, 4, 4);
    ASSERT_TRUE(src->Blit(dst.get(), 1, 1, 0, 0, 2, 2, 1, 0, 0, 1));
    // Source (0,0) is black but has bright neighbours to the right and below, which makes it an
    // inner corner. It receives a blend instead of being left out: 960 / 24 = 40, or 0x28.
    EXPECT_EQ(RawAt(*dst, 1, 1), 0x282828u);  // (2 x 240 + 2 x 240) / 24
    // The bright pixels themselves are copied unchanged.
    EXPECT_EQ(RawAt(*dst, 2, 1), 0xF0F0F0u);
    EXPECT_EQ(RawAt(*dst, 3, 3), 0u);
}

TEST_F(SurfaceTest, SimdConvertersMatchThePlainOnesOnRandomData)
{
    std::mt19937 rng(99);
    const int pairs[][2] = {{15, 16}, {16, 15}, {32, 16}, {16, 32}, {15, 32}, {24, 32}, {24, 15}};
    for (const auto& p : pairs) {
        // The odd width of 61 is no multiple of 4, 8 or 16, so pixels remain at the row's end
        // after whole blocks of those sizes.
        const int w = 61, h = 3;
        auto src = MakeSurface(p[0], w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // One value in five becomes 0 and another fifth keeps only a few low bits, so
                // values at and just above zero are frequent; the rest use all bits.
                const uint32_t r = rng();
                SetRaw(*src, x, y, (r % 5 == 0) ? 0 : (r % 5 == 1) ? (r & 0x0107) : r);
            }
        auto fast = MakeSurface(p[1], w, h);
        auto plain = MakeSurface(p[1], w, h);
        // Bit 0 of the source's flags chooses the converter. It is set for the first blit and
        // cleared for the second, with the same source pixels both times.
        src->Surface()->Info().flags |= 1;
        ASSERT_TRUE(src->Blit(fast.get(), 0, 0, 0, 0, w, h, 0, 0, 0, 0));
        src->Surface()->Info().flags &= ~1u;
        ASSERT_TRUE(src->Blit(plain.get(), 0, 0, 0, 0, w, h, 0, 0, 0, 0));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(RawAt(*fast, x, y), RawAt(*plain, x, y)) << p[0] << "->" << p[1] << " at " << x;
    }
}

TEST_F(SurfaceTest, SimdTransparentCopyMatchesThePlainOneAtEveryRowLength)
{
    std::mt19937 rng(5);
    // Widths 1 to 23 include every remainder for blocks of 8 and of 16 pixels, and rows too short
    // to fill one block.
    for (int w = 1; w <= 23; ++w) {
        auto src = MakeSurface(24, w, 2);
        auto fast = MakeSurface(24, w, 2);
        auto plain = MakeSurface(24, w, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t r = rng();
                // The middle case gives 0 or a pixel with a single bit in its highest byte. Such a
                // pixel is not transparent, so a test for zero that overlooks one of the three
                // bytes would fail here.
                SetRaw(*src, x, y, (r % 3 == 0) ? 0 : (r % 3 == 1) ? (r & 0x010000) : (r & 0xFFFFFF));
                const uint32_t t = rng() & 0xFFFFFF;
                // Both targets start with the same random pixels, since skipped places keep what
                // was there and are compared as well.
                SetRaw(*fast, x, y, t);
                SetRaw(*plain, x, y, t);
            }
        src->Surface()->Info().flags |= 1;
        ASSERT_TRUE(src->Blit(fast.get(), 0, 0, 0, 0, w, 2, 1, 0, 0, 0));
        src->Surface()->Info().flags &= ~1u;
        ASSERT_TRUE(src->Blit(plain.get(), 0, 0, 0, 0, w, 2, 1, 0, 0, 0));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(RawAt(*fast, x, y), RawAt(*plain, x, y)) << w << " at " << x;
    }
}

#ifndef _WIN32
TEST_F(SurfaceTest, TextIsNotPossibleWithoutGdi)
{
    auto s = MakeSurface(32, 10, 10);
    const SurfaceRect clip{0, 0, 10, 10};
    // The answer 0 goes with a status that tells the reason, and the surface must stay untouched.
    EXPECT_EQ(s->DrawText("a", 1, 0, 0, 0, &clip, 0xFFFFFF, nullptr, 0, 1, 64, 0), 0);
    EXPECT_EQ(s->Status(), kSurfaceNotPossible);
    EXPECT_TRUE(s->Surface()->IsBlank());
    cSurfaceRef window;
    // A handle for a window cannot be made in this build either: the answer is null and the
    // handle's status records the failure.
    EXPECT_EQ(window.CreateForWindow(nullptr), nullptr);
    EXPECT_EQ(window.Status(), kSurfaceCreateFailed);
}
#endif

} // namespace
