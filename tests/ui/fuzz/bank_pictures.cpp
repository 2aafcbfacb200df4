// Fuzz target: a bank file of its own read through the decoding picture banks, every element
// decoded into a surface at the bank depth chosen by the first byte, then again at another.
#include "core/Bank.h"
#include "tests/ui/DecodingBanks.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const uint32_t kDepths[] = {32, 24, 16, 15, 8};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const BankLibrary library;
    if (size < 1)
        return 0;
    static const std::string path = "/tmp/fuzz_bank_pictures_" + std::to_string(getpid()) + ".bank";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    std::unique_ptr<CBank> bank = LoadBank(nullptr, path.c_str(), 0, 0);
    if (!bank)
        return 0;
    auto* pictures = dynamic_cast<CSurfaceImageBank*>(bank.get());
    for (int pass = 0; pass < 2; ++pass) {
        if (pictures)
            pictures->SetDepth(kDepths[(data[0] + pass * 3) % 5]);
        for (uint32_t i = 0; i < bank->GetCount(); ++i) {
            CElement* e = bank->GetElement(i);
            if (!e)
                continue;
            bank->LoadElement(i, 0);
            if (auto* picture = dynamic_cast<CSurfaceImageElement*>(e)) {
                uint32_t color;
                if (picture->IsLoaded())
                    picture->GetSurface()->GetPixel(0, 0, &color);
            }
            bank->UnloadElement(i);
        }
    }
    if (pictures)
        for (uint32_t i = 0; i < pictures->GetStoredPaletteCount() && i < 4; ++i)
            pictures->GetSystemPalette(i);
    return 0;
}
