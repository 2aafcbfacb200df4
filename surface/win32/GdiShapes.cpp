// The shapes' GDI services: solid pens and brushes on a device context, clipped to the
// surface's clip rectangle.
#include "surface/ShapePlatform.h"

#include <windows.h>

#include <vector>

namespace ShapePlatform {

namespace {

// Narrows the context's clip region to clip for the lifetime of the object, then restores it.
class ClipScope {
public:
    ClipScope(HDC dc, const SurfaceRect& clip) : m_dc(dc), m_saved(SaveDC(dc))
    {
        IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    }
    ~ClipScope()
    {
        if (m_saved) RestoreDC(m_dc, m_saved);
    }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    HDC m_dc;
    int m_saved;
};

} // namespace

bool DrawShape(DCHandle handle, const SurfaceRect& clip, ShapeKind kind, const int32_t* coords,
               int count, uint32_t fillColor, bool fill, int penWidth, uint32_t penColor)
{
    HDC dc = static_cast<HDC>(handle);
    ClipScope scope(dc, clip);
    HPEN pen = CreatePen(PS_SOLID, penWidth, penColor);
    HBRUSH brush = CreateSolidBrush(fillColor);
    HGDIOBJ oldBrush, oldPen;
    if (fill) {
        oldBrush = SelectObject(dc, brush);
        oldPen = SelectObject(dc, penWidth ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
    } else {
        oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        oldPen = SelectObject(dc, pen);
    }
    BOOL ok = FALSE;
    switch (kind) {
    case kEllipse: ok = Ellipse(dc, coords[0], coords[1], coords[2], coords[3]); break;
    case kRectangle: ok = Rectangle(dc, coords[0], coords[1], coords[2], coords[3]); break;
    case kPolygon: {
        std::vector<POINT> points(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) points[i] = POINT{coords[2 * i], coords[2 * i + 1]};
        ok = Polygon(dc, points.data(), count);
        break;
    }
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    return ok != FALSE;
}

bool DrawLine(DCHandle handle, const SurfaceRect& clip, int x1, int y1, int x2, int y2, int width,
              uint32_t color)
{
    HDC dc = static_cast<HDC>(handle);
    ClipScope scope(dc, clip);
    HPEN pen = CreatePen(PS_SOLID, width, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    const BOOL ok = LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
    return ok != FALSE;
}

bool FillSolid(DCHandle handle, int left, int top, int right, int bottom, uint32_t color)
{
    HBRUSH brush = CreateSolidBrush(color);
    if (!brush) return false;
    const RECT r{left, top, right, bottom};
    const int ok = ::FillRect(static_cast<HDC>(handle), &r, brush);
    DeleteObject(brush);
    return ok != 0;
}

} // namespace ShapePlatform
