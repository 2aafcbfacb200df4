// Animation files: encoding and playing 20 frames of 640 x 480 in which a 64 x 64 block moves
// over a still background, stored as deltas, with and without compression.
#include "core/MemoryInputStream.h"
#include "core/MemoryOutputStream.h"
#include "surface/filters/AnmFlt.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times the writing and the reading of an animation held in memory. Encode writes the generated
// frames through a CAnmFlt into a byte vector; the write benchmark times that whole call, while
// the play benchmark encodes once beforehand and times only the decoding. The block's path depends
// on these sizes: it moves 16 pixels right per frame from column 50, so more than 33 frames would
// carry it past the right edge.
constexpr int kWidth = 640, kHeight = 480, kFrames = 20;
using Bytes = std::vector<uint8_t>;

std::vector<Bytes> MakeFrames()
{
    std::vector<Bytes> frames;
    for (int f = 0; f < kFrames; ++f) {
        Bytes px(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                px[size_t(y) * kWidth + size_t(x)] = uint8_t((x / 16 + y / 16) & 7);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                px[size_t(100 + y + f * 4) * kWidth + size_t(50 + x + f * 16)] =
                    uint8_t(200 + (x ^ y) % 50);
        frames.push_back(px);
    }
    return frames;
}

Bytes Encode(int quality)
{
    // Built on the first call and kept, so later calls time the encoding alone.
    static const std::vector<Bytes> frames = MakeFrames();
    LogPalette pal{};
    pal.count = 256;
    CAnmFlt f;
    f.SetQuality(quality);
    MemoryOutputStream out;
    f.BeginWriteAnimation(&out, kWidth, kHeight, 8, kFrames, 40, 1, 0, nullptr, 0);
    // The first frame has no predecessor and passes null; each later one passes the frame before
    // it.
    for (int i = 0; i < kFrames; ++i)
        f.WriteFrame(&out, i ? frames[size_t(i) - 1].data() : nullptr, frames[size_t(i)].data(),
                     kWidth, kHeight, kWidth, 0, &pal, 40, 0);
    f.EndWrite(&out);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

void BM_AnmWrite(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(Encode(int(state.range(0))));
}
BENCHMARK(BM_AnmWrite)->Arg(5)->Arg(-1);

void BM_AnmPlay(benchmark::State& state)
{
    const Bytes file = Encode(int(state.range(0)));
    const int32_t depth = int32_t(state.range(1));
    // (depth + 1) / 8 gives the bytes per pixel, with 15 bits rounding up to 2.
    Bytes buffer(size_t(kWidth) * kHeight * size_t((depth + 1) / 8));
    LogPalette grey{};
    grey.count = 256;
    for (int i = 0; i < 256; ++i)
        grey.entries[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    for (auto _ : state) {
        MemoryInputStream in;
        in.SetData(file.data(), uint32_t(file.size()));
        // A fresh filter and stream per iteration start again at the first frame, so reading the
        // header is part of the time.
        CAnmFlt f;
        f.ReadHeader(&in);
        // The header has to be read first, because 8-bit output takes the filter's own palette.
        f.SetOutputFormat(depth, depth == 8 ? f.GetPalette() : &grey);
        // The same buffer serves all frames, as a delta changes only part of the preceding
        // picture. Any result but ImgOk ends the loop.
        while (f.ReadFrame(&in, buffer.data(), kWidth * ((depth + 1) / 8), nullptr) == ImgOk) {
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_AnmPlay)->Args({5, 8})->Args({-1, 8})->Args({5, 32});

} // namespace

BENCHMARK_MAIN();
