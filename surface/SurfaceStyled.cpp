// Shapes painted with fill styles: the shape is drawn as a white mask on one temporary surface,
// the style paints a second one, the two are ANDed and the result is blitted transparently
// (black skipped) with the caller's effect, so that blending applies to gradients too.
#include "surface/FillStyle.h"
#include "surface/ShapePlatform.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "surface/SurfaceShapes.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace {

// Ellipses, rectangles, polygons and lines are painted here with the colours of a cFillStyle
// instead of a single colour. Ellipses and rectangles go through StyledBox, which clips first.
// Polygons and lines take temporaries as large as their bounding box plus pen. All of them build
// one MaskPainter and hand it a callback that draws the white shape. When a pen and a fill are
// both wanted, the same painter runs twice, pen first, and the mask is cleared in between. The
// final blit carries the caller's effect, parameter and smoothing.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kEffectAnd = 4;

// The two temporaries of one styled drawing and the blit of their result onto the target.
class MaskPainter {
public:
    // Both temporaries come from the same prototype, chosen by the target's depth, so the AND
    // combines surfaces of one format. The mask alone is cleared, because drawing adds white to
    // it, while the style surface is painted by FillSurface before it is read.
    MaskPainter(cSurfaceRef* target, int w, int h, int smooth, int effect, uint32_t param)
        : m_target(target), m_w(w), m_h(h), m_smooth(smooth), m_effect(effect), m_param(param)
    {
        cSurfaceRef* proto = GetDisplayPrototype(target->Depth());
        m_mask.Create(w, h, proto);
        m_style.Create(w, h, proto);
        m_mask.Clear(0);
    }

    // Paints style into the style surface, the mask with drawMask(dc), ANDs them and blits the
    // result at (x, y). False when the mask has no device context.
    template <typename Draw>
    bool Paint(cFillStyle* style, int extentW, int extentH, int x, int y, Draw drawMask)
    {
        // The extent is the size the style is laid out over, which can be larger than the
        // temporary when the shape is clipped.
        style->FillSurface(&m_style, extentW, extentH, 1);
        if (!DrawMask(drawMask)) return false;
        // White mask pixels keep the style's colour and black ones stay black: 0xFFFFFF AND
        // 0x3060C0 is 0x3060C0, 0 AND anything is 0. The result lands in the mask surface, which
        // BlitResult then reads. The blit is opaque, since a skipped black style pixel would leave
        // white in the mask.
        m_style.Blit(&m_mask, 0, 0, 0, 0, m_w, m_h, 0, kEffectAnd, 0, 0);
        return BlitResult(x, y);
    }

    template <typename Draw> bool DrawMask(Draw drawMask)
    {
        // The handle is held just for the callback and given back before Paint blits into the
        // mask. Without one, the target's status records the failure and nothing reaches the
        // target.
        DCHandle dc = m_mask.GetDC();
        if (!dc) {
            m_target->SetStatus(kSurfaceMissingArgument);
            return false;
        }
        drawMask(dc);
        m_mask.ReleaseDC(dc);
        return true;
    }

    bool BlitResult(int x, int y)
    {
        // The 1 selects the transparent blit, so the black around the shape leaves the target as
        // it was.
        m_mask.Blit(m_target, x, y, 0, 0, m_w, m_h, 1, m_effect, m_param, m_smooth);
        // A second pass may follow with the same painter. Its mask must start black, or it would
        // be drawn over the pixels of the result just blitted.
        m_mask.Clear(0);
        return true;
    }

    cSurfaceRef& Mask() { return m_mask; }
    SurfaceRect Whole() const { return SurfaceRect{0, 0, m_w, m_h}; }

private:
    cSurfaceRef* m_target;
    cSurfaceRef m_mask, m_style;
    int m_w, m_h;
    int m_smooth, m_effect;
    uint32_t m_param;
};

// Whether the box (minX, minY)-(maxX, maxY) grown by pen on every side, its size and its
// corners all fit in int: a larger one lies mostly outside any surface and is not drawn.
bool FitsIntBox(int minX, int minY, int maxX, int maxY, int pen)
{
    // The sums are made in 64 bits so that the test cannot overflow itself. From -2000000000 to
    // 2000000000 both corners fit in int, but the width of 4000000000 does not.
    const auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    return fits(int64_t{minX} - pen) && fits(int64_t{minY} - pen) &&
           fits(int64_t{maxX} - minX + 2 * int64_t{pen}) && fits(int64_t{maxY} - minY + 2 * int64_t{pen}) &&
           fits(int64_t{maxX} + pen) && fits(int64_t{maxY} + pen);
}

// Sets a style's offset for one drawing and puts the previous one back afterwards.
class OffsetScope {
public:
    // SetOffset answers the old offset packed in one word, x in the low half and y in the high
    // half, so 0x00050003 is put back as x 3, y 5. The object must live until Paint has returned,
    // and the style must outlive it. Copying is barred because a copy would restore a second time.
    OffsetScope(cFillStyle* style, int x, int y) : m_style(style), m_previous(style->SetOffset(x, y)) {}
    ~OffsetScope() { m_style->SetOffset(m_previous & 0xFFFF, m_previous >> 16); }
    OffsetScope(const OffsetScope&) = delete;
    OffsetScope& operator=(const OffsetScope&) = delete;

private:
    cFillStyle* m_style;
    uint32_t m_previous;
};

// Common path of ellipses and rectangles. The corners may come in either order. The return value
// is false when nothing of the box is visible or a mask cannot be drawn; a missing style just
// skips its pass and still counts as success.
bool StyledBox(cSurfaceRef* target, ShapePlatform::ShapeKind kind, int x1, int y1, int x2, int y2,
               cFillStyle* fill, int penWidth, cFillStyle* pen, int smooth, int effect,
               uint32_t param, int fillToo)
{
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    int cx, cy, cw, ch;
    target->GetClipRect(&cx, &cy, &cw, &ch);
    // The temporaries cover just the visible part. A box from x -20 to 80 on a clip from 0 to 100
    // gives r.left 0 and a width of 80.
    const SurfaceRect r{std::max(x1, cx), std::max(y1, cy), std::min(x2, cx + cw), std::min(y2, cy + ch)};
    if (r.left >= r.right || r.top >= r.bottom) return false;
    MaskPainter painter(target, r.right - r.left, r.bottom - r.top, smooth, effect, param);
    const SurfaceRect whole = painter.Whole();
    // The shape keeps its full size in the temporary's coordinates, so a clipped edge lies outside
    // it: in that example the left edge becomes -20.
    int32_t shape[4] = {x1 - r.left, y1 - r.top, x2 - r.left, y2 - r.top};
    int32_t inset[4] = {shape[0], shape[1], shape[2], shape[3]};
    // With a pen, outline and fill both use the inset box, so their edges agree. The fill without
    // a pen uses the uninset one.
    if (penWidth > 0) InsetForPen(inset, penWidth);
    const int extentW = x2 - x1, extentH = y2 - y1;
    if (penWidth > 0) {
        if (pen) {
            // Shifts the style by the part cut off on the left and top, 20 pixels in the example,
            // while the extent remains the whole box. A gradient thus looks the same whether or
            // not the shape is clipped.
            OffsetScope offset(pen, r.left - x1, r.top - y1);
            if (!painter.Paint(pen, extentW, extentH, r.left, r.top, [&](DCHandle dc) {
                    ShapePlatform::DrawShape(dc, whole, kind, inset, 2, 0, false, penWidth, kWhite);
                }))
                return false;
        }
        if (fillToo && fill) {
            OffsetScope offset(fill, r.left - x1, r.top - y1);
            if (!painter.Paint(fill, extentW, extentH, r.left, r.top, [&](DCHandle dc) {
                    // The pen is drawn in black here, which removes its band from the fill's mask,
                    // so the outline painted by the first pass is not covered.
                    ShapePlatform::DrawShape(dc, whole, kind, inset, 2, kWhite, true, penWidth, 0);
                }))
                return false;
        }
        return true;
    }
    if (!fill) return true;
    OffsetScope offset(fill, r.left - x1, r.top - y1);
    // All pixels of a clipped rectangle belong to the shape, so the style is painted straight into
    // the mask surface, with no white shape and no AND.
    if (kind == ShapePlatform::kRectangle) {
        fill->FillSurface(&painter.Mask(), extentW, extentH, 1);
        return painter.BlitResult(r.left, r.top);
    }
    return painter.Paint(fill, extentW, extentH, r.left, r.top, [&](DCHandle dc) {
        // The one-pixel pen is white like the interior, so the edge counts as part of the filled
        // shape.
        ShapePlatform::DrawShape(dc, whole, kind, shape, 2, kWhite, true, 1, kWhite);
    });
}

} // namespace

bool cSurfaceRef::StyledEllipse(int x1, int y1, int x2, int y2, cFillStyle* fill, int penWidth,
                                cFillStyle* pen, int smooth, int, int effect, uint32_t param,
                                int fillToo)
{
    return StyledBox(this, ShapePlatform::kEllipse, x1, y1, x2, y2, fill, penWidth, pen, smooth,
                     effect, param, fillToo);
}

bool cSurfaceRef::DrawStyledEllipse(int x1, int y1, int x2, int y2, int penWidth, cFillStyle* pen,
                                    int smooth, int ignored, int effect, uint32_t param)
{
    // Without a fill, a negative width passes this test but draws nothing, as StyledBox paints
    // outlines for positive widths only.
    return penWidth != 0 &&
           StyledEllipse(x1, y1, x2, y2, nullptr, penWidth, pen, smooth, ignored, effect, param, 0);
}

bool cSurfaceRef::FillStyledEllipse(int x1, int y1, int x2, int y2, cFillStyle* fill, int smooth,
                                    int ignored, int effect, uint32_t param)
{
    return fill && StyledEllipse(x1, y1, x2, y2, fill, 0, nullptr, smooth, ignored, effect, param, 1);
}

bool cSurfaceRef::StyledRectangle(int x1, int y1, int x2, int y2, cFillStyle* fill, int penWidth,
                                  cFillStyle* pen, int smooth, int, int effect, uint32_t param,
                                  int fillToo)
{
    return StyledBox(this, ShapePlatform::kRectangle, x1, y1, x2, y2, fill, penWidth, pen, smooth,
                     effect, param, fillToo);
}

bool cSurfaceRef::DrawStyledRectangle(int x1, int y1, int x2, int y2, int penWidth,
                                      cFillStyle* pen, int smooth, int ignored, int effect,
                                      uint32_t param)
{
    return penWidth != 0 &&
           StyledRectangle(x1, y1, x2, y2, nullptr, penWidth, pen, smooth, ignored, effect, param, 0);
}

bool cSurfaceRef::FillStyledRectangle(int x1, int y1, int x2, int y2, cFillStyle* fill,
                                      int smooth, int ignored, int effect, uint32_t param)
{
    return fill &&
           StyledRectangle(x1, y1, x2, y2, fill, 0, nullptr, smooth, ignored, effect, param, 1);
}

bool cSurfaceRef::StyledPolygon(const int32_t* points, int count, cFillStyle* fill, int penWidth,
                                cFillStyle* pen, int smooth, int, int effect, uint32_t param,
                                int fillToo)
{
    if (!points || count <= 0) return false;
    // points holds x and y alternately, so count is the number of pairs. The first point seeds the
    // box, which is why an empty list is refused above.
    int minX = points[0], maxX = points[0], minY = points[1], maxY = points[1];
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, points[2 * i]);
        maxX = std::max(maxX, points[2 * i]);
        minY = std::min(minY, points[2 * i + 1]);
        maxY = std::max(maxY, points[2 * i + 1]);
    }
    if (!FitsIntBox(minX, minY, maxX, maxY, std::max(penWidth, 0))) return false;
    std::vector<int32_t> moved;
    try {
        moved.resize(static_cast<size_t>(count) * 2);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // Moves the polygon so that its smallest coordinate lies penWidth inside the temporary,
        // leaving room for the stroke. With x from 10 to 30 and a pen of 3, the points span 3 to
        // 23, the width is 26 and the blit goes to x 7, which puts 3 back at 10.
        moved[2 * i] = points[2 * i] - minX + penWidth;
        moved[2 * i + 1] = points[2 * i + 1] - minY + penWidth;
    }
    const int w = maxX - minX + 2 * penWidth, h = maxY - minY + 2 * penWidth;
    // Without a pen, points all on one vertical or horizontal line enclose no area and end here.
    if (w <= 0 || h <= 0) return false;
    MaskPainter painter(this, w, h, smooth, effect, param);
    const SurfaceRect whole = painter.Whole();
    const int bx = minX - penWidth, by = minY - penWidth;
    // One pass for either pen or fill. The temporary holds the whole polygon, not a clipped part,
    // so the style needs no offset.
    const auto draw = [&](cFillStyle* style, uint32_t fillColor, bool doFill, int width, uint32_t penColor) {
        return painter.Paint(style, w, h, bx, by, [&](DCHandle dc) {
            ShapePlatform::DrawShape(dc, whole, ShapePlatform::kPolygon, moved.data(), count, fillColor,
                                     doFill, width, penColor);
        });
    };
    if (penWidth > 0) {
        if (pen && !draw(pen, 0, false, penWidth, kWhite)) return false;
        // As for boxes, a black pen keeps the fill off the outline that was just painted.
        if (fillToo && fill && !draw(fill, kWhite, true, penWidth, 0)) return false;
        return true;
    }
    return !fill || draw(fill, kWhite, true, 0, 0);
}

bool cSurfaceRef::DrawStyledPolygon(const int32_t* points, int count, int penWidth,
                                    cFillStyle* pen, int smooth, int ignored, int effect,
                                    uint32_t param)
{
    return penWidth != 0 &&
           StyledPolygon(points, count, nullptr, penWidth, pen, smooth, ignored, effect, param, 0);
}

bool cSurfaceRef::FillStyledPolygon(const int32_t* points, int count, cFillStyle* fill,
                                    int smooth, int ignored, int effect, uint32_t param)
{
    return fill && StyledPolygon(points, count, fill, 0, nullptr, smooth, ignored, effect, param, 1);
}

bool cSurfaceRef::DrawStyledLine(int x1, int y1, int x2, int y2, int penWidth, cFillStyle* pen,
                                 int smooth, int, int effect, uint32_t param)
{
    // A line has no interior, so the pen style is required and its absence is a failure, unlike in
    // the shapes above.
    if (!pen || penWidth <= 0) return false;
    const int minX = std::min(x1, x2), minY = std::min(y1, y2);
    if (!FitsIntBox(minX, minY, std::max(x1, x2), std::max(y1, y2), penWidth)) return false;
    // The margin of one pen width on both sides keeps the size positive even for a vertical line:
    // (5,5) to (5,25) with a pen of 2 gives 4 by 24, with the ends at (2,2) and (2,22).
    const int w = std::max(x1, x2) - minX + 2 * penWidth, h = std::max(y1, y2) - minY + 2 * penWidth;
    MaskPainter painter(this, w, h, smooth, effect, param);
    const int ax = x1 - minX + penWidth, ay = y1 - minY + penWidth;
    const int bx = x2 - minX + penWidth, by = y2 - minY + penWidth;
    const SurfaceRect whole = painter.Whole();
    return painter.Paint(pen, w, h, minX - penWidth, minY - penWidth, [&](DCHandle dc) {
        // A one-pixel line is set point by point on the mask's surface; wider ones go through the
        // device context.
        if (penWidth == 1) {
            cSurface* mask = painter.Mask().Surface();
            WalkLine(ax, ay, bx, by, [mask](int x, int y) { mask->SetPixel(x, y, kWhite); });
        } else {
            ShapePlatform::DrawLine(dc, whole, ax, ay, bx, by, penWidth, kWhite);
        }
    });
}
