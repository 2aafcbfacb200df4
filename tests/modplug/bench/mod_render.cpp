// Rendering speed of the module mixer: frames of 48 kHz stereo per second, for a 4-channel song
// and for every one of 16 channels playing.
#include <benchmark/benchmark.h>

#include <vector>

#include "modplug/ModModule.h"
#include "modplug/ModRenderer.h"
#include "tests/modplug/fixture/ModFixture.h"

namespace {

ModModule SixteenChannels() {
  ModWriter writer(16, "16CH");
  writer.SetSample(1, TriangleSample(256), 0, 256);
  for (int row = 0; row < 64; row += 16)
    for (int channel = 0; channel < 16; ++channel)
      writer.SetNote(0, row, channel, static_cast<uint16_t>(200 + 20 * channel), 1, 0x04, 0x34);
  ModModule module;
  const std::vector<uint8_t> bytes = writer.Bytes();
  module.Load(bytes.data(), bytes.size());
  return module;
}

ModModule ShortSong() {
  ModModule module;
  const std::vector<uint8_t> bytes = MakeShortSong();
  module.Load(bytes.data(), bytes.size());
  return module;
}

void RenderSong(benchmark::State& state, const ModModule& module) {
  ModRenderer renderer(module);
  std::vector<int16_t> block(2 * 1024);
  int64_t frames = 0;
  for (auto _ : state) {
    uint32_t got = renderer.Render(block.data(), 1024);
    if (!got) {
      renderer.SetPosition(0);
      got = renderer.Render(block.data(), 1024);
    }
    benchmark::DoNotOptimize(block.data());
    frames += got;
  }
  state.SetItemsProcessed(frames);
  state.counters["x realtime"] = benchmark::Counter(static_cast<double>(frames) / 48000, benchmark::Counter::kIsRate);
}

void BM_FourChannelSong(benchmark::State& state) {
  static const ModModule module = ShortSong();
  RenderSong(state, module);
}
BENCHMARK(BM_FourChannelSong);

void BM_SixteenChannels(benchmark::State& state) {
  static const ModModule module = SixteenChannels();
  RenderSong(state, module);
}
BENCHMARK(BM_SixteenChannels);

} // namespace

BENCHMARK_MAIN();
