// The platform services of the portable build: no GDI, no DirectDraw. Pixel kinds that need
// Windows (DIB sections, display DIBs) are stood in for by memory surfaces so that prototypes
// of every kind still make working surfaces.
#ifndef _WIN32

#include "surface/Surface.h"
#include "surface/SurfaceKinds.h"
#include "surface/SurfacePlatform.h"
#include "surface/SurfaceRef.h"

#include <mutex>
#include <new>

namespace SurfacePlatform {

namespace {
std::recursive_mutex& Lock()
{
    static std::recursive_mutex lock;
    return lock;
}
} // namespace

void LockLibrary() { Lock().lock(); }
void UnlockLibrary() { Lock().unlock(); }
int ProcessorLevel() { return 2; }
void CompleteDefaultPalettes(LogPalette*, LogPalette*) {}

cSurface* NewPrototype(PrototypeKind kind)
{
    switch (kind) {
    case kDIB:
    case kDisplay: return new (std::nothrow) cMemSurface;
    default: return nullptr;
    }
}

cSurface* NewWindowSurface(void*) { return nullptr; }
bool IsDirectDrawUsable() { return false; }
void ReleaseThreadDirectDraw() {}
void* CreateGdiPalette(const LogPalette*) { return nullptr; }
void DeleteGdiPalette(void*) {}

} // namespace SurfacePlatform

int cSurface::DrawTextDirect(const char*, int, int, int, uint32_t, const SurfaceRect*, uint32_t,
                             FontHandle)
{
    return 0;
}

int cSurface::DrawTextBoxDirect(const char*, int, SurfaceRect*, uint32_t, uint32_t, FontHandle,
                                int, int, int)
{
    return 0;
}

void* cSurfaceRef::CreateIcon(int, int, uint32_t, const SurfacePoint*) { return nullptr; }

#endif
