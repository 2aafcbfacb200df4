// The game-input settings dialog and its value dialogs under Wine, driven from a second thread
// by messages (and one popup menu tracked for real); every dialog the test opens is closed by
// it, and a watchdog closes whatever is left after a few seconds and fails the test.
#include "core/MemoryOutputStream.h"
#include "input/GameInputConfig.h"
#include "input/win32/ValueDialogs.h"
#include "input/win32/Win32Placement.h"
#include "tests/ui/win32/modal/ModalDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs one step per driver tick until every step has answered true.
class Steps {
public:
    explicit Steps(std::vector<std::function<bool()>> steps) : m_steps(std::move(steps)) {}
    // At most one step runs per call. A step that answers false is called again on the next tick,
    // so it must return false before it does anything that can't be repeated. With two steps where
    // the first waits once, the calls run step 0, step 0, then step 1, and the third call answers
    // true. Further calls run nothing and keep answering true.
    bool operator()()
    {
        if (m_at < m_steps.size() && m_steps[m_at]())
            ++m_at;
        return m_at == m_steps.size();
    }
    // The index of the step still waiting, or the number of steps once they are done; it names the
    // stuck step when a run times out.
    size_t Reached() const { return m_at; }

private:
    std::vector<std::function<bool()>> m_steps;
    size_t m_at = 0;
};

// Text longer than 511 characters is cut to fit the buffer.
std::wstring TextW(HWND hwnd)
{
    wchar_t text[512] = {};
    GetWindowTextW(hwnd, text, 512);
    return text;
}

// The first visible window of the test thread that match accepts; null while there is none.
HWND ThreadWindow(DWORD thread, const std::function<bool(HWND)>& match)
{
    // The enumeration callback must convert to a plain function pointer and so can't capture. The
    // predicate and the result travel through this structure, whose address is passed as the
    // LPARAM.
    struct Search {
        const std::function<bool(HWND)>* match;
        HWND found;
    } search{&match, nullptr};
    EnumThreadWindows(
        thread,
        [](HWND hwnd, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (IsWindowVisible(hwnd) && (*s->match)(hwnd))
                s->found = hwnd;
            // Returning FALSE ends the enumeration, so the first match is kept and not overwritten
            // by a later one.
            return !s->found;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The visible dialog of the test thread with that caption.
HWND Dialog(DWORD thread, const wchar_t* caption)
{
    return ThreadWindow(thread, [caption](HWND hwnd) {
        char name[16] = {};
        GetClassNameA(hwnd, name, sizeof name);
        // #32770 is the window class of standard dialogs. Testing it as well as the caption keeps
        // out ordinary windows that bear the same title.
        return lstrcmpA(name, "#32770") == 0 && TextW(hwnd) == caption;
    });
}

// A message box of the thread showing that text.
HWND BoxWithText(DWORD thread, const wchar_t* text)
{
    return ThreadWindow(thread, [text](HWND hwnd) {
        HWND child = nullptr;
        // Passing the previous child back in continues the search after it. A message box can have
        // more than one Static child, such as one for its icon, so a mismatch moves on to the
        // next.
        while ((child = FindWindowExW(hwnd, child, L"Static", nullptr)) != nullptr)
            if (TextW(child) == text)
                return true;
        return false;
    });
}

std::string ItemText(HWND tree, HTREEITEM item)
{
    char text[256] = {};
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    // The tree belongs to another thread but to the same process, so it can write through these
    // pointers. SendMessage returns after the text is filled in, which keeps the local buffer
    // valid for long enough.
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

// The relation is a TVGN_ value: next sibling, child, root or caret. For the root and the caret
// the item is null, since neither is relative to one.
HTREEITEM Next(HWND tree, HTREEITEM item, WPARAM how)
{
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

// The tree as text from an item on: it and its next siblings, each with its children in braces.
std::string Dump(HWND tree, HTREEITEM first)
{
    // Siblings are joined by semicolons and a leaf gets no braces: a root A with child B, followed
    // by a root C, gives "A{B};C". An empty tree gives an empty string.
    std::string out;
    for (HTREEITEM item = first; item; item = Next(tree, item, TVGN_NEXT)) {
        out += out.empty() ? "" : ";";
        out += ItemText(tree, item);
        if (HTREEITEM child = Next(tree, item, TVGN_CHILD))
            out += "{" + Dump(tree, child) + "}";
    }
    return out;
}

std::string Dump(HWND tree) { return Dump(tree, Next(tree, nullptr, TVGN_ROOT)); }

// The item reached from the roots by the texts of a path.
HTREEITEM Find(HWND tree, std::initializer_list<const char*> path)
{
    HTREEITEM item = Next(tree, nullptr, TVGN_ROOT);
    HTREEITEM found = nullptr;
    // Each text is looked up among the siblings of one level, and the children of the match become
    // the next level. {"Joueur 1", "Gauche"} scans the roots and then the children of Joueur 1.
    // Among equal texts the first wins, and a missing one gives null.
    for (const char* text : path) {
        found = nullptr;
        for (; item; item = Next(tree, item, TVGN_NEXT)) {
            if (ItemText(tree, item) == text) {
                found = item;
                break;
            }
        }
        if (!found)
            return nullptr;
        item = Next(tree, found, TVGN_CHILD);
    }
    return found;
}

// False when the path doesn't exist. The selection is sent, not posted, so it is in place before a
// command posted after it is handled.
bool Select(HWND tree, std::initializer_list<const char*> path)
{
    HTREEITEM item = Find(tree, path);
    return item && SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

// Commands are posted because one may open a modal dialog. A sent message would not return until
// that dialog closed, and the driver that has to close it would be stuck in the call.
void Command(HWND dialog, int id, int code = 0, HWND control = nullptr)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

std::string ListTexts(HWND list)
{
    std::string out;
    LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // The buffer holds 63 characters and LB_GETTEXT takes no size, so this suits short texts
        // such as the device names.
        char text[64] = {};
        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        out += (out.empty() ? "" : ";") + std::string(text);
    }
    return out;
}

// The item texts of an open popup menu's window.
std::string MenuItems(HWND menu)
{
    std::string out;
    // A popup menu's window isn't the menu itself; MN_GETHMENU asks it for the handle. A null
    // answer skips the loop and gives an empty string.
    HMENU h = reinterpret_cast<HMENU>(SendMessageA(menu, MN_GETHMENU, 0, 0));
    for (int i = 0; h && i < GetMenuItemCount(h); ++i) {
        char item[64] = {};
        GetMenuStringA(h, UINT(i), item, sizeof item, MF_BYPOSITION);
        out += (i ? ";" : "") + std::string(item);
    }
    return out;
}

std::string Written(const GameInputConfig& config)
{
    MemoryOutputStream out;
    config.WriteText(out);
    // The string is built from the pointer and the size, so it doesn't depend on a terminating
    // zero in the stream.
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

void Load(GameInputConfig& config, const std::string& text)
{
    // A failed ASSERT returns from this helper only. The calling test is marked as failed but goes
    // on with whatever the configuration holds.
    ASSERT_EQ(config.LoadFromMemory(text.data(), uint32_t(text.size())), 1);
}

// The gis*.tmp files of the temporary folder.
int BackupFiles()
{
    // Tests compare this count before and after a dialog, so files left from earlier runs don't
    // matter. Another process that adds or removes such files in the meantime would change the
    // result.
    char folder[MAX_PATH + 1] = {};
    GetTempPathA(sizeof folder, folder);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((std::string(folder) + "gis*.tmp").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int n = 0;
    // FindFirstFileA has already delivered one file, so the count goes up before the next one is
    // asked for.
    do
        ++n;
    while (FindNextFileA(find, &data));
    FindClose(find);
    return n;
}

// The left Shift pressed or released through SendInput.
void ShiftKey(DWORD flags)
{
    // Flags of 0 press the key and KEYEVENTF_KEYUP releases it. Each press needs its release, or
    // Shift stays down for whatever runs next.
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = VK_LSHIFT;
    in.ki.dwFlags = flags;
    SendInput(1, &in, sizeof in);
    Sleep(100);
}

// Runs the settings dialog over the configuration while a driver walks the steps.
int32_t RunSetup(GameInputConfig& config, Steps& steps, RefString& name)
{
    // The driver has to exist before the dialog, because RunSetupDialog doesn't return until the
    // dialog closes. std::ref makes it advance the caller's Steps object; with a copy, Reached()
    // below would still say 0.
    ModalDriver driver(GetCurrentThreadId(), std::ref(steps), 20000);
    int32_t result = config.RunSetupDialog(nullptr, 0, name);
    // The last step posts the closing click and only then returns, so the dialog can end while the
    // driver is still inside that step. The pause lets it finish.
    Sleep(100);
    EXPECT_FALSE(driver.TimedOut()) << "stopped before step " << steps.Reached();
    return result;
}

const wchar_t SetupCaption[] = L"Réglages Game Input";

// Player 2 is empty so that deleting it shows how the players after it are renumbered. Avion comes
// second here but sorts before Course, which tells the file order from the sorted order of the
// combo box.
const char Config[] =
    "Course\n\tPreferredDevices=Keyboard;Joystick;Mouse\n"
    "\tPlayer 1\n\t\tGauche\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_LEFT\n"
    "\tPlayer 2\n"
    "\tPlayer 3\n\t\tTir\n\t\t\tJoystick\n\t\t\t\tJOY_BUTTON2\n"
    "Avion\n\tPlayer 1\n";

// What the driver reads while the dialogs are up.
struct Seen {
    // The steps fill this on the driver's thread, and the test checks it after the dialog has
    // returned. The flags start at the opposite of the expected value, so a step that never ran
    // fails its check.
    std::string combo, first, roots, afterDelete, menu, withCommand, binding, condition, devices, moved;
    std::wstring label;
    bool okDisabled = false, okEnabled = false, okDisabledAgain = false, newCommandDisabled = false;
    LRESULT joystickRows = 0, mouseRows = 0;
    bool mouseOwned = true, deltaHandled = false;
};

} // namespace

TEST(SetupDialog, DrivenThroughItsPaths)
{
    GameInputConfig config;
    Load(config, Config);
    const DWORD thread = GetCurrentThreadId();
    // Counted before the dialog opens, as the reference for the check at the end.
    const int backups = BackupFiles();
    Seen seen;
    HWND setup = nullptr, tree = nullptr, text = nullptr, menu = nullptr;
    // The address of rightClick travels in a posted message that is handled after the step has
    // returned, so the structure can't be a local of the step.
    static NMHDR rightClick;
    static NMUPDOWN step;
    Steps steps({
        [&] {
            // The first step is retried until the dialog is up. It stores the handles that the
            // later steps rely on.
            if (!(setup = Dialog(thread, SetupCaption)))
                return false;
            tree = GetDlgItem(setup, 28002);
            seen.combo = ModalDriver::Text(GetDlgItem(setup, 28001));
            seen.first = Dump(tree);
            seen.newCommandDisabled = !IsWindowEnabled(GetDlgItem(setup, 28021));
            HWND combo = GetDlgItem(setup, 28001);
            LRESULT course = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("Course"));
            // Setting the selection by message raises no CBN_SELCHANGE, so the notification is
            // posted by hand. The tree has changed by the next step, not yet in this one.
            SendMessageA(combo, CB_SETCURSEL, WPARAM(course), 0);
            Command(setup, 28001, CBN_SELCHANGE, combo);
            return true;
        },
        [&] {
            seen.roots = Dump(tree);
            Select(tree, {"Joueur 2"});
            // 28102 deletes the selected player. As the command is only posted, its effect is read
            // at the start of the next step.
            Command(setup, 28102);
            return true;
        },
        [&] {
            seen.afterDelete = Dump(tree);
            // A right click on the first player: its menu, tracked for real, then closed.
            HTREEITEM item = Find(tree, {"Joueur 1"});
            RECT r = {};
            std::memcpy(&r, &item, sizeof item);  // TVM_GETITEMRECT takes the item in the rectangle
            // TRUE asks for the rectangle of the label alone, so its centre lies on the text and
            // not in the empty part of the row.
            SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
            POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            ClientToScreen(tree, &p);
            // The notification carries no position, so the real cursor is put on the item to mark
            // where the click took place.
            SetCursorPos(p.x, p.y);
            rightClick = {tree, 28002, UINT(NM_RCLICK)};
            // Posted because tracking a menu runs its own message loop: a sent message would hold
            // this thread until the menu closed, and the next steps have to read and close it.
            PostMessageA(setup, WM_NOTIFY, 28002, reinterpret_cast<LPARAM>(&rightClick));
            return true;
        },
        [&] {
            if (!(menu = ModalDriver::OpenMenu()))
                return false;
            seen.menu = MenuItems(menu);
            ModalDriver::PostKey(menu, VK_ESCAPE);
            return true;
        },
        [&] {
            // The next command waits until the Escape has closed the menu.
            if (ModalDriver::OpenMenu())
                return false;
            Command(setup, 28103);
            return true;
        },
        [&] {
            if (!(text = Dialog(thread, L"Nouvelle Commande")))
                return false;
            seen.label = TextW(GetDlgItem(text, 28012));
            seen.okDisabled = !IsWindowEnabled(GetDlgItem(text, IDOK));
            // Changing the text is what should enable OK. The button is looked at in the next
            // step, then again after the field has been emptied.
            SendMessageA(GetDlgItem(text, 28010), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Frein"));
            return true;
        },
        [&] {
            seen.okEnabled = IsWindowEnabled(GetDlgItem(text, IDOK)) != FALSE;
            SendMessageA(GetDlgItem(text, 28010), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
            return true;
        },
        [&] {
            seen.okDisabledAgain = !IsWindowEnabled(GetDlgItem(text, IDOK));
            SendMessageA(GetDlgItem(text, 28010), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Frein"));
            PostMessageA(GetDlgItem(text, IDOK), BM_CLICK, 0, 0);
            return true;
        },
        [&] {
            if (Dialog(thread, L"Nouvelle Commande"))
                return false;
            // Starting from the first child of Joueur 1 leaves out the player itself and the other
            // players, so the string holds just its commands.
            seen.withCommand = Dump(tree, Next(tree, Find(tree, {"Joueur 1"}), TVGN_CHILD));
            Select(tree, {"Joueur 1", "Frein", "[Joystick]"});
            Command(setup, 28109);
            return true;
        },
        [&] {
            HWND value = Dialog(thread, L"Valeur Joystick");
            if (!value)
                return false;
            HWND list = GetDlgItem(value, 28008);
            seen.joystickRows = SendMessageA(list, CB_GETCOUNT, 0, 0);
            // Row 2, the third, stands for JOY_RIGHT, which the next step finds in the tree as the
            // new binding.
            SendMessageA(list, CB_SETCURSEL, 2, 0);
            PostMessageA(GetDlgItem(value, IDOK), BM_CLICK, 0, 0);
            return true;
        },
        [&] {
            if (Dialog(thread, L"Valeur Joystick"))
                return false;
            seen.binding = Dump(tree, Next(tree, Find(tree, {"Joueur 1", "Frein"}), TVGN_CHILD));
            Select(tree, {"Joueur 1", "Frein", "[Joystick]", "JOY_RIGHT"});
            // With a binding selected, 28113 opens the keyboard dialog and the chosen key becomes
            // a condition under JOY_RIGHT.
            Command(setup, 28113);
            return true;
        },
        [&] {
            HWND keys = Dialog(thread, L"Valeur Clavier");
            if (!keys)
                return false;
            // Escape is taken as a key, through the hook, whichever window it goes to.
            HWND button = FindWindowExA(keys, nullptr, "Button", nullptr);
            PostMessageA(button, WM_KEYDOWN, VK_ESCAPE, 1);
            return true;
        },
        [&] {
            if (Dialog(thread, L"Valeur Clavier"))
                return false;
            seen.condition = Dump(tree, Next(tree, Find(tree, {"Joueur 1", "Frein", "[Joystick]"}), TVGN_CHILD));
            Select(tree, {"Joueur 1", "Frein", "[Joystick]", "JOY_RIGHT"});
            // 28112 opens the mouse dialog for the same binding. It is only inspected and then
            // cancelled, so the written text must show no mouse condition.
            Command(setup, 28112);
            return true;
        },
        [&] {
            HWND mouse = Dialog(thread, L"Valeur Souris");
            if (!mouse)
                return false;
            seen.mouseRows = SendMessageA(GetDlgItem(mouse, 28009), CB_GETCOUNT, 0, 0);
            seen.mouseOwned = GetWindow(mouse, GW_OWNER) != nullptr;
            PostMessageA(GetDlgItem(mouse, IDCANCEL), BM_CLICK, 0, 0);
            return true;
        },
        [&] {
            if (Dialog(thread, L"Valeur Souris"))
                return false;
            HWND list = GetDlgItem(setup, 28003);
            seen.devices = ListTexts(list);
            // LB_SETCURSEL raises no notification either, so LBN_SELCHANGE is posted by hand. Row
            // 1 is Joystick.
            SendMessageA(list, LB_SETCURSEL, 1, 0);
            Command(setup, 28003, LBN_SELCHANGE, list);
            return true;
        },
        [&] {
            HWND upDown = GetDlgItem(setup, 28004);
            // The up-down control is enabled once the dialog has handled the selection, so this
            // wait also shows that the notification got through.
            if (!IsWindowEnabled(upDown))
                return false;
            step = {};
            step.hdr = {upDown, 28004, UINT(UDN_DELTAPOS)};
            // A delta of -1 moves the selected row up: Clavier;Joystick;Souris becomes
            // Joystick;Clavier;Souris. The message is sent, not posted, so the list can be read
            // straight after it.
            step.iDelta = -1;
            seen.deltaHandled = SendMessageA(setup, WM_NOTIFY, 28004, reinterpret_cast<LPARAM>(&step)) != 0;
            seen.moved = ListTexts(GetDlgItem(setup, 28003));
            PostMessageA(GetDlgItem(setup, IDOK), BM_CLICK, 0, 0);
            return true;
        },
    });
    // The name goes in as the setting to select and comes back as the one chosen when OK is
    // pressed, here Course.
    RefString name = "Inconnu";
    int32_t result = RunSetup(config, steps, name);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(name, "Course");
    EXPECT_EQ(seen.combo, "Avion") << "an unknown name selects the first in sorted order";
    EXPECT_EQ(seen.first, "Joueur 1");
    EXPECT_TRUE(seen.newCommandDisabled);
    EXPECT_EQ(seen.roots, "Joueur 1{Gauche{[Joystick];[Keyboard]{KEY_VK_LEFT};[Mouse]}};Joueur 2;"
                          "Joueur 3{Tir{[Joystick]{JOY_BUTTON2};[Keyboard];[Mouse]}}");
    // The former third player moves up and is shown as Joueur 2, with its Tir command and binding
    // kept.
    EXPECT_EQ(seen.afterDelete, "Joueur 1{Gauche{[Joystick];[Keyboard]{KEY_VK_LEFT};[Mouse]}};"
                                "Joueur 2{Tir{[Joystick]{JOY_BUTTON2};[Keyboard];[Mouse]}}");
    EXPECT_EQ(seen.menu, "Supprimer Joueur;Nouvelle commande...");
    EXPECT_EQ(seen.label, L"Chaîne commande");
    EXPECT_TRUE(seen.okDisabled);
    EXPECT_TRUE(seen.okEnabled);
    EXPECT_TRUE(seen.okDisabledAgain);
    // A new command goes after the existing ones and starts with the three device groups, all
    // empty.
    EXPECT_EQ(seen.withCommand, "Gauche{[Joystick];[Keyboard]{KEY_VK_LEFT};[Mouse]};Frein{[Joystick];[Keyboard];[Mouse]}");
    EXPECT_EQ(seen.joystickRows, 150);
    EXPECT_EQ(seen.binding, "[Joystick]{JOY_RIGHT};[Keyboard];[Mouse]");
    EXPECT_EQ(seen.condition, "JOY_RIGHT{KEY_VK_ESCAPE}");
    EXPECT_EQ(seen.mouseRows, 10);
    EXPECT_FALSE(seen.mouseOwned) << "the mouse dialog has no owner";
    EXPECT_EQ(seen.devices, "Clavier;Joystick;Souris");
    EXPECT_TRUE(seen.deltaHandled);
    EXPECT_EQ(seen.moved, "Joystick;Clavier;Souris");
    EXPECT_FALSE(KeyboardValueDlg::HookInstalled());
    const std::string written = Written(config);
    // The new device order must reach the file. The list shows French names, but the text keeps
    // the English ones, and lines end in CR LF although the loaded text had LF alone.
    EXPECT_NE(written.find("Course\r\n\tPreferredDevices=Joystick;Keyboard;Mouse\r\n"), std::string::npos) << written;
    // The search starts at the Frein line, so a match before the new command doesn't count. If
    // Frein is missing, the inner find gives npos and the outer one then fails too.
    EXPECT_NE(written.find("\t\t\tJoystick\r\n\t\t\t\tJOY_RIGHT+KEY_VK_ESCAPE\r\n", written.find("\t\tFrein\r\n")),
              std::string::npos)
        << written;
    EXPECT_EQ(config.GetSetting(0)->GetPlayerCount(), 2);
    EXPECT_EQ(BackupFiles(), backups) << "OK deletes the backup";
}

// Annuler after adding a setting, deleting a player and deleting a setting: the text as it was,
// speech phrases and unknown names included.
TEST(SetupDialog, AnnulerBringsBackTheText)
{
    GameInputConfig config;
    Load(config, std::string(Config) +
                     "Plus\n\tPlayer 1\n\t\tDire\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_B+SPEECH_BEGIN[vite]SPEECH_END\n"
                     "\t\t\t\tnot_in_table+key_vk_a\n");
    // The reference is what the configuration writes, not the literal that was loaded, because
    // writing already changes details such as the line ends.
    const std::string before = Written(config);
    const DWORD thread = GetCurrentThreadId();
    const int backups = BackupFiles();
    HWND setup = nullptr, tree = nullptr;
    std::wstring question;
    int settingsWhileUp = 0;
    Steps steps({
        [&] {
            if (!(setup = Dialog(thread, SetupCaption)))
                return false;
            tree = GetDlgItem(setup, 28002);
            // The button opens a modal name dialog, so the click is posted; the next step waits
            // for that dialog.
            PostMessageA(GetDlgItem(setup, 28011), BM_CLICK, 0, 0);
            return true;
        },
        [&] {
            HWND name = Dialog(thread, L"Nom Type Jeu");
            if (!name)
                return false;
            SendMessageA(GetDlgItem(name, 28010), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Neu"));
            PostMessageA(GetDlgItem(name, IDOK), BM_CLICK, 0, 0);
            return true;
        },
        [&] {
            if (Dialog(thread, L"Nom Type Jeu"))
                return false;
            HWND combo = GetDlgItem(setup, 28001);
            // Course is looked up by its text because the added setting may have shifted the rows
            // of the sorted list.
            SendMessageA(combo, CB_SETCURSEL,
                         WPARAM(SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("Course"))), 0);
            Command(setup, 28001, CBN_SELCHANGE, combo);
            return true;
        },
        [&] {
            Select(tree, {"Joueur 1"});
            Command(setup, 28102);
            return true;
        },
        [&] {
            PostMessageA(GetDlgItem(setup, 28023), BM_CLICK, 0, 0);
            return true;
        },
        [&] {
            HWND box = BoxWithText(thread, L"Etes-vous certain de vouloir supprimer ces réglages ?");
            if (!box)
                return false;
            question = L"seen";
            // The button is found by its English label. If there is none with that text, nothing
            // is clicked and the next step waits for the box until the driver times out.
            if (HWND yes = ModalDriver::Button(box, "&Yes"))
                PostMessageA(yes, BM_CLICK, 0, 0);
            return true;
        },
        [&] {
            if (BoxWithText(thread, L"Etes-vous certain de vouloir supprimer ces réglages ?"))
                return false;
            // Course, Avion and Plus make 3; adding Neu and deleting Course leaves 3 again. The
            // count is taken before Annuler, to show that there really were changes to undo.
            settingsWhileUp = int(SendMessageA(GetDlgItem(setup, 28001), CB_GETCOUNT, 0, 0));
            PostMessageA(GetDlgItem(setup, IDCANCEL), BM_CLICK, 0, 0);
            return true;
        },
    });
    RefString name = "Course";
    int32_t result = RunSetup(config, steps, name);
    EXPECT_EQ(result, 2);
    // Annuler returns 2 and clears the name, even though Course was passed in.
    EXPECT_EQ(name, "");
    EXPECT_EQ(question, L"seen");
    EXPECT_EQ(settingsWhileUp, 3) << "one added, one deleted";
    EXPECT_EQ(Written(config), before);
    EXPECT_EQ(BackupFiles(), backups) << "Annuler deletes the backup";
}

TEST(SetupDialog, LayoutFollowsTheFrame)
{
    GameInputConfig config;
    Load(config, Config);
    const DWORD thread = GetCurrentThreadId();
    HWND setup = nullptr;
    RECT ok0 = {}, rename0 = {}, window0 = {}, ok1 = {}, rename1 = {}, held = {};
    auto rectOf = [&](int id) {
        RECT r = {};
        GetWindowRect(GetDlgItem(setup, id), &r);
        // Screen coordinates are turned into client coordinates of the dialog. The count of 2 maps
        // both corners, so positions can be compared even if the dialog itself has moved.
        MapWindowPoints(nullptr, setup, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    Steps steps({
        [&] {
            if (!(setup = Dialog(thread, SetupCaption)))
                return false;
            ok0 = rectOf(IDOK);
            rename0 = rectOf(28024);
            GetWindowRect(setup, &window0);
            // The frame grows by 30 and 21 pixels. Different amounts keep a mix-up of width and
            // height from going unnoticed.
            SetWindowPos(setup, nullptr, 0, 0, window0.right - window0.left + 30, window0.bottom - window0.top + 21,
                         SWP_NOMOVE | SWP_NOZORDER);
            return true;
        },
        [&] {
            ok1 = rectOf(IDOK);
            rename1 = rectOf(28024);
            // The proposed 40 by 30 frame is far too small. The handler has to write the smallest
            // allowed size back into this rectangle, so the message is sent and the result read
            // from held.
            held = {window0.left, window0.top, window0.left + 40, window0.top + 30};
            SendMessageA(setup, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&held));
            PostMessageA(GetDlgItem(setup, IDCANCEL), BM_CLICK, 0, 0);
            return true;
        },
    });
    RefString name;
    EXPECT_EQ(RunSetup(config, steps, name), 2);
    // Of the 30 extra pixels OK moves by half, 15, and it follows the bottom edge by the full 21.
    // Rename moves by a third, 10, and also grows by a third.
    EXPECT_EQ(ok1.left - ok0.left, 15);
    EXPECT_EQ(ok1.top - ok0.top, 21);
    EXPECT_EQ(rename1.left - rename0.left, 10);
    EXPECT_EQ((rename1.right - rename1.left) - (rename0.right - rename0.left), 10);
    // The smallest size is the one the dialog opened with, taken before it was enlarged.
    EXPECT_EQ(held.right - held.left, window0.right - window0.left);
    EXPECT_EQ(held.bottom - held.top, window0.bottom - window0.top);
}

TEST(KeyboardValueDialog, KeysGiveTheirRows)
{
    const DWORD thread = GetCurrentThreadId();
    // Result 1 comes with the row of the key; result 2 means that no key was chosen, and the -1 in
    // row is then not compared.
    const struct {
        const char* name;
        WPARAM key;        // posted to the dialog's button; 0 clicks Annuler
        bool shift;        // the left Shift held through SendInput while the key goes in
        INT_PTR result;
        int32_t row;
        bool unsupported;  // "Touche non supportée" shows first
    } cases[] = {
        {"escape", VK_ESCAPE, false, 1, 177, false},
        // (Wine's SendInput makes every Shift the left one: the right side is tested natively.)
        {"left shift", VK_SHIFT, true, 1, 167, false},
        {"main block minus", VK_OEM_MINUS, false, 2, -1, true},
        {"annuler", 0, false, 2, -1, false},
    };
    for (const auto& c : cases) {
        bool boxSeen = false;
        Steps steps({
            [&] {
                HWND keys = Dialog(thread, L"Valeur Clavier");
                if (!keys)
                    return false;
                HWND button = FindWindowExA(keys, nullptr, "Button", nullptr);
                if (!c.key) {
                    PostMessageA(button, BM_CLICK, 0, 0);
                    return true;
                }
                // Shift has to be down before the key message arrives, because VK_SHIFT alone
                // doesn't say which side was pressed. The next step releases it.
                if (c.shift)
                    ShiftKey(0);
                PostMessageA(button, WM_KEYDOWN, c.key, 1);
                return true;
            },
            [&] {
                if (c.shift)
                    ShiftKey(KEYEVENTF_KEYUP);
                if (!c.unsupported)
                    return true;
                HWND box = BoxWithText(thread, L"Touche non supportée");
                // The message box appears only after the posted key has been handled, so this step
                // repeats until it is there. Cases without a box finish at the return above.
                if (!box)
                    return false;
                boxSeen = true;
                PostMessageA(ModalDriver::Button(box, "OK"), BM_CLICK, 0, 0);
                return true;
            },
        });
        KeyboardValueDlg dialog(nullptr);
        INT_PTR result = 0;
        {
            // The driver uses steps by reference, so it lives in an inner scope and is gone before
            // steps is destroyed and the next case starts its own driver.
            ModalDriver driver(thread, std::ref(steps));
            result = dialog.DoModal();
            // A key message that came after the dialog ended goes, not to the next case.
            Sleep(200);
            MSG stray;
            while (PeekMessageA(&stray, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&stray);
            EXPECT_FALSE(driver.TimedOut()) << c.name;
        }
        EXPECT_EQ(result, c.result) << c.name;
        // The row has a meaning only when a key was accepted.
        if (c.result == 1) {
            EXPECT_EQ(dialog.GetResult(), c.row) << c.name;
        }
        EXPECT_EQ(boxSeen, c.unsupported) << c.name;
        EXPECT_FALSE(KeyboardValueDlg::HookInstalled()) << c.name;
    }
}

// Save then Restore under a test key of HKEY_CURRENT_USER: a second window of the same designed
// size opens where the first was left.
TEST(WindowPlacementWin32, SavedPlacementIsRestored)
{
    // The process number in the key keeps test runs that overlap from reading each other's
    // placement.
    const std::string subKey = "Software\\PlayerTests\\Placement" + std::to_string(GetCurrentProcessId());
    auto makeWindow = [] {
        return CreateWindowExA(0, "Static", "placement", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    };
    HWND first = makeWindow();
    ASSERT_NE(first, nullptr);
    {
        cWindowPlacement store(HKEY_CURRENT_USER, true, Win32PlacementPlatform());
        // Save takes no arguments, so Restore has to come first to tell the store which key and
        // window it works on. Nothing is saved under this key yet.
        store.Restore(subKey.c_str(), first);
        SetWindowPos(first, nullptr, 50, 60, 420, 330, SWP_NOZORDER);
        store.Save();
    }
    DestroyWindow(first);
    HWND second = makeWindow();
    ASSERT_NE(second, nullptr);
    {
        // A new store object holds nothing from the first one, so the position can only come from
        // the registry.
        cWindowPlacement store(HKEY_CURRENT_USER, true, Win32PlacementPlatform());
        store.Restore(subKey.c_str(), second);
    }
    WINDOWPLACEMENT wp = {};
    // GetWindowPlacement needs the length to be set before the call.
    wp.length = sizeof wp;
    GetWindowPlacement(second, &wp);
    DestroyWindow(second);
    RegDeleteTreeA(HKEY_CURRENT_USER, subKey.c_str());
    // RegDeleteKeyA refuses a key that still has subkeys, so the shared parent stays if another
    // run has its own key under it.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\PlayerTests");
    EXPECT_EQ(wp.rcNormalPosition.left, 50);
    EXPECT_EQ(wp.rcNormalPosition.top, 60);
    // The placement holds edges, not sizes: 50 + 420 = 470 on the right and 60 + 330 = 390 at the
    // bottom.
    EXPECT_EQ(wp.rcNormalPosition.right, 470);
    EXPECT_EQ(wp.rcNormalPosition.bottom, 390);
}

// The other commands: new players from the button and the menu, the empty-area menu, a double
// click, a joystick condition, the deletion of a condition, a binding and a command, Renommer.
TEST(SetupDialog, MenuCommandsAndRename)
{
    GameInputConfig config;
    Load(config, Config);
    const DWORD thread = GetCurrentThreadId();
    HWND setup = nullptr, tree = nullptr, rename = nullptr;
    std::string roots, menuItems, doubleClicked, withCondition, noCondition, noBinding, noCommand, combo;
    std::wstring renameLabel;
    LRESULT rootCount = 0, comboCount = 0;
    // Static for the same reason as in the first test: the posted notification is handled after
    // the step that filled it has returned.
    static NMHDR click;
    // Without an item the cursor goes 4 pixels above the bottom of the tree, which is below the
    // last row as long as the rows don't fill the control. With an item it goes to the centre of
    // the label.
    auto pointAt = [&](HTREEITEM item) {
        RECT r = {};
        GetClientRect(tree, &r);
        POINT p = {(r.left + r.right) / 2, r.bottom - 4};
        if (item) {
            std::memcpy(&r, &item, sizeof item);
            SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
            p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        }
        ClientToScreen(tree, &p);
        SetCursorPos(p.x, p.y);
    };
    auto notify = [&](UINT code) {
        click = {tree, 28002, code};
        PostMessageA(setup, WM_NOTIFY, 28002, reinterpret_cast<LPARAM>(&click));
    };
    Steps steps({
        [&] {
            if (!(setup = Dialog(thread, SetupCaption)))
                return false;
            tree = GetDlgItem(setup, 28002);
            // The button adds Joueur 4, and the menu command 28108 in the next step adds Joueur 5.
            PostMessageA(GetDlgItem(setup, 28015), BM_CLICK, 0, 0);
            return true;
        },
        [&] {
            roots = Dump(tree);
            Command(setup, 28108);
            return true;
        },
        [&] {
            rootCount = SendMessageA(tree, TVM_GETCOUNT, 0, 0);
            pointAt(nullptr);
            notify(UINT(NM_RCLICK));
            return true;
        },
        [&] {
            HWND menu = ModalDriver::OpenMenu();
            if (!menu)
                return false;
            menuItems = MenuItems(menu);
            ModalDriver::PostKey(menu, VK_ESCAPE);
            return true;
        },
        [&] {
            if (ModalDriver::OpenMenu())
                return false;
            // The double click should select the item under the cursor; the next step reads the
            // caret to find out which one that was.
            pointAt(Find(tree, {"Joueur 3"}));
            notify(UINT(NM_DBLCLK));
            return true;
        },
        [&] {
            doubleClicked = ItemText(tree, Next(tree, nullptr, TVGN_CARET));
            Select(tree, {"Joueur 1", "Gauche", "[Keyboard]", "KEY_VK_LEFT"});
            // 28111 opens the joystick dialog for a condition. OK is pressed there without
            // choosing a row, and the preselected one gives JOY_LEFT.
            Command(setup, 28111);
            return true;
        },
        [&] {
            HWND value = Dialog(thread, L"Valeur Joystick");
            if (!value)
                return false;
            PostMessageA(GetDlgItem(value, IDOK), BM_CLICK, 0, 0);
            return true;
        },
        [&] {
            if (Dialog(thread, L"Valeur Joystick"))
                return false;
            withCondition = Dump(tree, Find(tree, {"Joueur 1", "Gauche", "[Keyboard]", "KEY_VK_LEFT"}));
            Select(tree, {"Joueur 1", "Gauche", "[Keyboard]", "KEY_VK_LEFT", "JOY_LEFT"});
            // The deletions go from the inside out: 28107 the condition, 28110 the binding, 28114
            // the command. Each following step dumps the tree before it deletes the next level, so
            // a failure points to one command.
            Command(setup, 28107);
            return true;
        },
        [&] {
            noCondition = Dump(tree, Find(tree, {"Joueur 1", "Gauche", "[Keyboard]", "KEY_VK_LEFT"}));
            Select(tree, {"Joueur 1", "Gauche", "[Keyboard]", "KEY_VK_LEFT"});
            Command(setup, 28110);
            return true;
        },
        [&] {
            noBinding = Dump(tree, Find(tree, {"Joueur 1", "Gauche"}));
            Select(tree, {"Joueur 1", "Gauche"});
            Command(setup, 28114);
            return true;
        },
        [&] {
            noCommand = Dump(tree, Find(tree, {"Joueur 1"}));
            PostMessageA(GetDlgItem(setup, 28024), BM_CLICK, 0, 0);
            return true;
        },
        [&] {
            // The rename dialog carries the current setting name as its caption, so it is looked
            // for under Course, and it is gone when no dialog with that caption is left.
            if (!(rename = Dialog(thread, L"Course")))
                return false;
            renameLabel = TextW(GetDlgItem(rename, 28012));
            SendMessageA(GetDlgItem(rename, 28010), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Rallye"));
            PostMessageA(GetDlgItem(rename, IDOK), BM_CLICK, 0, 0);
            return true;
        },
        [&] {
            if (Dialog(thread, L"Course"))
                return false;
            combo = ModalDriver::Text(GetDlgItem(setup, 28001));
            comboCount = SendMessageA(GetDlgItem(setup, 28001), CB_GETCOUNT, 0, 0);
            PostMessageA(GetDlgItem(setup, IDOK), BM_CLICK, 0, 0);
            return true;
        },
    });
    RefString name = "Course";
    int32_t result = RunSetup(config, steps, name);
    EXPECT_EQ(result, 1);
    // The name returned is the new one, though the dialog was opened with the old.
    EXPECT_EQ(name, "Rallye");
    EXPECT_EQ(roots, "Joueur 1{Gauche{[Joystick];[Keyboard]{KEY_VK_LEFT};[Mouse]}};Joueur 2;"
                     "Joueur 3{Tir{[Joystick]{JOY_BUTTON2};[Keyboard];[Mouse]}};Joueur 4");
    EXPECT_EQ(menuItems, "Nouveau Joueur");
    EXPECT_EQ(doubleClicked, "Joueur 3");
    EXPECT_EQ(withCondition, "KEY_VK_LEFT{JOY_LEFT}");
    EXPECT_EQ(noCondition, "KEY_VK_LEFT");
    EXPECT_EQ(noBinding, "Gauche{[Joystick];[Keyboard];[Mouse]}");
    EXPECT_EQ(noCommand, "Joueur 1;Joueur 2;Joueur 3{Tir{[Joystick]{JOY_BUTTON2};[Keyboard];[Mouse]}};Joueur 4;Joueur 5");
    EXPECT_EQ(renameLabel, L"Course");
    EXPECT_EQ(combo, "Rallye");
    EXPECT_EQ(comboCount, 2);
    // This is an ASSERT because the lines below use setting 0 and would have nothing to work on if
    // the count were wrong.
    ASSERT_EQ(config.GetSettingCount(), 2);
    EXPECT_EQ(config.GetSetting(0)->GetName(), "Rallye");
    EXPECT_EQ(config.GetSetting(0)->GetPlayerCount(), 5);
    // Deleting the command must leave neither its name nor a keyboard binding behind in the first
    // player.
    EXPECT_TRUE(config.GetSetting(0)->GetPlayer(0)->GetCommands().empty());
    EXPECT_TRUE(config.GetSetting(0)->GetPlayer(0)->GetBindings(ModelKindKeyboard).empty());
}
