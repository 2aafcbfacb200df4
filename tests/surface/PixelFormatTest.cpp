// Pixel-format conversions, blit effects and the format-independent routines.
#include "SurfaceTestUtil.h"

#include "surface/Palette.h"
#include "surface/PixelOps.h"

#include <random>
#include <vector>

namespace {

// source and expected are raw pixel values of their own depth: an index for 8 bits, packed fields
// for 15 and 16, and red in the high byte of the low 24 bits for 24 and 32.
struct ConvertCase {
    const char* name;
    int from, to;
    uint32_t source, expected;
};

TEST_F(SurfaceTest, ConvertsBetweenDepths)
{
    // Channels are cut, not rounded: 0xFF8040 becomes red 31, green 32 and blue 8, which is
    // 0xFC08. A visible colour that would end up as 0 becomes 1 in 15 and 16 bits, because 0 is
    // transparent. 15-bit white gives 0xFFDF in 16 bits, as the lowest bit of the wider green
    // stays 0.
    const ConvertCase cases[] = {
        {"24 blue 4 to 15 stays non-zero", 24, 15, 0x000004, 1},
        {"24 white to 15", 24, 15, 0xFFFFFF, 0x7FFF},
        {"24 to 16", 24, 16, 0xFF8040, 0xFC08},
        {"15 white to 16", 15, 16, 0x7FFF, 0xFFDF},
        {"16 white to 15", 16, 15, 0xFFFF, 0x7FFF},
        {"16 lowest green bit to 15 stays non-zero", 16, 15, 0x0020, 1},
        {"15 to 24", 15, 24, 0x7FFF, 0xF8F8F8},
        {"16 to 32", 16, 32, 0xFFFF, 0xF8FCF8},
        {"32 to 24 drops the top byte", 32, 24, 0x12345678, 0x345678},
        {"24 to 32 top byte 0", 24, 32, 0xABCDEF, 0xABCDEF},
        {"32 red to 16", 32, 16, 0x00FF0000, 0xF800},
        {"32 to 15", 32, 15, 0x00080808, 0x0421},
        {"zero stays zero 32 to 15", 32, 15, 0, 0},
        {"zero stays zero 24 to 16", 24, 16, 0, 0},
        {"8 entry 249 (red) to 32", 8, 32, 249, 0xFF0000},
        {"8 entry 249 to 16", 8, 16, 249, 0xF800},
        {"8 entry 9 to 24", 8, 24, 9, 0xA6CAF0},
        {"32 pure red to 8", 32, 8, 0x00FF0000, 249},
        {"16 white to 8 through the inverse table", 16, 8, 0xFFFF, 255},
        {"24 black to 8", 24, 8, 0, 0},
        {"24 to 8", 24, 8, 0x00FF00, 250},
        {"15 to 8", 15, 8, 0x001F, 252},
        {"15 to 32", 15, 32, 0x7C00, 0xF80000},
        {"16 to 24", 16, 24, 0x07E0, 0x00FC00},
        {"8 entry 250 to 15", 8, 15, 250, 0x03E0},
        {"8 index 0 through black entry 0 to 24", 8, 24, 0, 0},
    };
    for (const auto& c : cases) {
        auto src = MakeSurface(c.from, 1, 1);
        auto dst = MakeSurface(c.to, 1, 1);
        SetRaw(*src, 0, 0, c.source);
        // The last four arguments are the transparency switch, the effect, its parameter and a 0.
        // All zero means a plain copy with conversion.
        EXPECT_TRUE(src->Blit(dst.get(), 0, 0, 0, 0, 1, 1, 0, 0, 0, 0)) << c.name;
        EXPECT_EQ(RawAt(*dst, 0, 0), c.expected) << c.name;
    }
}

// For effect 1, param is the share of the target from 0 to 128. For effect 6 the share is in the
// top byte and the tint colour below it, with red in the low byte, unlike the raw 24-bit and
// 32-bit pixels.
struct EffectCase {
    const char* name;
    int depth, effect;
    uint32_t param, source, target, expected;
};

TEST_F(SurfaceTest, BlitEffectsPerDepth)
{
    // At 64 both sides count half: (200 * 64 + 100 * 64) >> 7 = 150, or 0x96. Red tint over black
    // with source 0x102030 gives (16 * 64 + 255 * 64) >> 7 = 135 (0x87) for red, and half of the
    // source for green (0x10) and blue (0x18). Mask out keeps the target bits that are clear in
    // the source.
    const EffectCase cases[] = {
        {"32 blend 64 of 200 over 100", 32, 1, 64, 0xC8C8C8, 0x646464, 0x969696},
        {"32 blend 0 is a copy", 32, 1, 0, 0xC8C8C8, 0x646464, 0xC8C8C8},
        {"32 blend 128 keeps the target", 32, 1, 128, 0xC8C8C8, 0x646464, 0x646464},
        {"32 blend clears the top byte", 32, 1, 64, 0xFFC8C8C8, 0xFF646464, 0x969696},
        {"32 add saturates", 32, 9, 0, 0xF0F0F0, 0x202020, 0xFFFFFF},
        {"32 add keeps other channels", 32, 9, 0, 0xC80000, 0x640010, 0xFF0010},
        {"32 invert", 32, 2, 0, 0x123456, 0x999999, 0xEDCBA9},
        {"32 xor", 32, 3, 0, 0xF0F0F0F0, 0x0FF00FF0, 0xFF00FF00},
        {"32 and", 32, 4, 0, 0xF0F0F0, 0x3C3C3C, 0x303030},
        {"32 or", 32, 5, 0, 0xF00000, 0x00000F, 0xF0000F},
        {"32 mask out", 32, 8, 0, 0xF0F0F0, 0xFFFFFF, 0x0F0F0F},
        // Tint onto a 0 target: mean of the source and red (colour 0x0000FF = red).
        {"32 tint onto black", 32, 6, (64u << 24) | 0x0000FF, 0x102030, 0, 0x871018},
        {"32 tint onto non-black is a blend", 32, 6, (64u << 24) | 0x0000FF, 0xC8C8C8, 0x646464,
         0x969696},
        {"24 blend 64", 24, 1, 64, 0xC8C8C8, 0x646464, 0x969696},
        {"24 add saturates", 24, 9, 0, 0xC86400, 0x646400, 0xFFC800},
        {"24 invert", 24, 2, 0, 0x123456, 0, 0xEDCBA9},
        {"16 add red 200+100 gives 31", 16, 9, 0, 25u << 11, 12u << 11, 31u << 11},
        {"16 blend 64", 16, 1, 64, 20u << 11 | 40u << 5 | 10, 10u << 11 | 20u << 5 | 30,
         15u << 11 | 30u << 5 | 20},
        {"16 invert all bits", 16, 2, 0, 0x0001, 0, 0xFFFE},
        {"15 invert sets bit 15", 15, 2, 0, 0x0000 | 1, 0, 0xFFFE},
        {"15 add saturates blue", 15, 9, 0, 20, 20, 31},
        {"15 xor raw", 15, 3, 0, 0x1234, 0x4321, 0x5115},
        {"15 tint onto black", 15, 6, (64u << 24) | 0xFF0000, 10u << 10, 0, 5u << 10 | 15},
        {"8 invert index", 8, 2, 0, 0x12, 0x55, 0xED},
        {"8 or indices", 8, 5, 0, 0x10, 0x01, 0x11},
        // Entries 249 (255,0,0) and 250 (0,255,0) add to (255,255,0): entry 251.
        {"8 add through the palette", 8, 9, 0, 249, 250, 251},
        // Blend of white (255) and entry 168 (8,0,0) at 64: (131,127,127), nearest entry 248
        // (128,128,128).
        {"8 blend through the palette", 8, 1, 64, 255, 168, 248},
    };
    for (const auto& c : cases) {
        auto src = MakeSurface(c.depth, 1, 1);
        auto dst = MakeSurface(c.depth, 1, 1);
        SetRaw(*src, 0, 0, c.source);
        // The target is filled for every effect, also for invert, whose result depends on the
        // source alone.
        SetRaw(*dst, 0, 0, c.target);
        EXPECT_TRUE(src->Blit(dst.get(), 0, 0, 0, 0, 1, 1, 0, c.effect, c.param, 0)) << c.name;
        EXPECT_EQ(RawAt(*dst, 0, 0), c.expected) << c.name;
    }
}

TEST_F(SurfaceTest, TransparentBlitSkipsZeroSourcePixels)
{
    for (int depth : {8, 15, 16, 24, 32}) {
        auto src = MakeSurface(depth, 3, 1);
        auto dst = MakeSurface(depth, 3, 1);
        // Pixel 1 of the source is not set and counts as 0, the transparent value at each of the
        // depths.
        SetRaw(*src, 0, 0, 5);
        SetRaw(*src, 2, 0, 7);
        for (int x = 0; x < 3; ++x) SetRaw(*dst, x, 0, 9);
        EXPECT_TRUE(src->Blit(dst.get(), 0, 0, 0, 0, 3, 1, 1, 0, 0, 0));
        EXPECT_EQ(RawAt(*dst, 0, 0), 5u) << depth;
        EXPECT_EQ(RawAt(*dst, 1, 0), 9u) << depth;
        EXPECT_EQ(RawAt(*dst, 2, 0), 7u) << depth;
        // With an effect only the drawn pixels change.
        EXPECT_TRUE(src->Blit(dst.get(), 0, 0, 0, 0, 3, 1, 1, 3, 0, 0));
        // The first blit left 5 in this pixel, so drawing the same source with effect 3, exclusive
        // or, gives 5 ^ 5 = 0. The result may be 0; only a 0 in the source is skipped.
        EXPECT_EQ(RawAt(*dst, 0, 0), 0u) << depth;
        EXPECT_EQ(RawAt(*dst, 1, 0), 9u) << depth;
    }
}

TEST_F(SurfaceTest, TransparentCrossDepthBlitGoesThroughTheTargetFormat)
{
    auto src = MakeSurface(8, 2, 1);
    auto dst = MakeSurface(16, 2, 1);
    SetRaw(*src, 1, 0, 249);
    SetRaw(*dst, 0, 0, 0x1234);
    EXPECT_TRUE(src->Blit(dst.get(), 0, 0, 0, 0, 2, 1, 1, 0, 0, 0));
    EXPECT_EQ(RawAt(*dst, 0, 0), 0x1234u);  // index 0 (entry 0 black) stays transparent
    // Index 249 is pure red in the default palette, so it arrives as 0xF800, red at its 5-bit
    // maximum.
    EXPECT_EQ(RawAt(*dst, 1, 0), 0xF800u);
}

TEST_F(SurfaceTest, StretchNearestRepeatsAndPicks)
{
    auto row3 = MakeSurface(8, 3, 1);
    for (int x = 0; x < 3; ++x) SetRaw(*row3, x, 0, 10 + x);
    auto row7 = MakeSurface(8, 7, 1);
    EXPECT_TRUE(row3->StretchBlit(row7.get(), 0, 0, 7, 1, 0, 0, 3, 1, 0, 0, 0, 0));
    // Seven columns do not divide evenly by three. The extra one goes to the last source pixel, so
    // the repeats are 2, 2 and 3.
    const uint32_t enlarged[7] = {10, 10, 11, 11, 12, 12, 12};
    for (int x = 0; x < 7; ++x) EXPECT_EQ(RawAt(*row7, x, 0), enlarged[x]) << x;

    for (int x = 0; x < 7; ++x) SetRaw(*row7, x, 0, 20 + x);
    EXPECT_TRUE(row7->StretchBlit(row3.get(), 0, 0, 3, 1, 0, 0, 7, 1, 0, 0, 0, 0));
    EXPECT_EQ(RawAt(*row3, 0, 0), 20u);
    // Shrinking from 7 to 3 takes columns 0, 3 and 5 and averages nothing.
    EXPECT_EQ(RawAt(*row3, 1, 0), 23u);
    EXPECT_EQ(RawAt(*row3, 2, 0), 25u);

    auto col7 = MakeSurface(32, 1, 7);
    for (int y = 0; y < 7; ++y) SetRaw(*col7, 0, y, 30 + y);
    auto col3 = MakeSurface(32, 1, 3);
    EXPECT_TRUE(col7->StretchBlit(col3.get(), 0, 0, 1, 3, 0, 0, 1, 7, 0, 0, 0, 0));
    // Rows are picked by another rule than columns: the same 7 to 3 step takes rows 2, 4 and 4
    // here, against columns 0, 3 and 5 above. Sharing one stepping routine for both directions
    // would change the output.
    EXPECT_EQ(RawAt(*col3, 0, 0), 32u);
    EXPECT_EQ(RawAt(*col3, 0, 1), 34u);
    EXPECT_EQ(RawAt(*col3, 0, 2), 34u);
}

TEST_F(SurfaceTest, MoveRectIsOverlapSafe)
{
    auto s = MakeSurface(8, 4, 1);
    for (int x = 0; x < 4; ++x) SetRaw(*s, x, 0, x);
    // Three pixels move from x = 0 to x = 1 within the same row. Copying from left to right would
    // overwrite each pixel before it is read and fill the row with 0.
    MoveRect(&s->Surface()->Info(), 1, 0, 0, 0, 3, 1);
    const uint32_t expected[4] = {0, 0, 1, 2};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(RawAt(*s, x, 0), expected[x]);
}

TEST_F(SurfaceTest, NearestColorRules)
{
    PaletteEntry e[256] = {};
    for (int i = 0; i < 256; ++i) e[i] = {200, 200, 200, 0};
    // Black gives index 0 at once, although every entry, entry 0 included, is light grey.
    EXPECT_EQ(NearestColor(e, 256, 0), 0);
    e[5] = e[9] = {10, 20, 30, 0};
    // Of two exact matches the lower index wins.
    EXPECT_EQ(NearestColor(e, 256, MakeColor(10, 20, 30)), 5);
    e[5] = {10, 20, 28, 0};
    e[9] = {10, 20, 32, 0};
    // Entries 5 and 9 both miss by 2 in blue, and here the higher index is expected. Exact matches
    // and near ties are thus settled in opposite ways, which a rewritten search must keep.
    EXPECT_EQ(NearestColor(e, 256, MakeColor(10, 20, 30)), 9);
    // Fewer than 256 entries: index 0 takes part.
    EXPECT_EQ(NearestColor(e, 4, MakeColor(200, 200, 200)), 0);
}

// Plain per-pixel references for the loop routines, compared on random surfaces.
uint32_t ReferenceConvert(int from, int to, uint32_t raw)
{
    // Zero is transparent in the formats compared here and has to stay zero through any
    // conversion.
    if (raw == 0) return 0;
    const uint32_t color = RawToColor(FormatIndexOfDepth(from), raw);
    const uint32_t v = ColorToRaw(FormatIndexOfDepth(to), color);
    // Going through 8-bit channels is not needed here: red and green move up by one bit and blue
    // stays, so 0x7FFF becomes 0xFFC0 | 0x1F = 0xFFDF.
    if (from == 15 && to == 16) return (raw & 0x7FE0) << 1 | (raw & 0x1F);
    // Red and green move down by one bit and the lowest green bit is lost. Raw 0x0020 would become
    // 0, so it is raised to 1 to remain visible.
    if (from == 16 && to == 15) return ((raw >> 1 & 0x7FE0) | (raw & 0x1F)) ? ((raw >> 1 & 0x7FE0) | (raw & 0x1F)) : 1;
    // Between 24 and 32 bits only the low three bytes are carried over. The top byte of the result
    // is 0, whatever the source held.
    if (to >= 24 && from >= 24) return raw & 0xFFFFFF;
    // Only 15-bit and 16-bit targets cut a visible colour down to 0, so only they need the
    // replacement by 1.
    return (to <= 16 && v == 0) ? 1 : v;
}

TEST_F(SurfaceTest, LoopRoutinesMatchPlainReferenceOnRandomData)
{
    // The fixed seed makes every run use the same pixels, so a failure can be repeated.
    std::mt19937 rng(1234);
    const int depths[] = {15, 16, 24, 32};
    // An odd width leaves pixels over for loops that work on pairs or larger groups, and at 24
    // bits the 111 bytes of a row do not end on a 4-byte boundary.
    const int w = 37, h = 5;
    for (int from : depths) {
        for (int to : depths) {
            auto src = MakeSurface(from, w, h);
            auto dst = MakeSurface(to, w, h);
            const uint32_t mask = from == 15 ? 0x7FFF : from == 16 ? 0xFFFF : from == 24 ? 0xFFFFFF : 0xFFFFFFFF;
            std::vector<uint32_t> raws(w * h);
            for (int i = 0; i < w * h; ++i) {
                // About one pixel in four is forced to 0. Random values alone would hardly ever be
                // 0, and the transparent case would go untested.
                raws[i] = (rng() % 4 == 0) ? 0 : rng() & mask;
                SetRaw(*src, i % w, i / w, raws[i]);
            }
            if (from != to) {
                ASSERT_TRUE(src->Blit(dst.get(), 0, 0, 0, 0, w, h, 0, 0, 0, 0));
                for (int i = 0; i < w * h; ++i)
                    ASSERT_EQ(RawAt(*dst, i % w, i / w), ReferenceConvert(from, to, raws[i]))
                        << from << "->" << to << " pixel " << i;
            } else {
                // At equal depths the transparent blit is tested instead. The old target values
                // are kept, because they have to show through wherever the source is 0.
                std::vector<uint32_t> before(w * h);
                for (int i = 0; i < w * h; ++i) {
                    before[i] = rng() & mask;
                    SetRaw(*dst, i % w, i / w, before[i]);
                }
                ASSERT_TRUE(src->Blit(dst.get(), 0, 0, 0, 0, w, h, 1, 0, 0, 0));
                for (int i = 0; i < w * h; ++i)
                    ASSERT_EQ(RawAt(*dst, i % w, i / w), raws[i] ? raws[i] : before[i])
                        << "transparent " << from << " pixel " << i;
            }
        }
    }
}

// 15/16-bit blends and tints equal blending the expanded 8-bit channels and truncating back.
TEST_F(SurfaceTest, DeepWordBlendsMatchTheExpandedChannelFormula)
{
    std::mt19937 rng(42);
    for (int depth : {15, 16}) {
        const int format = FormatIndexOfDepth(depth);
        const uint32_t mask = depth == 15 ? 0x7FFF : 0xFFFF;
        for (int effect : {1, 6}) {
            for (int round = 0; round < 200; ++round) {
                // Every fourth round has a target of 0, which is the case where a tint mixes with
                // its own colour instead of the target.
                const uint32_t s = rng() & mask, t = (round % 4 == 0) ? 0 : rng() & mask;
                // The share runs from 0 to 128 inclusive, so both ends, all source and all target,
                // are covered.
                const uint32_t weight = rng() % 129, tint = rng() & 0xFFFFFF;
                const uint32_t param = effect == 1 ? weight : (weight << 24 | tint);
                auto src = MakeSurface(depth, 1, 1);
                auto dst = MakeSurface(depth, 1, 1);
                SetRaw(*src, 0, 0, s);
                SetRaw(*dst, 0, 0, t);
                ASSERT_TRUE(src->Blit(dst.get(), 0, 0, 0, 0, 1, 1, 0, effect, param, 0));
                const uint32_t sc = RawToColor(format, s);
                // On a 0 target the tint replaces the target colour. It is first cut to the depth
                // of the surface and expanded again, so tint bits that the format cannot hold have
                // no influence on the mix.
                const uint32_t tc = (effect == 6 && t == 0) ? RawToColor(format, ColorToRaw(format, tint))
                                                            : RawToColor(format, t);
                uint32_t mixed = 0;
                // Each 8-bit channel is mixed on its own, and the shift by 7 divides by 128 and
                // drops the rest. Source 200, target 100 and weight 32 give (200 * 96 + 100 * 32)
                // >> 7 = 175.
                for (int shift = 0; shift < 24; shift += 8)
                    mixed |= (((sc >> shift & 0xFF) * (128 - weight) + (tc >> shift & 0xFF) * weight) >> 7) << shift;
                // Unlike a depth conversion, a blend that comes out as 0 is expected to stay 0 and
                // is not raised to 1.
                ASSERT_EQ(RawAt(*dst, 0, 0), ColorToRaw(format, mixed)) << depth << " effect " << effect;
            }
        }
    }
}

} // namespace
