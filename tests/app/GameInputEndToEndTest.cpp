// End to end: a packed application whose default GameInput starts at its window's first
// activation, driven by X keys and pointer motion from xdotool, in the player and the 2D player,
// with DirectInput and without it.
#include "tools/pack/ContainerWriter.h"
#include "tests/app/PackedPlayer.h"
#include "tests/app/WindowsPath.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Player 1 (index 0) prefers the mouse, player 2 then gets the keyboard.
const char Config[] =
    "Test\n\tPreferredDevices=Mouse;Keyboard\n"
    "\tPlayer 1\n"
    "\t\tRight\n\t\t\tMouse\n\t\t\t\tMOUSE_RIGHT\n"
    "\t\tLeft\n\t\t\tMouse\n\t\t\t\tMOUSE_LEFT\n"
    "\t\tButton\n\t\t\tMouse\n\t\t\t\tMOUSE_BUTTON1\n"
    "\tPlayer 2\n"
    "\t\tA\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_A\n"
    "\t\tShiftW\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_SHIFT + KEY_VK_W\n"
    "\t\tInsert\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_INSERT\n"
    "\t\tQuit\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_Q\n";

// The script writes the device types, then ready, then every change of its six readings
// (MOUSE_RIGHT first: the Windows mouse gives a movement to the first read only) until Q.
std::string Script(const std::string& folder)
{
    // prev starts empty, so the first pass writes a line even when all readings are 0. The six
    // values must stay in the order in which the test fills Reading. ready.txt is closed before
    // the loop, so the test can see it while log.txt is still open. 1500 passes of 20 ms end the
    // run after some 30 seconds if Q never arrives.
    return "D = '" + folder + "';\n"
           "w = New Window('Game input', 1000, 700, 10, 10);\n"
           "g = Program.GetDefaultGameInput();\n"
           "For (n = 0; n < 500 && !g.IsStarted(); n++) { Program.Wait(10); }\n"
           "out = New File(); out.Create(D + '/log.txt');\n"
           "out.WriteLn(g.IsStarted() + ' ' + g.GetPlayerDeviceType(0) + ' ' + g.GetPlayerDeviceType(1));\n"
           "r = New File(); r.Create(D + '/ready.txt'); r.WriteLn('ready'); r.Close();\n"
           "prev = ''; quit = 0;\n"
           "For (n = 0; n < 1500 && !quit; n++) {\n"
           "  cur = g.GetDeviceValue('Right', 0) + ' ' + g.GetDeviceValue('Left', 0) + ' '"
           " + g.GetDeviceValue(0, 'Button') + ' ' + g.GetDeviceValue('A', 1) + ' '"
           " + g.GetDeviceValue('ShiftW', 1) + ' ' + g.GetDeviceValue('Insert', 1);\n"
           "  If (cur != prev) { out.WriteLn(cur); prev = cur; }\n"
           "  quit = g.GetDeviceValue('Quit', 1);\n"
           "  Program.Wait(20);\n"
           "}\n"
           "out.Close();\n"
           "Program.End();\n";
}

// One reading of the log: right, left, button, A, Shift+W, Insert.
struct Reading {
    uint32_t v[6] = {};
};

// The readings as the test names them: "-" when all are 0, else the commands that read
// non-zero, with their values where a key must read fully active.
std::string Describe(const Reading& r)
{
    // Same order as Reading::v; the sequence the test expects is spelled with these names.
    static const char* names[] = {"R", "L", "B", "A", "SW", "I"};
    std::string text;
    for (int i = 0; i < 6; ++i) {
        if (!r.v[i])
            continue;
        text += text.empty() ? "" : "+";
        text += names[i];
        // Indexes 0 to 2 are mouse readings, whose size is not checked; from 3 on they are keys,
        // which must read 65535. So {0,0,0,65535,0,0} gives "A", while 30000 in the same place
        // gives "A=30000" and no longer matches the expected sequence.
        if (i >= 3 && r.v[i] != 65535)
            text += "=" + std::to_string(r.v[i]);
    }
    return text.empty() ? "-" : text;
}

} // namespace

// One container is packed into four executables, and each run gets the same keys and pointer move.
// The script's log is then reduced to the order in which commands became active, so how long a key
// was held or how large a mouse value was does not affect the comparison.
TEST(GameInputEndToEnd, FollowsXKeysAndPointer)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    char buffer[1024] = {};
    // The buffer is zeroed, so an unset variable leaves an empty string.
    GetEnvironmentVariableA("WINEDLLOVERRIDES", buffer, sizeof buffer);
    const std::string overrides = buffer;
    const ScratchFolder scratch("packed_gameinput");
    // The test reaches the folder by one spelling of its path, the script by the other.
    const std::string& folder = scratch.path;
    const std::string& scriptFolder = scratch.script;
    Pack::AppModel app = PackedApplication(Script(scriptFolder).c_str());
    app.sections[0].gameInput = ContainerFormat::GameInputSettings{1, 1, 0, Config};
    const std::vector<uint8_t> container = Pack::WriteContainer(app);

    struct Case {
        const char* player;
        const char* file;
        // When false, dinput is disabled through Wine's DLL overrides for this run.
        bool directInput;
    } cases[] = {
        {PLAYER_EXE, "gameinput.exe", true},
        {PLAYER_EXE, "gameinput-nodi.exe", false},
        {PLAYER2D_EXE, "gameinput2d.exe", true},
        {PLAYER2D_EXE, "gameinput2d-nodi.exe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A ready.txt left by the previous case would end the wait below before the new player is
        // ready for keys.
        DeleteFileA((folder + "\\ready.txt").c_str());
        DeleteFileA((folder + "\\log.txt").c_str());
        Pack::WritePackedExecutable(WindowsPath(c.player), container, Pack::Locator::Trailer, c.file);
        // Keeps overrides already in place: "x=n" becomes "x=n;dinput=d", and an empty value
        // becomes "dinput=d" without a leading semicolon.
        std::string childOverrides = overrides + (c.directInput ? "" : (overrides.empty() ? "" : ";") + std::string("dinput=d"));
        SetEnvironmentVariableA("WINEDLLOVERRIDES", childOverrides.c_str());
        RunningPlayer player(c.file);
        // The child has its environment from the moment it is created, so the test's own value can
        // be put back at once.
        SetEnvironmentVariableA("WINEDLLOVERRIDES", overrides.c_str());
        ASSERT_TRUE(player.Started());
        bool ready = false;
        // Up to 300 waits of 50 ms, 15 seconds, which outlasts the 5 seconds or so the script
        // itself allows for the input to start.
        for (int i = 0; i < 300 && !ready; ++i) {
            ready = GetFileAttributesA((folder + "\\ready.txt").c_str()) != INVALID_FILE_ATTRIBUTES;
            if (!ready)
                Sleep(50);
        }
        ASSERT_TRUE(ready) << "the application never became ready";
        // ready.txt is written before the script's loop begins. The pause gives the loop time to
        // log its first all-zero line, the leading "-" of the expected sequence.
        Sleep(200);
        // X keycodes: A 38, W 25, left Shift 50, Insert 118, Q 24.
        Xdotool("keydown 38");
        Xdotool("keyup 38");
        // W without Shift must leave ShiftW at 0; a reading here would show as a second SW in the
        // sequence.
        Xdotool("keydown 25");
        Xdotool("keyup 25");
        // Shift goes down before W and up after it, so the combination starts and ends with W.
        Xdotool("keydown 50");
        Xdotool("keydown 25");
        Xdotool("keyup 25");
        Xdotool("keyup 50");
        Xdotool("keydown 118");
        Xdotool("keyup 118");
        Xdotool("mousemove_relative -- 60 0");
        // Q is not among the six logged values, so it adds nothing to the sequence; it ends the
        // script's loop, after which the log is closed and the program ends.
        Xdotool("keydown 24");
        Xdotool("keyup 24");
        EXPECT_EQ(player.Finish(), "");
        EXPECT_EQ(player.ExitCode(), 0u);

        std::istringstream log(ReadText(folder + "\\log.txt"));
        std::string header;
        std::getline(log, header);
        // The script's lines end in CR LF and getline strips just the LF. The readings below need
        // no such step, since >> skips the CR as white space.
        if (!header.empty() && header.back() == '\r')
            header.pop_back();
        EXPECT_EQ(header, "1 3 1") << "started; player 0 the mouse, player 1 the keyboard";
        std::vector<std::string> seen;
        Reading r;
        while (log >> r.v[0] >> r.v[1] >> r.v[2] >> r.v[3] >> r.v[4] >> r.v[5]) {
            std::string d = Describe(r);
            // Successive lines that differ just in value collapse: a move logged as 20 and then 40
            // on MOUSE_RIGHT is one R. An all-zero line between two commands stays as "-".
            if (seen.empty() || seen.back() != d)
                seen.push_back(d);
        }
        std::string sequence;
        for (const std::string& s : seen)
            sequence += (sequence.empty() ? "" : " ") + s;
        // W alone reads nothing; the move right reads on MOUSE_RIGHT only.
        EXPECT_EQ(sequence, "- A - SW - I - R -");
        DeleteFileA(c.file);
    }
    // RemoveDirectoryA removes a folder only when it is empty, so the files go first.
    DeleteFileA((folder + "\\ready.txt").c_str());
    DeleteFileA((folder + "\\log.txt").c_str());
    RemoveDirectoryA(folder.c_str());
}

// The settings dialog from a packed script: X's Return answers SETUP_OK, Escape SETUP_CANCEL;
// the script then saves its configuration, unchanged either way.
TEST(GameInputEndToEnd, SetupDialogAnswersReturnAndEscape)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    const ScratchFolder scratch("packed_gamesetup");
    const std::string& folder = scratch.path;
    // SetupDialog holds the script until the dialog is answered. The comparisons print as 1 or 0,
    // so "1 0 1" means SETUP_OK, not SETUP_CANCEL, and the input still started afterwards.
    const std::string script =
        "D = '" + scratch.script + "';\n"
        "w = New Window('Owner', 400, 300, 10, 10);\n"
        "g = Program.GetDefaultGameInput();\n"
        "For (n = 0; n < 500 && !g.IsStarted(); n++) { Program.Wait(10); }\n"
        "r = g.SetupDialog();\n"
        "out = New File(); out.Create(D + '/result.txt');\n"
        "out.WriteLn((r == g.SETUP_OK) + ' ' + (r == g.SETUP_CANCEL) + ' ' + g.IsStarted()); out.Close();\n"
        "g.SaveSettings(D + '/settings.txt');\n"
        "Program.End();\n";
    Pack::AppModel app = PackedApplication(script.c_str());
    app.sections[0].gameInput = ContainerFormat::GameInputSettings{1, 1, 0, Config};
    // Both cases run this same executable; they differ in the key sent.
    Pack::WriteFileBytes("gamesetup.exe", Pack::PackExecutable(Pack::ReadFileBytes(WindowsPath(PLAYER_EXE)),
                                                               Pack::WriteContainer(app), Pack::Locator::Trailer));
    const struct {
        const char* key;
        const char* answer;
    } cases[] = {
        {"Return", "1 0 1"},
        {"Escape", "0 1 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Without this the second case could read the first one's files if its own script failed
        // to write them.
        DeleteFileA((folder + "\\result.txt").c_str());
        DeleteFileA((folder + "\\settings.txt").c_str());
        RunningPlayer player("gamesetup.exe");
        ASSERT_TRUE(player.Started());
        // The dialog's keys once it has the foreground.
        EXPECT_TRUE(WaitForForeground("R\xE9glages Game Input"));
        Xdotool(std::string("key ") + c.key);
        EXPECT_EQ(player.Finish(), "");
        EXPECT_EQ(player.ExitCode(), 0u);
        std::string result = ReadText(folder + "\\result.txt");
        while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
            result.pop_back();
        EXPECT_EQ(result, c.answer);
        const std::string settings = ReadText(folder + "\\settings.txt");
        // rfind from position 0 can match at the start alone, so this is a prefix test. The saved
        // form is not byte for byte Config: lines end in CR LF and the device list has a closing
        // semicolon.
        EXPECT_EQ(settings.rfind("Test\r\n\tPreferredDevices=Mouse;Keyboard;", 0), 0u) << settings;
        // Config gives ShiftW a Keyboard entry alone; the saved file lists all three devices under
        // it, leaves the other two empty, and writes the combination without spaces around the
        // plus sign.
        EXPECT_NE(settings.find("\t\tShiftW\r\n\t\t\tMouse\r\n\t\t\tJoystick\r\n\t\t\tKeyboard\r\n"
                            "\t\t\t\tKEY_VK_SHIFT+KEY_VK_W\r\n"), std::string::npos)
            << settings;
    }
    DeleteFileA("gamesetup.exe");
    DeleteFileA((folder + "\\result.txt").c_str());
    DeleteFileA((folder + "\\settings.txt").c_str());
    RemoveDirectoryA(folder.c_str());
}
