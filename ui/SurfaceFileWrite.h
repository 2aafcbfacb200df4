// Writing a 2D surface as an image file through an image filter, converted to another depth
// when the filter cannot write the surface's own.
#pragma once

#include <cstdint>

class CImageLoader;
class cSurfaceRef;

// The bit of an image filter's writable-depths mask for a surface depth; 0 for other depths.
uint32_t WritableDepthBit(int depth);
// The surface written through the loader's current filter; with a copy depth other than 0, a
// copy of it at that depth instead. 1 when written.
int WriteSurfaceFile(CImageLoader& loader, const char* path, cSurfaceRef* surface, int copyDepth);
