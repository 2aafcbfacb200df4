// Indexing a structured-text scene of about 5 MB (sections and key lines) from memory against
// a plain byte-by-byte read of the same stream, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "core/MemoryInputStream.h"
#include "core/MemoryOutputStream.h"
#include "scenefiles/QspTextFile.h"
#include "scenefiles/QspTextWriter.h"

namespace {

// 5,242,880 bytes, a lower bound: the size is tested only between objects, so the text ends with a
// whole section and may run past it.
constexpr uint32_t kTarget = 5u << 20;

// Object sections of point and polygon lines, as a mesh export writes them.
const std::vector<uint8_t>& TheText()
{
    // The text is generated once, on first use, and both benchmarks then read the same bytes.
    static const std::vector<uint8_t> text = [] {
        MemoryOutputStream out;
        {
            // The writer lives in its own scope, so it is gone before the bytes are copied out of
            // the stream.
            QspTextWriter w(out);
            w.WriteSection("SCRIPT_INFORMATION");
            w.WriteInt("SCR_Version", 1068708663);
            char key[32];
            for (int object = 0; out.GetSize() < kTarget; ++object) {
                w.WriteSection("OBJECT");
                std::snprintf(key, sizeof key, "Object %d", object);
                w.WriteString("OBJ_Name", key);
                // Each object gets 200 point lines and 200 polygon lines, with numbered keys that
                // differ within the section. The longest, POL_Definition199, takes 18 bytes with
                // its terminator and fits the 32-byte buffer.
                for (int k = 0; k < 200; ++k) {
                    std::snprintf(key, sizeof key, "P3D_Definition%d", k);
                    w.WritePos3D(key, float(k), float(k % 7) * 0.5f, float(object));
                    std::snprintf(key, sizeof key, "POL_Definition%d", k);
                    w.WriteValue(key, "3, 0, 1, 2, \"Wood\"");
                }
            }
        }
        return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
    }();
    return text;
}

void BM_QspIndexing(benchmark::State& state)
{
    const std::vector<uint8_t>& text = TheText();
    MemoryInputStream in;
    in.SetData(text.data(), uint32_t(text.size()));
    for (auto _ : state) {
        // The stream is shared by all passes, so it must be rewound before each one; otherwise
        // later passes would start where the previous one stopped.
        in.Seek(0, 0);
        QspTextFile file(in);
        benchmark::DoNotOptimize(file.GetSectionCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_QspIndexing)->Unit(benchmark::kMillisecond);

void BM_QspPlainByteRead(benchmark::State& state)
{
    const std::vector<uint8_t>& text = TheText();
    MemoryInputStream in;
    in.SetData(text.data(), uint32_t(text.size()));
    for (auto _ : state) {
        in.Seek(0, 0);
        uint32_t lines = 0;
        uint8_t c = 0;
        // Reads until the status is no longer StreamOk. Counting newlines gives the loop a result
        // to hand to DoNotOptimize, so the reads have a visible use.
        while (in.ReadByte(&c) == StreamOk)
            lines += c == '\n';
        benchmark::DoNotOptimize(lines);
    }
    // Computed as in the indexing benchmark, so the two throughput figures compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_QspPlainByteRead)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
