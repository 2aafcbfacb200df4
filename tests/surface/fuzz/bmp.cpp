// Fuzz target of the BMP reader.
#include "FuzzDecode.h"

#include "surface/filters/BmpFlt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CBmpFlt filter;
    FuzzDecode(filter, data, size);
    return 0;
}
