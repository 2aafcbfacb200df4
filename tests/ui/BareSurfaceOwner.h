// Test aid: the window of a surface, a handle and nothing behind it.
#pragma once

#include "ui/CISurface.h"

class BareSurfaceOwner : public ISurfaceOwner {
public:
    CIBaseClassImpl* OwnerObject() override { return nullptr; }
    void* OwnerWindowHandle() override { return this; }
    void OwnerSetTextColor(uint32_t) override {}
    void OwnerSetBackColor(uint32_t) override {}
    void OwnerClientSize(int32_t* width, int32_t* height) override { *width = *height = 0; }
    void OwnerSurfaceGone() override {}
};
