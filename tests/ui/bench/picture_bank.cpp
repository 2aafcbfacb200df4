// Loading every picture of a packed picture bank at its own depth (32 and 16 bits per pixel):
// decoded into surfaces by the bank that the surface library registers, against core's raw
// reader of the same bank. Pictures of several sizes, half of them compressed.
#include "tests/core/ContainerFixture.h"
#include "tests/ui/DecodingBanks.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// A w x h picture at depth 32 or 16 with smooth gradients and some noise, as the packer
// stores it (rows top first, little-endian pixels).
Pack::ElementModel Picture(int n, uint16_t w, uint16_t h, uint16_t depth)
{
    Pack::ElementModel e;
    e.head.name = std::to_string(n);
    e.compress = n % 2 == 0;
    e.image.width = w;
    e.image.height = h;
    e.image.depth = depth;
    const uint32_t pitch = ContainerFormat::ImagePitch(w, depth);
    e.data.assign(size_t(pitch) * h, 0);
    uint32_t noise = 12345u + uint32_t(n);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = e.data.data() + size_t(y) * pitch;
        for (int x = 0; x < w; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const uint32_t r = (x * 255 / w) & 0xFF, g = (y * 255 / h) & 0xFF;
            const uint32_t b = ((x + y) * 2 + (noise >> 29)) & 0xFF;
            if (depth == 32) {
                p[x * 4] = uint8_t(b);
                p[x * 4 + 1] = uint8_t(g);
                p[x * 4 + 2] = uint8_t(r);
            } else {
                const uint16_t v = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
                p[x * 2] = uint8_t(v);
                p[x * 2 + 1] = uint8_t(v >> 8);
            }
        }
    }
    return e;
}

// The bank file, opened once by each reader: the raw one first, then the decoding one.
struct Banks {
    BankLibrary library;
    AppContainerReader raw{nullptr};
    AppContainerReader decoding{nullptr};
    CImageBank* rawBank = nullptr;
    CImageBank* decodingBank = nullptr;

    explicit Banks(uint16_t depth)
    {
        static const struct {
            uint16_t w, h;
        } sizes[] = {{320, 240}, {160, 120}, {64, 64}, {32, 32}, {640, 48}, {100, 100}};
        Pack::BankModel bank = MakeBank(ContainerFormat::kBankPictures, "Pictures", {});
        for (int n = 0; n < 36; ++n)
            bank.elements.emplace_back(Picture(n, sizes[n % 6].w, sizes[n % 6].h, depth));
        const std::string path =
            WriteContainerFile("picture_bank_" + std::to_string(depth) + ".bin", MakeApp("App", {bank}));
        SetImageBankMaker(nullptr);
        if (raw.Open(nullptr, path.c_str(), false) == 0)
            rawBank = dynamic_cast<CImageBank*>(raw.FindBank(ContainerFormat::kBankPictures));
        RegisterSurfaceImageBank();
        if (decoding.Open(nullptr, path.c_str(), false) == 0)
            decodingBank = dynamic_cast<CSurfaceImageBank*>(decoding.FindBank(ContainerFormat::kBankPictures));
        if (decodingBank)
            decodingBank->SetDepth(depth);
    }
};

void LoadAll(benchmark::State& state, CImageBank* bank)
{
    if (!bank) {
        state.SkipWithError("the bank could not be read");
        return;
    }
    for (auto _ : state) {
        bank->UnloadAll();
        for (uint32_t i = 0; i < bank->GetCount(); ++i)
            if (!bank->LoadElement(i, 0)) {
                state.SkipWithError("a picture did not load");
                return;
            }
    }
}

void BM_DecodeIntoSurfaces(benchmark::State& state)
{
    Banks banks(static_cast<uint16_t>(state.range(0)));
    LoadAll(state, banks.decodingBank);
}
BENCHMARK(BM_DecodeIntoSurfaces)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_RawReader(benchmark::State& state)
{
    Banks banks(static_cast<uint16_t>(state.range(0)));
    LoadAll(state, banks.rawBank);
}
BENCHMARK(BM_RawReader)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
