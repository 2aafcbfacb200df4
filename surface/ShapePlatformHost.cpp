// The shapes' GDI services in the portable build: there are no device contexts.
#ifndef _WIN32

#include "surface/ShapePlatform.h"

namespace ShapePlatform {

bool DrawShape(DCHandle, const SurfaceRect&, ShapeKind, const int32_t*, int, uint32_t, bool, int,
               uint32_t)
{
    return false;
}

bool DrawLine(DCHandle, const SurfaceRect&, int, int, int, int, int, uint32_t) { return false; }

bool FillSolid(DCHandle, int, int, int, int, uint32_t) { return false; }

} // namespace ShapePlatform

#endif
