// Fuzz target: a bank file of its own, its directory read and every element loaded and streamed.
#include "core/Bank.h"
#include "core/ImageBank.h"

#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The process number keeps fuzzers running side by side from overwriting each other's file.
    // Within one process the same file is rewritten for each input.
    static const std::string path = "/tmp/fuzz_bank_" + std::to_string(getpid()) + ".bank";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    // LoadBank takes a path, so the input goes through a file, closed first so that all its bytes
    // are on disk. No bank is an ordinary outcome for arbitrary bytes.
    std::unique_ptr<CBank> bank = LoadBank(nullptr, path.c_str(), 0, 0);
    if (!bank)
        return 0;
    for (uint32_t i = 0; i < bank->GetCount(); ++i) {
        CElement* e = bank->GetElement(i);
        if (!e)
            continue;
        bank->LoadElement(i, 0);
        // Streamed once while loaded and once more after unloading, with the other flag, so both
        // states of an element are read.
        if (auto s = e->OpenStream(false)) {
            uint8_t buffer[64];
            s->ReadBlock(buffer, sizeof buffer);
        }
        bank->UnloadElement(i);
        if (auto s = e->OpenStream(true)) {
            uint8_t byte;
            s->ReadByte(&byte);
        }
    }
    if (auto* images = dynamic_cast<CImageBank*>(bank.get())) {
        ContainerFormat::PaletteBytes palette;
        // Four palettes at most, so a file that claims a huge number cannot use up the time for
        // one input.
        for (uint32_t i = 0; i < images->GetStoredPaletteCount() && i < 4; ++i)
            images->ReadStoredPalette(i, palette);
    }
    return 0;
}
