// The Display class's cursor members on the Wine desktop.
#include "system/CIDisplay.h"
#include "tests/core/ScriptRun.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// The cursor's display count, read by one step each way.
int CursorCount()
{
    // ShowCursor has no plain query: each call changes the count and returns the new value.
    // Raising first and lowering second restores the count, so from -1 the calls give 0, then -1.
    ShowCursor(TRUE);
    return ShowCursor(FALSE);
}

TEST(DisplayCursor, HiddenTwiceShownOnceIsShown)
{
    RegisterDisplayClass();
    ScriptRun hidden = RunScript("Display.HideMouseCursor(); Display.HideMouseCursor();");
    EXPECT_EQ(hidden.code, 0);
    // Windows draws the cursor while the count is 0 or more. Counting calls one for one from 0
    // would give -2 here and -1 after the single show, failing the last check.
    EXPECT_LT(CursorCount(), 0);
    ScriptRun shown = RunScript("Display.ShowMouseCursor();");
    EXPECT_EQ(shown.code, 0);
    EXPECT_GE(CursorCount(), 0);
}

TEST(DisplayCursor, MovesAlongOneAxis)
{
    RegisterDisplayClass();
    ASSERT_TRUE(SetCursorPos(100, 120));
    ScriptRun run = RunScript(
        "Display.SetScreenMousePos(300); x = Display.GetScreenXMouse(); y = Display.GetScreenYMouse();"
        "Display.SetScreenMousePos(, 200); z = Display.GetScreenXMouse() * 1000 + Display.GetScreenYMouse();");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.Global("x"), "300");
    EXPECT_EQ(run.Global("y"), "120");
    EXPECT_EQ(run.Global("z"), "300200");
    // Asks Windows itself, so that the class's setter and getters cannot merely agree with each
    // other.
    POINT point{};
    GetCursorPos(&point);
    EXPECT_EQ(point.x, 300);
    EXPECT_EQ(point.y, 200);
}

}  // namespace
