// A render-API driver: it makes and destroys the scene objects of its kind. Only the point
// operations exist so far; the other operations take their places in between as they come.
#pragma once

#include "engine3d/L3DPoint.h"

class LAPICLBK {
public:
    LAPICLBK() = default;
    virtual ~LAPICLBK() = default;
    LAPICLBK(const LAPICLBK&) = delete;
    LAPICLBK& operator=(const LAPICLBK&) = delete;

    virtual L3DPoint* CreatePoint(float x, float y, float z, float u1, float v1, float u2, float v2)
    {
        L3DPoint* point = new L3DPoint;
        point->SetValues(x, y, z, u1, v1, u2, v2);
        return point;
    }
    virtual void DestroyPoint(L3DPoint* point) { delete point; }
};
