/*
 * Forwards texture lookups and change notices through two shared function pointers that start
 * null; with no hook or a null texture, the result is null or nothing happens.
 */
#include "ui/TextureSurfaceLookup.h"

namespace {

TextureSurfaceLookup g_lookup = nullptr;
TextureChangedHook g_changed = nullptr;

}  // namespace

void SetTextureSurfaceLookup(TextureSurfaceLookup lookup) { g_lookup = lookup; }

CISurface* SurfaceOfTexture(CIBaseClassImpl* texture) { return g_lookup && texture ? g_lookup(texture) : nullptr; }

void SetTextureChangedHook(TextureChangedHook hook) { g_changed = hook; }

void NotifyTextureChanged(CIBaseClassImpl* texture)
{
    if (g_changed && texture)
        g_changed(texture);
}
