// Line clipping, single-pixel lines, the pen inset, gradient bands and the flood fill.
#include "SurfaceTestUtil.h"

#include "surface/FillStyle.h"
#include "surface/SurfacePlatform.h"
#include "surface/SurfaceShapes.h"

#include <vector>

namespace {

// ClipLine reports whether any part of the line meets the rectangle and writes the clipped ends
// back into its arguments. The edges 0 and 99 both belong to the rectangle, so the line from x =
// -10 to 200 ends at 99. The line (-10,5) to (5,-10) has ends beyond different edges, so no single
// edge rules it out. It still misses, because x + y is -5 all along it.
TEST(ClipLineTest, Cases)
{
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        bool inside;
        // Compared only when the line is inside; the zeros of the two rejected rows are not
        // checked.
        int cx1, cy1, cx2, cy2;
    } cases[] = {
        {"inside", 1, 2, 3, 4, true, 1, 2, 3, 4},
        {"horizontal across", -10, 5, 200, 5, true, 0, 5, 99, 5},
        {"diagonal from outside", -10, -10, 10, 10, true, 0, 0, 10, 10},
        {"wholly left", -20, 0, -1, 50, false, 0, 0, 0, 0},
        {"crossing a corner outside", -10, 5, 5, -10, false, 0, 0, 0, 0},
        // (0,0)-(199,50): y at x = 99 is 0 + 50 * 99 / 199 = 24 (truncated).
        {"truncated slope", 0, 0, 199, 50, true, 0, 0, 99, 24},
    };
    for (const Case& c : cases) {
        // ClipLine changes its arguments, so it works on copies and the table row keeps its input.
        int x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        const bool inside = ClipLine(x1, y1, x2, y2, 0, 0, 99, 99);
        EXPECT_EQ(inside, c.inside) << c.name;
        // Both flags are needed: a wrong answer is already reported above, and the ends mean
        // nothing for a rejected line.
        if (inside && c.inside) {
            EXPECT_EQ(x1, c.cx1) << c.name;
            EXPECT_EQ(y1, c.cy1) << c.name;
            EXPECT_EQ(x2, c.cx2) << c.name;
            EXPECT_EQ(y2, c.cy2) << c.name;
        }
    }
}

// The expected sides follow from moving left and top in by width / 2 and right and bottom in by
// (width - 1) / 2. Width 4 gives 2 and 1, hence {2, 2, 19, 19}; width 5 gives 2 and 2, hence {2,
// 2, 18, 18}.
TEST(PenInsetTest, OutlineStaysInsideItsRectangle)
{
    struct Case {
        int width;
        int32_t expected[4];
    } cases[] = {{1, {0, 0, 20, 20}}, {2, {1, 1, 20, 20}}, {4, {2, 2, 19, 19}}, {5, {2, 2, 18, 18}}};
    for (const Case& c : cases) {
        // InsetForPen works in place, so each width needs a fresh rectangle.
        int32_t r[4] = {0, 0, 20, 20};
        InsetForPen(r, c.width);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i], c.expected[i]) << "width " << c.width << " side " << i;
    }
}

TEST(WalkLineTest, BothEndsAndOnePixelPerMajorStep)
{
    std::vector<std::pair<int, int>> points;
    WalkLine(0, 0, 5, 2, [&](int x, int y) { points.push_back({x, y}); });
    // The callback order matters as well as the pixels. Each y is 2 * x / 5 rounded to the nearest
    // row: x = 1 gives 0.4 and row 0, x = 2 gives 0.8 and row 1, x = 4 gives 1.6 and row 2.
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
    EXPECT_EQ(points, expected);
    points.clear();
    // Both ends are the same pixel here, and it must be reported once, not twice or never.
    WalkLine(3, 3, 3, 3, [&](int x, int y) { points.push_back({x, y}); });
    EXPECT_EQ(points.size(), 1u);
}

// TEST_F takes the suite name from the fixture class, so this empty class lets the tests run as
// ShapeTest with the helpers of SurfaceTest.
class ShapeTest : public SurfaceTest {};

TEST_F(ShapeTest, WidthOneLineIsClippedToTheSurface)
{
    auto s = MakeSurface(24, 100, 10);
    ASSERT_TRUE(s->IsValid());
    // Colours passed to the handle have red in the low byte, while raw 24-bit pixels have it in
    // the high byte, so 0x0000FF is read back as 0xFF0000.
    EXPECT_TRUE(s->DrawLine(-10, 5, 200, 5, 1, 0x0000FF));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(RawAt(*s, x, y), y == 5 ? 0xFF0000u : 0u) << x << "," << y;
}

TEST_F(ShapeTest, LineFollowsTheHandleOrigin)
{
    auto s = MakeSurface(24, 20, 20);
    // Drawing coordinates have the origin subtracted before they reach the surface, but RawAt
    // takes surface coordinates: (10,12) becomes (0,2) and (12,12) becomes (2,2). The end pixel is
    // drawn too, so column 3 is the first one left black.
    s->SetOrigin(10, 10);
    s->DrawLine(10, 12, 12, 12, 1, 0xFFFFFF);
    EXPECT_EQ(RawAt(*s, 0, 2), 0xFFFFFFu);
    EXPECT_EQ(RawAt(*s, 2, 2), 0xFFFFFFu);
    EXPECT_EQ(RawAt(*s, 3, 2), 0u);
}

TEST_F(ShapeTest, ZeroWidthOutlinesDrawNothing)
{
    auto s = MakeSurface(24, 10, 10);
    // A value that no call here should write, so the last check shows that width 0 answers false
    // without touching the status.
    s->SetStatus(0xdeadbeef);
    EXPECT_FALSE(s->DrawEllipse(0, 0, 5, 5, 0, 0xFFFFFF));
    EXPECT_FALSE(s->DrawRectangle(0, 0, 5, 5, 0, 0xFFFFFF));
    EXPECT_EQ(s->Status(), 0xdeadbeefu);
}

// This runs with and without GDI, so filling without a pen has to work in both builds. The corners
// arrive swapped, and the lower right one is exclusive once ordered: 0 to 9 are painted, 10 is
// not.
TEST_F(ShapeTest, FilledRectangleWithoutPenOrdersItsCorners)
{
    auto s = MakeSurface(24, 12, 12);
    EXPECT_TRUE(s->GdiRectangle(10, 10, 0, 0, 0x00FF00, 0, 0, 1));
    EXPECT_EQ(RawAt(*s, 0, 0), 0x00FF00u);
    EXPECT_EQ(RawAt(*s, 9, 9), 0x00FF00u);
    EXPECT_EQ(RawAt(*s, 10, 9), 0u);
    EXPECT_EQ(RawAt(*s, 9, 10), 0u);
}

TEST_F(ShapeTest, GdiShapesWithoutDeviceContextSetStatus)
{
    // GTEST_SKIP leaves the test at once, so the checks below run only in builds without GDI.
    if (kSurfaceHasGdi) GTEST_SKIP() << "memory surfaces have device contexts here";
    auto s = MakeSurface(24, 10, 10);
    EXPECT_FALSE(s->GdiEllipse(0, 0, 5, 5, 0, 1, 0xFF, 1));
    EXPECT_EQ(s->Status(), 0x40010002u);
}

TEST(GradientBandsTest, CountAndColours)
{
    GradientBands bw(0, 0xFFFFFF);
    // The count is the largest difference of the three components. Next answers the current colour
    // and then steps, so the last of 255 bands is 0xFEFEFE and the end colour itself is not
    // reached.
    EXPECT_EQ(bw.Count(), 255);
    EXPECT_EQ(bw.Next(), 0u);
    EXPECT_EQ(bw.Next(), 0x010101u);
    // Two bands are taken and 252 skipped, so the following one has index 254.
    bw.Skip(252);
    EXPECT_EQ(bw.Next(), 0xFEFEFEu);

    GradientBands same(MakeColor(10, 20, 30), MakeColor(10, 20, 30));
    // Equal colours differ by 0 but still give one band.
    EXPECT_EQ(same.Count(), 1);
    EXPECT_EQ(same.Next(), MakeColor(10, 20, 30));

    GradientBands down(MakeColor(100, 0, 0), MakeColor(96, 2, 0));
    // Red falls by 4 and green rises by 2, so there are four bands, with steps of -1 for red and
    // +0.5 for green.
    EXPECT_EQ(down.Count(), 4);
    down.Skip(1);
    // 100 - 1 = 99 red, 0 + 0.5 = 0 green after truncation.
    EXPECT_EQ(down.Next(), MakeColor(99, 0, 0));
    EXPECT_EQ(down.Next(), MakeColor(98, 1, 0));
}

// A colour whose components are all below 8 gets its largest one raised to 8, and red is taken
// when all three are equal. One component of 8 or more is enough to leave the colour as it is.
TEST(AvoidBlackTest, Cases)
{
    struct Case {
        uint32_t in, out;
    } cases[] = {
        {MakeColor(3, 5, 2), MakeColor(3, 8, 2)},   {MakeColor(0, 0, 0), MakeColor(8, 0, 0)},
        {MakeColor(1, 2, 7), MakeColor(1, 2, 8)},   {MakeColor(5, 5, 5), MakeColor(8, 5, 5)},
        {MakeColor(8, 0, 0), MakeColor(8, 0, 0)},   {MakeColor(0, 9, 0), MakeColor(0, 9, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(AvoidBlack(c.in), c.out) << std::hex << c.in;
}

TEST_F(ShapeTest, SolidFillNeverPaintsBlack)
{
    auto s = MakeSurface(24, 4, 4);
    cSolidFill fill(0);
    EXPECT_EQ(fill.m_color, 8u);
    // The extent of 100 by 100 goes past the 4 by 4 surface, and the surface's last pixel must
    // still be painted.
    fill.FillSurface(s.get(), 100, 100, 0);
    EXPECT_EQ(RawAt(*s, 3, 3), SwapRB(8));
    // A solid fill has no pattern position to keep, so the previous offset it reports is 0.
    EXPECT_EQ(fill.SetOffset(5, 6), 0u);
}

TEST(GradientFillTest, OffsetIsPackedAndColourZeroRaised)
{
    cGradientFill g(0, 0xFFFFFF, 0, 3, 2);
    EXPECT_EQ(g.m_color1, 8u);
    // SetOffset answers the previous offset, here the constructor's 3 and 2, with y in the high 16
    // bits and x in the low ones.
    EXPECT_EQ(g.SetOffset(-1, 7), (2u << 16) | 3u);
    // The x of -1 is cut to 0xFFFF before packing; otherwise its sign bits would overwrite the 7
    // in the high half.
    EXPECT_EQ(g.SetOffset(0, 0), (7u << 16) | 0xFFFFu);
}

class FloodFillTest : public SurfaceTest {
protected:
    // A 10 x 8 surface, black, with a white wall in column 5 leaving a gap at row 7.
    std::unique_ptr<cSurfaceRef> Walled()
    {
        auto s = MakeSurface(24, 10, 8);
        // Row 7 stays open, so (5,7) is the only link between the left and right parts.
        for (int y = 0; y < 7; ++y) SetRaw(*s, 5, y, 0xFFFFFF);
        return s;
    }
};

TEST_F(FloodFillTest, FillsThroughTheGapAndStopsAtWalls)
{
    auto s = Walled();
    EXPECT_TRUE(s->FloodFill(0, 0, 0x0000FF, 0, 0, 0, 0, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(RawAt(*s, x, y), (x == 5 && y < 7) ? 0xFFFFFFu : 0xFF0000u) << x << "," << y;
}

TEST_F(FloodFillTest, SeedColourOrOutsideClipFillsNothing)
{
    auto s = Walled();
    // The fill colour equals the seed pixel's colour, so there is nothing to change and the answer
    // is false.
    EXPECT_FALSE(s->FloodFill(0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(s->FloodFill(20, 0, 0x0000FF, 0, 0, 0, 0, 0));
    s->SetClipRect(0, 0, 3, 3);
    EXPECT_FALSE(s->FloodFill(4, 4, 0x0000FF, 0, 0, 0, 0, 0));
    // The clip rectangle bounds the fill like a wall: (3,0) is black and adjoins the filled area,
    // but lies just outside the 3 by 3 clip.
    EXPECT_TRUE(s->FloodFill(0, 0, 0x0000FF, 0, 0, 0, 0, 0));
    EXPECT_EQ(RawAt(*s, 2, 2), 0xFF0000u);
    EXPECT_EQ(RawAt(*s, 3, 0), 0u);
}

TEST_F(FloodFillTest, ToleranceIsPerComponent)
{
    auto s = MakeSurface(24, 4, 1);
    SetRaw(*s, 1, 0, 0x000001);  // blue 1
    SetRaw(*s, 2, 0, 0x000000);
    SetRaw(*s, 3, 0, 0x020000);  // red 2
    // A second surface is needed because the first fill turns its seed pixel white.
    auto t = MakeSurface(24, 4, 1);
    SetRaw(*t, 1, 0, 0x000001);
    SetRaw(*t, 3, 0, 0x020000);
    EXPECT_TRUE(s->FloodFill(0, 0, 0xFFFFFF, 0, 0, 0, 0, 0));
    EXPECT_EQ(RawAt(*s, 1, 0), 0x000001u);
    // The fifth argument is the tolerance. With 1, blue 1 is close enough to the black seed and
    // the fill passes on to pixel 2; red 2 is too far and stops it.
    EXPECT_TRUE(t->FloodFill(0, 0, 0xFFFFFF, 0, 1, 0, 0, 0));
    EXPECT_EQ(RawAt(*t, 2, 0), 0xFFFFFFu);
    EXPECT_EQ(RawAt(*t, 3, 0), 0x020000u);
}

// A serpentine of 600 one-pixel corridors, 480000 pixels: the whole area must be filled when the
// fill answers 1.
TEST_F(FloodFillTest, LargeAreaIsFilledCompletely)
{
    const int w = 1200, h = 400;
    auto s = MakeSurface(24, w, h);
    ASSERT_TRUE(s->IsValid());
    // Walls stand in the odd columns with the gap at alternating ends: x = 1 covers rows 0 to 398
    // and is open at row 399, x = 3 covers rows 1 to 399 and is open at row 0. The fill therefore
    // has to run down and up every corridor in turn, about 240000 pixels along one path.
    for (int x = 1; x < w; x += 2)
        for (int y = (x / 2) % 2; y < h - 1 + (x / 2) % 2; ++y) SetRaw(*s, x, y, 0xFFFFFF);
    ASSERT_TRUE(s->FloodFill(0, 0, 0x0000FF, 0, 0, 0, 0, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2) ASSERT_EQ(RawAt(*s, x, y), 0xFF0000u) << x << "," << y;
}

} // namespace
