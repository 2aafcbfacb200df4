// Compiles arbitrary text and runs what compiles, with a statement budget and a clock that
// runs fast, so that loops and waits end: any input must end in a normal end or a script error.
#include "core/BuiltinClassNames.h"
#include "core/CTokenInfos.h"
#include "core/HostPlatform.h"
#include "core/Interpretor.h"
#include "core/Program.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

class FastClock final : public IHostPlatform {
public:
    uint32_t now = 0;
    uint32_t Now() override { return now += 997; }
    bool IsMessageWaiting() override { return false; }
    bool TakeMessage(HostMessage&) override { return true; }
    void DeliverMessage(const HostMessage&) override {}
    void WaitForInput(uint32_t milliseconds) override { now += milliseconds; }
    void GiveUpTimeSlice() override {}
    void ShowErrorBox(const char*, const char*) override {}
    bool GetSystemErrorText(uint32_t, char* buffer, size_t size) override
    {
        if (size)
            buffer[0] = 0;
        return false;
    }
    uint32_t GetLastSystemError() override { return 0; }
    void GetProgramFolder(char* buffer, size_t size) override { std::strncpy(buffer, "", size); }
    void* LoadModPlug() override { return nullptr; }
    void FreeModPlug(void*) override {}
    void DeleteTemporaryFile(const char*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FastClock clock;
    static bool ready = [] {
        SetHostPlatform(&clock);
        RegisterProgramClass();
        return true;
    }();
    (void)ready;
    CInterpretor interpretor(nullptr);
    interpretor.InitCore("a b", BuiltinClassNames, kBuiltinClassNameCount);
    interpretor.SetStatementBudget(20000);
    CTokenInfos program;
    program.Compile(reinterpret_cast<const char*>(data), size, SOURCE_Copied | SOURCE_MainCode,
                    "Fuzz://Sources/Main", 1);
    interpretor.LoadSources(&program);
    return 0;
}
