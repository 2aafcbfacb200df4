#include "tests/media/capture/PackedPlayer.h"

#include <gtest/gtest.h>

#include "tests/media/SoundApp.h"
#include "tools/pack/ContainerWriter.h"

std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

DWORD RunPlayer(const std::string& script, const std::vector<std::vector<uint8_t>>& elements, uint32_t bankType, const char* player) {
  const std::string exe = "capture-player.exe";
  Pack::WriteFileBytes(exe, Pack::PackExecutable(Pack::ReadFileBytes(WindowsPath(player)),
                                                 Pack::WriteContainer(MediaApp(script, bankType, bankType == 3 ? "Sound" : "Music", elements)),
                                                 Pack::Locator::Trailer));
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string line = "\"" + exe + "\"";
  DWORD code = 0xdeadbeef;
  SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  DeleteFileA(exe.c_str());
  return code;
}

