// The streamed refill: timer ticks of 50 ms over the fake platform, each moving the play
// cursor and servicing the ring, beside plain copies of the same bytes in pieces of the same
// size; and for MPEG audio, the refill beside the decoder alone on the same stream.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/media/FakeSoundPlatform.cpp"
#include "tests/media/SoundFixture.cpp"

namespace {

// 44.1 kHz 16-bit stereo: 8820 bytes a tick.
constexpr uint32_t kTickBytes = 44100 * 4 / 20;
constexpr int kTicks = 200; // 10 s of sound

// Plays the sound for kTicks ticks, the cursor moved without recording what it passes.
void RunTicks(SoundFixture& f, SoundBuffer_DirectSound* buffer) {
  FakeHardwareBuffer* hardware = SoundFixture::Hardware(buffer);
  const uint32_t size = buffer->GetBufferSize();
  for (int i = 0; i < kTicks; ++i) {
    hardware->MoveCursor((hardware->PlayCursor + kTickBytes) % size);
    f.Platform.Tick();
  }
}

void BM_RefillPcm(benchmark::State& state) {
  SoundFixture f;
  auto* buffer = f.Make(MakeWave(2, 44100, 16, 44100 * 11));
  if (!buffer || buffer->Play() != 1) {
    state.SkipWithError("no buffer");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    buffer->SetBytePosition(0);
    state.ResumeTiming();
    RunTicks(f, buffer);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kTicks} * kTickBytes);
}
BENCHMARK(BM_RefillPcm)->Unit(benchmark::kMicrosecond);

// The same bytes copied from memory into a ring of the same size, in pieces of a tick.
void BM_PlainCopy(benchmark::State& state) {
  std::vector<uint8_t> data = WaveData(MakeWave(2, 44100, 16, 44100 * 11));
  std::vector<uint8_t> ring(StreamBufferBytes(MakePcmFormat(2, 44100, 16)));
  for (auto _ : state) {
    size_t from = 0, at = 0;
    for (int i = 0; i < kTicks; ++i) {
      size_t first = std::min<size_t>(kTickBytes, ring.size() - at);
      std::memcpy(ring.data() + at, data.data() + from, first);
      std::memcpy(ring.data(), data.data() + from + first, kTickBytes - first);
      from += kTickBytes;
      at = (at + kTickBytes) % ring.size();
    }
    benchmark::DoNotOptimize(ring.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kTicks} * kTickBytes);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> Mp3Fixture() {
  static const std::vector<uint8_t> bytes = [] {
    std::filesystem::path dir = std::filesystem::current_path() / "media_bench";
    std::filesystem::create_directories(dir);
    std::string mp3 = (dir / "twelve_seconds.mp3").string();
    if (!std::filesystem::exists(mp3)) {
      std::string wav = (dir / "twelve_seconds.wav").string();
      std::string make = "sox -n -r 44100 -c 2 -b 16 " + wav + " synth 12 sine 220-6000 brownnoise vol 0.3 && " +
                         "lame -t --quiet -b 192 " + wav + " " + mp3;
      if (std::system(make.c_str()) != 0) return std::vector<uint8_t>();
    }
    std::ifstream in(mp3, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

void BM_RefillMp3(benchmark::State& state) {
  std::vector<uint8_t> file = Mp3Fixture();
  if (file.empty()) {
    state.SkipWithError("sox or lame missing");
    return;
  }
  SoundFixture f;
  auto* buffer = f.Make(file);
  if (!buffer || buffer->Play() != 1) {
    state.SkipWithError("no buffer");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    buffer->SetBytePosition(0);
    state.ResumeTiming();
    RunTicks(f, buffer);
  }
}
BENCHMARK(BM_RefillMp3)->Unit(benchmark::kMillisecond);

// The decoder alone: the same output, read in pieces of a tick.
void BM_DecoderAlone(benchmark::State& state) {
  std::vector<uint8_t> file = Mp3Fixture();
  if (file.empty()) {
    state.SkipWithError("sox or lame missing");
    return;
  }
  std::vector<uint8_t> piece(kTickBytes);
  const uint32_t ring = StreamBufferBytes(MakePcmFormat(2, 44100, 16));
  for (auto _ : state) {
    state.PauseTiming();
    MemoryInputStream input;
    input.SetData(file.data(), static_cast<uint32_t>(file.size()));
    SoundSourceRef source;
    source.Open(&input);
    std::vector<uint8_t> first(ring);
    uint32_t got = 0;
    source.Read(first.data(), ring, &got);
    state.ResumeTiming();
    for (int i = 0; i < kTicks; ++i) source.Read(piece.data(), kTickBytes, &got);
    benchmark::DoNotOptimize(piece.data());
  }
}
BENCHMARK(BM_DecoderAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
