// Messages per second and round-trip times of a server and 256 clients on loopback, through
// the networking library and through a plain socket loop carrying the same frames.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "tests/net/NetLoad.h"

namespace {

constexpr int kClients = 256;
constexpr long kMessages = 2000000;
constexpr double kSeconds = 10;

netload::Result g_library;
netload::Result g_raw;

void Report(benchmark::State& state, const netload::Result& r)
{
    if (r.stalled) {
        state.SkipWithError("the server stalled");
        return;
    }
    state.counters["msgs_per_s"] = r.PerSecond();
    state.counters["p50_us"] = r.p50;
    state.counters["p99_us"] = r.p99;
    state.counters["messages"] = double(r.messages);
}

void BM_LibraryLoad(benchmark::State& state)
{
    for (auto _ : state)
        g_library = netload::RunLibrary(kClients, kSeconds, kMessages);
    Report(state, g_library);
}

void BM_RawSocketLoad(benchmark::State& state)
{
    for (auto _ : state)
        g_raw = netload::RunRaw(kClients, kSeconds, kMessages);
    Report(state, g_raw);
    if (g_library.PerSecond() > 0 && g_raw.PerSecond() > 0)
        state.counters["raw_over_library"] = g_raw.PerSecond() / g_library.PerSecond();
}

} // namespace

BENCHMARK(BM_LibraryLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSocketLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
