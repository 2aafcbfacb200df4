// The 18-byte wave format record of the sound library (the layout of WAVEFORMATEX), and the
// size of a streamed buffer for a format.
#pragma once

#include <cstdint>

#pragma pack(push, 2)
struct SoundWaveFormat {
  uint16_t FormatTag = 0;
  uint16_t Channels = 0;
  uint32_t SamplesPerSec = 0;
  uint32_t AvgBytesPerSec = 0;
  uint16_t BlockAlign = 0;
  uint16_t BitsPerSample = 0;
  uint16_t ExtraSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(SoundWaveFormat) == 18, "the record is 18 bytes");

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatMsAdpcm = 2;

// PCM of the given channels, rate and bits, with its block alignment and byte rate.
inline SoundWaveFormat MakePcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
  SoundWaveFormat f;
  f.FormatTag = kWaveFormatPcm;
  f.Channels = channels;
  f.SamplesPerSec = rate;
  f.BitsPerSample = bits;
  f.BlockAlign = static_cast<uint16_t>(bits / 8 * channels);
  f.AvgBytesPerSec = f.BlockAlign * rate;
  return f;
}

// 1.2 s of data: (bits / 8) x channels x rate x 120 / 100, in that order.
inline uint32_t StreamBufferBytes(const SoundWaveFormat& f) {
  return static_cast<uint32_t>(uint64_t{f.BitsPerSample / 8u} * f.Channels * f.SamplesPerSec * 120 / 100);
}
