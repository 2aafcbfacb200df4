// Rendering speed of the plug-in's glue against libopenmpt alone on the same module and settings,
// in the plug-in's blocks of 2048 frames of 48 kHz stereo: the chord song as a MOD and as an IT,
// and sixteen channels all playing as an XM.
#include <benchmark/benchmark.h>

#include <libopenmpt/libopenmpt.h>

#include <vector>

#include "modplug/ModSong.h"
#include "tests/modplug/fixture/ModFixture.h"
#include "tests/modplug/fixture/TrackerFixture.h"

namespace {

// Two timed loops play the same module bytes, one through ModSong and one through direct
// libopenmpt calls with dither off. Each iteration pulls at most 2048 stereo frames and rewinds to
// the start when a read returns nothing. Both loops hand their frame total to Report, so the gap
// between the two results for a module is the cost of the glue.
constexpr uint32_t kBlock = 2048;

// Strikes all sixteen channels together on rows 0, 16, 32 and 48, which makes 64 notes. Channel 0
// plays note 48 and channel 15 plays 48 + 2 * 15 = 78.
std::vector<uint8_t> SixteenChannels() {
  TrackerSong song;
  song.channels = 16;
  song.samples = {{TriangleSample(256), 64}};
  for (int row = 0; row < 64; row += 16)
    for (int channel = 0; channel < 16; ++channel) song.notes.push_back({0, row, channel, 48 + 2 * channel, 1});
  return WriteTrackerModule(TrackerFormat::Xm, song);
}

void Report(benchmark::State& state, int64_t frames) {
  state.SetItemsProcessed(frames);
  // Frames over the rate are seconds of audio, and kIsRate divides those by the measured time:
  // 480000 frames at 48 kHz rendered in 0.1 s show as 100.
  state.counters["x realtime"] = benchmark::Counter(static_cast<double>(frames) / ModSong::kRate, benchmark::Counter::kIsRate);
}

void Plugin(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  ModSong song;
  if (!song.Load(bytes.data(), bytes.size())) state.SkipWithError("not loaded");
  std::vector<int16_t> block(2 * kBlock);
  int64_t frames = 0;
  for (auto _ : state) {
    uint32_t got = song.Render(block.data(), kBlock);
    // The rewind and the second read stay inside the iteration, so an iteration that meets the end
    // of the song still renders a block.
    if (!got) {
      song.SetPosition(0);
      got = song.Render(block.data(), kBlock);
    }
    benchmark::DoNotOptimize(block.data());
    frames += got;
  }
  Report(state, frames);
}

void Library(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  const openmpt_module_initial_ctl settings[] = {{"dither", "0"}, {nullptr, nullptr}};
  openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                                              openmpt_error_func_ignore, nullptr, nullptr, nullptr, settings);
  if (!module) {
    state.SkipWithError("not loaded");
    return;
  }
  std::vector<int16_t> block(2 * kBlock);
  int64_t frames = 0;
  for (auto _ : state) {
    size_t got = openmpt_module_read_interleaved_stereo(module, ModSong::kRate, kBlock, block.data());
    if (!got) {
      openmpt_module_set_position_order_row(module, 0, 0);
      got = openmpt_module_read_interleaved_stereo(module, ModSong::kRate, kBlock, block.data());
    }
    benchmark::DoNotOptimize(block.data());
    frames += static_cast<int64_t>(got);
  }
  openmpt_module_destroy(module);
  Report(state, frames);
}

const std::vector<uint8_t> kChordMod = WriteTrackerModule(TrackerFormat::Mod, MakeChordSong());
const std::vector<uint8_t> kChordIt = WriteTrackerModule(TrackerFormat::It, MakeChordSong());
const std::vector<uint8_t> kSixteenXm = SixteenChannels();

BENCHMARK_CAPTURE(Library, ChordMod, kChordMod);
BENCHMARK_CAPTURE(Plugin, ChordMod, kChordMod);
BENCHMARK_CAPTURE(Library, ChordIt, kChordIt);
BENCHMARK_CAPTURE(Plugin, ChordIt, kChordIt);
BENCHMARK_CAPTURE(Library, SixteenXm, kSixteenXm);
BENCHMARK_CAPTURE(Plugin, SixteenXm, kSixteenXm);

} // namespace

BENCHMARK_MAIN();
