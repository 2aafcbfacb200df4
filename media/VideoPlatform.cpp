/*
 * Keeps one unowned, program-wide platform pointer that falls back to the default when null.
 */
#include "media/VideoPlatform.h"

namespace {
VideoPlatform* g_platform = nullptr;
}

VideoPlatform* GetVideoPlatform() { return g_platform ? g_platform : GetDefaultVideoPlatform(); }

void SetVideoPlatform(VideoPlatform* platform) { g_platform = platform; }
