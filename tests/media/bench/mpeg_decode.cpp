// Decoding a 3-minute 44.1 kHz stereo 192 kbit/s Layer III file to 16-bit PCM, beside mpg123
// decoding the same file without output (mpg123 -t) as the peer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/MemoryInputStream.h"
#include "media/MpegAudioDecoder.h"
#include "media/SoundInputAdapter.h"

namespace {

// The static is initialised on the first call, so the encoding runs at most once per process and
// outside the timed loops. A failed command leaves an empty path, which later calls return without
// retrying.
const std::string& FixturePath() {
  static const std::string path = [] {
    std::filesystem::path dir = std::filesystem::current_path() / "media_bench";
    std::filesystem::create_directories(dir);
    std::string mp3 = (dir / "three_minutes.mp3").string();
    // Only existence is checked: after a change to the recipe below, an old file is still used
    // until it is deleted.
    if (!std::filesystem::exists(mp3)) {
      std::string wav = (dir / "three_minutes.wav").string();
      std::string make = "sox -n -r 44100 -c 2 -b 16 " + wav +
                         " synth 180 sine 220-6000 brownnoise vol 0.3 && lame -t --quiet -b 192 " + wav + " " + mp3;
      if (std::system(make.c_str()) != 0) return std::string();
    }
    return mp3;
  }();
  return path;
}

// An empty path fails to open and yields an empty vector, which the caller tests.
std::vector<uint8_t> LoadFixture() {
  std::ifstream in(FixturePath(), std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BM_MpegDecodeLayerIII(benchmark::State& state) {
  std::vector<uint8_t> file = LoadFixture();
  if (file.empty()) {
    state.SkipWithError("sox or lame missing");
    return;
  }
  // Room for eight frames of 1152 stereo samples at 4 bytes each, 36864 bytes.
  std::vector<uint8_t> buffer(1152 * 4 * 8);
  int64_t total = 0;
  for (auto _ : state) {
    // Stream, adapter and decoder are built anew each iteration, so the time includes opening.
    MemoryInputStream input;
    input.SetData(file.data(), static_cast<uint32_t>(file.size()));
    SoundInputAdapter adapter;
    adapter.Attach(&input);
    MpegAudioDecoder decoder;
    int32_t rate, stereo;
    if (decoder.Open(&adapter, &rate, &stereo, 1, 0, 0) != 0) {
      state.SkipWithError("decoder did not open");
      return;
    }
    int64_t got;
    // Reset per pass, so the counter reports one decode: about 180 * 44100 * 4 = 31752000 bytes.
    total = 0;
    while ((got = decoder.Read(buffer.data(), static_cast<int64_t>(buffer.size()))) > 0) total += got;
    benchmark::DoNotOptimize(total);
  }
  state.counters["pcm_bytes"] = static_cast<double>(total);
}
BENCHMARK(BM_MpegDecodeLayerIII)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: mpg123 decoding the same file without output, timed around the process.
void BM_Mpg123Peer(benchmark::State& state) {
  if (FixturePath().empty() || std::system("command -v mpg123 >/dev/null 2>&1") != 0) {
    state.SkipWithError("mpg123 missing");
    return;
  }
  std::string command = "mpg123 -q -t " + FixturePath();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("mpg123 failed");
      return;
    }
    // Wall time from here covers starting the shell and mpg123 as well as decoding.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
// Manual time is needed because the work happens in a child process, whose CPU time is not counted
// in this one's.
BENCHMARK(BM_Mpg123Peer)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
