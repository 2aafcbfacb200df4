/*
 * Reads the time from an installed function, or from the render platform without one.
 */
#include "script3d/Clock3D.h"

#include "render/RenderPlatform.h"

namespace {

uint32_t (*g_clock)() = nullptr;

}  // namespace

uint32_t Now3D() { return g_clock ? g_clock() : GetRenderPlatform().milliseconds(); }

void SetClock3D(uint32_t (*clock)()) { g_clock = clock; }
