// Write of a 4,000-character paragraph with a tag every 40 characters, wrapping at 640 pixels,
// through the fake metrics, against measuring and drawing its finished lines once without
// markup.
#include "tests/ui/FakeFont.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Words of 3 to 9 letters; every 40 characters a tag opens or closes bold or italic.
std::string Paragraph()
{
    static const char* const tags[] = {"<b>", "</b>", "<i>", "</i>"};
    std::string text;
    int sinceTag = 0, tag = 0, word = 0;
    while (text.size() < 4000) {
        const int length = 3 + word++ % 7;
        for (int i = 0; i < length; ++i)
            text += static_cast<char>('a' + (word + i) % 26);
        text += ' ';
        sinceTag += length + 1;
        if (sinceTag >= 40) {
            text += tags[tag++ % 4];
            sinceTag = 0;
        }
    }
    return text;
}

void BM_WriteMarkup(benchmark::State& state)
{
    const std::string text = Paragraph();
    FakeFont font;
    font.surfaceFont = SurfaceLogFont();
    for (auto _ : state) {
        FakeSurface surface;
        font.drawn.clear();
        MarkupWriter writer(surface, font, nullptr, font.surfaceFont);
        int32_t width = 0, height = 0;
        writer.WriteText(text.c_str(), &width, &height);
        benchmark::DoNotOptimize(surface.y);
    }
}
BENCHMARK(BM_WriteMarkup);

// The same lines without their tags, each measured and drawn once.
void BM_PlainLines(benchmark::State& state)
{
    const std::string text = Paragraph();
    FakeFont font;
    font.surfaceFont = SurfaceLogFont();
    std::vector<std::string> lines;
    {
        FakeSurface surface;
        MarkupWriter writer(surface, font, nullptr, font.surfaceFont);
        writer.SplitLines(text.c_str(), &lines);
    }
    for (std::string& line : lines) {
        std::string plain;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '<')
                i = std::min(line.find('>', i), line.size());
            else
                plain += line[i];
        }
        line = plain;
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    for (auto _ : state) {
        font.drawn.clear();
        int32_t y = 0;
        for (const std::string& line : lines) {
            const TextExtent extent =
                font.Measure(nullptr, line.data(), static_cast<int>(line.size()));
            MarkupRun run{line.data(), static_cast<int>(line.size()), 0, y + extent.ascent,
                          {0, y, 640, y + extent.height}, 0, nullptr};
            font.DrawRun(run);
            y += extent.height;
        }
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(BM_PlainLines);

} // namespace
BENCHMARK_MAIN();
