// Fuzz target of the animation file reader: header, chunks and up to 64 frames.
#include "FuzzDecode.h"

#include "surface/filters/AnmFlt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CAnmFlt filter;
    FuzzDecode(filter, data, size, 64);
    return 0;
}
