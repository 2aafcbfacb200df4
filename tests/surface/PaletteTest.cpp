// Shared palettes: finding equal palettes, black handling, the inverse table and the
// reservation of the static colours.
#include "SurfaceTestUtil.h"

#include "surface/Palette.h"
#include "surface/PixelOps.h"

namespace {

// The entries are (i, i, 255 - i), so all 256 differ and none is black. Tests can then place black
// or duplicate colours just where they need them.
LogPalette Grey()
{
    LogPalette lp;
    for (int i = 0; i < 256; ++i)
        lp.entries[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 0};
    return lp;
}

TEST_F(SurfaceTest, EqualPalettesShareOneObject)
{
    LogPalette a = Grey();
    a.entries[5] = {0, 0, 0, 0};
    cPalette* p = cPalette::FindOrCreate(&a);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->entries[5].Color(), 0x000008u);  // black stored as RGB(8, 0, 0)
    // The count is read after the first call, so the check below measures only what the second
    // call adds.
    const uint32_t count = p->refCount;

    LogPalette b = a;
    // This palette already holds the colour that black was turned into, and other flags in every
    // entry. Both must be treated as equal: black is replaced before the comparison, and flags
    // take no part in it.
    b.entries[5] = {8, 0, 0, 0};
    for (auto& e : b.entries) e.flags = 4;
    cPalette* q = cPalette::FindOrCreate(&b);
    EXPECT_EQ(q, p);
    EXPECT_EQ(p->refCount, count + 1);
    // Each FindOrCreate took a reference, also when it returned an existing object, so the same
    // pointer is released twice.
    cPalette::Release(q);
    cPalette::Release(p);
}

TEST_F(SurfaceTest, EntryZeroKeepsBlackOthersDoNot)
{
    LogPalette lp = Grey();
    lp.entries[0] = {0, 0, 0, 0};
    lp.entries[200] = {0, 0, 0, 0};
    cPalette* p = cPalette::FindOrCreate(&lp);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->entries[0].Color(), 0u);
    EXPECT_EQ(p->entries[200].Color(), 0x000008u);
    EXPECT_EQ(cPalette::MatchColor(p, 0), 0u);
    // Entry 0 is darker but is passed over here; entry 200, stored as (8, 0, 0), is the darkest of
    // the others.
    EXPECT_EQ(p->darkestIndex, 200u);
    cPalette::Release(p);
}

TEST_F(SurfaceTest, InverseTableTakesTheHighestIndexOfAKey)
{
    LogPalette lp = Grey();
    lp.entries[3] = {100, 50, 20, 0};
    lp.entries[200] = {103, 52, 23, 0};  // same 15-bit key
    cPalette* p = cPalette::FindOrCreate(&lp);
    ASSERT_TRUE(cPalette::BuildInverseTable(p));
    // The key keeps the top 5 bits of each channel: 100 and 103 both give 12, 50 and 52 give 6, 20
    // and 23 give 2. Entries 3 and 200 share one slot and the higher index stays in it.
    EXPECT_EQ(p->inverse[ColorKey15(MakeColor(100, 50, 20))], 200);
    // Entry 3 is closer to this colour, but the filled slot answers without a search, so the
    // result is 200.
    EXPECT_EQ(cPalette::ColorToIndex(p, MakeColor(101, 51, 21)), 200u);
    // A colour not in the palette is searched once and then cached.
    const uint32_t odd = MakeColor(250, 3, 3);
    // A 0 in the table means that no index is known for this key yet.
    EXPECT_EQ(p->inverse[ColorKey15(odd)], 0);
    const uint32_t index = cPalette::ColorToIndex(p, odd);
    EXPECT_EQ(p->inverse[ColorKey15(odd)], index);
    cPalette::Release(p);
}

TEST_F(SurfaceTest, ReleasingTheLastReferenceUnlistsThePalette)
{
    const int before = ThreadPaletteCount();
    LogPalette lp = Grey();
    cPalette* p = cPalette::FindOrCreate(&lp);
    // Counts are compared with the one taken at the start, since the thread may already hold other
    // palettes.
    EXPECT_EQ(ThreadPaletteCount(), before + 1);
    cPalette::Release(p);
    EXPECT_EQ(ThreadPaletteCount(), before);
    EXPECT_EQ(cPalette::Find(&lp), nullptr);
}

TEST_F(SurfaceTest, ReserveSystemColorsRestoresTheStaticOrder)
{
    PaletteEntry d[256];
    // The default palette has its static colours in place, so nothing needs to change and the
    // result is false.
    EXPECT_FALSE(ReserveSystemColors(d, GetDefaultPalette256().entries));
    PaletteEntry s[256];
    std::memcpy(s, GetDefaultPalette256().entries, sizeof s);
    std::swap(s[50], s[249]);
    // Source and target are the same array here, so the function must also work in place.
    EXPECT_TRUE(ReserveSystemColors(s, s));
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(s[i].Color(), GetDefaultPalette256().entries[i].Color()) << i;
        // The flag 4 belongs to the 236 entries between the static colours, 10 to 245. The ten at
        // either end get 0.
        EXPECT_EQ(s[i].flags, (i >= 10 && i <= 245) ? 4 : 0) << i;
    }
}

TEST_F(SurfaceTest, MakeSystemPaletteKeepsAPaletteThatAlreadyReservesTheStaticColours)
{
    cPalette* def = GetThreadDefaultPalette();
    ASSERT_NE(def, nullptr);
    cPalette* sys = MakeSystemPalette(def);
    EXPECT_EQ(sys, def);
    // The result is the same object but carries a reference of its own, so both pointers are
    // released.
    cPalette::Release(sys);
    cPalette::Release(def);
}

TEST_F(SurfaceTest, BuildTranslationOfEqualPalettesIsNotNeeded)
{
    cPalette* def = GetThreadDefaultPalette();
    uint8_t table[256];
    EXPECT_FALSE(BuildTranslation(table, def, def, true));
    LogPalette lp = Grey();
    cPalette* grey = cPalette::FindOrCreate(&lp);
    ASSERT_TRUE(BuildTranslation(table, def, grey, true));
    // Index 0 is what transparent blits skip. A visible colour translated to 0 would leave holes,
    // so no other index may map there.
    for (int i = 1; i < 256; ++i) EXPECT_NE(table[i], 0) << i;
    cPalette::Release(grey);
    cPalette::Release(def);
}

TEST_F(SurfaceTest, QuadAndEntryConversions)
{
    const PaletteEntry e[2] = {{1, 2, 3, 9}, {4, 5, 6, 9}};
    uint8_t quads[8];
    PaletteEntriesToRGBQuads(quads, e, 2);
    // Quads are stored as blue, green, red and a 0, so entry (1, 2, 3) becomes 3, 2, 1, 0 and its
    // flag 9 is dropped.
    const uint8_t expected[8] = {3, 2, 1, 0, 6, 5, 4, 0};
    EXPECT_EQ(std::memcmp(quads, expected, 8), 0);
    PaletteEntry back[2];
    RGBQuadsToPaletteEntries(back, quads, 2);
    EXPECT_EQ(back[1].Color(), MakeColor(4, 5, 6));
    EXPECT_EQ(back[1].flags, 0);
}

} // namespace
