// Fuzz target: any bytes loaded as a 3DS file (meshes, materials, keyframer) into a fresh
// world, twice through one reader, then saved as a binary scene and loaded again.
#include "SaveAndReload.h"
#include "scenefiles/L3dsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadTwiceThenSaveAndReload<L3dsFile>(data, size);
    return 0;
}
