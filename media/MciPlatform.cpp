/*
 * Keeps the replaceable MCI platform that the media classes share, and recognises MIDI files by
 * their first bytes.
 */
#include "media/MciPlatform.h"

#include <cstring>

#include "core/FileInputStream.h"

namespace {
MciPlatform* g_platform = nullptr;
}

MciPlatform* GetMciPlatform() { return g_platform ? g_platform : GetDefaultMciPlatform(); }

void SetMciPlatform(MciPlatform* platform) { g_platform = platform; }

bool IsMidiFileByHeader(const char* path) {
  FileInputStream file;
  if (!path || file.Open(path) != StreamOk) return false;
  // Zeroed and paired with got, so a short file fails cleanly: RMID needs all 12 bytes, MThd only
  // four.
  uint8_t head[12] = {};
  uint32_t got = 0;
  file.Read(head, sizeof head, &got);
  if (got == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "RMID", 4) == 0) return true;
  return got >= 4 && std::memcmp(head, "MThd", 4) == 0;
}
