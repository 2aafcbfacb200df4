// Packed players that run one script each and talk with one another, started as processes of
// their own: what the networking end-to-end test and the echo benchmark share.
#pragma once

#include "tests/app/WindowsPath.h"
#include "tests/core/AppModels.h"
#include "tools/pack/ContainerWriter.h"

#include <windows.h>

#include <string>

// Packs the player with one section ("Net") whose one source is the script.
inline void PackScript(const std::string& exe, const std::string& source)
{
    const Pack::AppModel app = MakeApp(
        "Net", {MakeBank(ContainerFormat::kBankSources, "Sources", {MakeElement("Main.src", source)})});
    Pack::WritePackedExecutable(WindowsPath(PLAYER_EXE), Pack::WriteContainer(app), Pack::Locator::OffsetWord, exe);
}

// The started process, null when it could not start.
inline HANDLE StartPlayer(const std::string& exe, const std::string& arguments)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string line = "\"" + exe + "\" " + arguments;
    // Inheriting the handles lets an error box of a player show in the caller's output.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}
