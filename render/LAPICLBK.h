// A render-API driver: it makes and destroys the renderers and the scene objects of its kind.
// The operations the scene model calls exist so far, in their slot order; the others take their
// places in between as they come.
#pragma once

#include "engine3d/L3DPoint.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LSprite.h"
#include "engine3d/LTexture.h"
#include "render/LRenderAPICLBK.h"

class LAPICLBK {
public:
    LAPICLBK() = default;
    virtual ~LAPICLBK() = default;
    LAPICLBK(const LAPICLBK&) = delete;
    LAPICLBK& operator=(const LAPICLBK&) = delete;

    virtual LSprite* CreateSprite(L3DWorld* world, LCLBKObject* callback)
    {
        return new LSprite(world, callback);  // owned by the caller, destroyed through DestroySprite
    }
    virtual LRenderAPICLBK* CreateRenderer(L3DWorld*) { return nullptr; }
    virtual L3DPoint* CreatePoint(float x, float y, float z, float u1, float v1, float u2, float v2)
    {
        L3DPoint* point = new L3DPoint;  // owned by the caller, destroyed through DestroyPoint
        point->SetValues(x, y, z, u1, v1, u2, v2);
        return point;
    }
    // The kind argument is not used.
    virtual LPolygon* CreatePolygon(L3DObject* owner, int32_t, void*) { return new LPolygon(owner); }
    virtual LTexture* CreateTexture(L3DWorld* world, const char* name, LCLBKObject* callback)
    {
        return new LTexture(world, name, callback);
    }
    virtual void DestroyRenderer(LRenderAPICLBK* renderer) { delete renderer; }
    virtual void DestroyPoint(L3DPoint* point) { delete point; }
    virtual void DestroyPolygon(LPolygon* polygon) { delete polygon; }
    virtual void DestroyTexture(LTexture* texture) { delete texture; }
    virtual void DestroySprite(LSprite* sprite) { delete sprite; }
};
