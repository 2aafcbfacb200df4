// Full screen for script windows under Wine: the display switched to a listed mode and back,
// the window a popup covering it and then back at its rectangle, the back surface following
// the mode with its picture kept, refused modes, and the return when the Window dies.
// First: it includes windows.h after the interpreter's headers (GetClassInfo).
#include "tests/ui/win32/WindowRun.h"

#include "tests/surface/win32/ExclusiveModeTurn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A size in pixels and a depth in bits per pixel. The zeros stay in a Seen that Look never filled,
// which is why the tests check seen before they read its mode.
struct Mode {
    int32_t width = 0, height = 0, depth = 0;
};

// Reads the mode the display has at this moment, so a temporary switch by a script shows here
// while it lasts and its end shows again after the run.
Mode CurrentMode()
{
    DEVMODEA mode = {};
    // The call needs the structure's size beforehand, since it tells which layout of DEVMODEA the
    // caller uses.
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return {int32_t(mode.dmPelsWidth), int32_t(mode.dmPelsHeight), int32_t(mode.dmBitsPerPel)};
}

// Looks for an exact match of size and depth; the refresh rate is not compared. The tests ask this
// first, so that a display without the mode leads to a skip and not to a failure.
bool IsListed(int32_t width, int32_t height, int32_t depth)
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    // Number 0 makes Windows read the mode list and keep it for the numbers that follow, so the
    // walk has to start there. It ends when the call returns FALSE past the last mode.
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i)
        if (int32_t(mode.dmPelsWidth) == width && int32_t(mode.dmPelsHeight) == height &&
            int32_t(mode.dmBitsPerPel) == depth)
            return true;
    return false;
}

// What the test saw of the script's window the first time it had the title: the display mode,
// the window's rectangle and style, and its back surface.
struct Seen {
    // Set once by Look; from then on the record is frozen, even if the window keeps its title
    // through many more rounds.
    bool seen = false;
    Mode mode;
    RECT rect = {};
    LONG style = 0;
    // Compared by address to tell whether the surface was replaced, and never dereferenced. It
    // stays null when the window has no Window object or that object has no surface.
    const void* back = nullptr;
};

// Meant to be called again and again while the script runs. The title is the signal: the script
// changes it with SetText once a state is reached, and the first call that finds it takes the
// picture.
void Look(const char* title, Seen* seen)
{
    HWND window = FindScriptWindow(title);
    if (seen->seen || !window)
        return;
    seen->seen = true;
    seen->mode = CurrentMode();
    GetWindowRect(window, &seen->rect);
    seen->style = GetWindowLongA(window, GWL_STYLE);
    if (CIWindow* object = WindowObject(window))
        seen->back = object->GetSurface() ? object->GetSurface()->BackSurface() : nullptr;
}

// Opens a window with a red square at its top left and records OnDisplayChange in d.
std::string Opening()
{
    // The square reaches from 0 to 40, so pixel (5, 5) is red and (100, 100) is white background.
    // d starts empty, so an empty d at the end means OnDisplayChange never ran. before is read
    // after a wait, as the rectangle that later places are compared with.
    return "w = New Window('Full', 200, 150, 30, 40, 0xFFFFFF); w.SetFillColor(0xFF0000); w.SetPenSize(0);"
           " w.Rectangle(0, 0, 40, 40); d = '';"
           " Function Changed(x, bpp, cx, cy) { d = bpp + ',' + cx + ',' + cy; } w.OnDisplayChange = Changed;"
           " Program.Wait(200); before = w.GetX() + ',' + w.GetY() + ',' + w.GetWidth() + ',' + w.GetHeight();\n";
}

// Script expressions pasted into the test scripts and evaluated at that point. This one gives
// depth and pixel size; kPlace gives the window's rectangle. The two can differ in full screen, as
// the SetSize test shows.
const char* kSize = "w.GetDepth() + ',' + w.GetPixelWidth() + ',' + w.GetPixelHeight()";
const char* kPlace = "w.GetX() + ',' + w.GetY() + ',' + w.GetWidth() + ',' + w.GetHeight()";

// Builds the text kSize yields, depth first although Mode holds it last: Sized(16, 200, 150) is
// "16,200,150".
std::string Sized(int32_t depth, int32_t width, int32_t height)
{
    return std::to_string(depth) + "," + std::to_string(width) + "," + std::to_string(height);
}

} // namespace

TEST(FullScreen, SwitchesToEveryListedDepthAndBack)
{
    ExclusiveModeTurn turn;
    const Mode display = CurrentMode();
    // Red (the square) and white (the background) as a back surface of that depth keeps them;
    // 8 bits per pixel has no application palette here, so there only the sizes count.
    const struct {
        // asked goes to the script and depth is what must come out: a request for 15 bits is
        // expected to end in a 16-bit mode.
        int32_t asked, depth;
        // Decimal colours: with 5, 6 and 5 bits per channel 0xFF0000 comes back as 0xF80000, which
        // is 16252928, and white as 0xF8FCF8, which is 16317688. At 24 and 32 bits nothing is
        // lost. Null leaves the pixels unchecked.
        const char* pixels;
    } cases[] = {{15, 16, "16252928,16317688"}, {16, 16, "16252928,16317688"}, {8, 8, nullptr},
                 {24, 24, "16711680,16777215"}, {32, 32, "16711680,16777215"}};
    const std::string size = std::to_string(display.width) + ", " + std::to_string(display.height);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // Asks for the depth the switch should reach, not the one requested. A missing depth skips
        // this case alone; GTEST_SKIP would leave the whole test.
        if (!IsListed(display.width, display.height, c.depth)) {
            std::printf("skipped: the display lists no %d x %d at %d bits\n", display.width, display.height, c.depth);
            continue;
        }
        Seen before, seen, windowed;
        // Three titles mark three states: Full before the switch, FullNow during it, Windowed
        // after the return. fullD copies d before SetWindowedMode, because a further display
        // change could overwrite it. The waits let messages run and give Look time to see each
        // title.
        ScriptRun run = RunPumpedScript(
            Opening() + "w.SetFullScreenMode(" + size + ", " + std::to_string(c.asked) + "); Program.Wait(300);"
                " full = " + kSize + "; fullPixels = w.GetPixel(5, 5) + ',' + w.GetPixel(100, 100); fullD = d;"
                " w.SetText('FullNow'); Program.Wait(300);"
                " w.SetWindowedMode(); Program.Wait(300); after = " + kSize + "; afterPixels = w.GetPixel(5, 5) + ','"
                " + w.GetPixel(100, 100); place = " + kPlace + "; w.SetText('Windowed'); Program.Wait(200);",
            [&](int) {
                Look("Full", &before);
                Look("FullNow", &seen);
                Look("Windowed", &windowed);
            });
        ASSERT_EQ(run.code, 0) << run.message;
        EXPECT_EQ(run.Global("full"), Sized(c.depth, display.width, display.height));
        // Back in a window the surface has its first size again but keeps the depth of the full
        // screen mode, even where the display's own depth is another.
        EXPECT_EQ(run.Global("after"), Sized(c.depth, 200, 150));
        if (c.pixels) {
            EXPECT_EQ(run.Global("fullPixels"), c.pixels);
            EXPECT_EQ(run.Global("afterPixels"), c.pixels);
        }
        // The event reports the depth reached, so the request for 15 bits must show 16 here.
        EXPECT_EQ(run.Global("fullD"), Sized(c.depth, display.width, display.height));
        EXPECT_EQ(run.Global("place"), run.Global("before"));
        // Without this the zeros of an unfilled record would be compared below, and a left or top
        // of 0 would pass by accident.
        ASSERT_TRUE(before.seen && seen.seen && windowed.seen);
        EXPECT_EQ(seen.mode.depth, c.depth);
        EXPECT_TRUE(seen.style & WS_POPUP);
        EXPECT_EQ(seen.rect.left, 0);
        EXPECT_EQ(seen.rect.top, 0);
        EXPECT_EQ(seen.rect.right, display.width);
        EXPECT_EQ(seen.rect.bottom, display.height);
        EXPECT_EQ(windowed.mode.depth, display.depth);
        // The whole style is compared, so a leftover popup bit or a lost frame bit would show.
        EXPECT_EQ(windowed.style, before.style);
        EXPECT_EQ(windowed.rect.left, before.rect.left);
        EXPECT_EQ(windowed.rect.bottom, before.rect.bottom);
        // All the modes used have the display's own size, so the depth alone tells whether it came
        // back.
        EXPECT_EQ(CurrentMode().depth, display.depth);
    }
}

TEST(FullScreen, SecondSwitchKeepsTheFirstRectangleAndItsOwnModeKeepsTheBackSurface)
{
    ExclusiveModeTurn turn;
    const Mode display = CurrentMode();
    const std::string size = std::to_string(display.width) + ", " + std::to_string(display.height);
    if (!IsListed(display.width, display.height, 16) || !IsListed(display.width, display.height, 8))
        GTEST_SKIP() << "the display lists no 8 and 16 bits at its size";
    Seen first, second;
    // Asks for the same 16-bit mode twice, with a title after each, then for 8 bits, and returns
    // once. The two titles let the surface's address be compared across the repeated request.
    ScriptRun run = RunPumpedScript(
        Opening() + "w.SetFullScreenMode(" + size + ", 16); w.SetText('FullA'); Program.Wait(200);"
            " w.SetFullScreenMode(" + size + ", 16); w.SetText('FullB'); Program.Wait(200);"
            " w.SetFullScreenMode(" + size + ", 8); Program.Wait(200); full = " + kSize + ";"
            " w.SetWindowedMode(); Program.Wait(300); place = " + kPlace + ";",
        [&](int) {
            Look("FullA", &first);
            Look("FullB", &second);
        });
    ASSERT_EQ(run.code, 0) << run.message;
    ASSERT_TRUE(first.seen && second.seen);
    // The same address means that asking for the mode already set did not replace the surface.
    EXPECT_EQ(first.back, second.back);
    EXPECT_EQ(second.mode.depth, 16);
    EXPECT_EQ(run.Global("full"), Sized(8, display.width, display.height));
    // Three switches came before one return. Had the second or third saved its rectangle, the
    // window would come back covering the screen.
    EXPECT_EQ(run.Global("place"), run.Global("before"));
    EXPECT_EQ(CurrentMode().depth, display.depth);
}

TEST(FullScreen, RefusedModeChangesNothingButKeepsTheRectangleSaved)
{
    ExclusiveModeTurn turn;
    const Mode display = CurrentMode();
    // Uneven amounts taken off make a size that displays rarely list: 1024 x 768 gives 1001 x 703.
    // The check below still skips the test if it is listed.
    const int32_t width = display.width - 23, height = display.height - 65;
    if (IsListed(width, height, 16))
        GTEST_SKIP() << "the display lists " << width << " x " << height;
    // Moved after the refusal, the window goes back to the rectangle the refused switch saved.
    ScriptRun run = RunPumpedScript(
        Opening() + "start = " + kSize + " + ',' + w.GetPixel(5, 5); w.SetFullScreenMode(" + std::to_string(width) +
        ", " + std::to_string(height) + ", 16); Program.Wait(200); state = " + kSize + " + ',' + w.GetPixel(5, 5);"
        " place = " + kPlace + "; w.SetPosition(60, 70); Program.Wait(100); moved = " + kPlace + ";"
        " w.SetWindowedMode(); Program.Wait(200); after = " + kPlace + ";");
    ASSERT_EQ(run.code, 0) << run.message;
    // Both texts hold depth, size and the red pixel, so one comparison covers the surface and its
    // picture.
    EXPECT_EQ(run.Global("state"), run.Global("start"));
    EXPECT_EQ(run.Global("place"), run.Global("before"));
    // Shows that SetPosition really moved the window; otherwise the next check would pass without
    // any return to the saved rectangle.
    EXPECT_NE(run.Global("moved"), run.Global("before"));
    EXPECT_EQ(run.Global("after"), run.Global("before"));
    EXPECT_EQ(run.Global("d"), "");
    EXPECT_EQ(CurrentMode().depth, display.depth);
}

TEST(FullScreen, SizeChangesInFullScreenLeaveTheBackSurface)
{
    ExclusiveModeTurn turn;
    const Mode display = CurrentMode();
    if (!IsListed(display.width, display.height, 16))
        GTEST_SKIP() << "the display lists no 16 bits at its size";
    // SetSize runs while the mode is on, and the surface is measured before and after the return,
    // to show that it follows the mode and not the window's new size.
    ScriptRun run = RunPumpedScript(
        Opening() + "w.SetFullScreenMode(" + std::to_string(display.width) + ", " + std::to_string(display.height) +
        ", 16); Program.Wait(200); w.SetSize(300, 200, 1); Program.Wait(200); full = " + kSize + ";"
        " size = w.GetWidth() + ',' + w.GetHeight(); w.SetWindowedMode(); Program.Wait(300); after = " + kSize +
        "; afterPixel = w.GetPixel(5, 5);");
    ASSERT_EQ(run.code, 0) << run.message;
    // The window took another size (the frame the Window adds is its own business).
    EXPECT_NE(run.Global("size"), std::to_string(display.width) + "," + std::to_string(display.height));
    EXPECT_EQ(run.Global("full"), Sized(16, display.width, display.height));
    // The size from before the switch, 200 x 150, and not the 300 x 200 asked for in full screen.
    EXPECT_EQ(run.Global("after"), Sized(16, 200, 150));
    EXPECT_EQ(run.Global("afterPixel"), "16252928");
    EXPECT_EQ(CurrentMode().depth, display.depth);
}

TEST(FullScreen, DeletingTheWindowOrEndingReturnsTheDisplay)
{
    ExclusiveModeTurn turn;
    const Mode display = CurrentMode();
    // Has to differ from the present depth, or a display that was never switched back would look
    // right: 16 leads to 32, any other depth to 16.
    const int32_t other = display.depth == 16 ? 32 : 16;
    if (!IsListed(display.width, display.height, other))
        GTEST_SKIP() << "the display lists no second depth at its size";
    for (const char* end : {"Delete w;", "Program.End();"}) {
        SCOPED_TRACE(end);
        Seen seen;
        {
            // The run lives in a block of its own, so it is destroyed before the final look at the
            // display. Neither script calls SetWindowedMode; the return has to come from the
            // Window's end.
            ScriptRun run = RunPumpedScript(Opening() + "w.SetFullScreenMode(" + std::to_string(display.width) +
                                                ", " + std::to_string(display.height) + ", " +
                                                std::to_string(other) + "); w.SetText('FullNow'); Program.Wait(300); " +
                                                end,
                                            [&](int) { Look("FullNow", &seen); });
            ASSERT_EQ(run.code, 0) << run.message;
        }
        ASSERT_TRUE(seen.seen);
        // Proves the switch took place, without which the last check would say nothing about the
        // return.
        EXPECT_EQ(seen.mode.depth, other);
        EXPECT_EQ(CurrentMode().depth, display.depth);
    }
}
