// Fuzz target of the PCX reader.
#include "FuzzDecode.h"

#include "surface/filters/PcxFlt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPcxFlt filter;
    FuzzDecode(filter, data, size);
    return 0;
}
