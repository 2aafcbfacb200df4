// The Process class with child programs of ours: one that ends with a given code, one that
// runs a message loop and ends with the code of the quit message, one that never pumps.
#include "system/CIDisk.h"
#include "system/CIProcess.h"
#include "tests/core/win32/RecordingPlatform.h"
#include "tests/core/win32/TempFolder.h"
#include "tests/system/SystemScript.h"

#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The child program beside the test program.
std::string Child()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of('\\') + 1) + "process_child.exe";
}

// Ends every child of this test program still running (tests run in parallel, each with its
// own children); answers how many there were.
int EndChildren()
{
    int count = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (entry.th32ParentProcessID != GetCurrentProcessId() ||
            _stricmp(entry.szExeFile, "process_child.exe") != 0)
            continue;
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        ++count;
        TerminateProcess(process, 0);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return count;
}

ScriptRun RunProcessScript(const std::string& text)
{
    static RecordingPlatform platform;
    RegisterProcessClass();
    RegisterDiskClass();
    RegisterSystemClasses();
    // The child's path goes in through the command line: a path in the script text would have
    // its backslashes read as escapes.
    return RunScript("child = Program.GetCommandLine();\n" + text, Child().c_str(), &platform);
}

} // namespace

TEST(Process, Lifecycle)
{
    TempFolder folder("process");
    // Forward slashes, for the same reason.
    std::string ready = folder.Path("ready");
    for (char& ch : ready)
        if (ch == '\\')
            ch = '/';
    struct Case {
        const char* script;
        const char* expected;  // the globals a, b, c, d joined by '|'
    };
    const Case cases[] = {
        // An ended child keeps its handle: Run refuses, Restart starts it again.
        {"p = New Process(child + ' exit 3'); while (p.IsProcessRunning()) { Program.Wait(10); }\n"
         "a = p.GetExitCode(); b = p.Run(); c = p.Restart(); d = p.GetCommandLine() == child + ' exit 3';",
         "3|0|1|1"},
        {"p = New Process(child + ' stall'); a = p.GetExitCode(); p.Terminate(5);\n"
         "b = p.GetExitCode(); c = p.IsProcessRunning(); d = p.Run();",
         "259|5|0|0"},
        {"p = New Process(child + ' stall', 0); a = p.IsProcessRunning(); b = p.GetExitCode();\n"
         "c = p.Run(); d = p.IsProcessRunning(); p.Terminate();",
         "0|0|1|1"},
        // The quit message reaches a child with a message loop once it is ready.
        {"p = New Process(child + ' pump READY');\n"
         "while (Disk.Exist('READY') == 0) { Program.Wait(10); }\n"
         "p.SendQuitMessage(7); while (p.IsProcessRunning()) { Program.Wait(10); }\n"
         "a = p.GetExitCode(); Disk.Delete('READY'); b = p.Restart(9); c = p.IsProcessRunning(); p.Terminate();\n"
         "d = p.GetExitCode();",
         "7|1|1|0"},
        {"p = New Process(); a = p.Run(); b = p.GetExitCode(); p.SetCommandLine(12); c = p.GetCommandLine();\n"
         "p.SetCommandLine(); d = p.GetCommandLine() == '';",
         "0|0|12|1"},
        {"p = New Process('no such program here', 1); a = p.IsProcessRunning(); b = p.Restart();\n"
         "p.SendQuitMessage(); p.Terminate(); c = 0; d = 0;",
         "0|0|0|0"},
    };
    for (const Case& c : cases) {
        std::string script = c.script;
        for (size_t at; (at = script.find("READY")) != std::string::npos;)
            script.replace(at, 5, ready);
        ScriptRun run = RunProcessScript(script);
        ASSERT_EQ(run.code, 0) << c.script << ": " << run.message;
        std::string actual = run.Global("a") + "|" + run.Global("b") + "|" + run.Global("c") +
                             "|" + run.Global("d");
        EXPECT_EQ(actual, c.expected) << c.script;
        EndChildren();
    }
}

TEST(Process, ArgumentErrors)
{
    RegisterProcessClass();
    const ExpressionCase cases[] = {
        {"New Process('x', 2)", "error 14"},
        {"New Process('x', -1)", "error 14"},
    };
    CheckExpressions(cases);
}

TEST(Process, DeletingTheObjectLeavesTheChildRunning)
{
    ScriptRun run = RunProcessScript("p = New Process(child + ' stall'); a = p.IsProcessRunning(); Delete p;");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("a"), "1");
    run.interpretor.reset();
    EXPECT_EQ(EndChildren(), 1);
}

TEST(Process, RestartKeepsAChildThatIgnoresTheQuitMessage)
{
    ScriptRun run = RunProcessScript(
        "p = New Process(child + ' stall'); a = p.Restart(); b = p.IsProcessRunning(); c = p.Run();");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("a") + run.Global("b") + run.Global("c"), "010");
    run.interpretor.reset();
    EXPECT_EQ(EndChildren(), 1);
}
