// Fuzz target of the FLI and FLC reader: header, colours and up to 64 frames.
#include "FuzzDecode.h"

#include "surface/filters/FliFlt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFliFlt filter;
    FuzzDecode(filter, data, size, 64);
    return 0;
}
