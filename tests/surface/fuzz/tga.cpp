// Fuzz target of the TGA reader.
#include "FuzzDecode.h"

#include "surface/filters/TgaFlt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CTgaFlt filter;
    FuzzDecode(filter, data, size);
    return 0;
}
