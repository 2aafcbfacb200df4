// Test aid: packs a script with a media bank into a copy of the player and runs it under Wine.
#pragma once

#include "tests/app/WindowsPath.h"
#include "tests/media/capture/CaptureFile.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The temporary MIDI copies ("mid*.mid") in the temporary folder.
int CountTemporaryMidiFiles();
// The player's exit code (0xdeadbeef when it cannot start); the bank is of that type and the
// program is packed into that player.
DWORD RunPlayer(const std::string& script, const std::vector<std::vector<uint8_t>>& elements,
                uint32_t bankType = 3, const char* player = PLAYER_EXE);

// As many spinning threads as cores (none when count is 0), for the time of a scope.
class BusyCores {
public:
  explicit BusyCores(unsigned count);
  ~BusyCores();
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;
  static unsigned All() { return std::max(1u, std::thread::hardware_concurrency()); }

private:
  std::atomic<bool> m_stop{false};
  std::vector<std::thread> m_threads;
};
