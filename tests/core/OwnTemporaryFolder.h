// A folder of the test process alone that the temporary files of the process and of the players
// it starts go to while the holder stands.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

// Temporary names are numbered in their folder: in the shared one, a test running beside
// another could take the name the other just saw removed, or count the other's files.
class OwnTemporaryFolder {
public:
  OwnTemporaryFolder() {
#ifdef _WIN32
    const unsigned long process = GetCurrentProcessId();
#else
    const unsigned long process = static_cast<unsigned long>(getpid());
#endif
    m_path = testing::TempDir() + "own_temp_" + std::to_string(process);
    std::filesystem::create_directories(m_path);
    for (const char* name : kNames) {
      const char* old = std::getenv(name);
      m_saved.emplace_back(old != nullptr, old ? old : "");
      Set(name, m_path.c_str());
    }
  }
  ~OwnTemporaryFolder() {
    for (size_t i = 0; i < std::size(kNames); ++i) Set(kNames[i], m_saved[i].first ? m_saved[i].second.c_str() : nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  OwnTemporaryFolder(const OwnTemporaryFolder&) = delete;
  OwnTemporaryFolder& operator=(const OwnTemporaryFolder&) = delete;

private:
#ifdef _WIN32
  static constexpr const char* kNames[] = {"TMP", "TEMP"};
  static void Set(const char* name, const char* value) { SetEnvironmentVariableA(name, value); }
#else
  static constexpr const char* kNames[] = {"TMPDIR"};
  static void Set(const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
#endif
  std::string m_path;
  std::vector<std::pair<bool, std::string>> m_saved;
};

