// The window-free arithmetic of the standard controls: placement from a measured text, the fit
// of button images, tab stops, scroll positions, a Window's bar geometry and slider ticks.
#include "ui/ControlLayout.h"

#include <gtest/gtest.h>

using namespace ControlLayout;

// Each row gives a window's settings, the measured text and the placement that must come out. In
// the rows with unset fields the position defaults to 10, 10 and the size comes from the text plus
// room for the control: a 50 x 16 text makes a 70 x 21 button.
TEST(ControlLayout, UnsetPlacementComesFromTheText)
{
    constexpr int32_t U = WindowSettings::kNotSet;
    struct Case {
        const char* name;
        int32_t x, y, width, height;
        // The fit decides both the room added and the least height. A check box with a 40 x 16
        // text becomes 70 x 18, but one with a text 6 high is raised to 12; static text keeps the
        // height of its text and adds 10 to the width.
        TextFit fit;
        int32_t textWidth, textHeight;
        int32_t ex, ey, ew, eh;
    } cases[] = {
        {"button from its text", U, U, U, U, kButtonFit, 50, 16, 10, 10, 70, 21},
        {"button at least 20 high", U, U, U, U, kButtonFit, 50, 8, 10, 10, 70, 20},
        {"button keeps a given size", 3, 4, 7, 8, kButtonFit, 50, 16, 3, 4, 7, 8},
        {"button keeps a given height", U, U, U, 9, kButtonFit, 50, 16, 10, 10, 70, 9},
        {"check box", U, U, U, U, kCheckBoxFit, 40, 16, 10, 10, 70, 18},
        {"check box at least 12 high", U, U, U, U, kCheckBoxFit, 40, 6, 10, 10, 70, 12},
        {"static text", U, U, U, U, kStaticTextFit, 40, 16, 10, 10, 50, 16},
    };
    for (const Case& c : cases) {
        WindowSettings s;
        s.x = c.x, s.y = c.y, s.width = c.width, s.height = c.height;
        DefaultPosition(s);
        // Size is taken from the text only while a width or height is still unset. In the row with
        // a given height of 9, the width alone is filled in and the 9 stays, so the button's least
        // height of 20 binds computed heights and not given ones.
        if (HasUnsetSize(s))
            SizeFromText(s, c.textWidth, c.textHeight, c.fit);
        EXPECT_EQ(s.x, c.ex) << c.name;
        EXPECT_EQ(s.y, c.ey) << c.name;
        EXPECT_EQ(s.width, c.ew) << c.name;
        EXPECT_EQ(s.height, c.eh) << c.name;
    }
}

TEST(ControlLayout, ButtonImagesShrinkToTheFaceAndAreNeverEnlarged)
{
    // The face starts at 2, 2, so that offset is part of each expected position. A 10 x 6 image
    // lands at 2 + (40 - 10) / 2 = 17 and 2 + (20 - 6) / 2 = 9; pressing moves it by one pixel
    // both ways.
    const Rect face = {2, 2, 40, 20};
    // Shrinking keeps the proportions: 80 x 20 is halved to 40 x 10 to fit the width, and 10 x 40
    // is halved to 5 x 20 to fit the height. The tall image leaves 35 pixels over, and 35 / 2
    // rounds down to 17, which gives x = 19.
    struct Case {
        const char* name;
        int32_t width, height;
        bool shifted;
        Rect expected;
    } cases[] = {
        {"small image centred", 10, 6, false, {17, 9, 10, 6}},
        {"small image pressed", 10, 6, true, {18, 10, 10, 6}},
        {"wide image shrunk", 80, 20, false, {2, 7, 40, 10}},
        {"tall image shrunk", 10, 40, false, {19, 2, 5, 20}},
        {"odd leftover rounds down", 9, 5, false, {17, 9, 9, 5}},
    };
    for (const Case& c : cases) {
        const Rect r = FitImage(c.width, c.height, face, c.shifted);
        EXPECT_EQ(r.x, c.expected.x) << c.name;
        EXPECT_EQ(r.y, c.expected.y) << c.name;
        EXPECT_EQ(r.width, c.expected.width) << c.name;
        EXPECT_EQ(r.height, c.expected.height) << c.name;
    }
    // A face without width must yield an image without width.
    const Rect empty = FitImage(10, 10, {0, 0, 0, 5}, false);
    EXPECT_EQ(empty.width, 0);
}

TEST(ControlLayout, TabStopsInDialogUnits)
{
    // The -1 shows whether a call wrote its result; it is set again before the failing call, which
    // must leave it alone.
    int32_t units = -1;
    ASSERT_TRUE(EditTabStop(32, 8, &units));
    EXPECT_EQ(units, 16);
    ASSERT_TRUE(EditTabStop(64, 8, &units));
    EXPECT_EQ(units, 32);
    // An edit control's stop is pixels * 4 / character width, rounded down: 10 * 4 / 3 gives 13.
    ASSERT_TRUE(EditTabStop(10, 3, &units));
    EXPECT_EQ(units, 13);
    units = -1;
    EXPECT_FALSE(EditTabStop(32, 0, &units));
    EXPECT_EQ(units, -1);
    ASSERT_TRUE(ListBoxTabStop(40, 8, &units));
    EXPECT_EQ(units, 20);
    // Here the character width is divided by 4 first and rounded down: 7 / 4 is 1, so 40 pixels
    // stay 40 units, where multiplying first would give 22. A width of 3 becomes 0, leaves nothing
    // to divide by and fails.
    ASSERT_TRUE(ListBoxTabStop(40, 0x00100007, &units));  // only the low 16 bits count
    EXPECT_EQ(units, 40);
    EXPECT_FALSE(ListBoxTabStop(40, 3, &units));
}

TEST(ControlLayout, ScrollCodesMoveThePosition)
{
    // The position starts at 10 with a page of 4 and a maximum of 100. The 16-bit thumb is read as
    // signed only when the minimum is negative: 0xFFFB is 65531 with a minimum of 0, which is not
    // cut to 100, and -5 with a minimum of -10.
    struct Case {
        int code;
        uint16_t thumb;
        int32_t min, expected;
    } cases[] = {
        {0, 0, 0, 9},      {1, 0, 0, 11},        {2, 0, 0, 6},        {3, 0, 0, 14},
        {4, 40, 0, 40},    {5, 0xFFFB, 0, 65531}, {5, 0xFFFB, -10, -5}, {4, 7, -10, 7},
        {6, 0, -10, -10},  {7, 0, 0, 100},       {8, 0, 0, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollPosition(c.code, c.thumb, 10, 4, c.min, 100), c.expected)
            << "code " << c.code << " min " << c.min;
}

TEST(ControlLayout, AWindowsBarsLieAlongItsEdges)
{
    // The vertical bar uses the 16 and the horizontal one the 17: 300 - 16 = 284 and 200 - 17 =
    // 183. Both run the full length of their edge, so neither makes room for the other in the
    // corner.
    const Rect v = WindowBarGeometry(true, 300, 200, 16, 17);
    EXPECT_EQ(v.x, 284);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.width, 16);
    EXPECT_EQ(v.height, 200);
    const Rect h = WindowBarGeometry(false, 300, 200, 16, 17);
    EXPECT_EQ(h.x, 0);
    EXPECT_EQ(h.y, 183);
    EXPECT_EQ(h.width, 300);
    EXPECT_EQ(h.height, 17);
}

TEST(ControlLayout, SliderTickIndexes)
{
    // Five ticks: the range minimum, three set ticks, the range maximum.
    EXPECT_EQ(TickValueSource(0, 5), TickSource::RangeMin);
    EXPECT_EQ(TickValueSource(1, 5), TickSource::Tick);
    EXPECT_EQ(TickValueSource(3, 5), TickSource::Tick);
    EXPECT_EQ(TickValueSource(4, 5), TickSource::RangeMax);
    // An index past the end still gives the range maximum as value, while the position lookup
    // below takes only index 4 as the channel's end and treats 9 as a set tick.
    EXPECT_EQ(TickValueSource(9, 5), TickSource::RangeMax);
    EXPECT_EQ(TickPositionSource(0, 5), TickPosSource::ChannelStart);
    EXPECT_EQ(TickPositionSource(2, 5), TickPosSource::Tick);
    EXPECT_EQ(TickPositionSource(4, 5), TickPosSource::ChannelEnd);
    EXPECT_EQ(TickPositionSource(9, 5), TickPosSource::Tick);
}

TEST(ControlLayout, BarsTakeTheSystemThicknessAndTheirOneNumberAsLength)
{
    // The thickness passed in is 16 for vertical and 17 for horizontal bars, and an unset length
    // becomes 100. A width given alone to a vertical bar moves to its height, so 200 turns into 16
    // x 200; with both given, neither is changed.
    constexpr int32_t U = WindowSettings::kNotSet;
    struct Case {
        const char* name;
        bool vertical;
        int32_t width, height, ew, eh;
    } cases[] = {
        {"horizontal, nothing given", false, U, U, 100, 17},
        {"horizontal, a width", false, 200, U, 200, 17},
        {"horizontal, both", false, 200, 40, 200, 40},
        {"vertical, nothing given", true, U, U, 16, 100},
        {"vertical, one number is the length", true, 200, U, 16, 200},
        {"vertical, both", true, 30, 90, 30, 90},
        {"a height alone", false, U, 40, 100, 40},
    };
    for (const Case& c : cases) {
        WindowSettings s;
        s.width = c.width, s.height = c.height;
        BarSize(s, c.vertical, 16, 17);
        EXPECT_EQ(s.width, c.ew) << c.name;
        EXPECT_EQ(s.height, c.eh) << c.name;
    }
}
