#include "ui/TextureSurfaceLookup.h"

namespace {

TextureSurfaceLookup g_lookup = nullptr;

}  // namespace

void SetTextureSurfaceLookup(TextureSurfaceLookup lookup) { g_lookup = lookup; }

CISurface* SurfaceOfTexture(CIBaseClassImpl* texture) { return g_lookup && texture ? g_lookup(texture) : nullptr; }
