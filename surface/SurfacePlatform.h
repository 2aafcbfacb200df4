// The few services the portable 2D library needs from the platform. The Windows build fills
// them with GDI and DirectDraw (surface/win32/); the portable build answers that they are absent.
#pragma once

#include <cstdint>

class cSurface;
struct LogPalette;

namespace SurfacePlatform {

enum PrototypeKind { kDIB, kDisplay, kDirectDraw, kDirectDrawAlt };

// SurfaceLibraryLock: a recursive lock.
void LockLibrary();
void UnlockLibrary();
// 0 for 386/486, 1 for 586, 2 for later processors.
int ProcessorLevel();
// Copies the static colours of a palette-based screen into the default palettes.
void CompleteDefaultPalettes(LogPalette* palette16, LogPalette* palette256);
// A new, uninitialised surface of a platform kind; null where the kind does not exist.
cSurface* NewPrototype(PrototypeKind kind);
// A device-context surface over dc (not owned), or over the screen's when dc is null (owned).
cSurface* NewWindowSurface(void* dc);
bool IsDirectDrawUsable();
void ReleaseThreadDirectDraw();
void* CreateGdiPalette(const LogPalette* lp);
void DeleteGdiPalette(void* palette);

} // namespace SurfacePlatform

// Whether the device-context operations can work at all in this build.
#ifdef _WIN32
inline constexpr bool kSurfaceHasGdi = true;
#else
inline constexpr bool kSurfaceHasGdi = false;
#endif
