// A world drawn from a camera at the origin looking along +z through a renderer that only
// counts the polygons and cache indices it is handed, for the benchmarks.
#pragma once

#include <cstdint>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LCacheMaterial.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LAPICLBK.h"
#include "engine3d/LRenderAPICLBK.h"

// Counts the polygons and caches drawn.
class CountingRenderer : public LRenderAPICLBK {
public:
    using LRenderAPICLBK::LRenderAPICLBK;
    void DrawMaterialCache(LCacheMaterial* cache, L3DCamera*, L3DObject*) override { indices += cache->indexCount; }
    int64_t polygons = 0;
    int64_t indices = 0;
};

class AcceleratedDriver : public LAPICLBK {
public:
    int IsAccelerated() const override { return accelerated; }
    int accelerated = 0;
};

struct CountingWorld {
    CountingWorld() : renderer(&world, &driver)
    {
        world.driver = &driver;
        camera.SetViewSize(640, 480);
        camera.SetMaxVisibleDistance(4000);
        camera.currentRenderer = &renderer;
        LMaterial* m = world.GetDefaultMaterial();
        m->drawRoutine1 = m->drawRoutine2 = [](LPolygon&, L3DCamera& c) {
            ++static_cast<CountingRenderer*>(c.currentRenderer)->polygons;
        };
    }

    AcceleratedDriver driver;
    L3DWorld world;
    CountingRenderer renderer;
    L3DCamera camera;
};
