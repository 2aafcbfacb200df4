// Fuzz target: any bytes loaded as a structured-text scene into a fresh world (whole, then as
// a single object named by the input), saved back as a binary scene into memory and loaded
// again.
#include "SaveAndReload.h"
#include "scenefiles/QspScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadWholeAndOneThenSaveAndReload<QspContext>(data, size, LoadWorldQSP, LoadObjectQSP);
    return 0;
}
