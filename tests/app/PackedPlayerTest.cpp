// The player executables find the application appended to them, by the offset word and by the
// trailer, and load its sources: each packed copy is run and its report read back.
#include "tools/pack/ContainerWriter.h"

#include <gtest/gtest.h>

#include <windows.h>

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

Pack::AppModel TwoSources()
{
    Pack::AppModel app;
    app.classNames = Pack::CurrentClassNames();
    Pack::SectionModel s;
    s.header.name = "Packed";
    Pack::BankModel sources;
    sources.head.type = ContainerFormat::kBankSources;
    sources.head.name = "Sources";
    for (const char* name : {"Main.src", "Other.src"}) {
        Pack::ElementModel e;
        e.head.name = name;
        e.data.assign(100, 'x');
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
    const Pack::Bytes container = Pack::WriteContainer(TwoSources());
    struct Case {
        const char* player;
        Pack::Locator locator;
        const char* file;
    } cases[] = {
        {PLAYER_EXE, Pack::Locator::OffsetWord, "packed-word.exe"},
        {PLAYER_EXE, Pack::Locator::Trailer, "packed-trailer.exe"},
        {PLAYER2D_EXE, Pack::Locator::OffsetWord, "packed2d-word.exe"},
        {PLAYER2D_EXE, Pack::Locator::Trailer, "packed2d-trailer.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string exe = c.file;
        Pack::WriteFileBytes(exe, Pack::PackExecutable(Pack::ReadFileBytes(WindowsPath(c.player)), container, c.locator));
        DWORD exitCode = 1;
        const std::string output = RunAndRead(exe, &exitCode);
        EXPECT_EQ(exitCode, 0u);
        EXPECT_NE(output.find("player: source Packed://Sources/Main.src"), std::string::npos) << output;
        EXPECT_NE(output.find("player: source Packed://Sources/Other.src"), std::string::npos) << output;
        EXPECT_NE(output.find("loaded 2 sources (200 bytes) from 1 sections"), std::string::npos) << output;
        DeleteFileA(exe.c_str());
    }
}

TEST(PackedPlayer, UnpackedPlayerReportsNoApplication)
{
    DWORD exitCode = 1;
    const std::string output = RunAndRead(WindowsPath(PLAYER_EXE), &exitCode);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_NE(output.find("player: no application (status 0x2712)"), std::string::npos) << output;
}
