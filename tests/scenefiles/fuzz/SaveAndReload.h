// What every scene fuzz target does after its load: the world saved as a binary scene into
// memory and loaded again into a fresh world.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/MemoryInputStream.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LAPICLBK.h"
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

// The bytes loaded into a fresh world as a whole scene (sections chosen by the last byte), then
// as the single object named by the middle byte, then saved and loaded again.
template <class Context>
void LoadWholeAndOneThenSaveAndReload(const uint8_t* data, size_t size,
                                      int (*loadWorld)(Context&, InputStream*, L3DWorld*, uint32_t,
                                                       SceneLoadResult*),
                                      L3DObject* (*loadObject)(Context&, InputStream*, L3DWorld*, const char*))
{
    LAPICLBK driver;
    L3DWorld world;
    world.driver = &driver;
    MemoryInputStream s;
    s.SetData(data, uint32_t(size));
    Context context;
    SceneLoadResult result;
    const uint32_t mask = size ? 0xFFFE & ~(uint32_t(data[size - 1] & 0x18) ^ 0x18) : 0xFFFE;
    loadWorld(context, &s, &world, mask, &result);
    s.Seek(0, 0);
    const std::string name = size > 2 ? std::string(1, char(data[size / 2])) : "";
    Context single;
    loadObject(single, &s, &world, name.c_str());
    SaveAndReload(world);
}
