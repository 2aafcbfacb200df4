// The hidden window of MCI notifications.
#include "media/win32/MciCallbackWindow.h"

#include <windows.h>

#include <gtest/gtest.h>

// Creates the window twice in one process, each time checks its title, class name, invisibility
// and the pointer kept in its user data, then destroys it and checks that the handle is dead.
TEST(MciCallbackWindow, HiddenWindowKeepsTheInterpreterUntilDestroyed)
{
    // A made-up address will do, since the test only compares the stored value.
    auto* interpretor = reinterpret_cast<CInterpretor*>(0x1234);
    for (int i = 0; i < 2; ++i) {  // the class is registered once and reused
        HWND window = static_cast<HWND>(CreateMciCallbackWindow(interpretor));
        ASSERT_NE(window, nullptr);
        char text[64] = {};
        GetWindowTextA(window, text, sizeof text);
        EXPECT_STREQ(text, "Pelm MCI callback");
        char className[64] = {};
        GetClassNameA(window, className, sizeof className);
        EXPECT_STREQ(className, "PelmMciCallback");
        EXPECT_FALSE(IsWindowVisible(window));
        EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 0x1234);
        DestroyMciCallbackWindow(window);
        EXPECT_FALSE(IsWindow(window));
    }
}
