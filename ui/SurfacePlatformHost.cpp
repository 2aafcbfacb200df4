// The portable build has no windows to read: no window surfaces and no captures.
#ifndef _WIN32

#include "ui/SurfacePlatform.h"

namespace SurfacePlatform {

CISurface* SurfaceOfWindow(CIBaseClassImpl*) { return nullptr; }
void* HandleOfWindow(CIBaseClassImpl*) { return nullptr; }
int Capture(cSurfaceRef*, bool, void*, const int32_t*, const Rect&) { return 0; }
bool WindowRect(void*, Rect*) { return false; }
void PlaceWindow(void*, const Rect&) {}

} // namespace SurfacePlatform

#endif
