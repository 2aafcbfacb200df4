// The GDI drawing the shapes need, behind a portable interface; the portable build has no
// device contexts, so every call there answers false.
#pragma once

#include "surface/Surface.h"

#include <cstdint>

namespace ShapePlatform {

enum ShapeKind { kEllipse, kRectangle, kPolygon };

// Draws on dc, clipped to clip (dc coordinates), with a solid pen of penWidth and penColor (no
// outline at width 0) and, with fill, a solid brush of fillColor (else no brush). Ellipse and
// rectangle take coords = {left, top, right, bottom}; a polygon takes count (x, y) pairs.
bool DrawShape(DCHandle dc, const SurfaceRect& clip, ShapeKind kind, const int32_t* coords,
               int count, uint32_t fillColor, bool fill, int penWidth, uint32_t penColor);
// MoveToEx / LineTo with a solid pen, clipped to clip.
bool DrawLine(DCHandle dc, const SurfaceRect& clip, int x1, int y1, int x2, int y2, int width,
              uint32_t color);
// GDI FillRect with a solid brush of color.
bool FillSolid(DCHandle dc, int left, int top, int right, int bottom, uint32_t color);

} // namespace ShapePlatform
