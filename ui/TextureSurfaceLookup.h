// The Surface that a 3D Texture object keeps for its pixels, for the 2D classes that paint on
// a Texture (Animation, Video), and the word that its pixels changed. The 3D classes install
// both; without them no Texture exists.
#pragma once

class CIBaseClassImpl;
class CISurface;

using TextureSurfaceLookup = CISurface* (*)(CIBaseClassImpl* texture);
void SetTextureSurfaceLookup(TextureSurfaceLookup lookup);
// Null when no lookup is installed or the texture keeps none.
CISurface* SurfaceOfTexture(CIBaseClassImpl* texture);

// Tells the texture that its surface's pixels changed, so that it and the views of its world
// show them.
using TextureChangedHook = void (*)(CIBaseClassImpl* texture);
void SetTextureChangedHook(TextureChangedHook hook);
void NotifyTextureChanged(CIBaseClassImpl* texture);
