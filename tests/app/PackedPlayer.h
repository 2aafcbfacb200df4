// What the end-to-end tests share: packed applications and running the packed players.
#pragma once

#include "tools/pack/AppModel.h"
#include "tools/pack/ContainerWriter.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// An application of one section whose sources are the given main source and a second one.
Pack::AppModel PackedApplication(const char* mainSource);

// A folder made in the temporary folder for one run, named tag_<process id>: its path, and
// the same with forward slashes for scripts.
struct ScratchFolder {
    explicit ScratchFolder(const std::string& tag);
    std::string path;
    std::string script;
};

// A player started with its standard error (and output) sent to a pipe.
class RunningPlayer {
public:
    explicit RunningPlayer(const std::string& exe);
    ~RunningPlayer();
    RunningPlayer(const RunningPlayer&) = delete;
    RunningPlayer& operator=(const RunningPlayer&) = delete;

    bool Started() const { return m_process != nullptr; }
    // Reads what the player writes until it ends (at most 60 s) and returns the text.
    std::string Finish();
    DWORD ExitCode() const { return m_exitCode; }

private:
    HANDLE m_process = nullptr;
    HANDLE m_readEnd = nullptr;
    DWORD m_exitCode = 0xdeadbeef;
};

// A packed player run that the test talks with through files of a scratch folder. The program
// text follows a first line that sets D to the folder (forward slashes); with the banks given,
// the application is packed into the player given as TAG.exe beside the test (found by the
// locator given) and started, its error boxes going to standard error; before is called with
// the folder (backslashes) before the player starts. When the run goes, a player still running
// is ended, and the folder with all it holds and the executable are removed.
class PackedRun {
public:
    PackedRun(const std::string& tag, const std::string& program, const std::vector<Pack::BankModel>& banks = {},
              Pack::Locator locator = Pack::Locator::Trailer, void (*before)(const std::string& folder) = nullptr,
              const char* player = PLAYER_EXE);
    ~PackedRun();
    PackedRun(const PackedRun&) = delete;
    PackedRun& operator=(const PackedRun&) = delete;

    RunningPlayer& Player() { return *m_player; }
    const std::string& Folder() const { return m_folder.path; }
    // A file of the folder, as the test names it (backslashes).
    std::string Path(const char* name) const { return m_folder.path + "\\" + name; }
    // Waits up to 20 s for the file to exist.
    bool WaitFor(const char* name) const;
    std::string Read(const char* name) const;
    // Writes the file, for a script that waits for it.
    void Signal(const char* name) const;

private:
    ScratchFolder m_folder;
    std::string m_exe;
    std::unique_ptr<RunningPlayer> m_player;
};

// Whether two colours 0xRRGGBB differ by at most tolerance in each channel.
bool NearColor(uint32_t a, uint32_t b, int tolerance);

// A message to a window of another process, bounded in time (-1 when it gets no answer within
// 2 s): a player that hangs fails the test instead of holding it.
LRESULT Ask(HWND window, UINT message, WPARAM w, LPARAM l);
// The text of a window of another process (WM_GETTEXT itself: GetWindowText answers another
// process's caption only).
std::string Text(HWND window);

// Runs xdotool (a Unix program: Wine starts it as one) and waits for it, then a moment for the
// events to arrive.
void Xdotool(const std::string& arguments);
// Waits up to 10 s for a window of that title to have the foreground (keys from xdotool go to
// the window that has it); false when none gets it.
bool WaitForForeground(const char* title);
// Waits up to 10 s for a popup menu to be shown (shown) or for none to be (not shown); false
// when that does not happen.
bool WaitForPopupMenu(bool shown);
// The colour the screen shows at a point, as 0xRRGGBB; ClientColor takes a point of the
// window's client area.
uint32_t ScreenColor(int x, int y);
uint32_t ClientColor(HWND window, int x, int y);
// A whole file as text (empty when it cannot be read).
std::string ReadText(const std::string& path);
// Waits up to 20 s for a file to exist.
bool WaitForFile(const std::string& path);
// A new folder of the test process under the temporary folder, named by the prefix and the
// process id.
std::string MakeTestFolder(const char* prefix);
// A Windows path with forward slashes, as a script text holds it.
std::string ScriptPath(std::string path);

// Packs the example application examples/NAME as ./play does (the folder read by the packer,
// found by the offset word) into the player, as the executable given.
void PackExample(const char* name, const std::string& exe);

// A PackedRun found by the offset word, which must end normally and silently: what it wrote in
// D/result.txt.
std::string RunReporting(const std::string& tag, const std::string& program,
                         void (*before)(const std::string& folder) = nullptr,
                         const std::vector<Pack::BankModel>& banks = {}, const char* player = PLAYER_EXE);
