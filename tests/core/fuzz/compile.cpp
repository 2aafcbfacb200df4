// Compiles arbitrary text as one main-code source, with every built-in class enabled; any
// input must end in a stream or a script error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/BuiltinClassNames.h"
#include "core/CIError.h"
#include "core/ScriptCompiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScriptCompiler* compiler = [] {
        auto* c = new ScriptCompiler(nullptr);
        c->BuildClassRegistry(BuiltinClassNames, kBuiltinClassNameCount);
        return c;
    }();
    // The first byte chooses the source flags (control characters end the text, main code).
    uint32_t flags = SOURCE_Copied;
    if (size > 0) {
        flags |= data[0] & (SOURCE_ControlEndsText | SOURCE_MainCode);
        ++data;
        --size;
    }
    CTokenInfos program;
    program.Compile(reinterpret_cast<const char*>(data), size, flags, "fuzz", 1);
    try {
        compiler->Link(program);
        // Every record of a compiled stream lies inside it, and it ends with the end record.
        const uint8_t* s = program.GetStream();
        uint32_t at = 0;
        while (RecordAt(s, at)->kind != TK_End) {
            if (RecordAt(s, at)->length < 4 || at + RecordAt(s, at)->length + 4 > program.GetStreamLength())
                __builtin_trap();
            at += RecordAt(s, at)->length;
        }
        if (at + 4 != program.GetStreamLength())
            __builtin_trap();
    } catch (CIError* error) {
        CQZException::Delete(error);
    }
    return 0;
}
