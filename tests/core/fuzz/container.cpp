// Fuzz target: the container reader over arbitrary files, then every element loaded and
// streamed.
#include "core/AppContainer.h"
#include "core/ImageBank.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// One path per process, made on first use: parallel fuzzers stay apart, and each input replaces
// the one before.
const std::string& FuzzFile()
{
    static const std::string path = "/tmp/fuzz_container_" + std::to_string(getpid()) + ".bin";
    return path;
}

void Touch(CBank& bank)
{
    for (uint32_t i = 0; i < bank.GetCount(); ++i) {
        CElement* e = bank.GetElement(i);
        if (!e)
            continue;
        // Opened before the element is loaded. Even indexes pass false and odd ones true, so a
        // bank of two elements already covers both.
        if (auto s = e->OpenStream(i & 1)) {
            uint8_t buffer[64];
            s->ReadBlock(buffer, sizeof buffer);
        }
        bank.LoadElement(i, 0);
        bank.UnloadElement(i);
    }
    if (auto* images = dynamic_cast<CImageBank*>(&bank)) {
        ContainerFormat::PaletteBytes palette;
        // Asked for without looking at the count, so that image banks with no stored palette are
        // tried as well.
        images->ReadStoredPalette(0, palette);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(FuzzFile().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    AppContainerReader reader(nullptr);
    // The parity of the input's size picks the last argument: 7 bytes pass true, 8 pass false. A
    // failed open ends the input normally.
    if (reader.Open(nullptr, FuzzFile().c_str(), (size & 1) != 0) != 0)
        return 0;
    for (const auto& section : reader.GetSections())
        for (const auto& bank : section->GetBanks()) {
            Touch(*bank);
            // Looks an element up by the name it reports itself, which may be any bytes from the
            // file. Element 0 may be absent, hence the check.
            if (CElement* e = bank->GetElement(0))
                reader.FindElementByName(e->FullName().c_str(), bank->GetType(), true);
        }
    return 0;
}
