// Process-wide state of the 2D library: thread registration, the shared null surface, the
// prototype surfaces every new surface is made from, and the default palettes.
#pragma once

#include "surface/Palette.h"

class cSurface;
class cSurfaceRef;

// Every thread that draws registers first; calls nest.
void InitSurfaceLibrary();
void ExitSurfaceLibrary();

// kind: 0 memory, 1 DIB section, 2 display DIB, 3 DIB section or the alternative DirectDraw
// prototype; device: 0 GDI, 2 DirectDraw. Answers whether the prototype has exactly that depth.
bool GetPrototypeSurface(cSurfaceRef** out, int depth, int kind, int device);
cSurfaceRef* GetDisplayPrototype(int depth);

cSurface* GetNullSurface();
bool SurfaceLibraryHasMMX();
const LogPalette& GetDefaultPalette16();
const LogPalette& GetDefaultPalette256();

// Number of threads registered now (the user count).
int SurfaceLibraryUserCount();

// SurfaceLibraryLock.
void LockSurfaceLibrary();
void UnlockSurfaceLibrary();
