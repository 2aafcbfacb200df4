// Text on surfaces: straight through the device context, or, with an effect or smoothing,
// into a temporary surface that is then blitted with the effect.
#include "surface/Palette.h"
#include "surface/Surface.h"

#include <memory>

namespace {
// Single strings and formatted text boxes are drawn here. Both entry points first pass the colour
// through TextColor. Without effect or smoothing they then call the direct routine of the same
// kind. Otherwise that routine draws on a black temporary of the rectangle's size, which is
// blitted with black skipped, so the rectangle also bounds what can change on the target.
constexpr uint32_t kCalcRect = 0x400;  // DT_CALCRECT
}

// Replaces only colour 0, and only at depths up to 8.
uint32_t cSurface::TextColor(uint32_t color)
{
    if (color != 0 || m_info.depth > 8) return color;
    if (!m_info.palette) return 0x800000;
    // A palette-relative GDI colour: the entry nearest to black, never index 0.
    return 0x02000000 | m_info.palette->entries[GetBlackIndex() & 0xFF].Color();
}

int cSurface::DrawText(const char* text, int length, int x, int y, uint32_t align,
                       const SurfaceRect* clip, uint32_t color, FontHandle font, int, int effect,
                       uint32_t param, int smooth)
{
    color = TextColor(color);
    if (!effect && !smooth) return DrawTextDirect(text, length, x, y, align, clip, color, font);
    // The clip gives the temporary its size, so this route cannot work without one and answers 0.
    if (!clip) return 0;
    const int w = clip->right - clip->left, h = clip->bottom - clip->top;
    if (w < 1 || h < 1) return 0;
    std::unique_ptr<cSurface> temp(CreateCompatible(w, h));
    if (!temp) return 0;
    temp->FillRectRaw(0, 0, w, h, 0);
    const SurfaceRect whole{0, 0, w, h};
    // The text moves with the clip's corner: x 45 in a clip starting at 40 is drawn at 5.
    const int answer =
        temp->DrawTextDirect(text, length, x - clip->left, y - clip->top, align, &whole, color, font);
    // The origin packs two signed 16-bit values, x low and y high: 0xFFF60005 is x 5, y -10.
    // Without the casts -10 would read as 65526.
    const uint32_t origin = GetOrigin();
    temp->Blit(this, clip->left - static_cast<int16_t>(origin & 0xFFFF),
               clip->top - static_cast<int16_t>(origin >> 16), 0, 0, w, h, 1, effect, param, smooth);
    return answer;
}

int cSurface::DrawTextBox(const char* text, int length, SurfaceRect* rect, uint32_t format,
                          uint32_t color, FontHandle font, int, int effect, uint32_t param,
                          int smooth, int leftMargin, int rightMargin, int tabLength)
{
    color = TextColor(color);
    // A measuring call writes its answer into the rectangle, so it must get the caller's own and
    // not the local copy used below.
    if ((!effect && !smooth) || (format & kCalcRect) || !rect)
        return DrawTextBoxDirect(text, length, rect, format, color, font, leftMargin, rightMargin,
                                 tabLength);
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (w < 1 || h < 1) return 0;
    std::unique_ptr<cSurface> temp(CreateCompatible(w, h));
    if (!temp) return 0;
    temp->FillRectRaw(0, 0, w, h, 0);
    // A copy at the temporary's origin, so the caller's rectangle keeps its values on this route.
    SurfaceRect box{0, 0, w, h};
    const int answer = temp->DrawTextBoxDirect(text, length, &box, format, color, font, leftMargin,
                                               rightMargin, tabLength);
    const uint32_t origin = GetOrigin();
    temp->Blit(this, rect->left - static_cast<int16_t>(origin & 0xFFFF),
               rect->top - static_cast<int16_t>(origin >> 16), 0, 0, w, h, 1, effect, param, smooth);
    return answer;
}
