// What the picture members need of windows, which only the Windows build has: the surface of
// a Window object, its handle, and captures of the screen or a window into a surface.
#pragma once

#include "core/Rect.h"

#include <cstdint>

class CIBaseClassImpl;
class CISurface;
class cSurfaceRef;

namespace SurfacePlatform {

// The surface of a Window object; null without one (and always in the portable build).
CISurface* SurfaceOfWindow(CIBaseClassImpl* window);
// The window handle of a Window object; null before it exists.
void* HandleOfWindow(CIBaseClassImpl* window);
// The window's rectangle on the screen; false without it (always in the portable build).
bool WindowRect(void* handle, Rect* out);
// Puts the window at the rectangle, its z-order kept.
void PlaceWindow(void* handle, const Rect& rect);
// Stretches a rectangle of the screen (window false) or of the window's whole rectangle with
// its frame onto target on the surface. source holds x, y, width, height, each 0x80000000 when
// omitted (position 0, 0 and the rest of the screen or window); the position must lie inside.
// 1 when done, else 0.
int Capture(cSurfaceRef* back, bool window, void* handle, const int32_t source[4],
            const Rect& target);

} // namespace SurfacePlatform
