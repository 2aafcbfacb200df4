// The player executables find the application appended to them, by the offset word and by the
// trailer, and run it: each packed copy is run with error boxes sent to its standard error,
// and its exit code and error text are read back.
#include "tests/app/PackedPlayer.h"
#include "tests/app/WindowsPath.h"
#include "tools/pack/ContainerWriter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the program and returns what it wrote on its standard error handle.
std::string RunAndRead(const std::string& exe, DWORD* exitCode)
{
    RunningPlayer player(exe);
    EXPECT_TRUE(player.Started()) << exe;
    std::string output = player.Finish();
    *exitCode = player.ExitCode();
    return output;
}

} // namespace

TEST(PackedPlayer, FindsItsContainerBothWays)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    struct Case {
        const char* player;
        Pack::Locator locator;
        const char* file;
        const char* source;
        DWORD exitCode;
        const char* output;
    } cases[] = {
        {PLAYER_EXE, Pack::Locator::OffsetWord, "packed-word.exe", "Var x = ;\n", 16, "Packed - Main: Erreur #16 ligne 1.\r\n"},
        {PLAYER_EXE, Pack::Locator::Trailer, "packed-trailer.exe", "Var x = ;\n", 16, "Packed - Main: Erreur #16 ligne 1.\r\n"},
        {PLAYER_EXE, Pack::Locator::Trailer, "packed-end.exe", "Program.End();\n", 0, ""},
        {PLAYER2D_EXE, Pack::Locator::OffsetWord, "packed2d-word.exe", "Var x = ;\n", 16, "Packed - Main: Erreur #16 ligne 1.\r\n"},
        {PLAYER2D_EXE, Pack::Locator::Trailer, "packed2d-trailer.exe", "Program.End();\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string exe = c.file;
        Pack::WriteFileBytes(exe, Pack::PackExecutable(Pack::ReadFileBytes(WindowsPath(c.player)),
                                                       Pack::WriteContainer(PackedApplication(c.source)), c.locator));
        DWORD exitCode = 0xdeadbeef;
        EXPECT_EQ(RunAndRead(exe, &exitCode), c.output);
        EXPECT_EQ(exitCode, c.exitCode);
        DeleteFileA(exe.c_str());
    }
}

// An error in the settings' initial source is titled by that source's name alone.
TEST(PackedPlayer, InitSourceErrorTitledByItsName)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    for (const char* player : {PLAYER_EXE, PLAYER2D_EXE}) {
        SCOPED_TRACE(player);
        Pack::AppModel app = PackedApplication("Program.End();\n");
        app.sections[0].initSource = "Var x = ;\n";
        const std::string exe = "packed-init.exe";
        Pack::WriteFileBytes(exe, Pack::PackExecutable(Pack::ReadFileBytes(WindowsPath(player)),
                                                       Pack::WriteContainer(app), Pack::Locator::Trailer));
        DWORD exitCode = 0xdeadbeef;
        EXPECT_EQ(RunAndRead(exe, &exitCode), "InitSource: Erreur #16 ligne 1.\r\n");
        EXPECT_EQ(exitCode, 16u);
        DeleteFileA(exe.c_str());
    }
}

TEST(PackedPlayer, UnpackedPlayerEndsSilently)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    DWORD exitCode = 0xdeadbeef;
    EXPECT_EQ(RunAndRead(WindowsPath(PLAYER_EXE), &exitCode), "");
    EXPECT_EQ(exitCode, 1u);
}

// A packed program lists a folder, writes and reads text and binary files and computes with
// Math and String; it reports its results in a file that the test reads back.
TEST(PackedPlayer, ProgramWorksWithFilesAndReportsThroughAFile)
{
    const std::string program =
        "b = New Binary(); b.AllocateData(4); b.SetLong(0, 0x11223344); saved = b.SaveData(D + '/data.bin');\n"
        "c = New Binary(D + '/data.bin');\n"
        "f = New File(); f.Create(D + '/notes.txt'); f.WriteLn('alpha'); f.WriteLn('beta'); f.Close();\n"
        "g = New File(); g.Open(D + '/notes.txt'); first = g.ReadLn(); second = g.ReadLn(); g.Close();\n"
        "a = Disk.ListFiles(Disk.SORT, D); n = Disk.GetNFilenames();\n"
        "t = 'aBcab'; s = t.Replace('AB', 'x', 0);\n"
        "r = New File(); r.Create(D + '/result.txt');\n"
        "r.WriteLn(saved + ' ' + n + ' ' + first + ' ' + second + ' ' + c.GetByte(0) + ' ' + Math.Abs(-3) + ' ' + Math.Round(2.5) + ' ' + s);\n"
        "r.Close();\n"
        "Program.End();\n";
    EXPECT_EQ(RunReporting("packed_files", program), "1 2 alpha beta 68 3 3 xcx\r\n");
}

// A packed program calls members on the answers of calls and brackets and on those of other
// members, in chains; an error inside one reaches its OnError handler with the line of the call.
// (The player's implicit members, such as Line, are no names for parameters.)
TEST(PackedPlayer, ProgramCallsMembersOnTheAnswersOfCalls)
{
    const std::string program =
        "Function E(code, what, origin, col, row) { e = code; el = row; }\n"
        "Function Name() { Return This.label; } Function Item(label) { This.label = label; This.Name = Name; }\n"
        "Function Id(x) { Return x; }\n"
        "s = 'abcdef'; i = New Item('widget'); c = 'cd';\n"
        "a = s.SubString(1, 3).IndexOf('c') + ' ' + Id(s).Length() + ' ' + ('ab' + c).Length() + ' ' +"
        " Id(i).Name().SubString(1, 3).CharAt(2);\n"
        "Program.OnError = E; e = 0; el = 0;\n"
        "u = Id(s).SubString(0, 2).Replace('a');\n"
        "r = New File(); r.Create(D + '/result.txt'); r.WriteLn(a + ' ' + e + ' ' + el); r.Close();\n"
        "Program.End();\n";
    // Lines count from 0, the folder's line that the run puts first included: the Replace is on 7.
    EXPECT_EQ(RunReporting("packed_chains", program), "1 6 4 g 115 7\r\n");
}

// A packed program reads the System members; it reports through a file that the test reads.
TEST(PackedPlayer, ProgramReachesTheMachine)
{
    SetEnvironmentVariableA("PACKED_SYSTEM_TEST", "seen");
    const std::string program =
        "r = New File(); r.Create(D + '/result.txt');\n"
        "r.WriteLn(System.GetEnvironmentVariable('PACKED_SYSTEM_TEST') + ' [' +"
        " System.GetEnvironmentVariable('PACKED_UNSET') + '] ' + System.GetOS() + ' ' +"
        " System.GetSysColor(System.SYSCOLOR_WINDOW) + ' ' + System.GetComputerIP());\n"
        "r.Close();\n"
        "Program.End();\n";
    std::string text = RunReporting("packed_system", program);
    // GetOS as Wine answers; the address is the machine's, Windows Sockets being started.
    const std::string expected = "seen [] 3 16777215 ";
    EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
    EXPECT_GT(text.size(), expected.size() + 8) << text;
}

// Packed programs receive timer events while Program.Wait pumps, copy a local file through
// DownloadFile and wait for a child process; each reports through a file that the test reads.
TEST(PackedPlayer, ProgramReceivesTimerEventsAndDownloads)
{
    struct Case {
        const char* tag;
        const char* program;
        const char* result;
    } cases[] = {
        {"packed_timer",
         "n = 0; Function Tick(t) { n = n + 1; if (n == 3) { t.Stop(); } }\n"
         "t = New Timer(20); t.OnTimeElapsed = Tick; t.Start();\n"
         "for (k = 0; n < 3 && k < 200; k++) { Program.Wait(10); }\n"
         "r = New File(); r.Create(D + '/result.txt'); r.WriteLn(n + ' ' + t.IsStarted()); r.Close();\n"
         "Program.End();\n",
         "3 0\r\n"},
        {"packed_download",
         "s = New File(); s.Create(D + '/source.txt'); s.Write('fetched'); s.Close();\n"
         "name = System.DownloadFile(D + '/source.txt');\n"
         "g = New File(); g.Open(name); got = g.ReadLn(); g.Close(); Disk.Delete(name);\n"
         "r = New File(); r.Create(D + '/result.txt'); r.WriteLn(got); r.Close();\n"
         "Program.End();\n",
         "fetched\r\n"},
        {"packed_process",
         "p = New Process('cmd.exe /c exit 3');\n"
         "for (k = 0; p.IsProcessRunning() && k < 500; k++) { Program.Wait(10); }\n"
         "r = New File(); r.Create(D + '/result.txt'); r.WriteLn(p.GetExitCode() + ' ' + p.Run()); r.Close();\n"
         "Program.End();\n",
         "3 0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(RunReporting(c.tag, c.program), c.result);
    }
}

TEST(PackedPlayer, BothPlayersCarryTheWindowIcon)
{
    for (const char* exe : {PLAYER_EXE, PLAYER2D_EXE}) {
        SCOPED_TRACE(exe);
        HMODULE module = LoadLibraryExA(WindowsPath(exe).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr);
        HICON icon = LoadIconA(module, MAKEINTRESOURCEA(100));
        EXPECT_NE(icon, nullptr);
        ICONINFO info = {};
        EXPECT_TRUE(icon && GetIconInfo(icon, &info));
        if (info.hbmColor) {
            BITMAP bitmap = {};
            GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
            EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(SM_CXICON));
            DeleteObject(info.hbmColor);
        }
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
        EXPECT_EQ(LoadIconA(module, MAKEINTRESOURCEA(101)), nullptr);
        FreeLibrary(module);
    }
}
