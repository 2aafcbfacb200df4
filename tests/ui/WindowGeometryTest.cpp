// Window styles of each kind, interactive sizing, size limits, centring and shape runs.
#include "ui/WindowGeometry.h"

#include <gtest/gtest.h>

#include <string>

using namespace WindowKind;

// Checks the arithmetic behind window styles, sizes, positions and shapes. The functions take
// plain numbers and rectangles and answer by return value or through pointers, so no window is
// created. Rectangles are given by their edges, with right and bottom just past the last pixel.
// The tests share no state and can run in any order.
TEST(WindowGeometry, StylesOfEachKind)
{
    const uint32_t kVisible = 0x10000000, kBorder = 0x800000;
    struct Case {
        const char* name;
        uint32_t style, wordA;
        bool parent;
        // Best read as differences from the standard row, 0x92C80000. Resizable adds 0x70000, the
        // two boxes add 0x30000, and NoSysMenu takes 0x80000 away. NoCaption takes away 0xC00000,
        // but leaves the 0x800000 border if the caller asked for it. A parent swaps 0x80000000 for
        // 0x44000000.
        uint32_t expectedStyle, expectedEx;
        int background;
    } cases[] = {
        {"standard", kVisible, Standard, false, 0x92C80000, 0, -1},
        {"standard resizable", kVisible, Standard | Resizable, false, 0x92CF0000, 0, -1},
        {"game", kVisible, Game | Standard, false, 0x92000000, 0, -1},
        {"dialog", kVisible, Dialog | Standard, false, 0x92C80000, 0x10001, 15},
        {"tool", kVisible, Tool | Resizable, false, 0x92C40000, 0x80, -1},
        {"message box", kVisible, MessageBox | Standard, false, 0x92C80000, 0, -1},
        {"no caption keeps a border asked for", kVisible | kBorder, Standard | NoCaption, false,
         0x92880000, 0, -1},
        {"no caption", kVisible, Standard | NoCaption, false, 0x92080000, 0, -1},
        {"no system menu", kVisible, Standard | NoSysMenu, false, 0x92C00000, 0, -1},
        {"minimized and maximized is maximized", kVisible, Standard | Minimized | Maximized,
         false, 0x93C80000, 0, -1},
        {"minimized", kVisible, Standard | Minimized, false, 0xB2C80000, 0, -1},
        {"boxes", kVisible, Standard | MinimizeBox | MaximizeBox, false, 0x92CB0000, 0, -1},
        {"child", kVisible, Standard, true, 0x56C80000, 0, -1},
    };
    for (const Case& c : cases) {
        const WindowStyles s = ComputeWindowStyles(c.style, c.wordA, c.parent);
        EXPECT_EQ(s.style, c.expectedStyle) << c.name << " " << std::hex << s.style;
        EXPECT_EQ(s.exStyle, c.expectedEx) << c.name;
        EXPECT_EQ(s.backgroundSysColor, c.background) << c.name;
    }
}

TEST(WindowGeometry, SizingMovesTheDraggedEdges)
{
    // Proposed 100 x 50 at (200, 100); limits 150..400 x 80..300.
    struct Case {
        // 1 is the left edge, 2 the right, 3 the top and 6 the bottom; 4, 5, 7 and 8 are the
        // corners between them. The opposite edge stays put: dragging the left one to reach the
        // minimum width gives 300 - 150 = 150. Edge 1 leaves the height at 50, although the
        // minimum is 80.
        int edge;
        Rect expected;
    } cases[] = {
        {1, {150, 100, 300, 150}}, {2, {200, 100, 350, 150}}, {3, {200, 70, 300, 150}},
        {4, {150, 70, 300, 150}},  {5, {200, 70, 350, 150}},  {6, {200, 100, 300, 180}},
        {7, {150, 100, 300, 180}}, {8, {200, 100, 350, 180}},
    };
    for (const Case& c : cases) {
        Rect r;
        r.Set(200, 100, 300, 150);
        ClampSizingRect(&r, c.edge, 150, 80, 400, 300);
        EXPECT_TRUE(r.left == c.expected.left && r.top == c.expected.top &&
                    r.right == c.expected.right && r.bottom == c.expected.bottom)
            << "edge " << c.edge << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    Rect inside;
    inside.Set(0, 0, 200, 100);
    // 200 x 100 is already within both limits, so even a corner drag changes nothing.
    ClampSizingRect(&inside, 8, 150, 80, 400, 300);
    EXPECT_EQ(inside.right, 200);
    EXPECT_EQ(inside.bottom, 100);
}

TEST(WindowGeometry, SizeLimits)
{
    uint32_t minW = 500, minH = 400, maxW = 0xFFFFFFFF, maxH = 0xFFFFFFFF;
    int32_t w = 300, h = 200;
    // The last two arguments are taken off the limits before they are applied: 500 - 10 = 490 and
    // 400 - 30 = 370. The second call finds the size already fitting and returns false.
    EXPECT_TRUE(ApplySizeLimits(&minW, &minH, &maxW, &maxH, &w, &h, 10, 30));
    EXPECT_EQ(w, 490);
    EXPECT_EQ(h, 370);
    EXPECT_FALSE(ApplySizeLimits(&minW, &minH, &maxW, &maxH, &w, &h, 10, 30));
    // A minimum above its maximum swaps them.
    uint32_t a = 300, b = 0, c = 100, d = 500;
    int32_t w2 = 400, h2 = 50;
    // The swap is written back through the pointers, so the width limits become 100 to 300 and 400
    // is cut to 300. The height, 50, is within 0 to 500 and stays.
    EXPECT_TRUE(ApplySizeLimits(&a, &b, &c, &d, &w2, &h2, 0, 0));
    EXPECT_EQ(a, 100u);
    EXPECT_EQ(c, 300u);
    EXPECT_EQ(w2, 300);
    EXPECT_EQ(h2, 50);
}

TEST(WindowGeometry, CenterStaysInsideItsBounds)
{
    Rect screen;
    screen.Set(0, 0, 1024, 768);
    int32_t x = 0, y = 0;
    // The odd height shows the rounding: 768 / 2 - 101 / 2 in whole numbers is 384 - 50 = 334,
    // where halving the difference of 667 would give 333.
    CenterIn(screen, screen, 200, 101, &x, &y);
    EXPECT_EQ(x, 412);
    EXPECT_EQ(y, 334);
    Rect corner;
    corner.Set(900, 700, 1000, 760);
    // Centred on (950, 730) the box would start at (800, 630) and leave the screen, so it is
    // pushed back to 1024 - 300 = 724 and 768 - 200 = 568.
    CenterIn(corner, screen, 300, 200, &x, &y);
    EXPECT_EQ(x, 724);
    EXPECT_EQ(y, 568);
    // The centre (-20, -20) would put the box at negative coordinates, which are raised to the
    // screen's origin.
    corner.Set(-50, -50, 10, 10);
    CenterIn(corner, screen, 300, 200, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(WindowGeometry, ShapeRunsExtendTheRectangleAbove)
{
    // A 4 x 3 picture: a 2-wide column on rows 0-1, a run of 4 on row 2.
    const char* rows[] = {".##.", ".##.", "####"};
    // Rows 0 and 1 have the same span, 1 to 3, and become one rectangle with bottom 2. Row 2 spans
    // 0 to 4, so it starts a rectangle of its own.
    auto runs = RegionRuns(4, 3, [&](int x, int y) { return rows[y][x] == '#'; });
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].left, 1);
    EXPECT_EQ(runs[0].bottom, 2);
    EXPECT_EQ(runs[1].left, 0);
    EXPECT_EQ(runs[1].right, 4);
    EXPECT_EQ(runs[1].top, 2);
    EXPECT_TRUE(RegionRuns(8, 8, [](int, int) { return false; }).empty());
}
