// A world whose plain driver makes points and polygons, and the look-ups the reader tests use.
#pragma once

#include <string>

#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LAPICLBK.h"

struct SceneWorld {
    SceneWorld() { world.driver = &driver; }
    L3DObject* At(int32_t i) const { return world.GetObjectAt(i); }
    int32_t Count() const { return world.GetObjectCount(); }

    LAPICLBK driver;
    L3DWorld world;
};

inline std::string NameOf(const L3DObject* o)
{
    char n[260];
    o->GetName(n, sizeof n);
    return n;
}
