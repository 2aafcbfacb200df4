// What every scene fuzz target does after its load: the world saved as a binary scene into
// memory and loaded again into a fresh world.
#pragma once

#include <cstdlib>

#include "core/MemoryInputStream.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DWorld.h"
#include "render/LAPICLBK.h"
#include "scenefiles/QsbScene.h"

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
