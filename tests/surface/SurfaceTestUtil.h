// Helpers of the surface tests: library registration per test and small memory surfaces whose
// raw pixels the tests set and read directly.
#pragma once

#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override { InitSurfaceLibrary(); }
    void TearDown() override { ExitSurfaceLibrary(); }
};

// A memory surface of the given depth, every pixel 0.
inline std::unique_ptr<cSurfaceRef> MakeSurface(int depth, int w, int h)
{
    auto ref = std::make_unique<cSurfaceRef>();
    cSurfaceRef* proto = nullptr;
    GetPrototypeSurface(&proto, depth, 0, 0);
    ref->Create(w, h, proto);
    if (ref->IsValid()) ref->Surface()->FillRectRaw(0, 0, w, h, 0);
    return ref;
}

inline uint32_t RawAt(cSurfaceRef& ref, int x, int y)
{
    const SurfaceInfo& info = ref.Surface()->Info();
    uint32_t v = 0;
    std::memcpy(&v, info.At(x, y), info.bytesPerPixel);
    return v;
}

inline void SetRaw(cSurfaceRef& ref, int x, int y, uint32_t v)
{
    const SurfaceInfo& info = ref.Surface()->Info();
    std::memcpy(info.At(x, y), &v, info.bytesPerPixel);
}
