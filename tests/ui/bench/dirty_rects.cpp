// A busy frame's dirty rectangles: 200 overlapping 32 x 32 changes at random on 640 x 480, then
// 2,000 scattered 1 x 1 ones, recorded and flushed into a 32-bit stand-in window, against
// blitting the final list alone.
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "ui/DirtyRectList.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Times two ways of bringing the same random changes to a window surface. One records every change
// into a DirtyRectList, blits the resulting rectangles and frees the list on each pass; the other
// builds the list once and times only the blits. The difference between them is what the recording
// costs.
struct Frame {
    std::vector<Rect> changes;
    Frame()
    {
        // The fixed seed gives both benchmarks the same changes on every run.
        std::mt19937 random(11);
        for (int i = 0; i < 2200; ++i) {
            const int size = i < 200 ? 32 : 1;
            // The remainder keeps the square inside: for size 32, x is at most 607.
            const int x = static_cast<int>(random() % (640 - size));
            const int y = static_cast<int>(random() % (480 - size));
            Rect r;
            r.SetFromSize(x, y, size, size);
            changes.push_back(r);
        }
    }
};

struct Surfaces {
    cSurfaceRef back, window;
    Surfaces()
    {
        InitSurfaceLibrary();
        cSurfaceRef* prototype = nullptr;
        GetPrototypeSurface(&prototype, 32, 0, 0);
        back.Create(640, 480, prototype);
        window.Create(640, 480, prototype);
        back.Clear(0x123456);
    }
};

void Flush(Surfaces& s, const DirtyRectList& list)
{
    for (int i = 0; i < list.Count(); ++i) {
        const Rect r = list.At(i);
        s.back.Blit(&s.window, r.left, r.top, r.left, r.top, r.Width(), r.Height(), 0, 0, 0, 0);
    }
}

void BM_RecordAndFlush(benchmark::State& state)
{
    // Static, so repeated calls by the benchmark library reuse the data and surfaces.
    static Frame frame;
    static Surfaces surfaces;
    DirtyRectList list;
    for (auto _ : state) {
        for (const Rect& r : frame.changes)
            list.Add(r);
        Flush(surfaces, list);
        // Without this the next pass would add to a list that is already full.
        list.Free();
    }
}
BENCHMARK(BM_RecordAndFlush);

void BM_BlitFinalList(benchmark::State& state)
{
    static Frame frame;
    static Surfaces surfaces;
    DirtyRectList list;
    for (const Rect& r : frame.changes)
        list.Add(r);
    state.counters["rects"] = list.Count();
    for (auto _ : state)
        Flush(surfaces, list);
}
BENCHMARK(BM_BlitFinalList);

} // namespace

BENCHMARK_MAIN();
