// Fuzz target: any bytes loaded as a 3DS file (meshes, materials, keyframer) into a fresh
// world, twice through one reader,
// then saved as a binary scene and loaded again.
#include <cstdint>
#include <memory>

#include "SaveAndReload.h"
#include "scenefiles/L3dsFile.h"
#include "scenefiles/SceneLoadResult.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LAPICLBK driver;
    L3DWorld world;
    world.driver = &driver;
    SceneLoadResult result;
    L3dsFile reader(nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        auto s = std::make_unique<MemoryInputStream>();
        s->SetData(data, uint32_t(size));
        reader.Load(&world, std::move(s), pass ? "Again" : nullptr, &result);
    }
    SaveAndReload(world);
    return 0;
}
