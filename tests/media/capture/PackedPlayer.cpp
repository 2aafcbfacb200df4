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


std::vector<std::pair<float, float>> ReadCapture(const char* file) {
  std::vector<uint8_t> bytes = Pack::ReadFileBytes(WindowsPath(file));
  std::vector<std::pair<float, float>> frames;
  uint16_t bits = 32;
  for (size_t i = 12; i + 8 <= bytes.size();) {
    uint32_t size = 0;
    std::memcpy(&size, &bytes[i + 4], 4);
    if (std::memcmp(&bytes[i], "fmt ", 4) == 0 && i + 8 + 16 <= bytes.size()) std::memcpy(&bits, &bytes[i + 8 + 14], 2);
    if (std::memcmp(&bytes[i], "data", 4) != 0) {
      i += 8 + size;
      continue;
    }
    const size_t frameBytes = bits == 16 ? 4 : 8;
    for (size_t at = i + 8; at + frameBytes <= bytes.size(); at += frameBytes) {
      if (bits == 16) {
        int16_t left, right;
        std::memcpy(&left, &bytes[at], 2);
        std::memcpy(&right, &bytes[at + 2], 2);
        frames.emplace_back(left, right);
      } else {
        float left, right;
        std::memcpy(&left, &bytes[at], 4);
        std::memcpy(&right, &bytes[at + 4], 4);
        frames.emplace_back(left * 32768.0f, right * 32768.0f);
      }
    }
    break;
  }
  return frames;
}

int CountTemporaryMidiFiles() {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((std::string(folder) + "mid*.mid").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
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
  m_stop = true;
  for (std::thread& t : m_threads) t.join();
}
