// What the end-to-end tests share: packed applications and running the packed players.
#include "tests/app/PackedPlayer.h"

#include "tests/app/WindowsPath.h"
#include "tools/pack/ContainerWriter.h"
#include "tools/pack/FolderInput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// Turns a script text into a running player and lets a test watch it. The text becomes an
// application model, which is packed into a copy of a player and started as a child process whose
// output comes back through a pipe. Script and test otherwise meet through files in a scratch
// folder, and the remaining helpers poll windows, pixels and files for a bounded time. A run must
// be finished before its exit code is read, and its files must be read before it is destroyed,
// since that removes the folder.
Pack::AppModel PackedApplication(const char* mainSource)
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
        // The length comes from strlen, so the source is stored without its terminating zero.
        e.data.assign(text, text + std::strlen(text));
        sources.elements.emplace_back(e);
    }
    // The bank is copied in here, and the section on the next line, so each has to be filled
    // before it is pushed.
    s.banks.push_back(sources);
    app.sections.push_back(s);
    return app;
}

// Members are built in the order the struct declares them, so path is ready when script is made
// from it. The name depends on tag and process id alone: two runs with one tag in the same process
// share a folder.
ScratchFolder::ScratchFolder(const std::string& tag)
    : path(MakeTestFolder((tag + "_").c_str())), script(ScriptPath(path))
{
}

namespace {

// Removes a folder with everything it holds.
void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // The search also returns the folder itself and its parent; following them would
            // recurse without end or climb out of the tree.
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // RemoveDirectory takes only an empty folder, so the contents go first, and the search handle
    // is closed before this because it holds the folder open.
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

PackedRun::PackedRun(const std::string& tag, const std::string& program, const std::vector<Pack::BankModel>& banks,
                     Pack::Locator locator, void (*before)(const std::string& folder), const char* player)
    : m_folder(tag), m_exe(tag + ".exe")
{
    // Set in the test's own environment, which the player inherits, so it has to come before the
    // start; it stays set afterwards.
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    // Exactly one line goes in front, so line n of the program is line n + 1 of the packed source.
    const std::string source = "D = '" + m_folder.script + "';\n" + program;
    Pack::AppModel app = PackedApplication(source.c_str());
    for (const Pack::BankModel& bank : banks)
        app.sections[0].banks.push_back(bank);
    Pack::WritePackedExecutable(WindowsPath(player), Pack::WriteContainer(app), locator, m_exe);
    if (before)
        before(m_folder.path);
    m_player = std::make_unique<RunningPlayer>(m_exe);
}

PackedRun::~PackedRun()
{
    // The player goes first, because Windows does not delete the executable of a running process,
    // and the members would otherwise be destroyed only after this body.
    m_player.reset();
    RemoveTree(m_folder.path);
    DeleteFileA(m_exe.c_str());
}

bool PackedRun::WaitFor(const char* name) const
{
    return WaitForFile(Path(name));
}

std::string PackedRun::Read(const char* name) const
{
    return ReadText(Path(name));
}

void PackedRun::Signal(const char* name) const
{
    Pack::WriteFileBytes(Path(name), {'1'});
}

bool NearColor(uint32_t a, uint32_t b, int tolerance)
{
    // Shifts 0, 8 and 16 compare blue, green and red; the top byte is ignored. 0x8898A8 against
    // 0x8090A0 differs by 8 in each channel, so it passes with tolerance 8 and fails with 7.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

RunningPlayer::RunningPlayer(const std::string& exe)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&m_readEnd, &writeEnd, &sa, 0))
        return;
    // The attributes made both ends inheritable; the player needs just the write end, so the read
    // end stays with the test.
    SetHandleInformation(m_readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    PROCESS_INFORMATION pi = {};
    std::string line = "\"" + exe + "\"";
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        m_process = pi.hProcess;
        CloseHandle(pi.hThread);
    }
    // The player has its own copy by now. Keeping this one would hold the pipe open from the
    // test's side after the player has gone.
    CloseHandle(writeEnd);
}

RunningPlayer::~RunningPlayer()
{
    if (m_process) {
        if (WaitForSingleObject(m_process, 0) != WAIT_OBJECT_0)
            TerminateProcess(m_process, 1);
        CloseHandle(m_process);
    }
    if (m_readEnd)
        CloseHandle(m_readEnd);
}

// Stops at the player's end rather than at the pipe's: a process that the player starts (a
// child, or the desktop process that Wine starts for the first program needing one) inherits
// the write end and may keep the pipe open long after the player has gone.
std::string RunningPlayer::Finish()
{
    std::string output;
    if (!m_process)
        return output;
    const ULONGLONG deadline = GetTickCount64() + 60000;
    bool ended = false;
    for (;;) {
        // The state is taken before the pipe is emptied: asking afterwards could miss text written
        // in between. The short wait also keeps emptying the pipe, so a player writing a lot does
        // not block on a full one.
        ended = WaitForSingleObject(m_process, 20) == WAIT_OBJECT_0;
        // Once the player has ended, everything it wrote is in the pipe.
        char buffer[512];
        DWORD available = 0;
        DWORD n = 0;
        // ReadFile would block on an empty pipe, so the peek comes first. With 1300 bytes waiting,
        // the reads take 512, 512 and 276.
        while (PeekNamedPipe(m_readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
               ReadFile(m_readEnd, buffer, available < sizeof buffer ? available : sizeof buffer, &n, nullptr) &&
               n > 0)
            output.append(buffer, n);
        if (ended || GetTickCount64() > deadline)
            break;
    }
    EXPECT_TRUE(ended) << "the player did not end";
    // After a timeout the player is still running and the code stored is STILL_ACTIVE (259).
    GetExitCodeProcess(m_process, &m_exitCode);
    return output;
}

LRESULT Ask(HWND window, UINT message, WPARAM w, LPARAM l)
{
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(window, message, w, l, SMTO_ABORTIFHUNG, 2000, &answer))
        return -1;
    return LRESULT(answer);
}

std::string Text(HWND window)
{
    // For "abc" the length is 3 and the buffer 4, leaving room for the terminating zero;
    // WM_GETTEXT then answers 3, and the resize drops that zero.
    std::string text(size_t(Ask(window, WM_GETTEXTLENGTH, 0, 0) + 1), '\0');
    text.resize(size_t(Ask(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

void Xdotool(const std::string& arguments)
{
    // Bounded, so that a search that never matches leaves no process holding the test's output.
    std::string line = "/usr/bin/timeout 9 /usr/bin/xdotool " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &pi))
        << line;
    // One second longer than the limit given to timeout, so that limit strikes first.
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    Sleep(300);
}

bool WaitForForeground(const char* title)
{
    for (int i = 0; i < 200; ++i) {
        char text[256] = {};
        GetWindowTextA(GetForegroundWindow(), text, sizeof text);
        if (std::string(text) == title)
            return true;
        Sleep(50);
    }
    return false;
}

bool WaitForPopupMenu(bool shown)
{
    for (int i = 0; i < 200; ++i) {
        // The system's class of popup menu windows.
        HWND menu = FindWindowA("#32768", nullptr);
        // A menu window that exists but is hidden counts as not shown.
        if ((menu && IsWindowVisible(menu)) == shown)
            return true;
        Sleep(50);
    }
    return false;
}

uint32_t ScreenColor(int x, int y)
{
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    // COLORREF keeps red in the lowest byte, so the channels are swapped round: 0x00A89888 becomes
    // 0x8898A8.
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

uint32_t ClientColor(HWND window, int x, int y)
{
    POINT p = {x, y};
    ClientToScreen(window, &p);
    return ScreenColor(p.x, p.y);
}

std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes = Pack::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

bool WaitForFile(const std::string& path)
{
    for (int i = 0; i < 400; ++i) {
        // Existence is the whole test; a file still being written already counts.
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(50);
    }
    return false;
}

std::string MakeTestFolder(const char* prefix)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPath ends its answer with a backslash, so the prefix follows directly.
    const std::string folder = std::string(temp) + prefix + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string ScriptPath(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

void PackExample(const char* name, const std::string& exe)
{
    const Pack::AppModel app = Pack::ReadAppFolder(WindowsPath(std::string(PLAYER_EXAMPLES) + "/" + name));
    Pack::WritePackedExecutable(WindowsPath(PLAYER_EXE), Pack::WriteContainer(app), Pack::Locator::OffsetWord, exe);
}

std::string RunReporting(const std::string& tag, const std::string& program,
                         void (*before)(const std::string& folder), const std::vector<Pack::BankModel>& banks,
                         const char* player)
{
    PackedRun run(tag, program, banks, Pack::Locator::OffsetWord, before, player);
    EXPECT_TRUE(run.Player().Started()) << tag;
    // Standard output shares the pipe with standard error, so text on either fails this. Finish
    // comes before ExitCode and Read because it waits for the end and stores the code.
    EXPECT_EQ(run.Player().Finish(), "");
    EXPECT_EQ(run.Player().ExitCode(), 0u);
    return run.Read("result.txt");
}
