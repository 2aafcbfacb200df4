// Fuzz target of the JPEG reader.
#include "FuzzDecode.h"

#include "surface/filters/JpegFlt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CJpegFlt filter;
    FuzzDecode(filter, data, size);
    return 0;
}
