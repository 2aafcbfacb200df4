// The Surface that a 3D Texture object keeps for its pixels, for the 2D classes that paint on
// a Texture (Animation). The 3D classes install the lookup; without them no Texture exists.
#pragma once

class CIBaseClassImpl;
class CISurface;

using TextureSurfaceLookup = CISurface* (*)(CIBaseClassImpl* texture);
void SetTextureSurfaceLookup(TextureSurfaceLookup lookup);
// Null when no lookup is installed or the texture keeps none.
CISurface* SurfaceOfTexture(CIBaseClassImpl* texture);
