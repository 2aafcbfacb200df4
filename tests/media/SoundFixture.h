// Test aid: a DirectSound manager and device over the fake platform, and WAV files made in
// memory whose samples tell their position (frame i holds i in every channel).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/MemoryInputStream.h"
#include "media/SoundBuffer.h"
#include "media/SoundManagerDirectSound.h"
#include "tests/media/FakeSoundPlatform.h"

// A RIFF WAVE file of PCM frames; 16-bit frames count up from 1, 8-bit ones from 1 mod 256.
std::vector<uint8_t> MakeWave(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames);
// The PCM bytes of the WAVE file above.
std::vector<uint8_t> WaveData(const std::vector<uint8_t>& wave);

struct SoundFixture {
  FakeSoundPlatform Platform;
  SoundManager_DirectSound Manager{&Platform};
  SoundDevice* Device = nullptr;
  std::vector<std::unique_ptr<MemoryInputStream>> Streams;
  std::vector<std::vector<uint8_t>> Files;

  explicit SoundFixture(int use3D = 0, bool open = true);
  ~SoundFixture();
  // A buffer on the device for the file; null when it cannot be made.
  SoundBuffer_DirectSound* Make(std::vector<uint8_t> file, int want3D = 0);
  // The fake behind a buffer's DirectSound buffer.
  static FakeHardwareBuffer* Hardware(SoundBuffer_DirectSound* buffer);
  // Moves the play cursor by bytes, then ticks the timer.
  void PlayOn(SoundBuffer_DirectSound* buffer, uint32_t bytes);
};
