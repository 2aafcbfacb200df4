// Plain shapes, lines and flood fill of the surface handle.
#include "surface/SurfaceShapes.h"

#include "surface/Palette.h"
#include "surface/ShapePlatform.h"
#include "surface/SurfaceRef.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

// One horizontal and one vertical bit can be set together, so a point left of and above the bounds
// has code 5. ClipLine relies on separate bits: an OR of 0 means both ends are inside, and a
// nonzero AND means both lie beyond the same edge.
enum : int { kOutLeft = 1, kOutRight = 2, kOutTop = 4, kOutBottom = 8 };

// The bounds count as inside: with left 0 and right 10, x = 10 adds no bit and x = 11 adds
// kOutRight.
int OutCode(int x, int y, int left, int top, int right, int bottom)
{
    int code = 0;
    if (x < left) code |= kOutLeft;
    else if (x > right) code |= kOutRight;
    if (y < top) code |= kOutTop;
    else if (y > bottom) code |= kOutBottom;
    return code;
}

} // namespace

// Moves one outside end per turn onto an edge it lies beyond, then tests again. With bounds 0, 0,
// 10, 10 the line (-5, 0) to (5, 10) starts at code kOutLeft, gets y = 0 + 10 * 5 / 10 = 5 and
// becomes (0, 5) to (5, 10). The ends are changed in place, possibly also when the answer is
// false.
bool ClipLine(int& x1, int& y1, int& x2, int& y2, int left, int top, int right, int bottom)
{
    int c1 = OutCode(x1, y1, left, top, right, bottom);
    int c2 = OutCode(x2, y2, left, top, right, bottom);
    for (;;) {
        if (!(c1 | c2)) return true;
        if (c1 & c2) return false;
        const int c = c1 ? c1 : c2;
        // 64-bit products: the differences of two 32-bit coordinates may overflow 32 bits.
        const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
        int64_t x, y;
        // The divisor cannot be 0 here: the AND test above has ruled out both ends lying beyond
        // this edge, so their y values differ. The same holds for dx in the left and right cases.
        if (c & kOutTop) {
            x = x1 + dx * (top - y1) / dy;
            y = top;
        } else if (c & kOutBottom) {
            x = x1 + dx * (bottom - y1) / dy;
            y = bottom;
        } else if (c & kOutRight) {
            y = y1 + dy * (right - x1) / dx;
            x = right;
        } else {
            y = y1 + dy * (left - x1) / dx;
            x = left;
        }
        // The codes cannot be equal at this point, since equal nonzero codes would have failed the
        // AND test, so this comparison tells reliably which end was moved.
        if (c == c1) {
            x1 = static_cast<int>(x);
            y1 = static_cast<int>(y);
            c1 = OutCode(x1, y1, left, top, right, bottom);
        } else {
            x2 = static_cast<int>(x);
            y2 = static_cast<int>(y);
            c2 = OutCode(x2, y2, left, top, right, bottom);
        }
    }
}

// The odd pixel of an even pen goes to the left and top: pen 4 turns {0, 0, 10, 10} into {2, 2, 9,
// 9}, while pen 1 changes nothing.
void InsetForPen(int32_t* rect, int penWidth)
{
    rect[0] += penWidth / 2;
    rect[1] += penWidth / 2;
    rect[2] -= (penWidth - 1) / 2;
    rect[3] -= (penWidth - 1) / 2;
}

namespace {

// The clip rectangle in the coordinates the surface's device context uses.
SurfaceRect DCClip(cSurfaceRef* ref, const SurfacePoint& shift)
{
    int x, y, w, h;
    ref->GetClipRect(&x, &y, &w, &h);
    // Turns position and size into edges. A clip of 50 x 40 at (10, 10) with shift (10, 10)
    // becomes {0, 0, 50, 40}. The shift must be the one applied to the shape's points, or clip and
    // shape would drift apart.
    return SurfaceRect{x - shift.x, y - shift.y, x + w - shift.x, y + h - shift.y};
}

// What the device context needs subtracted from handle coordinates: nothing when the surface
// applies the origin to its context itself.
SurfacePoint DCShift(cSurfaceRef* ref)
{
    SurfacePoint o{0, 0};
    if (!ref->Surface()->HasDC()) ref->GetOrigin(&o);
    return o;
}

// Accepts the two corners in either order by sorting them before the shift. The result tells only
// whether a device context was obtained, not what was painted.
bool DrawBox(cSurfaceRef* ref, ShapePlatform::ShapeKind kind, int x1, int y1, int x2, int y2,
             uint32_t fill, int penWidth, uint32_t pen, int doFill)
{
    const SurfacePoint shift = DCShift(ref);
    int32_t r[4] = {std::min(x1, x2) - shift.x, std::min(y1, y2) - shift.y,
                    std::max(x1, x2) - shift.x, std::max(y1, y2) - shift.y};
    DCHandle dc = ref->GetDC();
    if (!dc) {
        ref->SetStatus(kSurfaceMissingArgument);
        return false;
    }
    if (penWidth > 0) InsetForPen(r, penWidth);
    ShapePlatform::DrawShape(dc, DCClip(ref, shift), kind, r, 2, fill, doFill != 0, penWidth, pen);
    ref->ReleaseDC(dc);
    return true;
}

} // namespace

bool cSurfaceRef::GdiEllipse(int x1, int y1, int x2, int y2, uint32_t fill, int penWidth,
                             uint32_t pen, int doFill)
{
    return DrawBox(this, ShapePlatform::kEllipse, x1, y1, x2, y2, fill, penWidth, pen, doFill);
}

// Without a pen there is nothing to outline, so width 0 answers false before a device context is
// requested.
bool cSurfaceRef::DrawEllipse(int x1, int y1, int x2, int y2, int penWidth, uint32_t pen)
{
    return penWidth != 0 && GdiEllipse(x1, y1, x2, y2, 0, penWidth, pen, 0);
}

bool cSurfaceRef::GdiRectangle(int x1, int y1, int x2, int y2, uint32_t fill, int penWidth,
                               uint32_t pen, int doFill)
{
    // A fill without outline needs no device context here. Corners become position and size: (10,
    // 20) and (4, 5) give a 6 x 15 area at (4, 5).
    if (doFill && penWidth == 0) {
        const int left = std::min(x1, x2), top = std::min(y1, y2);
        return FillRect(left, top, std::max(x1, x2) - left, std::max(y1, y2) - top, fill);
    }
    return DrawBox(this, ShapePlatform::kRectangle, x1, y1, x2, y2, fill, penWidth, pen, doFill);
}

bool cSurfaceRef::DrawRectangle(int x1, int y1, int x2, int y2, int penWidth, uint32_t pen)
{
    return penWidth != 0 && GdiRectangle(x1, y1, x2, y2, 0, penWidth, pen, 0);
}

// The shift is written into the caller's array, also when no device context is obtained
// afterwards, so the array must not be reused as handle coordinates. Unlike the boxes, the points
// are not inset for the pen.
bool cSurfaceRef::GdiPolygon(int32_t* points, int count, uint32_t fill, int penWidth,
                             uint32_t pen, int doFill)
{
    if (!points || count <= 0) return false;
    const SurfacePoint shift = DCShift(this);
    if (shift.x || shift.y) {
        for (int i = 0; i < count; ++i) {
            points[2 * i] -= shift.x;
            points[2 * i + 1] -= shift.y;
        }
    }
    DCHandle dc = GetDC();
    if (!dc) {
        m_status = kSurfaceMissingArgument;
        return false;
    }
    ShapePlatform::DrawShape(dc, DCClip(this, shift), ShapePlatform::kPolygon, points, count, fill,
                             doFill != 0, penWidth, pen);
    ReleaseDC(dc);
    return true;
}

bool cSurfaceRef::DrawPolygon(int32_t* points, int count, int penWidth, uint32_t pen)
{
    return penWidth != 0 && GdiPolygon(points, count, 0, penWidth, pen, 0);
}

bool cSurfaceRef::DrawLine(int x1, int y1, int x2, int y2, int penWidth, uint32_t color)
{
    // One-pixel lines are plotted directly on the surface; other widths go through the device
    // context.
    if (penWidth == 1) {
        int cx, cy, cw, ch;
        GetClipRect(&cx, &cy, &cw, &ch);
        // Clipping happens in handle coordinates, before the origin is taken off. A line wholly
        // outside counts as success, although nothing is drawn.
        if (!ClipLine(x1, y1, x2, y2, cx, cy, cx + cw, cy + ch)) return true;
        cSurface* s = m_surface;
        const int ox = m_originX, oy = m_originY;
        // The surface knows nothing of the handle's origin: with origin (10, 10), handle point
        // (15, 12) is surface pixel (5, 2).
        WalkLine(x1, y1, x2, y2, [s, ox, oy, color](int x, int y) { s->SetPixel(x - ox, y - oy, color); });
        return true;
    }
    const SurfacePoint shift = DCShift(this);
    DCHandle dc = GetDC();
    if (!dc) {
        m_status = kSurfaceMissingArgument;
        return false;
    }
    ShapePlatform::DrawLine(dc, DCClip(this, shift), x1 - shift.x, y1 - shift.y, x2 - shift.x,
                            y2 - shift.y, penWidth, color);
    ReleaseDC(dc);
    return true;
}

namespace {

// A span, ends included, on row y from which the fill continues to row y + dy.
struct FillSegment {
    int32_t y, left, right, dy;
};

// The colour a surface really stores for a colour value.
uint32_t StoredColor(cSurface* s, uint32_t color)
{
    // SeedFill compares the colour with pixels read back, so it needs the stored form. For
    // 0x123457 that is 0x103050 at depth 15 and 0x103450 at depth 16, where green keeps one more
    // bit.
    switch (s->Depth()) {
    case 8: return s->IndexToColor(s->ColorToIndex(color));
    case 15: return color & 0xF8F8F8;
    case 16: return color & 0xF8FCF8;
    default: return color;
    }
}

// The limit applies to the channels separately, not to their sum: with t = 10, (100, 100, 100)
// matches (110, 90, 100) but not (111, 100, 100).
bool WithinTolerance(uint32_t a, uint32_t b, int t)
{
    return std::abs(static_cast<int>(ColorR(a)) - static_cast<int>(ColorR(b))) <= t &&
           std::abs(static_cast<int>(ColorG(a)) - static_cast<int>(ColorG(b))) <= t &&
           std::abs(static_cast<int>(ColorB(a)) - static_cast<int>(ColorB(b))) <= t;
}

// The seed fill of Heckbert's "A Seed Fill Algorithm" (Graphics Gems, 1990). The segment stack
// grows as needed, so a large area is never left half filled; answers false only when the
// stack cannot grow.
class SeedFill {
public:
    // The source decides which pixels belong to the area and the target receives the paint; they
    // may be the same surface. Both need the same size, as one map serves both, and the colour
    // must be in stored form.
    SeedFill(cSurface* source, cSurface* target, uint32_t seedColor, uint32_t color, int tolerance)
        : m_source(source), m_target(target), m_seed(seedColor), m_color(color), m_tolerance(tolerance)
    {
    }

    bool Run(int x, int y)
    {
        try {
            m_stack.reserve(10000);
            m_filled.assign(static_cast<size_t>(m_source->Width()) * m_source->Height(), false);
            // The second push is popped first and scans the seed row y itself; the first then
            // continues on row y + 1.
            Push(y, x, x, 1);
            Push(y + 1, x, x, -1);
            while (!m_stack.empty()) {
                const FillSegment seg = m_stack.back();
                m_stack.pop_back();
                Scan(seg);
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

private:
    // Drops segments whose next row is off the surface, so Scan has only x to check.
    void Push(int y, int left, int right, int dy)
    {
        if (y + dy >= 0 && y + dy < m_source->Height()) m_stack.push_back({y, left, right, dy});
    }

    // The order matters: c and t are used only after their reads succeed, and the map is indexed
    // only after the source read.
    bool CanFill(int x, int y)
    {
        uint32_t c, t;
        // The filled map keeps a pixel that does not read back as the fill colour from being
        // filled again and again.
        return m_source->GetPixel(x, y, &c) &&
               !m_filled[static_cast<size_t>(y) * m_source->Width() + x] &&
               WithinTolerance(c, m_seed, m_tolerance) && m_target->GetPixel(x, y, &t) &&
               t != m_color;
    }

    void Fill(int x, int y)
    {
        m_filled[static_cast<size_t>(y) * m_source->Width() + x] = true;
        m_target->SetPixel(x, y, m_color);
    }

    // Scans the row next to a parent span. Take span 5 to 8 on row 3 with dy 1, and row 4 open
    // from 3 to 10: it fills 3 to 10, pushes that run onwards to row 5, and sends 3 to 4 and 9 to
    // 10 back to row 3, where the parent span did not reach.
    void Scan(const FillSegment& seg)
    {
        const int x1 = seg.left, x2 = seg.right, dy = seg.dy, y = seg.y + dy;
        const int maxX = m_source->Width() - 1;
        int x = x1;
        for (; x >= 0 && CanFill(x, y); --x) Fill(x, y);
        int l = x1;
        // True when the pixel at x1 could not be filled; the loop below then starts by looking for
        // the next open pixel.
        bool skip = x >= x1;
        if (!skip) {
            l = x + 1;
            if (l < x1) Push(y, l, x1 - 1, -dy);
            x = x1 + 1;
        }
        do {
            if (!skip) {
                for (; x <= maxX && CanFill(x, y); ++x) Fill(x, y);
                Push(y, l, x - 1, dy);
                if (x > x2 + 1) Push(y, x2 + 1, x - 1, -dy);
            }
            skip = false;
            // The pixel at x is blocked or past the span, so the search starts one further and
            // stops at the next run under the parent.
            for (++x; x <= x2 && !CanFill(x, y); ++x) {
            }
            l = x;
        } while (x <= x2);
    }

    cSurface* m_source;
    cSurface* m_target;
    uint32_t m_seed, m_color;
    int m_tolerance;
    std::vector<FillSegment> m_stack;
    std::vector<bool> m_filled;
};

} // namespace

// Also answers false, with the status untouched, when the start pixel cannot be read or already
// has the fill colour.
bool cSurfaceRef::FloodFill(int x, int y, uint32_t color, int smooth, int tolerance, int,
                            int effect, uint32_t param)
{
    x -= m_originX;
    y -= m_originY;
    cSurface* s = m_surface;
    const uint32_t c = StoredColor(s, color);
    uint32_t seed;
    if (!s->GetPixel(x, y, &seed) || c == seed) return false;
    std::unique_ptr<cSurface> temporary;
    cSurface* target = s;
    // With an effect parameter the area is first painted on a surface cleared to 0 and blitted
    // afterwards. Colour 0 could not be told from that background, so it is filled directly,
    // without the effect.
    if (c != 0 && param != 0) {
        temporary.reset(s->CreateCompatible(s->Width(), s->Height()));
        if (!temporary) {
            m_status = kSurfaceCreateFailed;
            return false;
        }
        int cx, cy, cw, ch;
        s->GetClipRect(&cx, &cy, &cw, &ch);
        // Gives the temporary the same limits as the surface, in surface coordinates without the
        // origin.
        temporary->SetClipRect(cx, cy, cw, ch);
        temporary->FillRectRaw(0, 0, temporary->Width(), temporary->Height(), 0);
        target = temporary.get();
    }
    SeedFill fill(s, target, seed, c, tolerance);
    // If memory runs out, a temporary is discarded with the surface unchanged, but pixels filled
    // directly stay.
    if (!fill.Run(x, y)) {
        m_status = kSurfaceCreateFailed;
        return false;
    }
    if (temporary)
        temporary->Blit(s, 0, 0, 0, 0, s->Width(), s->Height(), 1, effect, param, smooth);
    return true;
}
