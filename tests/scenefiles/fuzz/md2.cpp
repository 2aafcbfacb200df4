// Fuzz target: any bytes loaded as an MD2 model into a fresh world, twice through one reader.
#include <cstdint>
#include <memory>

#include "core/MemoryInputStream.h"
#include "engine3d/L3DWorld.h"
#include "render/LAPICLBK.h"
#include "scenefiles/CMD2File.h"
#include "scenefiles/SceneLoadResult.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LAPICLBK driver;
    L3DWorld world;
    world.driver = &driver;
    SceneLoadResult result;
    CMD2File reader(nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        auto s = std::make_unique<MemoryInputStream>();
        s->SetData(data, uint32_t(size));
        reader.Load(&world, std::move(s), pass ? "Again" : nullptr, &result);
    }
    return 0;
}
