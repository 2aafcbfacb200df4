// What the end-to-end tests share: packed applications and running the packed players.
#pragma once

#include "tools/pack/AppModel.h"

#include <windows.h>

#include <string>

// An application of one section whose sources are the given main source and a second one.
Pack::AppModel PackedApplication(const char* mainSource);

// A folder made in the temporary folder for one run, named tag_<process id>: its path, and
// the same with forward slashes for scripts.
struct ScratchFolder {
    explicit ScratchFolder(const std::string& tag);
    std::string path;
    std::string script;
};

// The file's bytes as text (empty when it cannot be read).
std::string ReadText(const std::string& path);
// Waits up to 20 s for the file to exist.
bool WaitForFile(const std::string& path);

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
