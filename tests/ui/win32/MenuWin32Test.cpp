// Menus under Wine: a script's menu bar read back from the platform menu, a chosen command
// reaching OnSelectItem through WM_COMMAND, and a bar whose Menu was deleted.
#include "tests/ui/win32/WindowRun.h"
#include "ui/CIMenu.h"

#include <gtest/gtest.h>

namespace {

void RegisterMenus() { RegisterMenuClass(); }

} // namespace

TEST(MenuWin32, TheBarShowsTheRecordsAndItsCommandsReachTheHandler)
{
    std::string seen;
    // Both start at -1, so a 0 at the end proves that the message was sent and answered.
    LRESULT answer = -1, otherAnswer = -1;
    bool checked = false;
    ScriptRun run = RunPumpedScript(
        "log = \"\"; done = 0;"
        "Function Sel(mm, i, id) { log = log + (mm == f) + \" \" + i + \" \" + (id == q) + \";\"; done = 1; }"
        "w = New Window(\"MenuBar\", 300, 200); m = New Menu(w); f = New Menu();"
        " f.InsertItem(\"&Ouvrir\"); f.InsertItemSeparator(); q = f.InsertItem(\"&Quitter\");"
        " f.CheckItem(0); f.DisableItem(q); m.InsertItem(f, \"&Fichier\"); m.InsertItem(\"&Aide\");"
        " m.OnSelectItem = Sel;"
        " For (n = 0; n < 300 && !done; n++) Program.Wait(10); Delete w;",
        [&](int pass) {
            (void)pass;
            HWND w = FindScriptWindow("MenuBar");
            // Once the script has built the whole bar.
            HMENU bar = w ? GetMenu(w) : nullptr;
            // The submenu is filled before it goes into the bar, and "&Aide" is inserted last, so
            // two items in the bar mean that the texts and states are all there to read.
            if (checked || !bar || GetMenuItemCount(bar) < 2)
                return;
            checked = true;
            char text[64] = {};
            seen = std::to_string(GetMenuItemCount(bar));
            for (int i = 0; i < GetMenuItemCount(bar); ++i) {
                // MF_BYPOSITION makes i a position; without it the number would be taken for a
                // command id.
                GetMenuStringA(bar, i, text, sizeof text, MF_BYPOSITION);
                seen += std::string(" ") + text;
            }
            HMENU sub = GetSubMenu(bar, 0);
            seen += " |" + std::to_string(GetMenuItemCount(sub));
            for (int i = 0; i < GetMenuItemCount(sub); ++i) {
                const UINT state = GetMenuState(sub, i, MF_BYPOSITION);
                GetMenuStringA(sub, i, text, sizeof text, MF_BYPOSITION);
                // Marks follow the text: * for checked, - for a separator, ! for grayed. A checked
                // "&Ouvrir" reads "&Ouvrir*".
                seen += std::string(" ") + text + ((state & MF_CHECKED) ? "*" : "") +
                        ((state & MF_SEPARATOR) ? "-" : "") + ((state & MF_GRAYED) ? "!" : "");
            }
            // A control's notification is not a menu command.
            otherAnswer = SendMessageA(w, WM_COMMAND, MAKEWPARAM(GetMenuItemID(sub, 2), BN_CLICKED),
                                       reinterpret_cast<LPARAM>(w));
            // An lParam of 0 makes this a menu command. BN_CLICKED is 0 too, so the send above
            // differs from this one in its lParam alone.
            answer = SendMessageA(w, WM_COMMAND, MAKEWPARAM(GetMenuItemID(sub, 2), 0), 0);
        },
        RegisterMenus);
    ASSERT_EQ(run.code, 0) << run.message;
    // The platform reports a separator as grayed too.
    EXPECT_EQ(seen, "2 &Fichier &Aide |3 &Ouvrir* -! &Quitter!");
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(otherAnswer, 0);
    // The handler is set on the bar's Menu, yet it receives the submenu that holds the item. The
    // separator counts as a position, which puts "&Quitter" at 2. A single entry shows that the
    // notification with a window in its lParam called no handler.
    EXPECT_EQ(run.Global("log"), "1 2 1;");
}

TEST(MenuWin32, ABarWhoseMenuWasDeletedStillShowsAndPostsNothing)
{
    // Also serves as the flag for a single send: it stays negative until the bar has been counted.
    int items = -1;
    // The new title is the signal to the callback. It is set after Delete m, so a window found
    // under it no longer has its Menu.
    ScriptRun run = RunPumpedScript(
        "log = \"\";"
        "Function Sel(mm, i, id) { log = log + \"chosen;\"; }"
        "w = New Window(\"DeadBar\", 300, 200); m = New Menu(w); m.InsertItem(\"Go\"); m.OnSelectItem = Sel;"
        " Delete m; w.SetText(\"DeadBarGone\"); For (n = 0; n < 30; n++) Program.Wait(10); Delete w;",
        [&](int) {
            // Once the Menu is gone.
            HWND w = FindScriptWindow("DeadBarGone");
            if (items >= 0 || !w)
                return;
            HMENU bar = GetMenu(w);
            items = GetMenuItemCount(bar);
            SendMessageA(w, WM_COMMAND, MAKEWPARAM(GetMenuItemID(bar, 0), 0), 0);
        },
        RegisterMenus);
    ASSERT_EQ(run.code, 0) << run.message;
    // The platform's bar keeps its item although the script object is gone.
    EXPECT_EQ(items, 1);
    // The script goes on waiting for up to 30 passes after the deletion, so a posted event would
    // have had time to add "chosen;".
    EXPECT_EQ(run.Global("log"), "");
}
