// Fuzz target of the PNG reader.
#include "FuzzDecode.h"

#include "surface/filters/PngFlt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPngFlt filter;
    FuzzDecode(filter, data, size);
    return 0;
}
