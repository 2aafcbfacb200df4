// Fuzz target: any bytes loaded as a binary scene into a fresh world (whole, then as a
// single object named by the input), saved back into memory and loaded again.
#include "SaveAndReload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadWholeAndOneThenSaveAndReload<QsbContext>(data, size, LoadWorldQSB, LoadObjectQSB);
    return 0;
}
