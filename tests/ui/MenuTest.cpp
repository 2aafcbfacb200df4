// The Menu class over platform menus in memory: records that follow the platform menu through
// insertion, deletion and modification, detached submenus rebuilt from their records, command
// ids, the search of a chosen command and its handler, destroyed submenus, and the errors.
#include "tests/core/ScriptRun.h"
#include "tests/ui/FakeMenus.h"
#include "ui/CIMenu.h"
#include "ui/MenuCommandIds.h"

#include <gtest/gtest.h>

namespace {

// Runs short scripts that build menus and compares the Menu objects' records with the platform
// menus kept in memory by FakeMenus. OpenPopupMenu serves as the probe: it reaches the onTrack
// hook, which dumps both sides while the menu is still alive. In the dumps a comma parts the
// items, - is a separator, >Text[...] a submenu, * a checked item and ! a disabled one. Script
// tests register the Menu class before they run anything. The command id counter is also tested
// directly, without a script.
struct Case {
    const char* script;
    const char* expected;
};

// What OpenPopupMenu saw: the opened menu's records and its platform menu.
struct Snapshot {
    // This text stays if the script never opens a menu, so such a run cannot match an expected
    // dump.
    std::string records = "<not opened>";
    std::string platform;
    bool attached = false;
};

// The hook is set before the script starts, and each opening overwrites the snapshot, so with
// several the last one is returned.
Snapshot RunAndSnap(FakeMenus& fake, const char* script)
{
    Snapshot snap;
    fake.onTrack = [&](CIMenu* menu, uint32_t, bool, int32_t, int32_t) {
        snap.records = FakeMenus::DumpRecords(menu);
        snap.platform = fake.Dump(menu->GetHandle());
        snap.attached = menu->IsAttached();
    };
    {
        // The inner block ends the script run, and with it the script's objects, before the check
        // that no platform menu is left over.
        ScriptRun run = RunScript(script);
        EXPECT_EQ(run.code, 0) << script << ": " << run.message;
    }
    // Every platform menu went with its object or with the menu holding it.
    EXPECT_TRUE(fake.menus.empty()) << script;
    return snap;
}

} // namespace

TEST(Menu, RecordsFollowThePlatformMenu)
{
    RegisterMenuClass();
    // The place given to InsertItem is either a position or the id returned by an earlier
    // insertion; the new item goes before it. Positions outside the menu, such as -1 or 7, append.
    // DeleteItem and ModifyItem do nothing for a position that does not exist. ModifyItem takes
    // the text and the submenu in either order, and replacing a submenu leaves only the new one.
    const Case cases[] = {
        {"m = New Menu(); m.InsertItem(\"New\"); m.InsertItem(\"Save\"); m.InsertItem(\"Open\", 0);",
         "Open,New,Save"},
        {"m = New Menu(); a = m.InsertItem(\"A\"); b = m.InsertItem(\"B\"); m.InsertItem(\"C\", b);",
         "A,C,B"},
        {"m = New Menu(); m.InsertItem(\"A\"); m.InsertItem(\"B\", 7); m.InsertItemSeparator(0);",
         "-,A,B"},
        {"m = New Menu(); m.InsertItem(\"A\"); m.InsertItem(\"B\", -1); m.InsertItem(\"C\", 9000);",
         "A,B,C"},
        {"m = New Menu(); s = New Menu(); s.InsertItem(\"X\"); m.InsertItem(s, \"Sub\");"
         " m.InsertItem(\"A\", 0);",
         "A,>Sub[X]"},
        {"m = New Menu(); m.InsertItem(\"A\"); b = m.InsertItem(\"B\"); m.InsertItem(\"C\");"
         " m.DeleteItem(0); m.DeleteItem(b); m.DeleteItem(5); m.DeleteItem();",
         "C"},
        {"m = New Menu(); a = m.InsertItem(\"A\"); m.InsertItem(\"B\"); m.ModifyItem(a, \"A2\");"
         " m.ModifyItem(1, \"B2\"); m.ModifyItem(4, \"none\");",
         "A2,B2"},
        {"m = New Menu(); a = m.InsertItem(\"A\"); m.InsertItem(\"B\"); m.InsertItem(\"C\");"
         " m.CheckItem(a); m.DisableItem(2); m.CheckItem(1); m.UnCheckItem(1); m.CheckItem();",
         "A*,B,C!"},
        {"m = New Menu(); m.InsertItem(\"A\"); m.InsertItem(\"B\"); m.InsertItem(\"C\");"
         " m.CheckItem(0); m.CheckRadioItem(0, 2, 1);",
         "A,B*,C"},
        // First above last: the platform is called, the records stay.
        {"m = New Menu(); a = m.InsertItem(\"A\"); b = m.InsertItem(\"B\"); c = m.InsertItem(\"C\");"
         " m.CheckItem(a); m.CheckRadioItem(c, a, b); m.CheckRadioItem(0, a, 1);",
         "A*,B,C"},
        {"m = New Menu(); a = m.InsertItem(\"A\"); b = m.InsertItem(\"B\"); c = m.InsertItem(\"C\");"
         " m.CheckRadioItem(a, c, b);",
         "A,B*,C"},
        {"m = New Menu(); s = New Menu(); m.InsertItem(s, \"Sub\"); t = New Menu();"
         " t.InsertItem(\"Y\"); m.ModifyItem(0, t, \"Sub2\"); u = New Menu(); m.ModifyItem(0, \"Sub3\", u);",
         ">Sub3[]"},
    };
    for (const Case& c : cases) {
        FakeMenus fake;
        // The opening is added here, so a case holds only the steps that lead to the state it
        // checks.
        const Snapshot snap = RunAndSnap(fake, (std::string(c.script) + " m.OpenPopupMenu();").c_str());
        EXPECT_EQ(snap.records, c.expected) << c.script;
        // Both dumps must equal the same text: a change that reaches only the records or only the
        // platform menu fails one of the two checks.
        EXPECT_EQ(snap.platform, c.expected) << c.script;
    }
}

TEST(Menu, DetachedSubmenusAreRebuiltFromTheirRecords)
{
    RegisterMenuClass();
    // Deleting or replacing an item that opens a submenu destroys the platform popup, but the
    // script still holds s. The new popup can come only from the records, so separators, checks,
    // disabled states and nested submenus must all be kept there.
    const Case cases[] = {
        {"s = New Menu(); s.InsertItem(\"X\"); s.InsertItemSeparator(); y = s.InsertItem(\"Y\");"
         " s.CheckItem(0); s.DisableItem(y); m = New Menu(); m.InsertItem(s, \"Sub\"); m.DeleteItem(0);",
         "X*,-,Y!"},
        {"s = New Menu(); s.InsertItem(\"X\"); m = New Menu(); m.InsertItem(s, \"Sub\");"
         " m.ModifyItem(0, \"Plain\");",
         "X"},
        {"s = New Menu(); s.InsertItem(\"X\"); m = New Menu(); m.InsertItem(s, \"Sub\");"
         " t = New Menu(); m.ModifyItem(0, t, \"Other\");",
         "X"},
        // A text longer than a record's 260 characters comes back whole.
        {"s = New Menu(); t = \"\"; For (i = 0; i < 30; i++) t = t + \"0123456789\";"
         " s.InsertItem(t); m = New Menu(); m.InsertItem(s, \"Sub\"); m.DeleteItem(0);",
         "L300"},
        // Nested: the inner submenu comes back under the rebuilt one.
        {"s = New Menu(); i = New Menu(); i.InsertItem(\"Deep\"); s.InsertItem(i, \"Inner\");"
         " m = New Menu(); m.InsertItem(s, \"Sub\"); m.DeleteItem(0);",
         ">Inner[Deep]"},
    };
    for (const Case& c : cases) {
        FakeMenus fake;
        // Detached, s can be inserted again.
        const Snapshot snap = RunAndSnap(
            fake, (std::string(c.script) + " s.OpenPopupMenu(); n = New Menu(); n.InsertItem(s, \"Again\");").c_str());
        std::string expected = c.expected;
        // The script appends 10 digits 30 times; "L300" is expanded to the same 300 characters so
        // that the whole text is compared.
        if (expected == "L300")
            for (expected.clear(); expected.size() < 300;)
                expected += "0123456789";
        EXPECT_EQ(snap.records, expected) << c.script;
        EXPECT_EQ(snap.platform, expected) << c.script;
        // The snapshot is taken when s is opened, before it goes into n. That later insertion is
        // covered by the exit code, since a submenu still held by a menu gives error 131.
        EXPECT_FALSE(snap.attached) << c.script;
    }
}

TEST(Menu, RefusedInsertionUsesUpAnIdAndLeavesTheRecords)
{
    RegisterMenuClass();
    FakeMenus fake;
    std::vector<std::string> seen;
    // Each OpenPopupMenu shows the records and switches the refusal.
    fake.onTrack = [&](CIMenu* menu, uint32_t, bool, int32_t, int32_t) {
        seen.push_back(FakeMenus::DumpRecords(menu) + "|" + fake.Dump(menu->GetHandle()));
        // The switch comes after the dump: insertions work up to the first opening, fail up to the
        // second and work again up to the third.
        fake.refuseInsert = !fake.refuseInsert;
    };
    ScriptRun run = RunScript(
        "m = New Menu(); a = m.InsertItem(\"A\"); m.OpenPopupMenu(); r = m.InsertItem(\"B\", 0);"
        " s = New Menu(); rs = m.InsertItem(s, \"S\"); m.InsertItemSeparator(); m.OpenPopupMenu();"
        " c = m.InsertItem(\"C\"); m.OpenPopupMenu(); x = (c - a) + \" \" + r + \" \" + rs;"
        " n = New Menu(); n.InsertItem(s, \"S\");");
    ASSERT_EQ(run.code, 0) << run.message;
    // A refused insertion returns 0. B still used up an id, so C is 2 above A and not 1, while the
    // refused submenu and separator used none. The last insertion of s shows that its refusal does
    // not end in a script error later.
    EXPECT_EQ(run.Global("x"), "2 0 0");
    const std::vector<std::string> expected = {"A|A", "A|A", "A,C|A,C"};
    EXPECT_EQ(seen, expected);
}

TEST(Menu, StatesFollowCheckingAndEnabling)
{
    RegisterMenuClass();
    FakeMenus fake;
    ScriptRun run = RunScript(
        "m = New Menu(); a = m.InsertItem(\"A\"); m.InsertItem(\"B\");"
        " x = m.IsChecked(a) + \"\" + m.IsEnabled(a); m.CheckItem(a); m.DisableItem(1);"
        " x = x + m.IsChecked(a) + m.IsEnabled(1) + m.IsChecked(0); m.UnCheckItem(0); m.EnableItem(1);"
        " x = x + m.IsChecked(a) + m.IsEnabled(1) + m.IsChecked(7) + m.IsEnabled(7);"
        " m.SetPrivateData(\"p\"); x = x + m.GetPrivateData() + m.GetItemString(a) + m.GetItemString(9);");
    ASSERT_EQ(run.code, 0) << run.message;
    // The digits come in three groups: 01 before any change, 101 after checking A and disabling B,
    // and 0100 after undoing both, where the last two zeros are the answers for the missing
    // position 7. Then follow the private data and the text of A; the text of a missing item is
    // empty.
    EXPECT_EQ(run.Global("x"), "011010100pA");
}

TEST(Menu, ChosenCommandsPostTheNearestHandler)
{
    RegisterMenuClass();
    FakeMenus fake;
    // Choosing in a popup: the command of the item at the chosen position.
    CInterpretor* in = nullptr;
    std::vector<std::string> handled;
    fake.onTrack = [&](CIMenu* menu, uint32_t, bool, int32_t, int32_t) {
        in = menu->GetInterpretor();
        // Every item of the opened menu is chosen in turn, inside the hook, so no script handler
        // can run between two choices.
        for (const CIMenu::Item& item : menu->Items()) {
            // The result starts at -1, so the 0 in "1/0" shows that the call has set it.
            intptr_t result = -1;
            const bool done = CIMenu::HandleMenuCommand(in, item.id, 0, &result);
            handled.push_back(std::to_string(done) + "/" + std::to_string(result));
        }
        intptr_t result = -1;
        // Not a menu command: an accelerator's high word, a control's lParam, an unknown id.
        handled.push_back(std::to_string(CIMenu::HandleMenuCommand(in, menu->Items()[0].id | 0x10000, 0, &result)));
        handled.push_back(std::to_string(CIMenu::HandleMenuCommand(in, menu->Items()[0].id, 5, &result)));
        handled.push_back(std::to_string(CIMenu::HandleMenuCommand(in, 8999, 0, &result)));
    };
    // s has no handler of its own, so the one of m, the menu holding it, runs and is told s, the
    // position in s and the id. The waits let a posted handler run before the next menu is opened.
    ScriptRun run = RunScript(
        "log = \"\";"
        "Function Sel(mm, i, id) { log = log + (mm == s) + \" \" + i + \" \" + (id == y) + \";\"; }"
        "Function Own(mm, i, id) { log = log + \"own \" + i + \";\"; }"
        "m = New Menu(); m.OnSelectItem = Sel; s = New Menu(); x = s.InsertItem(\"X\"); y = s.InsertItem(\"Y\");"
        " m.InsertItem(s, \"Sub\"); s.OpenPopupMenu(); Program.Wait(5);"
        " n = New Menu(); n.InsertItem(\"Lone\"); n.OpenPopupMenu(); Program.Wait(5);"
        " n.OnSelectItem = Own; n.OpenPopupMenu(); Program.Wait(5);");
    ASSERT_EQ(run.code, 0) << run.message;
    // Posted merged: of the two commands chosen before the handlers ran, the last one runs.
    EXPECT_EQ(run.Global("log"), "1 1 1;own 0;");
    // The first five entries belong to s with its two items, the next two groups of four to n. A
    // command with no handler, as in the first opening of n, still counts as handled.
    const std::vector<std::string> expected = {"1/0", "1/0", "0", "0", "0", "1/0", "0", "0", "0",
                                               "1/0", "0", "0", "0"};
    EXPECT_EQ(handled, expected);
}

TEST(Menu, OpenPopupMenuReadsPositionAndFlags)
{
    RegisterMenuClass();
    const struct {
        const char* args;
        const char* expected; // "atCursor x y flags"
    } cases[] = {
        {"", "1"},
        {"10", "1"},
        {"10, 20", "0 10 20 0"},
        {"10.5, 20, 4, 0x20", "0 10 20 36"},
        {", 20", "1"},
    };
    for (const auto& c : cases) {
        FakeMenus fake;
        std::string seen;
        fake.onTrack = [&](CIMenu*, uint32_t flags, bool atCursor, int32_t x, int32_t y) {
            // At the cursor only "1" is kept, because the coordinates have no meaning there.
            seen = atCursor ? "1" : "0 " + std::to_string(x) + " " + std::to_string(y) + " " +
                                        std::to_string(flags);
        };
        ScriptRun run = RunScript(std::string("m = New Menu(); m.OpenPopupMenu(") + c.args + ");");
        EXPECT_EQ(run.code, 0) << c.args << ": " << run.message;
        EXPECT_EQ(seen, c.expected) << c.args;
    }
}

TEST(Menu, Errors)
{
    RegisterMenuClass();
    // Error 21 stands for missing or unfitting item arguments, 131 for a submenu that a menu
    // already holds, even the same menu, and 132 for a menu that would come to contain itself,
    // directly or through several levels. Error 14 is a wrong argument type for OpenPopupMenu, and
    // 41 comes from reading private data that was never set.
    const Case cases[] = {
        {"m = New Menu(); m.InsertItem();", "error 21"},
        {"m = New Menu(); m.InsertItem(12);", "error 21"},
        {"m = New Menu(); s = New Menu(); m.InsertItem(s);", "error 21"},
        {"m = New Menu(); m.InsertItem(\"A\"); m.ModifyItem(0);", "error 21"},
        {"m = New Menu(); s = New Menu(); m.InsertItem(\"A\"); m.ModifyItem(0, 3, s);", "error 21"},
        {"m = New Menu(); s = New Menu(); m.InsertItem(s, \"S\"); n = New Menu(); n.InsertItem(s, \"T\");",
         "error 131"},
        {"m = New Menu(); m.InsertItem(\"A\"); s = New Menu(); m.InsertItem(s, \"S\"); m.ModifyItem(0, s, \"T\");",
         "error 131"},
        {"m = New Menu(); m.InsertItem(m, \"Self\");", "error 132"},
        {"m = New Menu(); m.InsertItem(\"A\"); m.ModifyItem(0, m, \"Self\");", "error 132"},
        // A free menu holding this one: it would contain itself.
        {"m = New Menu(); s = New Menu(); m.InsertItem(s, \"S\"); t = New Menu(); s.InsertItem(t, \"T\");"
         " t.InsertItem(m, \"Loop\");",
         "error 132"},
        {"m = New Menu(); s = New Menu(); m.InsertItem(\"A\"); m.InsertItem(s, \"S\"); s.InsertItem(\"B\");"
         " s.ModifyItem(0, m, \"Loop\");",
         "error 132"},
        {"m = New Menu(); m.OpenPopupMenu(\"x\");", "error 14"},
        {"m = New Menu(); m.OpenPopupMenu(1, 2, m);", "error 14"},
        {"m = New Menu(); x = m.GetPrivateData();", "error 41"},
    };
    for (const Case& c : cases) {
        FakeMenus fake;
        ScriptRun run = RunScript(c.script);
        // A script that wrongly succeeds reports its x instead of an error, which matches none of
        // the expected texts.
        EXPECT_EQ(run.code ? "error " + std::to_string(run.code) : run.Global("x"), c.expected)
            << c.script;
    }
}

TEST(Menu, ADestroyedSubmenuLeavesItsRecordAndPlatformItem)
{
    RegisterMenuClass();
    // The item of the destroyed submenu keeps its position, so it can still be renamed or deleted
    // by 0, and A stays at 1.
    const Case cases[] = {
        {"Delete s; m.ModifyItem(0, \"Renamed\"); m.DeleteItem(1);", "Renamed"},
        {"Delete s; m.DeleteItem(0);", "A"},
        {"Delete s;", ">Sub[],A"},
        // Collected once the script no longer holds it.
        {"s = 0; For (i = 0; i < 1100; i++) t = New Menu(); Program.Wait(5);", ">Sub[],A"},
    };
    for (const Case& c : cases) {
        FakeMenus fake;
        // m is put into p and taken out again after the loss. Its platform menu is destroyed by
        // that, so what OpenPopupMenu shows has been rebuilt from the records of m.
        const std::string script =
            std::string("p = New Menu(); m = New Menu(); s = New Menu(); s.InsertItem(\"X\");"
                        " m.InsertItem(s, \"Sub\"); m.InsertItem(\"A\"); p.InsertItem(m, \"M\"); ") +
            c.script + " p.DeleteItem(0); m.OpenPopupMenu();";
        const Snapshot snap = RunAndSnap(fake, script.c_str());
        // Rebuilt after the loss: an empty popup in place of the destroyed submenu.
        EXPECT_EQ(snap.records, c.expected) << c.script;
        EXPECT_EQ(snap.platform, c.expected) << c.script;
    }
}

TEST(MenuCommandIds, CountFromTheFirstAndWrapPastTheHeldIds)
{
    MenuCommandIds ids;
    // Take is given a test that says whether an id is still held, and skips the ids for which it
    // answers true.
    auto none = [](uint32_t) { return false; };
    EXPECT_EQ(ids.Take(none), 9001u);
    EXPECT_EQ(ids.Take(none), 9002u);
    // Two ids are already taken, and the loop stops before 65535 so that the last id of the range
    // is checked by itself.
    for (uint32_t i = 9003; i < 65535; ++i)
        ids.Take(none);
    EXPECT_EQ(ids.Take(none), 65535u);
    // Past the 16-bit range: from the first again, over the ids still held.
    auto held = [](uint32_t id) { return id == 9001 || id == 9002 || id == 9004; };
    // After the wrap 9001 and 9002 are held, so 9003 is given; the next call goes on from there
    // and skips 9004.
    EXPECT_EQ(ids.Take(held), 9003u);
    EXPECT_EQ(ids.Take(held), 9005u);
    MenuCommandIds full;
    // All 56535 ids are taken once, which brings this counter to its wrap before the call that
    // finds each one held.
    for (uint32_t i = 9001; i <= 65535; ++i)
        full.Take(none);
    // Every id held: the next one is given rather than searching for ever.
    EXPECT_EQ(full.Take([](uint32_t) { return true; }), 9001u);
}

TEST(MenuCommandIds, OneCounterForEveryMenu)
{
    RegisterMenuClass();
    FakeMenus fake;
    ScriptRun run = RunScript("m = New Menu(); n = New Menu(); a = m.InsertItem(\"A\");"
                              " b = n.InsertItem(\"B\"); x = (b - a) + \" \" + (a >= 9001);");
    ASSERT_EQ(run.code, 0) << run.message;
    // The two items are in different menus, yet their ids are neighbours. Only the difference and
    // the lower bound are checked, so the test does not depend on how many ids were taken before
    // it.
    EXPECT_EQ(run.Global("x"), "1 1");
}
