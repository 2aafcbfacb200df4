// Fuzz target: the Serial class receiving from a port whose bytes are the input. The first
// byte picks the mode and the order of the receives; each Binary may hold no more bytes than
// the port delivered.
#include "core/BuiltinClassNames.h"
#include "core/CTokenInfos.h"
#include "core/HostPlatform.h"
#include "core/Interpretor.h"
#include "core/Program.h"
#include "tests/core/fuzz/FastClockPlatform.h"
#include "system/CIBinary.h"
#include "system/CISerial.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The port opener is a plain function that receives only a name, so the bytes reach the port
// through these three variables. The entry point sets them before the script opens its port, and
// inputAt must never pass inputSize, or the subtraction in Read would wrap.
const uint8_t* input = nullptr;
size_t inputSize = 0;
size_t inputAt = 0;

class InputPort final : public ISerialPort {
public:
    bool SetTimeOut(uint32_t) override { return true; }
    bool GetRate(uint32_t& rate) override
    {
        rate = 9600;
        return true;
    }
    bool SetRate(uint32_t) override { return true; }
    size_t Write(const void*, size_t size) override { return size; }
    size_t Read(void* data, size_t size) override
    {
        // A receive gets at most what is left: with 3 bytes remaining, a request for 8 returns 3,
        // and later ones return 0.
        size_t count = std::min(size, inputSize - inputAt);
        std::memcpy(data, input + inputAt, count);
        inputAt += count;
        return count;
    }
};

std::unique_ptr<ISerialPort> OpenInput(const char*)
{
    return std::make_unique<InputPort>();
}

// The receives a script makes, one per letter of the order it is given.
const char* const Receives[] = {
    "a = s.ReceiveLong();", "a = s.ReceiveDouble();", "a = s.ReceiveString();",
    "r = s.ReceiveBinary(); n = n + r.GetDataSize();", "r = s.ReceiveBinary(5); n = n + r.GetDataSize();",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FastClockPlatform clock;
    // The initialiser of a static runs once per process, so later inputs reuse the platform,
    // classes and opener set here. The clock is static too, because its address is handed over for
    // all runs.
    static bool ready = [] {
        SetHostPlatform(&clock);
        RegisterProgramClass();
        RegisterBinaryClass();
        RegisterSerialClass();
        SetSerialPortOpener(OpenInput);
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    uint8_t choice = data[0];
    // The choice byte is not port data, hence size - 1 as the limit for what may be received.
    input = data + 1;
    inputSize = size - 1;
    inputAt = 0;
    std::string script = "s = New Serial(); s.OpenPort(); s.SetMode(" + std::to_string(1 + (choice & 1)) +
                         "); n = 0;\nfor (k = 0; k < 8; k++) {\n";
    // The shifted value is not masked, so higher bits count too. For a choice of 13 the mode is 2
    // and the indexes are 6 % 5 = 1, (1 + 1) % 5 = 2 and (0 + 2) % 5 = 2: one ReceiveDouble, then
    // two ReceiveString, repeated eight times.
    for (int i = 0; i < 3; ++i)
        script += Receives[((choice >> (1 + 2 * i)) + i) % 5];
    script += "\n}\n";
    CInterpretor interpretor(nullptr);
    interpretor.InitCore("a b", BuiltinClassNames, kBuiltinClassNameCount);
    interpretor.SetStatementBudget(20000);
    CTokenInfos program;
    program.Compile(script.c_str(), script.size(), SOURCE_Copied | SOURCE_MainCode, "Fuzz://Sources/Main", 1);
    interpretor.LoadSources(&program);
    uint32_t symbol;
    if (program.GetIdentifiers().Find("n", symbol)) {
        VariableRecord* received = interpretor.FindVariable(symbol);
        // n sums the sizes of all Binary receives of the run, while the number and string receives
        // draw on the same bytes, so the sum may fall below inputSize but not exceed it. The abort
        // is what makes the fuzzer record the input.
        if (received && received->value.GetInt() > static_cast<int32_t>(inputSize))
            std::abort();
    }
    return 0;
}
