/*
 * Hands out the installed keyboard platform, or the system's when none is set, without owning it.
 */
#include "input/KeyboardPlatform.h"

IKeyboardPlatform& SystemKeyboardPlatform();

namespace {
IKeyboardPlatform* g_installed = nullptr;
}

IKeyboardPlatform& GetKeyboardPlatform() { return g_installed ? *g_installed : SystemKeyboardPlatform(); }

void SetKeyboardPlatform(IKeyboardPlatform* platform) { g_installed = platform; }
