// What every scene fuzz target does after its load: the world saved as a binary scene into
// memory and loaded again into a fresh world.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/MemoryInputStream.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DWorld.h"
#include "render/LAPICLBK.h"
#include "scenefiles/QsbScene.h"
#include "scenefiles/SceneLoadResult.h"

inline void SaveAndReload(L3DWorld& world)
{
    MemoryOutputStream out;
    if (!SaveWorldQSB(out, &world, 0xFFFE))
        std::abort();
    LAPICLBK driver;
    L3DWorld again;
    again.driver = &driver;
    MemoryInputStream in;
    in.SetData(out.GetData(), out.GetSize());
    QsbContext context;
    if (!LoadWorldQSB(context, &in, &again, 0xFFFE, nullptr))
        std::abort();
}

// The bytes loaded into a fresh world twice through one reader of that type (the second time
// under a name), then saved and loaded again.
template <class Reader>
void LoadTwiceThenSaveAndReload(const uint8_t* data, size_t size)
{
    LAPICLBK driver;
    L3DWorld world;
    world.driver = &driver;
    SceneLoadResult result;
    Reader reader(nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        auto s = std::make_unique<MemoryInputStream>();
        s->SetData(data, uint32_t(size));
        reader.Load(&world, std::move(s), pass ? "Again" : nullptr, &result);
    }
    SaveAndReload(world);
}
