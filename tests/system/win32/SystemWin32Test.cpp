// The System members as Windows answers them, the shutdown family and URL opening through a
// recorder of the actions, local downloads, and Timer's system timers through the pump.
#include "surface/win32/SystemColors.h"
#include "system/CIDisk.h"
#include "system/CIFile.h"
#include "system/CISystem.h"
#include "system/CITimer.h"
#include "tests/core/win32/RecordingPlatform.h"
#include "tests/core/win32/TempFolder.h"
#include "tests/system/SystemScript.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Registers the classes the scripts use before each run, then runs the text on the given platform,
// or on one static platform that calls without one share. What the shared one records is therefore
// mixed from several runs; a test that inspects the messages taken passes its own.
ScriptRun RunWindowsScript(const std::string& text, RecordingPlatform* platform = nullptr)
{
    static RecordingPlatform shared;
    RegisterSystemClass();
    RegisterTimerClass();
    RegisterDiskClass();
    RegisterFileClass();
    RegisterSystemClasses();
    return RunScript(text, "", platform ? platform : &shared);
}

// Records every action; the shell refuses to open anything, and the registry knows one
// mail handler.
class ActionRecorder final : public ISystemActions {
public:
    // One entry per call, in call order, with the argument where there is one, such as "end 1".
    std::vector<std::string> log;
    // What EnableShutdownPrivilege answers. Set it to false before the script runs to check that
    // no restore follows a privilege that was not changed.
    bool privilegeChanges = true;

    // Installs itself for its lifetime and hands back the actions it replaced, so nested recorders
    // have to be destroyed in the reverse order of their creation.
    ActionRecorder() { previous = SetSystemActions(this); }
    ~ActionRecorder() override { SetSystemActions(previous); }

    bool EnableShutdownPrivilege() override
    {
        log.push_back("enable");
        return privilegeChanges;
    }
    void RestoreShutdownPrivilege() override { log.push_back("restore"); }
    void EndSession(uint32_t flags) override { log.push_back("end " + std::to_string(flags)); }
    intptr_t ShellOpen(const char* url) override
    {
        log.push_back(std::string("shell ") + url);
        // ShellExecute reports success with a value above 32, so 2 counts as a failure; that is
        // what sends the mailto case on to the registry.
        return 2;
    }
    bool ReadClassesRoot(const char* key, char* out, uint32_t size) override
    {
        log.push_back(std::string("key ") + key);
        // The key "mailto" answers its own name and the command key answers a quoted program with
        // a "%1" place for the URL. The value is chosen before the key is checked, but another key
        // returns false with the buffer untouched.
        std::string value = std::string(key) == "mailto" ? "mailto" : "\"C:\\mail.exe\" \"%1\"";
        if (std::string(key) != "mailto" && std::string(key) != "mailto\\shell\\open\\command")
            return false;
        // lstrcpynA counts the terminating zero in size, so a long value is cut and still
        // terminated.
        lstrcpynA(out, value.c_str(), int(size));
        return true;
    }
    uint32_t RunCommand(const char* commandLine) override
    {
        log.push_back(std::string("run ") + commandLine);
        return 33;
    }
    void InstallSharedFile(const char*, const char*, const char*) override {}

private:
    ISystemActions* previous;
};

// Ends each entry with a bar, so one string comparison checks the entries, their order and their
// number. An empty log gives "".
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "|";
    return text;
}

} // namespace

TEST(SystemWin32, QueriesAsWindowsAnswers)
{
    // The expected number is computed from the version Windows reports to this process, so the
    // test is not tied to one release. GetVersionExA needs the structure's size filled in before
    // the call.
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExA(&version));
    SetEnvironmentVariableA("SYSTEM_TEST_VALUE", "forty two");
    // A null value deletes the variable, so the unset case holds even if the environment came with
    // one of that name.
    SetEnvironmentVariableA("SYSTEM_TEST_UNSET", nullptr);
    ScriptRun run = RunWindowsScript(
        "a = System.GetOS(); b = System.GetEnvironmentVariable('SYSTEM_TEST_VALUE');\n"
        "c = '[' + System.GetEnvironmentVariable('SYSTEM_TEST_UNSET') + ']'; d = System.GetComputerIP();\n"
        "e = System.GetSysColor(System.SYSCOLOR_WINDOW);");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("a"),
              std::to_string(OsFromVersion(version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion)));
    EXPECT_EQ(run.Global("b"), "forty two");
    EXPECT_EQ(run.Global("c"), "[]");
    EXPECT_FALSE(run.Global("d").empty());
    // A COLORREF keeps red in the low byte while the script gets red in the high one, so the
    // expected value swaps the two: 0x00112233 becomes 0x332211.
    EXPECT_EQ(run.Global("e"), std::to_string(int(((GetSysColor(COLOR_WINDOW) & 0xFF) << 16) |
                                                  (GetSysColor(COLOR_WINDOW) & 0xFF00) |
                                                  ((GetSysColor(COLOR_WINDOW) >> 16) & 0xFF))));
    // An empty name and a missing argument both stop the script with code 14, unlike an unset
    // variable, which answers "".
    EXPECT_EQ(RunWindowsScript("x = System.GetEnvironmentVariable('');").code, 14);
    EXPECT_EQ(RunWindowsScript("x = System.GetEnvironmentVariable();").code, 14);
}

// A colour changed in the system reads back once the table is refreshed; it is restored.
TEST(SystemWin32, SysColorAfterSetSysColors)
{
    const int elements[] = {COLOR_HIGHLIGHT, COLOR_WINDOW};
    // Read before the change, since SetSysColors alters the colours of the whole desktop and these
    // two have to be put back.
    const COLORREF saved[] = {GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW)};
    const COLORREF changed[] = {RGB(255, 0, 0), RGB(255, 255, 255)};
    ASSERT_TRUE(SetSysColors(2, elements, changed));
    RefreshSystemColors();
    ScriptRun run = RunWindowsScript("a = System.GetSysColor(System.SYSCOLOR_HIGHLIGHT) + ' ' +"
                                     "System.GetSysColor(System.SYSCOLOR_WINDOW);");
    // The colours go back before the first ASSERT on the run: a failing ASSERT leaves the test at
    // once and would skip the restoring.
    SetSysColors(2, elements, saved);
    RefreshSystemColors();
    ASSERT_EQ(run.code, 0) << run.message;
    // 16711680 is 0xFF0000, the red set above, and 16777215 is 0xFFFFFF. A red and blue mix-up
    // would give 255 for the first.
    EXPECT_EQ(run.Global("a"), "16711680 16777215");
}

TEST(SystemWin32, ShutdownFamilyAndUrlOpeningGoThroughTheActions)
{
    struct Case {
        const char* script;
        bool privilegeChanges;
        const char* log;
    };
    // The privilege is asked for before the session ends and restored only if it was changed; a
    // refusal does not stop the restart, and logging out does not ask. For mailto, the quote in
    // the address becomes %22, as a plain one would end the quoted argument of the command line.
    // BrowseURL without an argument does nothing and is no error.
    const Case cases[] = {
        {"System.ShutDown();", true, "enable|end 1|restore|"},
        {"System.PowerOff();", true, "enable|end 8|restore|"},
        {"System.Restart();", true, "enable|end 2|restore|"},
        {"System.Restart();", false, "enable|end 2|"},
        {"System.Logout();", true, "end 0|"},
        {"System.BrowseURL();", true, ""},
        {"System.BrowseURL('mailto:a\"b@example.org');", true,
         "shell mailto:a\"b@example.org|key mailto|key mailto\\shell\\open\\command|"
         "run \"C:\\mail.exe\"  \"mailto:a%22b@example.org\"|"},
        {"System.BrowseURL('http://example.org/');", true, "shell http://example.org/|"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so its log starts empty and the former actions are back before
        // the next one.
        ActionRecorder recorder;
        recorder.privilegeChanges = c.privilegeChanges;
        ScriptRun run = RunWindowsScript(c.script);
        ASSERT_EQ(run.code, 0) << c.script << ": " << run.message;
        EXPECT_EQ(Joined(recorder.log), c.log) << c.script;
    }
}

// Local files are copied to a fresh plm*.dwn name without the network: a path, file:// URLs
// with two or three slashes, an escaped space and a bare name in the current folder; a
// missing file answers "".
TEST(SystemWin32, DownloadsLocalFiles)
{
    TempFolder folder("download");
    folder.File("data.gz", "payload");
    folder.File("two words.txt", "spaced");
    std::string dir = folder.Path();
    for (char& c : dir)
        if (c == '\\')
            c = '/';
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    // Lets the bare "data.gz" resolve. The current folder belongs to the whole process, hence the
    // saved one is set again after the loop.
    SetCurrentDirectoryA(folder.Path().c_str());
    struct Case {
        std::string url;
        const char* content;  // "" when the download fails
    } cases[] = {
        {dir + "data.gz", "payload"},
        {"file:///" + dir + "data.gz", "payload"},
        {"file://" + dir + "data.gz", "payload"},
        {"file:///" + dir + "two%20words.txt", "spaced"},
        {"data.gz", "payload"},
        {dir + "data.gz.none", ""},
        {"file:///" + dir + "none.txt", ""},
    };
    for (const Case& c : cases) {
        // The file is opened only if a name came back, so a failed download leaves a as '' and
        // matches the empty content of its case.
        ScriptRun run = RunWindowsScript("n = System.DownloadFile('" + c.url + "'); a = '';\n"
                                         "if (n != '') { f = New File(); f.Open(n); a = f.ReadLn(); f.Close(); }");
        ASSERT_EQ(run.code, 0) << c.url << ": " << run.message;
        EXPECT_EQ(run.Global("a"), c.content) << c.url;
        std::string name = run.Global("n");
        if (*c.content == '\0') {
            EXPECT_EQ(name, "") << c.url;
            continue;
        }
        // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name
        // is taken.
        size_t slash = name.find_last_of("\\/");
        std::string base = name.substr(slash + 1);
        EXPECT_EQ(base.substr(0, 3), "plm") << name;
        EXPECT_EQ(base.substr(base.size() - 4), ".dwn") << name;
        // The copy remains after the script has ended, so each case removes its own.
        DeleteFileA(name.c_str());
    }
    SetCurrentDirectoryA(previous);
    EXPECT_EQ(RunWindowsScript("x = System.DownloadFile();").code, 14);
}

// The timer's ticks arrive as WM_TIMER messages without a window, all with one id, and
// stop with Stop.
TEST(SystemWin32, TimerTicksThroughThePump)
{
    // A platform of its own, so that taken holds the messages of this run alone.
    RecordingPlatform platform;
    // The loop gives the three ticks up to 200 waits of 10 ms, about two seconds. The last wait of
    // 200 ms leaves room for about ten more ticks of 20 ms, which would push n past 3 if Stop had
    // not worked.
    ScriptRun run = RunWindowsScript(
        "n = 0; Function Tick(t) { n = n + 1; if (n == 3) { t.Stop(); } }\n"
        "t = New Timer(20); t.OnTimeElapsed = Tick; t.Start();\n"
        "for (k = 0; n < 3 && k < 200; k++) { Program.Wait(10); }\n"
        "Program.Wait(200); a = n; b = t.IsStarted();",
        &platform);
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("a"), "3");
    EXPECT_EQ(run.Global("b"), "0");
    // Points into platform.taken, so nothing may run on this platform while the list is in use.
    std::vector<const HostMessage*> ticks;
    for (const HostMessage& m : platform.taken)
        if (m.message == WM_TIMER)
            ticks.push_back(&m);
    // A tick may come between the third one and its handler's Stop, none after.
    ASSERT_GE(ticks.size(), 3u);
    EXPECT_LE(ticks.size(), 4u);
    for (const HostMessage* m : ticks) {
        EXPECT_EQ(m->window, nullptr);
        EXPECT_EQ(m->wParam, ticks[0]->wParam);
    }
    // The count is not tied to one script object: zero means that Stop took the timer out of the
    // started ones.
    EXPECT_EQ(GetStartedTimerCount(), 0u);
}
