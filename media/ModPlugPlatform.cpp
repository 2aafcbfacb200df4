/*
 * Holds the replaceable ModPlug platform; while none is set, the getter returns the default.
 */
#include "media/ModPlugPlatform.h"

namespace {
ModPlugPlatform* g_platform = nullptr;
}

ModPlugPlatform* GetModPlugPlatform() { return g_platform ? g_platform : GetDefaultModPlugPlatform(); }

void SetModPlugPlatform(ModPlugPlatform* platform) { g_platform = platform; }
