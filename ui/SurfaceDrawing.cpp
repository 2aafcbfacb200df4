// The drawing members of the Surface class: pen and fill state, lines and shapes in their four
// ways, polygons, pixels, flood fill, plain text in a box, erasing, locking and the string
// measures. Every member that draws records its rectangle first.
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/Value.h"
#include "surface/FillStyle.h"
#include "surface/SurfaceInfo.h"
#include "surface/SurfaceRef.h"
#include "ui/CIFont.h"
#include "ui/CIPointArray.h"
#include "ui/CISurface.h"
#include "ui/SurfaceMembers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Carries out a script's drawing calls on a surface. ExecuteDrawing picks the member by its
// number, reads the arguments from the shared interpretor and either changes the pen, fill, font
// and mode state or draws to m_back with what earlier calls have set. The drawing members pass
// their rectangle to RecordChange, then reach the surface through DrawLineShape, DrawShape or a
// direct call. Lines, shapes, pixels and text also share a cursor, m_cursorX and m_cursorY, which
// stands in for omitted coordinates and moves after drawing, so the order of a script's calls
// changes the picture.
constexpr uint32_t kTextSingleLine = 0x8E0;  // DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | DT_NOPREFIX
constexpr uint32_t kTextWordBreak = 0x28D0;  // DT_WORDBREAK | DT_EXPANDTABS | DT_TABSTOP | DT_NOPREFIX | DT_EDITCONTROL
// Added to either format for a pass that only measures: the box is fitted to the text and nothing
// is drawn.
constexpr uint32_t kTextCalcRect = 0x400;

// Callers add sizes to coordinates in 64 bits and bring the sum back through here, so 2147483647 +
// 1 stays 2147483647 instead of wrapping to a negative coordinate.
int32_t Saturate(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A float coordinate truncated towards zero, saturated; NaN gives 0.
int32_t TruncateCoordinate(float value)
{
    // NaN is the one value that differs from itself. It has to go first, because it would fail
    // both range tests below and reach the cast.
    if (!(value == value))
        return 0;
    // The literal rounds to 2147483648 as a float, so whatever passes this test is at most
    // 2147483520 and fits. Casting a float outside the int32 range is undefined in C++.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The value of argument i, or the caller's substitute when the script left it out. Callers pass
// the cursor, the surface size or a constant as that substitute.
int32_t IntArg(CInterpretor* in, int i, int32_t omitted)
{
    return in->IsArgDefault(i) ? omitted : in->GetArgInt(i);
}

// A colour argument in the channel order the surface calls take. The top byte is cleared, so stray
// high bits of the script's number never reach a pen, fill or pixel colour.
uint32_t ColorRefArg(CInterpretor* in, int i)
{
    return SwapRedBlue(static_cast<uint32_t>(in->GetArgInt(i))) & 0x00FFFFFF;
}

} // namespace

// The edges come in 64 bits so that callers can add pen sizes freely; they are saturated only
// here. While the surface is locked nothing is recorded, because Lock has already added its region
// and Unlock invalidates.
void CISurface::RecordChange(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    if (m_locked)
        return;
    TouchRect(Saturate(left), Saturate(top), Saturate(right), Saturate(bottom));
}

// The outline of the styled ways: PenStyle, else a temporary solid fill of PenColor (null
// when it cannot be made).
cFillStyle* CISurface::OutlineStyle(std::unique_ptr<cFillStyle>& temporary)
{
    // The surface keeps ownership of its own pen style. It must not be put into the temporary,
    // which would delete it at the end of the caller's draw.
    if (m_penStyle)
        return m_penStyle;
    // The caller's pointer owns this fill, so it has to outlive the draw call that uses the
    // returned address.
    temporary.reset(new (std::nothrow) cSolidFill(m_penColor));
    return temporary.get();
}

// Shared by Line and LineTo. It leaves the cursor alone; both callers move it to the end point
// afterwards.
void CISurface::DrawLineShape(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // From the start to the end point, one pixel further on the end side; a wide pen reaches
    // PenSize beyond the axis on every side.
    const int64_t endX = x2 >= x1 ? int64_t(x2) + 1 : int64_t(x2) - 1;
    const int64_t endY = y2 >= y1 ? int64_t(y2) + 1 : int64_t(y2) - 1;
    // A line from (10,20) to (15,20) with pen size 3 has endX 16 and endY 21, so the recorded
    // rectangle is (7,17) to (19,24). With pen size 1 nothing is added and it is (10,20) to
    // (16,21).
    const int64_t grow = m_penSize > 1 ? m_penSize : 0;
    RecordChange(std::min<int64_t>(x1, endX) - grow, std::min<int64_t>(y1, endY) - grow,
                 std::max<int64_t>(x1, endX) + grow, std::max<int64_t>(y1, endY) + grow);
    if (m_simplePen) {
        m_back->DrawLine(x1, y1, x2, y2, m_penSize, m_penColor);
        return;
    }
    std::unique_ptr<cFillStyle> temporary;
    // Without memory for the temporary fill the line is left out and no error is raised.
    if (cFillStyle* outline = OutlineStyle(temporary))
        m_back->DrawStyledLine(x1, y1, x2, y2, m_penSize, outline, m_antiAlias, m_transparentMode,
                               m_drawMode, uint32_t(m_drawModeParam));
}

// Chooses the surface call from m_simplePen, m_shapeMode and the pen size. A polygon uses only
// points and count; the other kinds use only the corners. Recording the change and moving the
// cursor are the callers' work.
void CISurface::DrawShape(ShapeKind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          int32_t* points, int count)
{
    cSurfaceRef* s = m_back;
    const int aa = m_antiAlias, tr = m_transparentMode, fx = m_drawMode;
    const uint32_t param = uint32_t(m_drawModeParam);
    if (m_simplePen && m_shapeMode == 0) {
        // This way draws an outline only, so without a pen size there is nothing to draw.
        if (m_penSize <= 0)
            return;
        switch (kind) {
        case ShapeKind::Ellipse: s->DrawEllipse(x1, y1, x2, y2, m_penSize, m_penColor); break;
        case ShapeKind::Rectangle: s->DrawRectangle(x1, y1, x2, y2, m_penSize, m_penColor); break;
        case ShapeKind::Polygon: s->DrawPolygon(points, count, m_penSize, m_penColor); break;
        }
    } else if (m_simplePen) {
        // Fill and outline in one call, both in plain colours: m_fillColor is used here and the
        // fill style object is not consulted.
        switch (kind) {
        case ShapeKind::Ellipse:
            s->GdiEllipse(x1, y1, x2, y2, m_fillColor, m_penSize, m_penColor, 1);
            break;
        case ShapeKind::Rectangle:
            s->GdiRectangle(x1, y1, x2, y2, m_fillColor, m_penSize, m_penColor, 1);
            break;
        case ShapeKind::Polygon:
            s->GdiPolygon(points, count, m_fillColor, m_penSize, m_penColor, 1);
            break;
        }
    } else if (m_penSize < 1) {
        // The styled way without an outline: pen size 0 leaves only the fill, and without a fill
        // style nothing is drawn.
        cFillStyle* fill = m_fillStyle;
        if (!fill)
            return;
        switch (kind) {
        case ShapeKind::Ellipse: s->FillStyledEllipse(x1, y1, x2, y2, fill, aa, tr, fx, param); break;
        case ShapeKind::Rectangle: s->FillStyledRectangle(x1, y1, x2, y2, fill, aa, tr, fx, param); break;
        case ShapeKind::Polygon: s->FillStyledPolygon(points, count, fill, aa, tr, fx, param); break;
        }
    } else {
        // Declared outside the switch so that a temporary outline lives until the draw call has
        // returned.
        std::unique_ptr<cFillStyle> temporary;
        cFillStyle* pen = OutlineStyle(temporary);
        if (!pen)
            return;
        const int ps = m_penSize;
        // May be null here, which is no error: each kind then takes the call that draws the
        // outline alone.
        cFillStyle* fill = m_fillStyle;
        switch (kind) {
        case ShapeKind::Ellipse:
            if (fill)
                s->StyledEllipse(x1, y1, x2, y2, fill, ps, pen, aa, tr, fx, param, 1);
            else
                s->DrawStyledEllipse(x1, y1, x2, y2, ps, pen, aa, tr, fx, param);
            break;
        case ShapeKind::Rectangle:
            if (fill)
                s->StyledRectangle(x1, y1, x2, y2, fill, ps, pen, aa, tr, fx, param, 1);
            else
                s->DrawStyledRectangle(x1, y1, x2, y2, ps, pen, aa, tr, fx, param);
            break;
        case ShapeKind::Polygon:
            if (fill)
                s->StyledPolygon(points, count, fill, ps, pen, aa, tr, fx, param, 1);
            else
                s->DrawStyledPolygon(points, count, ps, pen, aa, tr, fx, param);
            break;
        }
    }
}

// The two corners may come in either order. With the cursor at (50,40), the first corner omitted
// and (10,90) as the second, the box is (10,40) to (50,90) and the cursor ends at (50,90).
void CISurface::DrawBoxShape(ShapeKind kind)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    const int32_t ax = IntArg(in, 0, m_cursorX), ay = IntArg(in, 1, m_cursorY);
    const int32_t bx = IntArg(in, 2, 0), by = IntArg(in, 3, 0);
    const int32_t left = std::min(ax, bx), right = std::max(ax, bx);
    const int32_t top = std::min(ay, by), bottom = std::max(ay, by);
    RecordChange(left, top, right, bottom);
    DrawShape(kind, left, top, right, bottom, nullptr, 0);
    m_cursorX = right;
    m_cursorY = bottom;
}

// Takes the points either from one PointArray object or as a plain list of x, y arguments, and
// brings both into one flat array of x, y pairs for DrawShape.
void CISurface::DrawPolygonMember()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* first = in->GetArg(0);
    const CIPointArray* array = nullptr;
    int32_t count = 0;
    if (first->GetType() == CValue::Object) {
        // The cast below is valid only for this class, so the code relies on RaiseError not coming
        // back.
        if (!first->IsObjectOfClass(CLASS_PointArray))
            in->RaiseError(53, 2);
        array = static_cast<const CIPointArray*>(first->GetObject());
        if (array->GetDimension() != 2)
            in->RaiseError(57);
        count = array->GetCount();
    } else {
        // Plain arguments must pair up: six give three points, while five raise error 22.
        if (in->GetArgCount() % 2 != 0)
            in->RaiseError(22);
        count = in->GetArgCount() / 2;
    }
    // An empty array or an empty argument list draws nothing, records nothing and keeps the
    // cursor. The bounds below need this too, as they start from point 0.
    if (count < 1)
        return;
    // The non-throwing form turns a failed allocation into script error 15 instead of a C++
    // exception.
    std::unique_ptr<int32_t[]> points(new (std::nothrow) int32_t[size_t(count) * 2]);
    if (!points)
        in->RaiseError(15);
    for (int32_t i = 0; i < count; ++i) {
        if (array) {
            // Array coordinates are floats, so 12.9 becomes 12 and -3.7 becomes -3.
            points[2 * i] = TruncateCoordinate(array->GetCoord(i, 0));
            points[2 * i + 1] = TruncateCoordinate(array->GetCoord(i, 1));
        } else {
            points[2 * i] = in->GetArgInt(2 * i);
            points[2 * i + 1] = in->GetArgInt(2 * i + 1);
        }
    }
    int32_t minX = points[0], maxX = points[0], minY = points[1], maxY = points[1];
    for (int32_t i = 1; i < count; ++i) {
        minX = std::min(minX, points[2 * i]);
        maxX = std::max(maxX, points[2 * i]);
        minY = std::min(minY, points[2 * i + 1]);
        maxY = std::max(maxY, points[2 * i + 1]);
    }
    // Points (10,10), (30,10) and (20,25) with pen size 3 record (7,7) to (34,29): the pen on
    // every side, and one more on the right and bottom because those edges lie past the last
    // pixel.
    const int64_t grow = m_penSize > 1 ? m_penSize : 0;
    RecordChange(minX - grow, minY - grow, int64_t(maxX) + 1 + grow, int64_t(maxY) + 1 + grow);
    DrawShape(ShapeKind::Polygon, 0, 0, 0, 0, points.get(), count);
    // The cursor goes to the lower right corner of the bounds, not to the last point; for the
    // points above that is (30,25).
    m_cursorX = maxX;
    m_cursorY = maxY;
}

// The argument count selects the form: none or two draw with the pen, one or three end with a
// colour of their own. Any other count does nothing.
void CISurface::SetPixelMember()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    const int count = in->GetArgCount();
    if (count == 1 || count == 3) {
        const int32_t x = count == 3 ? IntArg(in, 0, m_cursorX) : m_cursorX;
        const int32_t y = count == 3 ? IntArg(in, 1, m_cursorY) : m_cursorY;
        // The colour is the last argument in both forms, so its index is 0 or 2.
        const uint32_t color = ColorRefArg(in, count - 1);
        RecordChange(x, y, int64_t(x) + 1, int64_t(y) + 1);
        m_back->SetPixel(x, y, color);
        // This form steps the cursor right from where it stood, even when x and y were given: with
        // the cursor at (5,5), a pixel set at (20,30) leaves it at (6,5).
        m_cursorX = Saturate(int64_t(m_cursorX) + 1);
        return;
    }
    if (count != 0 && count != 2)
        return;
    const int32_t x = IntArg(in, 0, m_cursorX), y = IntArg(in, 1, m_cursorY);
    if (m_simplePen) {
        RecordChange(x, y, int64_t(x) + 1, int64_t(y) + 1);
        m_back->SetPixel(x, y, m_penColor);
        m_cursorX = Saturate(int64_t(x) + 1);
        m_cursorY = y;
        return;
    }
    if (m_penSize > 1)
        RecordChange(int64_t(x) - m_penSize, int64_t(y) - m_penSize, int64_t(x) + m_penSize,
                     int64_t(y) + m_penSize);
    std::unique_ptr<cFillStyle> temporary;
    // A line whose start and end are the same point puts down one dot of the pen, so style,
    // anti-aliasing and draw mode apply to it as they do to lines.
    if (cFillStyle* outline = OutlineStyle(temporary))
        m_back->DrawStyledLine(x, y, x, y, m_penSize, outline, m_antiAlias, m_transparentMode,
                               m_drawMode, uint32_t(m_drawModeParam));
    // After a dot at (20,30), pen size 1 moves the cursor to (21,30), while pen size 5 moves it by
    // 5 / 2 = 2 both ways, to (22,32).
    if (m_penSize < 2) {
        m_cursorX = Saturate(int64_t(x) + 1);
        m_cursorY = y;
    } else {
        m_cursorX = Saturate(int64_t(x) + m_penSize / 2);
        m_cursorY = Saturate(int64_t(y) + m_penSize / 2);
    }
}

// Works in two passes with the same settings: the first measures the text, the second draws it.
// The pen colour is the text colour, and empty text returns before anything changes.
void CISurface::DrawTextMember()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    const char* text = in->GetArgString(0);
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0)
        return;
    const int32_t x = IntArg(in, 1, m_cursorX), y = IntArg(in, 2, m_cursorY);
    // An omitted size is that of the whole surface, not what remains beyond x and y: at x 100 on a
    // surface 320 wide the box ends at 420.
    const int32_t width = IntArg(in, 3, m_width), height = IntArg(in, 4, m_height);
    const uint32_t format = IntArg(in, 5, 0) ? kTextWordBreak : kTextSingleLine;
    const int32_t tabLength = IntArg(in, 6, 8);
    SurfaceRect box;
    box.left = x;
    box.top = y;
    box.right = Saturate(int64_t(x) + width);
    box.bottom = Saturate(int64_t(y) + height);
    // Measuring writes its result into the rectangle it is given, so it gets a copy and the
    // drawing pass still has the full box.
    SurfaceRect measured = box;
    const FontHandle font = GetFontHandle();
    const uint32_t param = uint32_t(m_drawModeParam);
    // When measuring fails the member ends here, with nothing recorded and the cursor where it
    // was.
    if (!m_back->DrawTextBox(text, length, &measured, format | kTextCalcRect, m_penColor, font, 0,
                             m_drawMode, param, m_antiAlias, 0, 0, tabLength))
        return;
    RecordChange(box.left, box.top, box.right, box.bottom);
    m_back->DrawTextBox(text, length, &box, format, m_penColor, font, 0, m_drawMode, param,
                        m_antiAlias, 0, 0, tabLength);
    // The cursor takes the lower right corner of the measured text, each axis by itself. On a
    // surface 320 wide a measured right edge of 350 sets x to 0, while y may still keep its
    // measured value.
    m_cursorX = measured.right >= 0 && measured.right <= m_width ? measured.right : 0;
    m_cursorY = measured.bottom >= 0 && measured.bottom <= m_height ? measured.bottom : 0;
}

// The gradient of a fill or pen style, made (black to white, across x) when the style is not
// one; raises 15 without memory.
cGradientFill* CISurface::GradientStyle(cFillStyle*& style, int32_t& kind)
{
    // Style and kind are references to either the fill's or the pen's pair of members, which must
    // change together: kind 5 is what makes the cast at the end valid.
    if (kind != 5 || !style) {
        // The new style is made before the old one is deleted, so a failed allocation leaves the
        // surface with its former style.
        auto* gradient = new (std::nothrow) cGradientFill(0, 0xFFFFFF, 0, 0, 0);
        if (!gradient)
            CIBaseClassImpl::m_interpretor->RaiseError(15);
        delete style;
        style = gradient;
        kind = 5;
        RecomputeShapeMode();
    }
    return static_cast<cGradientFill*>(style);
}

// Clips (x, y, width, height) to the surface; false when nothing is left.
bool CISurface::ClipToSurface(int32_t x, int32_t y, int32_t width, int32_t height, Rect* out) const
{
    // Sums are made in 64 bits, so a huge width cannot wrap. On a surface of 320 by 200, (-10,5)
    // with size 50 by 20 becomes (0,5) to (40,25); a zero or negative size leaves nothing, and out
    // is then untouched.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + width, m_width);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + height, m_height);
    if (left >= right || top >= bottom)
        return false;
    out->Set(int32_t(left), int32_t(top), int32_t(right), int32_t(bottom));
    return true;
}

// Returns true when the number belongs to a member handled here, and false without any effect
// otherwise, so the caller can look elsewhere.
bool CISurface::ExecuteDrawing(int memberId)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* result = in->GetResult();
    switch (memberId) {
    case S_Line: {
        const int32_t x2 = IntArg(in, 2, 0), y2 = IntArg(in, 3, 0);
        DrawLineShape(IntArg(in, 0, m_cursorX), IntArg(in, 1, m_cursorY), x2, y2);
        m_cursorX = x2;
        m_cursorY = y2;
        break;
    }
    case S_LineTo: {
        const int32_t x = IntArg(in, 0, 0), y = IntArg(in, 1, 0);
        DrawLineShape(m_cursorX, m_cursorY, x, y);
        m_cursorX = x;
        m_cursorY = y;
        break;
    }
    case S_Ellipse: DrawBoxShape(ShapeKind::Ellipse); break;
    case S_Rectangle: DrawBoxShape(ShapeKind::Rectangle); break;
    case S_DrawPolygon: DrawPolygonMember(); break;
    case S_SetFillColor:
        // The pointer and kind are reset along with the delete, so neither an omitted colour nor a
        // failed allocation leaves a pointer to the deleted style.
        delete m_fillStyle;
        m_fillStyle = nullptr;
        m_fillKind = 0;
        // An omitted colour removes the fill style but keeps m_fillColor, which Fill goes on
        // using.
        if (!in->IsArgDefault(0)) {
            m_fillColor = ColorRefArg(in, 0);
            m_fillStyle = new (std::nothrow) cSolidFill(m_fillColor);
            if (!m_fillStyle) {
                // Has to come before the error, since the member does not go on after it and the
                // shape mode must match the missing fill.
                RecomputeShapeMode();
                in->RaiseError(15);
            }
            m_fillKind = 4;
        }
        RecomputeShapeMode();
        break;
    case S_SetFillGradientColor:
    case S_SetPenGradientColor: {
        const bool fill = memberId == S_SetFillGradientColor;
        cGradientFill* gradient =
            fill ? GradientStyle(m_fillStyle, m_fillKind) : GradientStyle(m_penStyle, m_penKind);
        // Only the colours are written, so a gradient already in place keeps its direction; the
        // direction members likewise keep the colours.
        gradient->m_color1 = ColorRefArg(in, 0);
        gradient->m_color2 = ColorRefArg(in, 1);
        break;
    }
    case S_SetFillGradientDir:
    case S_SetPenGradientDir: {
        const bool fill = memberId == S_SetFillGradientDir;
        cGradientFill* gradient =
            fill ? GradientStyle(m_fillStyle, m_fillKind) : GradientStyle(m_penStyle, m_penKind);
        gradient->m_direction = IntArg(in, 0, 0);
        break;
    }
    case S_SetPenSize: {
        const int32_t size = IntArg(in, 0, 0);
        // Negative sizes count as 0, which DrawShape takes as no outline.
        m_penSize = size < 0 ? 0 : size;
        break;
    }
    case S_SetFont: SetFont(CIFont::FromArguments(in)); break;
    case S_GetFont:
        if (GetFont())
            result->SetObject(GetFont());
        else
            result->SetInt(0);
        break;
    case S_SetAntiAlias:
        m_antiAlias = in->GetArgInt(0) != 0;
        RecomputeShapeMode();
        if (m_view3D)
            m_view3D->SetAntiAlias(m_antiAlias);
        break;
    case S_SetDrawMode: {
        const int32_t mode = IntArg(in, 0, 0);
        int32_t param = IntArg(in, 1, 0);
        if (mode == m_drawMode && param == m_drawModeParam)
            break;
        if (mode < 0 || mode > 9)
            in->RaiseError(24);
        // Mode 1 stores its parameter on a scale of 0 to 128: 255 gives (255 + 1) / 2 = 128, 128
        // gives 64 and 0 gives 0. The unsigned comparison makes a negative parameter count as 255.
        if (mode == 1)
            param = int32_t((std::min<uint32_t>(uint32_t(param), 255) + 1) / 2);
        m_drawMode = mode;
        m_drawModeParam = param;
        RecomputeShapeMode();
        break;
    }
    case S_SetTransparentMode: m_transparentMode = in->GetArgInt(0) != 0; break;
    case S_Fill: {
        const int32_t x = IntArg(in, 0, m_cursorX), y = IntArg(in, 1, m_cursorY);
        // How far the fill will spread is not known beforehand, so the whole surface is recorded.
        RecordChange(0, 0, m_width, m_height);
        m_back->FloodFill(x, y, m_fillColor, 0, IntArg(in, 2, 0), 0, 0, 0);
        break;
    }
    case S_DrawText: DrawTextMember(); break;
    case S_SetPixel: SetPixelMember(); break;
    case S_GetPixel:
    case S_GetPixelIndex: {
        // Palette indexes exist only at depth 8; other depths raise error 28.
        if (memberId == S_GetPixelIndex && m_depth != 8)
            in->RaiseError(28);
        const int32_t x = IntArg(in, 0, m_cursorX), y = IntArg(in, 1, m_cursorY);
        // A locked picture is the script's own: its drawn sprites stay in it.
        if (m_autoBack && !m_locked) {
            // Only the one pixel to be read is restored, so that the answer comes from the picture
            // and not from a sprite drawn over it.
            Rect pixel;
            pixel.Set(x, y, x + 1, y + 1);
            RestoreUnderSprites(pixel);
        }
        uint32_t value = 0;
        if (memberId == S_GetPixel) {
            // A pixel that cannot be read answers 0, which a script cannot tell from black.
            if (!m_back->GetPixel(x, y, &value))
                value = 0;
            // The same conversion as in ColorRefArg, so the answer has the form of a script's
            // colour argument.
            value = SwapRedBlue(value) & 0x00FFFFFF;
        } else if (!m_back->GetPixelIndex(x, y, &value)) {
            value = 0;
        }
        result->SetInt(int32_t(value));
        break;
    }
    case S_EraseRect: {
        Rect r;
        if (ClipToSurface(IntArg(in, 0, 0), IntArg(in, 1, 0), IntArg(in, 2, m_width),
                          IntArg(in, 3, m_height), &r))
            FillBackgroundRect(r.left, r.top, r.Width(), r.Height(), true);
        break;
    }
    case S_Lock: {
        if (m_autoRefresh)
            in->RaiseError(37);
        Rect r;
        // When the region misses the surface the member ends without locking, and later drawing is
        // recorded as usual.
        if (!ClipToSurface(IntArg(in, 0, 0), IntArg(in, 1, 0), IntArg(in, 2, m_width),
                           IntArg(in, 3, m_height), &r))
            break;
        // The region is added while the lock is being taken, because RecordChange stays silent
        // from then until Unlock.
        AddDirtyRect(r);
        if (m_autoBack)
            RestoreUnderSprites(r);
        m_locked = true;
        break;
    }
    case S_Unlock:
        m_locked = false;
        Invalidate();
        break;
    case S_GetStringWidth:
    case S_GetStringHeight: {
        if (in->GetArg(0)->GetType() != CValue::Text)
            in->RaiseError(14);
        int32_t width = 0, height = 0;
        // Without a device context both measures stay 0. One that was obtained must be released on
        // the same surface.
        if (DCHandle dc = m_back->GetDC()) {
            MeasureText(dc, in->GetArgString(0), &width, &height);
            m_back->ReleaseDC(dc);
        }
        result->SetInt(memberId == S_GetStringWidth ? width : height);
        break;
    }
    default:
        return false;
    }
    return true;
}
