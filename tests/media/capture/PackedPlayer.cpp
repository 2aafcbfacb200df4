/*
 * Runs a script as a real program: packs it with its media onto the player, starts the result in
 * the current directory, waits and hands back the exit code. The other helpers count temporary
 * MIDI files and load the cores for as long as an object lives.
 */
#include "tests/media/capture/PackedPlayer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/media/SoundApp.h"
#include "tools/pack/ContainerWriter.h"

DWORD RunPlayer(const std::string& script, const std::vector<std::vector<uint8_t>>& elements, uint32_t bankType, const char* player) {
  const std::string exe = "capture-player.exe";
  Pack::WritePackedExecutable(WindowsPath(player),
                              Pack::WriteContainer(MediaApp(script, bankType, bankType == 3 ? "Sound" : "Music", elements)),
                              Pack::Locator::Trailer, exe);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string line = "\"" + exe + "\"";
  // Stays if the process cannot be started, so a test that expects 0 fails.
  DWORD code = 0xdeadbeef;
  // Set before the start because the child inherits this environment.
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


int CountTemporaryMidiFiles() {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((std::string(folder) + "mid*.mid").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  // FindFirstFileA has already delivered one match, so it is counted before asking for the next.
  do ++n;
  while (FindNextFileA(search, &found));
  FindClose(search);
  return n;
}


BusyCores::BusyCores(unsigned count) {
  for (unsigned i = 0; i < count; ++i)
    m_threads.emplace_back([this] {
      volatile uint64_t n = 0;
      while (!m_stop.load(std::memory_order_relaxed)) n = n + 1;
    });
}

BusyCores::~BusyCores() {
  // Must come before the joins, or the loops would never end.
  m_stop = true;
  for (std::thread& t : m_threads) t.join();
}
