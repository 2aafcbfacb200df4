/*
 * Keeps the installed disk search in one process-wide pointer, null until set.
 */
#include "script3d/TextureDisk.h"

namespace {

TextureDirectory* g_disk = nullptr;

}  // namespace

TextureDirectory* GetTextureDisk() { return g_disk; }

void SetTextureDisk(TextureDirectory* disk) { g_disk = disk; }
