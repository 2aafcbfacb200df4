// GDI shapes and gradient bands on DIB-section surfaces.
#include "../SurfaceTestUtil.h"

#include "surface/FillStyle.h"

namespace {

// Draws outlines, fills, lines and gradient bands on small 24-bit DIB sections and probes single
// pixels on either side of the expected edges. MakeDibSection zeroes the surface, so a 0 from
// ColorAt means that nothing was drawn there. Tests that narrow the clip rectangle widen it again
// before they probe the pixels it kept out.
std::unique_ptr<cSurfaceRef> MakeDibSection(int w, int h)
{
    auto ref = std::make_unique<cSurfaceRef>();
    cSurfaceRef* proto = nullptr;
    GetPrototypeSurface(&proto, 24, 1, 0);
    ref->Create(w, h, proto);
    if (ref->IsValid()) ref->Surface()->FillRectRaw(0, 0, w, h, 0);
    return ref;
}

uint32_t ColorAt(cSurfaceRef& s, int x, int y)
{
    // If GetPixel fails without writing, this value comes back and matches none of the expected
    // colours.
    uint32_t c = 0xdeadbeef;
    s.GetPixel(x, y, &c);
    return c;
}

class ShapeGdiTest : public SurfaceTest {};

TEST_F(ShapeGdiTest, WidePenOutlineStaysInsideTheRectangle)
{
    auto s = MakeDibSection(30, 30);
    ASSERT_TRUE(s->IsValid());
    // Right and bottom are exclusive, so the 4-pixel outline ends at column and row 19, and the
    // middle stays unpainted.
    ASSERT_TRUE(s->DrawRectangle(0, 0, 20, 20, 4, 0x0000FF));
    EXPECT_EQ(ColorAt(*s, 0, 10), 0x0000FFu);
    EXPECT_EQ(ColorAt(*s, 19, 10), 0x0000FFu);
    EXPECT_EQ(ColorAt(*s, 20, 10), 0u);
    EXPECT_EQ(ColorAt(*s, 10, 19), 0x0000FFu);
    EXPECT_EQ(ColorAt(*s, 10, 20), 0u);
    EXPECT_EQ(ColorAt(*s, 10, 10), 0u);
}

TEST_F(ShapeGdiTest, FilledEllipseAndPolygonRespectTheClipRectangle)
{
    auto s = MakeDibSection(20, 20);
    s->SetClipRect(0, 0, 10, 20);
    ASSERT_TRUE(s->GdiEllipse(0, 0, 20, 20, 0x00FF00, 0, 0, 1));
    EXPECT_EQ(ColorAt(*s, 9, 10), 0x00FF00u);
    s->SetClipRect(0, 0, 20, 20);
    // The point lies well inside the full circle, so only the clip at x 10 can have kept it empty.
    EXPECT_EQ(ColorAt(*s, 11, 10), 0u);
    // The numbers are x, y pairs: (10, 0), (19, 19) and (10, 19). At row 18 the slanted side is
    // near x 18.5, so (12, 18) is inside.
    int32_t points[] = {10, 0, 19, 19, 10, 19};
    ASSERT_TRUE(s->GdiPolygon(points, 3, 0xFF0000, 0, 0, 1));
    EXPECT_EQ(ColorAt(*s, 12, 18), 0xFF0000u);
}

TEST_F(ShapeGdiTest, WideLineLeavesOutItsLastPixel)
{
    auto s = MakeDibSection(20, 10);
    // A pen 3 wide centred on row 5 also covers row 4. Pixel (11, 4) checks that width in the last
    // column before the end at 12.
    ASSERT_TRUE(s->DrawLine(2, 5, 12, 5, 3, 0xFFFFFF));
    EXPECT_EQ(ColorAt(*s, 2, 5), 0xFFFFFFu);
    EXPECT_EQ(ColorAt(*s, 11, 4), 0xFFFFFFu);
    EXPECT_EQ(ColorAt(*s, 14, 5), 0u);
}

TEST_F(ShapeGdiTest, GradientPaintsOneColumnPerBand)
{
    auto s = MakeDibSection(255, 2);
    cGradientFill g(0, 0xFFFFFF, 0, 0, 0);
    g.m_color1 = 0;  // as the script layer may store it
    g.FillRect(s.get(), 0, 0, 255, 2, 0);
    // With 255 columns and 255 steps of grey, column x has the value x in each channel.
    for (int x : {0, 1, 100, 254}) EXPECT_EQ(ColorAt(*s, x, 1), MakeColor(x, x, x)) << x;
    g.FillRect(s.get(), 0, 0, 255, 2, 1);
    // With the last argument set to 1, red values under 8 come out as 8 while green and blue stay:
    // column 5 turns from (5, 5, 5) into (8, 5, 5).
    EXPECT_EQ(ColorAt(*s, 0, 0), MakeColor(8, 0, 0));
    EXPECT_EQ(ColorAt(*s, 5, 0), MakeColor(8, 5, 5));
}

TEST_F(ShapeGdiTest, GradientWindowStartsAtTheOffset)
{
    // Extent 20 with 10 bands of 2 pixels: offset 3 starts half-way through band 1.
    auto s = MakeDibSection(6, 1);
    cGradientFill g(MakeColor(10, 0, 0), MakeColor(20, 0, 0), 0, 3, 0);
    g.FillSurface(s.get(), 20, 1, 0);
    // Band b has red 10 + b and pixel x falls in band (x + 3) / 2. So x 0 is in band 1 with red
    // 11, x 1 in band 2 with 12, and x 5 in band 4 with 14.
    const uint32_t expected[] = {11, 12, 12, 13, 13, 14};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(ColorAt(*s, x, 0), MakeColor(expected[x], 0, 0)) << x;
}

} // namespace

namespace {

class StyledShapeTest : public SurfaceTest {};

TEST_F(StyledShapeTest, FilledRectangleTakesTheStyleInsideTheClip)
{
    auto s = MakeDibSection(20, 20);
    s->SetClipRect(0, 0, 10, 20);
    cSolidFill red(0x0000FF);
    ASSERT_TRUE(s->FillStyledRectangle(2, 2, 15, 15, &red, 0, 0, 0, 0));
    EXPECT_EQ(ColorAt(*s, 2, 2), 0x0000FFu);
    EXPECT_EQ(ColorAt(*s, 9, 14), 0x0000FFu);
    s->SetClipRect(0, 0, 20, 20);
    EXPECT_EQ(ColorAt(*s, 10, 5), 0u);
    EXPECT_EQ(ColorAt(*s, 5, 15), 0u);
    // The ellipse lies wholly outside the 20x20 surface, and the call answers false.
    EXPECT_FALSE(s->FillStyledEllipse(30, 30, 40, 40, &red, 0, 0, 0, 0));
}

TEST_F(StyledShapeTest, OutlineAndFillTooTakeTheirStylesAndOffsetIsRestored)
{
    auto s = MakeDibSection(30, 30);
    // The offsets are different and not 0, so a lost, cleared or swapped offset would show after
    // drawing.
    cGradientFill pen(MakeColor(100, 0, 0), MakeColor(200, 0, 0), 0, 7, 9);
    cSolidFill fill(0x00FF00);
    ASSERT_TRUE(s->StyledRectangle(0, 0, 20, 20, &fill, 2, &pen, 0, 0, 0, 0, 1));
    EXPECT_EQ(pen.m_offsetX, 7);
    EXPECT_EQ(pen.m_offsetY, 9);
    uint32_t left = ColorAt(*s, 0, 10), right = ColorAt(*s, 19, 10);
    EXPECT_EQ(ColorG(left), 0u);
    EXPECT_GE(ColorR(left), 100u);
    EXPECT_GT(ColorR(right), ColorR(left));  // the gradient runs along x
    EXPECT_EQ(ColorAt(*s, 10, 10), 0x00FF00u);
    EXPECT_EQ(ColorAt(*s, 20, 10), 0u);
}

TEST_F(StyledShapeTest, EllipseFillLeavesTheCornersAndLineFollowsItsPath)
{
    auto s = MakeDibSection(20, 20);
    cSolidFill blue(0xFF0000);
    ASSERT_TRUE(s->FillStyledEllipse(0, 0, 20, 20, &blue, 0, 0, 0, 0));
    EXPECT_EQ(ColorAt(*s, 10, 10), 0xFF0000u);
    EXPECT_EQ(ColorAt(*s, 0, 0), 0u);
    auto t = MakeDibSection(20, 20);
    ASSERT_TRUE(t->DrawStyledLine(2, 3, 12, 3, 1, &blue, 0, 0, 0, 0));
    EXPECT_EQ(ColorAt(*t, 2, 3), 0xFF0000u);
    // The styled line paints its end point, unlike the wide line drawn by DrawLine.
    EXPECT_EQ(ColorAt(*t, 12, 3), 0xFF0000u);
    EXPECT_EQ(ColorAt(*t, 13, 3), 0u);
    EXPECT_EQ(ColorAt(*t, 7, 4), 0u);
}

TEST_F(StyledShapeTest, PolygonFill)
{
    auto s = MakeDibSection(20, 20);
    cSolidFill green(0x00FF00);
    // The corners are (2, 2), (17, 2) and (17, 17). The long side runs along y = x, so (15, 4)
    // above it is filled and (3, 15) below it is not.
    const int32_t points[] = {2, 2, 17, 2, 17, 17};
    ASSERT_TRUE(s->FillStyledPolygon(points, 3, &green, 0, 0, 0, 0));
    EXPECT_EQ(ColorAt(*s, 15, 4), 0x00FF00u);
    EXPECT_EQ(ColorAt(*s, 3, 15), 0u);
}

} // namespace
