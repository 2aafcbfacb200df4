// Plays a module into 48 kHz 16-bit stereo PCM: the sequence of rows, the notes and effects of
// each channel tick by tick, and a mixer of linearly interpolated 8-bit samples. All arithmetic
// is integer, so every build renders the same samples.
#pragma once

#include <cstdint>

#include "modplug/ModModule.h"
#include "modplug/ModSequence.h"

class ModRenderer {
public:
  static constexpr uint32_t kRate = 48000;

  // The module must outlive the renderer.
  explicit ModRenderer(const ModModule& module);

  // Writes up to `frames` frames of interleaved left and right samples; fewer, and then none,
  // once the song has ended.
  uint32_t Render(int16_t* out, uint32_t frames);
  bool IsFinished() const { return m_finished; }

  // Positions count rows from the start of the order list (order × 64 + row).
  int32_t GetPosition() const { return m_sequence.GetOrder() * ModModule::kRows + m_sequence.GetRow(); }
  int32_t GetMaxPosition() const { return m_module.GetOrderCount() * ModModule::kRows; }
  // Starts again at that row (clamped to the song) with the speed and tempo in force there when
  // the song reaches it, every channel silent; 0 is the state of a new renderer.
  void SetPosition(int32_t position);
  // The song's length in whole seconds, as far as it plays before ending.
  static uint32_t GetSongSeconds(const ModModule& module);

  struct Channel {
    const ModSample* sample = nullptr;
    uint64_t position = 0;  // 32.32 sample index
    uint64_t step = 0;
    bool active = false;
    int period = 0;
    int outPeriod = 0;
    int target = 0;
    int portaSpeed = 0;
    int volume = 0;
    int outVolume = 0;
    int finetune = 0;
    int pan = 0;
    int noteIndex = 0;
    uint8_t effect = 0;
    uint8_t param = 0;
    uint8_t offset = 0;
    uint8_t vibratoPos = 0, vibratoSpeed = 0, vibratoDepth = 0, vibratoWave = 0;
    uint8_t tremoloPos = 0, tremoloSpeed = 0, tremoloDepth = 0, tremoloWave = 0;
    ModNote delayed;
  };

private:
  static constexpr uint32_t kChunk = 256;

  // Starts the next tick; false at the end of the song.
  bool NextTick();
  void StartRow();
  void Trigger(Channel& channel, const ModNote& note);
  void RowEffects(Channel& channel, const ModNote& note);
  void TickEffects(Channel& channel, int tick);
  void Mix(int16_t* out, uint32_t frames);
  void MixChannel(Channel& channel, uint32_t frames);

  const ModModule& m_module;
  ModSequence m_sequence;
  Channel m_channels[ModModule::kMaxChannels];
  int m_tick = 0;
  bool m_rowStarted = false;
  bool m_finished = false;
  uint32_t m_tickLeft = 0;
  uint32_t m_tickRemainder = 0;
  int m_shift = 1;
  int32_t m_mix[kChunk * 2] = {};
};
