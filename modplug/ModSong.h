// A module file as libopenmpt loads and renders it, in the plug-in's output format (48 kHz 16-bit
// stereo, no dither) and with positions in the plug-in's units: order × 64 + the row's place in
// its pattern counted in 64ths of the pattern (the row itself in a pattern of 64 rows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct openmpt_module;

class ModSong {
public:
  static constexpr int32_t kRate = 48000;
  static constexpr int32_t kPositionsPerOrder = 64;
  // The plug-in renders in blocks of this many frames. The library's output depends on the
  // size of its reads: a rendering to compare with the plug-in's reads the same blocks.
  static constexpr uint32_t kBlockFrames = 2048;

  // Replaces the module with the one in the bytes; false, and no module, when the library
  // refuses them.
  bool Load(const uint8_t* data, size_t size);
  bool IsLoaded() const { return m_module != nullptr; }

  // Writes up to `frames` frames of interleaved left and right samples; fewer, and then none,
  // once the song has ended (none without a module).
  uint32_t Render(int16_t* out, uint32_t frames);
  bool IsFinished() const { return m_finished; }
  // The peak of the last block rendered, 0 to 100.
  int32_t GetLevel() const { return m_level; }

  int32_t GetPosition() const;
  int32_t GetMaxPosition() const;
  // Goes to the row of that position (clamped to the song) with the state of the song there.
  void SetPosition(int32_t position);
  // The song's length in whole seconds.
  int32_t GetSongSeconds() const { return m_seconds; }

private:
  struct Destroy {
    void operator()(openmpt_module* module) const;
  };
  int32_t RowsOf(int32_t order) const;

  std::unique_ptr<openmpt_module, Destroy> m_module;
  int32_t m_seconds = 0;
  int32_t m_level = 0;
  bool m_finished = false;
};
