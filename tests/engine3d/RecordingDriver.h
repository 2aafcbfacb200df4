// A render-API driver that counts the points it makes and destroys and the sprites it destroys,
// for the geometry tests.
#pragma once

#include "engine3d/L3DWorld.h"
#include "engine3d/LAPICLBK.h"

class RecordingDriver : public LAPICLBK {
public:
    L3DPoint* CreatePoint(float x, float y, float z, float u1, float v1, float u2, float v2) override
    {
        ++pointsCreated;
        return LAPICLBK::CreatePoint(x, y, z, u1, v1, u2, v2);
    }
    void DestroyPoint(L3DPoint* point) override
    {
        ++pointsDestroyed;
        LAPICLBK::DestroyPoint(point);
    }
    void DestroySprite(LSprite* sprite) override
    {
        ++spritesDestroyed;
        LAPICLBK::DestroySprite(sprite);
    }

    // 1: objects draw through their material caches.
    int IsAccelerated() const override { return accelerated; }

    int accelerated = 0;
    int pointsCreated = 0;
    int pointsDestroyed = 0;
    int spritesDestroyed = 0;
};

// A world whose driver records.
struct RecordingWorld {
    RecordingWorld() { world.driver = &driver; }
    RecordingDriver driver;
    L3DWorld world;
};
