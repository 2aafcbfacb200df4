// The world as the geometry uses it: the render-API driver that makes its points.
#pragma once

class LAPICLBK;

class L3DWorld {
public:
    LAPICLBK* driver = nullptr;  // not owned
};
