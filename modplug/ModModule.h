// A tracker module in memory: the order list, the patterns and the 8-bit samples of a
// ProTracker-style module of 4 to 32 channels, read from the bytes of its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ModLoadResult { Ok, TooShort, UnknownSignature, BadOrderList, TruncatedPatterns };

struct ModSample {
  std::vector<int8_t> data;
  uint32_t loopStart = 0;   // in samples
  uint32_t loopLength = 0;  // in samples; the sample loops when it is above 2
  uint8_t volume = 0;       // 0 to 64
  int8_t finetune = 0;      // -8 to 7, in eighths of a semitone
  bool Loops() const { return loopLength > 2; }
};

struct ModNote {
  uint16_t period = 0;  // 0: no note
  uint8_t sample = 0;   // 1 to 31; 0: none
  uint8_t effect = 0;   // 0 to 15
  uint8_t param = 0;
};

class ModModule {
public:
  static constexpr int kRows = 64;
  static constexpr int kSamples = 31;
  static constexpr int kMaxChannels = 32;

  // Replaces the module with the one in the bytes; on failure the module is left empty.
  ModLoadResult Load(const uint8_t* data, size_t size);

  bool IsEmpty() const { return m_orders.empty(); }
  const std::string& GetTitle() const { return m_title; }
  int GetChannels() const { return m_channels; }
  int GetOrderCount() const { return static_cast<int>(m_orders.size()); }
  int GetPatternAt(int order) const { return m_orders[static_cast<size_t>(order)]; }
  const ModNote* GetRow(int pattern, int row) const {
    return &m_notes[(static_cast<size_t>(pattern) * kRows + static_cast<size_t>(row)) * static_cast<size_t>(m_channels)];
  }
  // Index 1 to 31, as notes number them.
  const ModSample& GetSample(int number) const { return m_samples[static_cast<size_t>(number - 1)]; }

private:
  std::string m_title;
  int m_channels = 0;
  std::vector<uint8_t> m_orders;
  std::vector<ModNote> m_notes;
  ModSample m_samples[kSamples];
};
