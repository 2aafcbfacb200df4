// Solid and gradient fill styles.
#include "surface/FillStyle.h"

#include "surface/ShapePlatform.h"
#include "surface/SurfaceInfo.h"
#include "surface/SurfaceRef.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Lifts a colour whose components are all below 8 by raising the strongest to 8, which keeps its
// tint: (2, 5, 1) becomes (2, 8, 1). Ties that no single green or blue wins go to red, so (3, 3,
// 0) becomes (8, 3, 0).
uint32_t AvoidBlack(uint32_t color)
{
    const uint32_t r = ColorR(color), g = ColorG(color), b = ColorB(color);
    if (r >= 8 || g >= 8 || b >= 8) return color;
    if (b > r && b > g) return MakeColor(r, g, 8);
    if (g > r && g > b) return MakeColor(r, 8, b);
    return MakeColor(8, g, b);
}

GradientBands::GradientBands(uint32_t color1, uint32_t color2)
{
    const int c1[3] = {static_cast<int>(ColorR(color1)), static_cast<int>(ColorG(color1)),
                       static_cast<int>(ColorB(color1))};
    const int c2[3] = {static_cast<int>(ColorR(color2)), static_cast<int>(ColorG(color2)),
                       static_cast<int>(ColorB(color2))};
    // One band for each unit of the component that changes most, and at least one so that the
    // division is defined. From (10, 20, 30) to (20, 60, 30) makes 40 bands with steps of 0.25, 1
    // and 0.
    m_count = 1;
    for (int i = 0; i < 3; ++i) m_count = std::max(m_count, std::abs(c2[i] - c1[i]));
    for (int i = 0; i < 3; ++i) {
        m_value[i] = c1[i];
        m_step[i] = (c2[i] - c1[i]) * (1.0 / m_count);
    }
}

uint32_t GradientBands::Next()
{
    const auto component = [](double v) {
        // Rounding, or steps taken past the last band, can carry a value out of the byte range.
        return static_cast<uint32_t>(std::clamp(static_cast<int>(v), 0, 255));
    };
    const uint32_t c = MakeColor(component(m_value[0]), component(m_value[1]), component(m_value[2]));
    // Stepping after the colour is taken makes the first band exactly the first colour; the last
    // band stays one step short of the second.
    for (int i = 0; i < 3; ++i) m_value[i] += m_step[i];
    return c;
}

void GradientBands::Skip(int bands)
{
    // Stepping one by one gives the same accumulated values as painting the bands would; a count
    // of 0 or less skips nothing.
    for (int k = 0; k < bands; ++k) Next();
}

uint32_t cFillStyle::SetOffset(int, int) { return 0; }

void cFillStyle::FillSurface(cSurfaceRef* target, int, int, int avoidBlack)
{
    FillRect(target, 0, 0, target->Width(), target->Height(), avoidBlack);
}

void cSolidFill::FillRect(cSurfaceRef* target, int left, int top, int right, int bottom,
                          int avoidBlack)
{
    // Only pure black is replaced; unlike AvoidBlack, dark colours pass unchanged.
    const uint32_t color = avoidBlack && m_color == 0 ? 8 : m_color;
    target->FillRect(left, top, right - left, bottom - top, color);
}

// Black ends are replaced here whatever avoidBlack says at fill time.
cGradientFill::cGradientFill(uint32_t color1, uint32_t color2, int direction, int offsetX,
                             int offsetY)
    : m_offsetX(offsetX), m_offsetY(offsetY), m_color1(color1 == 0 ? 8 : color1),
      m_color2(color2 == 0 ? 8 : color2), m_direction(direction)
{
}

uint32_t cGradientFill::SetOffset(int x, int y)
{
    // The old offset is packed with y in the high half and x in the low: x 3, y 2 gives
    // 0x00020003. The mask keeps a negative x from spilling into y.
    const uint32_t previous = (static_cast<uint32_t>(m_offsetY) << 16) |
                              (static_cast<uint32_t>(m_offsetX) & 0xFFFF);
    m_offsetX = x;
    m_offsetY = y;
    return previous;
}

namespace {

// Paints one band [from, to) along the gradient's axis over the whole cross extent.
void PaintBand(DCHandle dc, bool alongX, int from, int to, int crossFrom, int crossTo,
               uint32_t color, int avoidBlack)
{
    if (avoidBlack) color = AvoidBlack(color);
    if (alongX)
        ShapePlatform::FillSolid(dc, from, crossFrom, to, crossTo, color);
    else
        ShapePlatform::FillSolid(dc, crossFrom, from, crossTo, to, color);
}

} // namespace

void cGradientFill::FillRect(cSurfaceRef* target, int left, int top, int right, int bottom,
                             int avoidBlack)
{
    DCHandle dc = target->GetDC();
    if (!dc) return;
    GradientBands bands(m_color1, m_color2);
    const int n = bands.Count();
    const bool alongX = m_direction == 0;
    const int start = alongX ? left : top;
    // The width stays fractional and each edge is computed from the start, so neighbours meet
    // without gaps. 100 pixels in 40 bands gives 2.5 each: 0 to 2, 2 to 5, 5 to 7.
    const double b = static_cast<double>(alongX ? right - left : bottom - top) / n;
    for (int i = 0; i < n; ++i) {
        const uint32_t color = bands.Next();
        PaintBand(dc, alongX, start + static_cast<int>(i * b), start + static_cast<int>((i + 1) * b),
                  alongX ? top : left, alongX ? bottom : right, color, avoidBlack);
    }
    target->ReleaseDC(dc);
}

// The gradient spans the given extent, and the target shows it from the stored offset on, not from
// its own edge.
void cGradientFill::FillSurface(cSurfaceRef* target, int extentW, int extentH, int avoidBlack)
{
    DCHandle dc = target->GetDC();
    if (!dc) return;
    GradientBands bands(m_color1, m_color2);
    const bool alongX = m_direction == 0;
    const double extent = alongX ? extentW : extentH;
    const double o = alongX ? m_offsetX : m_offsetY;
    const double b = extent / bands.Count();
    const int cross = alongX ? target->Height() : target->Width();
    // An empty extent paints nothing, and would otherwise divide by 0 below.
    if (b > 0) {
        // p is what remains of the band the offset falls in. With bands of 2.5 and an offset of 6,
        // two bands are skipped and the third has 1.5 left, painted from 0 to 1.
        const double p = b - std::fmod(o, b);
        bands.Skip(static_cast<int>(o / b));
        const uint32_t first = bands.Next();
        if (static_cast<int>(p) != 0)
            PaintBand(dc, alongX, 0, static_cast<int>(p), 0, cross, first, avoidBlack);
        const int rest = static_cast<int>((extent - p) / b);
        for (int j = 1; j <= rest; ++j) {
            // The colour is taken even when the band is narrower than a pixel and not painted, so
            // later bands keep their right colours.
            const uint32_t color = bands.Next();
            const int from = static_cast<int>(p + (j - 1) * b);
            const int to = static_cast<int>(p + j * b);
            if (from != to) PaintBand(dc, alongX, from, to, 0, cross, color, avoidBlack);
        }
    }
    target->ReleaseDC(dc);
}
