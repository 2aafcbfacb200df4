// Read paths of the binary streams that the container and bank readers use: typed reads and
// small blocks served from the file buffer, large reads straight into the caller's memory.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/FileInputStream.h"
#include "core/MemoryInputStream.h"
#include "tests/core/ScratchFiles.h"

// Times sequential reads from a file stream and a memory stream, reported as bytes per second.
// Each benchmark opens its stream before the timed loop and reads onward; a failed read at the end
// of the data rewinds to the start, so the loop can run for as long as the library asks.
static const std::string& BenchFile()
{
    // The static makes the file once, on first use, for both file benchmarks.
    static const std::string path = WriteScratchFile("bench4m.bin", CountingBytes(4 << 20));
    return path;
}

static void FileReadU32LE(benchmark::State& state)
{
    FileInputStream s;
    s.Open(BenchFile().c_str());
    uint32_t value = 0;
    for (auto _ : state) {
        if (s.ReadU32LE(&value) != StreamOk)
            s.Seek(0, 0);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4);
}
BENCHMARK(FileReadU32LE);

static void FileReadBlock(benchmark::State& state)
{
    FileInputStream s;
    s.Open(BenchFile().c_str());
    std::vector<uint8_t> out(size_t(state.range(0)));
    for (auto _ : state) {
        if (s.ReadBlock(out.data(), uint32_t(out.size())) != StreamOk)
            s.Seek(0, 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// Each size divides the 4 MiB file evenly; at 65536 bytes one pass takes 64 reads.
BENCHMARK(FileReadBlock)->Arg(16)->Arg(1024)->Arg(65536);

static void MemoryReadU32LE(benchmark::State& state)
{
    // Static, because the library may call this function several times.
    static const std::vector<uint8_t> data = CountingBytes(1 << 20);
    MemoryInputStream s;
    s.SetData(data.data(), uint32_t(data.size()));
    uint32_t value = 0;
    for (auto _ : state) {
        if (s.ReadU32LE(&value) != StreamOk)
            s.Seek(0, 0);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4);
}
BENCHMARK(MemoryReadU32LE);

BENCHMARK_MAIN();
