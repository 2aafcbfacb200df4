// The player executables find the application appended to them, by the offset word and by the
// trailer, and run it: each packed copy is run with error boxes sent to its standard error,
// and its exit code and error text are read back.
#include "tools/pack/ContainerWriter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

namespace {

// Windows form of a path the build gave in Unix form.
std::string WindowsPath(std::string path)
{
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

Pack::AppModel TwoSources(const char* mainSource)
{
    Pack::AppModel app;
    app.classNames = Pack::CurrentClassNames();
    Pack::SectionModel s;
    s.header.name = "Packed";
    Pack::BankModel sources;
    sources.head.type = ContainerFormat::kBankSources;
    sources.head.name = "Sources";
    for (const char* text : {mainSource, "Var other = 2;\n"}) {
        Pack::ElementModel e;
        e.head.name = sources.elements.empty() ? "Main.src" : "Other.src";
        e.data.assign(text, text + std::strlen(text));
        sources.elements.emplace_back(e);
    }
    s.banks.push_back(sources);
    app.sections.push_back(s);
    return app;
}

// Runs the program and returns what it wrote on its standard error handle.
std::string RunAndRead(const std::string& exe, DWORD* exitCode)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &sa, 0));
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    PROCESS_INFORMATION pi = {};
    std::string line = "\"" + exe + "\"";
    BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(writeEnd);
    std::string output;
    *exitCode = 0xdeadbeef;
    if (started) {
        char buffer[512];
        DWORD n = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0)
            output.append(buffer, n);
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
        GetExitCodeProcess(pi.hProcess, exitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(readEnd);
    EXPECT_TRUE(started) << exe;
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
                                                       Pack::WriteContainer(TwoSources(c.source)), c.locator));
        DWORD exitCode = 0xdeadbeef;
        EXPECT_EQ(RunAndRead(exe, &exitCode), c.output);
        EXPECT_EQ(exitCode, c.exitCode);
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
