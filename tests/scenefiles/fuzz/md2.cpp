// Fuzz target: any bytes loaded as an MD2 model into a fresh world, twice through one reader,
// then saved as a binary scene and loaded again.
#include "SaveAndReload.h"
#include "scenefiles/CMD2File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadTwiceThenSaveAndReload<CMD2File>(data, size);
    return 0;
}
