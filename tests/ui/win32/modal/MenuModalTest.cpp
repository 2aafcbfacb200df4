// Popup menus under Wine, chosen with keys by a driver thread: the owner window made when no
// window is active, and none made with an active Window.
#include "tests/ui/win32/WindowRun.h"
#include "tests/ui/win32/modal/ModalDriver.h"
#include "ui/CIMenu.h"

#include <gtest/gtest.h>

namespace {

void RegisterMenus() { RegisterMenuClass(); }

// Chooses the second item of the open menu and notes whether a popup owner existed then.
struct SecondItem {
    bool ownerSeen = false;
    bool operator()()
    {
        HWND menu = ModalDriver::OpenMenu();
        if (!menu)
            return false;
        ownerSeen = FindWindowA("3DVPopupMenuClass", nullptr) != nullptr;
        ModalDriver::PostKey(menu, VK_DOWN);
        ModalDriver::PostKey(menu, VK_DOWN);
        ModalDriver::PostKey(menu, VK_RETURN);
        return true;
    }
};

} // namespace

TEST(MenuModal, APopupWithoutAnActiveWindowHasAnOwnerOfItsOwn)
{
    SecondItem choose;
    ModalDriver driver(GetCurrentThreadId(), [&] { return choose(); });
    ScriptRun run = RunPumpedScript(
        "log = \"\";"
        "Function Sel(mm, i, id) { log = log + i + \" \" + (id == two) + \";\"; }"
        "p = New Menu(); p.InsertItem(\"One\"); two = p.InsertItem(\"Two\"); p.OnSelectItem = Sel;"
        " p.OpenPopupMenu(); For (n = 0; n < 20; n++) Program.Wait(10);",
        {}, RegisterMenus);
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_TRUE(choose.ownerSeen);
    EXPECT_EQ(FindWindowA("3DVPopupMenuClass", nullptr), nullptr);
    EXPECT_EQ(run.Global("log"), "1 1;");
}

TEST(MenuModal, APopupOfAnActiveWindowIsOwnedByIt)
{
    SecondItem choose;
    ModalDriver driver(GetCurrentThreadId(), [&] { return choose(); });
    ScriptRun run = RunPumpedScript(
        "log = \"\";"
        "Function Sel(mm, i, id) { log = log + i + \";\"; }"
        "w = New Window(\"PopupOwner\", 300, 200); For (n = 0; n < 10; n++) Program.Wait(10);"
        " p = New Menu(); p.InsertItem(\"One\"); p.InsertItem(\"Two\"); p.OnSelectItem = Sel;"
        " p.OpenPopupMenu(w.GetXScreen(20), w.GetYScreen(20)); For (n = 0; n < 20; n++) Program.Wait(10);"
        " Delete w;",
        {}, RegisterMenus);
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_FALSE(choose.ownerSeen);
    EXPECT_EQ(run.Global("log"), "1;");
}
