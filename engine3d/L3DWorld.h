// The world as the geometry uses it: the render-API driver that makes its points, and whether
// back faces are culled.
#pragma once

#include <cstdint>

class LAPICLBK;

class L3DWorld {
public:
    LAPICLBK* driver = nullptr;  // not owned
    int32_t culling = 1;
};
