/*
 * Turns a WAVE recording, 16-bit or float, into left and right pairs on one scale. It walks the
 * RIFF chunks, takes the sample width from the format chunk, which must therefore come before the
 * data, and stops after the first data chunk.
 */
#include "tests/media/capture/CaptureFile.h"

#include "tests/app/WindowsPath.h"
#include "tools/pack/ContainerWriter.h"

#include <cstdint>
#include <cstring>

std::vector<std::pair<float, float>> ReadCapture(const char* file) {
  std::vector<uint8_t> bytes = Pack::ReadFileBytes(WindowsPath(file));
  std::vector<std::pair<float, float>> frames;
  uint16_t bits = 32;
  // The first chunk header follows the 12-byte RIFF header, so fewer than 20 bytes give no frames.
  for (size_t i = 12; i + 8 <= bytes.size();) {
    uint32_t size = 0;
    std::memcpy(&size, &bytes[i + 4], 4);
    if (std::memcmp(&bytes[i], "fmt ", 4) == 0 && i + 8 + 16 <= bytes.size()) std::memcpy(&bits, &bytes[i + 8 + 14], 2);
    if (std::memcmp(&bytes[i], "data", 4) != 0) {
      i += 8 + size;
      continue;
    }
    const size_t frameBytes = bits == 16 ? 4 : 8;
    // Reads to the end of the file, whatever size the chunk states; an incomplete last frame is
    // dropped.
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
        // A float sample of 0.5 becomes 16384, as in a 16-bit recording.
        frames.emplace_back(left * 32768.0f, right * 32768.0f);
      }
    }
    break;
  }
  return frames;
}
