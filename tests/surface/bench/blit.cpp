// Blits, depth conversions, smoothed stretching and rotation. Blits and conversions report
// their speed as a fraction of memcpy over the same bytes measured in the same run
// ("of_memcpy"); stretching and rotation report megapixels per second ("MP/s").
#include "surface/IndexTranslation.h"
#include "surface/Surface.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480;

struct Library {
    Library() { InitSurfaceLibrary(); }
    ~Library() { ExitSurfaceLibrary(); }
};

std::unique_ptr<cSurfaceRef> Make(int depth, int w, int h, bool sparse)
{
    static Library library;
    auto ref = std::make_unique<cSurfaceRef>();
    cSurfaceRef* proto = nullptr;
    GetPrototypeSurface(&proto, depth, 0, 0);
    ref->Create(w, h, proto);
    const SurfaceInfo& info = ref->Surface()->Info();
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = info.Row(y);
        for (int i = 0; i < w * info.bytesPerPixel; ++i) row[i] = static_cast<uint8_t>(rng());
        if (sparse)  // every third pixel transparent
            for (int x = 0; x < w; x += 3) std::memset(row + x * info.bytesPerPixel, 0, info.bytesPerPixel);
    }
    return ref;
}

// Seconds per memcpy of the given bytes, row by row, measured now.
double MemcpySeconds(size_t rowBytes, int rows)
{
    std::vector<uint8_t> a(rowBytes * rows, 1), b(rowBytes * rows);
    const int reps = 50;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < reps; ++r) {
        for (int y = 0; y < rows; ++y) std::memcpy(b.data() + y * rowBytes, a.data() + y * rowBytes, rowBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reps;
}

// Bytes moved by a copy: the larger of the source and target pixel sizes.
void BlitBench(benchmark::State& state, int from, int to, int transparent)
{
    auto src = Make(from, kW, kH, transparent != 0);
    auto dst = Make(to, kW, kH, false);
    for (auto _ : state) {
        src->Blit(dst.get(), 0, 0, 0, 0, kW, kH, transparent, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    const int bpp = std::max(src->Surface()->Info().bytesPerPixel, dst->Surface()->Info().bytesPerPixel);
    const double perCopy = MemcpySeconds(static_cast<size_t>(kW) * bpp, kH);
    state.counters["of_memcpy"] = benchmark::Counter(
        perCopy, benchmark::Counter::kIsIterationInvariantRate);
}

void BlendBench(benchmark::State& state, int depth)
{
    auto src = Make(depth, kW, kH, false);
    auto dst = Make(depth, kW, kH, false);
    for (auto _ : state) {
        src->Blit(dst.get(), 0, 0, 0, 0, kW, kH, 0, 1, 64, 0);
        benchmark::ClobberMemory();
    }
    const double perCopy = MemcpySeconds(static_cast<size_t>(kW) * src->Surface()->Info().bytesPerPixel, kH);
    state.counters["of_memcpy"] = benchmark::Counter(perCopy, benchmark::Counter::kIsIterationInvariantRate);
}

void StretchBench(benchmark::State& state, int depth, int smooth)
{
    auto src = Make(depth, kW, kH, false);
    auto dst = Make(depth, 1920, 1080, false);
    for (auto _ : state) {
        src->StretchBlit(dst.get(), 0, 0, 1920, 1080, 0, 0, kW, kH, 0, 0, 0, smooth);
        benchmark::ClobberMemory();
    }
    state.counters["MP/s"] = benchmark::Counter(1920.0 * 1080 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// A video frame's stretch: 320 x 240 doubled onto 640 x 480, within a depth or across depths
// (an 8-bit frame onto a 32-bit picture converts every pixel on the way); also as a fraction
// of memcpy over the target's bytes.
void FrameStretchBench(benchmark::State& state, int from, int to)
{
    auto src = Make(from, 320, 240, false);
    auto dst = Make(to, kW, kH, false);
    for (auto _ : state) {
        src->StretchTo(dst.get(), 0);
        benchmark::ClobberMemory();
    }
    state.counters["MP/s"] = benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    // Against copying the target's bytes alone.
    const double perCopy = MemcpySeconds(static_cast<size_t>(kW) * dst->Surface()->Info().bytesPerPixel, kH);
    state.counters["of_memcpy"] = benchmark::Counter(perCopy, benchmark::Counter::kIsIterationInvariantRate);
}

// A video frame's indices mapped onto another palette, 320 x 240 of random indices: through
// the byte table alone (in place) or two at a time through the pair table (into a target).
void TranslateBench(benchmark::State& state, bool pairs)
{
    auto src = Make(8, 320, 240, false);
    auto dst = Make(8, 320, 240, false);
    uint8_t table[256];
    std::mt19937 rng(3);
    for (uint8_t& entry : table) entry = static_cast<uint8_t>(rng());
    IndexTranslation translation;
    translation.Set(table);
    for (auto _ : state) {
        if (pairs)
            dst->Surface()->TranslateIndicesFrom(src->Surface(), translation);
        else
            dst->Surface()->TranslateIndices(table);
        benchmark::ClobberMemory();
    }
}

void RotateBench(benchmark::State& state, int depth, int mode)
{
    auto src = Make(depth, kW, kH, false);
    cSurfaceRef dst;
    src->RotateDegrees(&dst, 30, mode, 0);
    for (auto _ : state) {
        src->BlitRotated(&dst, 30, mode, 0);
        benchmark::ClobberMemory();
    }
    state.counters["MP/s"] = benchmark::Counter(double(dst.Width()) * dst.Height() / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// of_memcpy = (memcpy seconds for the same bytes) per iteration / blit seconds per iteration.
BENCHMARK_CAPTURE(BlitBench, opaque_8, 8, 8, 0);
BENCHMARK_CAPTURE(BlitBench, opaque_16, 16, 16, 0);
BENCHMARK_CAPTURE(BlitBench, opaque_24, 24, 24, 0);
BENCHMARK_CAPTURE(BlitBench, opaque_32, 32, 32, 0);
BENCHMARK_CAPTURE(BlitBench, transparent_8, 8, 8, 1);
BENCHMARK_CAPTURE(BlitBench, transparent_16, 16, 16, 1);
BENCHMARK_CAPTURE(BlitBench, transparent_24, 24, 24, 1);
BENCHMARK_CAPTURE(BlitBench, transparent_32, 32, 32, 1);
BENCHMARK_CAPTURE(BlitBench, convert_15_to_16, 15, 16, 0);
BENCHMARK_CAPTURE(BlitBench, convert_16_to_32, 16, 32, 0);
BENCHMARK_CAPTURE(BlitBench, convert_32_to_16, 32, 16, 0);
BENCHMARK_CAPTURE(BlitBench, convert_24_to_32, 24, 32, 0);
BENCHMARK_CAPTURE(BlitBench, convert_32_to_24, 32, 24, 0);
BENCHMARK_CAPTURE(BlitBench, convert_8_to_32, 8, 32, 0);
BENCHMARK_CAPTURE(BlitBench, convert_32_to_8, 32, 8, 0);
BENCHMARK_CAPTURE(BlendBench, blend_16, 16);
BENCHMARK_CAPTURE(BlendBench, blend_32, 32);
BENCHMARK_CAPTURE(StretchBench, nearest_32_640x480_to_1920x1080, 32, 0);
BENCHMARK_CAPTURE(StretchBench, smooth_24_640x480_to_1920x1080, 24, 1);
BENCHMARK_CAPTURE(StretchBench, smooth_32_640x480_to_1920x1080, 32, 1);
BENCHMARK_CAPTURE(FrameStretchBench, frame_8_to_32, 8, 32);
BENCHMARK_CAPTURE(FrameStretchBench, frame_32_to_32, 32, 32);
BENCHMARK_CAPTURE(FrameStretchBench, frame_8_to_16, 8, 16);
BENCHMARK_CAPTURE(FrameStretchBench, frame_15_to_32, 15, 32);
BENCHMARK_CAPTURE(FrameStretchBench, frame_24_to_32, 24, 32);
BENCHMARK_CAPTURE(TranslateBench, frame_indices_bytes, false);
BENCHMARK_CAPTURE(TranslateBench, frame_indices_pairs, true);
BENCHMARK_CAPTURE(RotateBench, rotate30_nearest_32, 32, 0);
BENCHMARK_CAPTURE(RotateBench, rotate30_bilinear_32, 32, 1);

BENCHMARK_MAIN();
