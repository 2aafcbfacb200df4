// Opening a packed application of 1000 elements and 50 MB and loading every element, against
// zlib's own inflate of the same compressed bytes, the limit of what loading can cost.
#include "core/AppContainer.h"
#include "tools/pack/ContainerWriter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kElements = 1000;
// 1000 elements of 50,000 bytes make the 50 MB, counted before compression.
constexpr size_t kElementSize = 50 * 1000;

// Builds the same elements twice over: packed into a container file in the temporary folder, and
// as bare zlib streams in memory. The fixed seed gives the same bytes on every run, so timings of
// different builds can be compared.
struct Fixture {
    std::string path;
    std::vector<Pack::Bytes> compressed;  // the elements' zlib streams
    Fixture()
    {
        // Text-like data of words drawn at random: compresses about 3 to 1.
        static const char* const words[] = {"surface", "sprite", "window", "the", "of", "colour", "bank",
                                            "element", "Var", "=", ";", "(", ")", "12", "345", "\n"};
        uint32_t seed = 12345;
        Pack::BankModel bank;
        bank.head.type = ContainerFormat::kBankBinaryData;
        bank.head.name = "Binary Data";
        for (int i = 0; i < kElements; ++i) {
            Pack::ElementModel e;
            e.head.name = "element" + std::to_string(i);
            while (e.data.size() < kElementSize) {
                // A linear congruential step that wraps at 32 bits. The word is picked from bits
                // 16 to 19, because the low bits of such a generator repeat after a few steps. The
                // 16 in the next line must match the number of words.
                seed = seed * 1103515245u + 12345u;
                const char* w = words[(seed >> 16) % 16];
                e.data.insert(e.data.end(), w, w + std::strlen(w));
                e.data.push_back(' ');
            }
            // The last word usually runs past the limit. Cutting it off gives each element exactly
            // kElementSize bytes, which the inflate buffer and the byte counts rely on.
            e.data.resize(kElementSize);
            // Has to come before the element is moved into the bank, which takes its data away.
            // Level 6 is also the level given to the container below, so both sides inflate
            // comparable streams.
            compressed.push_back(Pack::Deflate(e.data.data(), e.data.size(), 6));
            bank.elements.emplace_back(std::move(e));
        }
        Pack::AppModel app;
        Pack::SectionModel s;
        s.header.name = "Bench";
        s.banks.push_back(std::move(bank));
        app.sections.push_back(std::move(s));
        app.level = 6;
        path = (std::filesystem::temp_directory_path() / "bench_container.bin").string();
        Pack::WriteFileBytes(path, Pack::WriteContainer(app));
    }
    ~Fixture() { std::remove(path.c_str()); }
};

// Built on the first call and shared by the three benchmarks. Each calls it before its timed loop,
// so packing is never timed, and the file is removed when the program exits.
Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

void OpenAndLoadEveryElement(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state) {
        // A new reader for each pass, so nothing loaded by the previous pass is found ready.
        AppContainerReader reader(nullptr);
        // SkipWithError does not leave the loop by itself. Without the break, the code below would
        // look for a bank in a reader that failed to open.
        if (reader.Open(nullptr, f.path.c_str(), false) != 0) {
            state.SkipWithError("open failed");
            break;
        }
        CBank* bank = reader.FindBank(ContainerFormat::kBankBinaryData);
        for (uint32_t i = 0; i < bank->GetCount(); ++i)
            if (!bank->LoadElement(i, 0))
                state.SkipWithError("load failed");
        benchmark::DoNotOptimize(bank);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kElements * kElementSize);
}
BENCHMARK(OpenAndLoadEveryElement)->Unit(benchmark::kMillisecond);

// The share of OpenAndLoadEveryElement that goes into opening alone; the rest is the cost of
// loading.
void OpenOnly(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state) {
        AppContainerReader reader(nullptr);
        benchmark::DoNotOptimize(reader.Open(nullptr, f.path.c_str(), false));
    }
}
BENCHMARK(OpenOnly)->Unit(benchmark::kMillisecond);

void ZlibInflateSameBytes(benchmark::State& state)
{
    Fixture& f = Data();
    std::vector<uint8_t> out(kElementSize);
    for (auto _ : state) {
        for (const Pack::Bytes& c : f.compressed) {
            // uncompress reads the buffer's capacity from size and writes the inflated length
            // back, so it is set again for each stream.
            uLongf size = kElementSize;
            uncompress(out.data(), &size, c.data(), uLong(c.size()));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kElements * kElementSize);
}
BENCHMARK(ZlibInflateSameBytes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
