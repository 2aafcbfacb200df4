// The script windows' class as the system registers it.
#include "ui/win32/MainWindowClass.h"

#include <windows.h>

#include <gtest/gtest.h>

TEST(MainWindowClass, RegisteredWithItsStyleCursorAndBackground)
{
    ASSERT_TRUE(RegisterMainWindowClass());
    WNDCLASSEXA info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), "3DVMainClass", &info));
    EXPECT_EQ(info.style, static_cast<UINT>(CS_OWNDC | CS_DBLCLKS));
    EXPECT_EQ(info.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    EXPECT_NE(info.hCursor, nullptr);
    EXPECT_EQ(info.cbClsExtra, 0);
    EXPECT_EQ(info.cbWndExtra, 0);
    // A window of the class can be made.
    HWND window = CreateWindowExA(0, "3DVMainClass", "t", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(DestroyWindow(window));
}
