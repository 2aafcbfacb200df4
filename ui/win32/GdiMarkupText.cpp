/*
 * Measures and draws runs of text for the markup writer. Measuring goes through SelectFont, which
 * makes a memory context on first use and remembers the selected font and its ascent, so repeated
 * calls with one font skip the selection. Drawing does not touch that context: DrawRun hands the
 * run to the target surface with the ink settings given at construction. Fonts must be deleted
 * through DeleteFont here, which first takes them out of the context.
 */
#include "ui/win32/GdiMarkupText.h"

#include "surface/SurfaceRef.h"
#include "ui/FontPlatform.h"

#include <windows.h>
#undef DrawText

#include <vector>

GdiMarkupText::GdiMarkupText(cSurfaceRef* target, int drawMode, uint32_t drawModeParam,
                             bool antiAlias)
    : m_target(target), m_drawMode(drawMode), m_drawModeParam(drawModeParam),
      m_antiAlias(antiAlias)
{
}

GdiMarkupText::~GdiMarkupText()
{
    if (!m_dc)
        return;
    // Puts the context's first font back, so that no caller's font is still selected when the
    // context goes.
    SelectObject(static_cast<HDC>(m_dc), static_cast<HGDIOBJ>(m_original));
    DeleteDC(static_cast<HDC>(m_dc));
}

void* GdiMarkupText::SelectFont(FontHandle font)
{
    if (!m_dc) {
        m_dc = CreateCompatibleDC(nullptr);
        if (!m_dc)
            return nullptr;
        m_original = GetCurrentObject(static_cast<HDC>(m_dc), OBJ_FONT);
        m_selected = m_original;
    }
    HDC dc = static_cast<HDC>(m_dc);
    // An ascent of 0 means that the metrics are not known, which forces a new selection even for
    // the same handle. A null font stands for the context's original one.
    if (font != m_selected || !m_ascent) {
        SelectObject(dc, static_cast<HGDIOBJ>(font ? font : m_original));
        m_selected = font;
        TEXTMETRICA metrics = {};
        m_ascent = GetTextMetricsA(dc, &metrics) ? metrics.tmAscent : 0;
    }
    return dc;
}

TextExtent GdiMarkupText::Measure(FontHandle font, const char* text, int length)
{
    TextExtent extent;
    HDC dc = static_cast<HDC>(SelectFont(font));
    SIZE size = {};
    // On failure the caller gets the extent as TextExtent's defaults leave it.
    if (!dc || !GetTextExtentPoint32A(dc, text, length, &size))
        return extent;
    extent.width = size.cx;
    extent.height = size.cy;
    extent.ascent = m_ascent;
    return extent;
}

void GdiMarkupText::MeasurePrefixes(FontHandle font, const char* text, int length,
                                    int32_t* widths)
{
    HDC dc = static_cast<HDC>(SelectFont(font));
    static_assert(sizeof(INT) == sizeof(int32_t));
    SIZE size = {};
    // With no fit count requested, GDI ignores the maximum width of 0 and fills in the width of
    // every prefix.
    if (dc && GetTextExtentExPointA(dc, text, length, 0, nullptr, reinterpret_cast<INT*>(widths),
                                    &size))
        return;
    // The fallback measures each prefix by itself: for "abc" it takes "a", "ab" and "abc".
    for (int i = 0; i < length; ++i)
        widths[i] = Measure(font, text, i + 1).width;
}

bool GdiMarkupText::GetScriptMetrics(FontHandle font, ScriptMetrics* out)
{
    HDC dc = static_cast<HDC>(SelectFont(font));
    if (!dc)
        return false;
    // The first call only asks for the size, which is 0 for a font that is not an outline font,
    // such as a raster one.
    const UINT size = GetOutlineTextMetricsA(dc, 0, nullptr);
    if (size < sizeof(OUTLINETEXTMETRICA))
        return false;
    // The block is larger than the structure because the name strings follow it.
    std::vector<char> buffer(size);
    auto* metrics = reinterpret_cast<OUTLINETEXTMETRICA*>(buffer.data());
    if (!GetOutlineTextMetricsA(dc, size, metrics))
        return false;
    out->superscriptSize = metrics->otmptSuperscriptSize.y;
    out->superscriptOffset = metrics->otmptSuperscriptOffset.y;
    out->subscriptSize = metrics->otmptSubscriptSize.y;
    out->subscriptOffset = metrics->otmptSubscriptOffset.y;
    return true;
}

FontHandle GdiMarkupText::MakeFont(const LogFont& logFont)
{
    return FontPlatform::MakeFontHandle(logFont);
}

void GdiMarkupText::DeleteFont(FontHandle font)
{
    // GDI does not delete a font while it is selected. Clearing the ascent also makes the next
    // SelectFont select again, even if a new font receives the same handle value.
    if (font == m_selected && m_dc) {
        SelectObject(static_cast<HDC>(m_dc), static_cast<HGDIOBJ>(m_original));
        m_selected = m_original;
        m_ascent = 0;
    }
    FontPlatform::DeleteFont(font);
}

void GdiMarkupText::DrawRun(const MarkupRun& run)
{
    // With TA_BASELINE, run.y is the baseline, so runs of different sizes on one line align.
    m_target->DrawText(run.text, run.length, run.x, run.y, TA_BASELINE, &run.clip, run.colour,
                       run.font, 0, m_drawMode, m_drawModeParam, m_antiAlias ? 1 : 0);
}

namespace {
class GdiMarkupTextMaker final : public IMarkupTextMaker {
public:
    std::unique_ptr<IMarkupText> Make(cSurfaceRef* target, int drawMode, uint32_t drawModeParam,
                                      bool antiAlias) override
    {
        return std::make_unique<GdiMarkupText>(target, drawMode, drawModeParam, antiAlias);
    }
};
} // namespace

IMarkupTextMaker& PlatformMarkupTextMaker()
{
    static GdiMarkupTextMaker maker;
    return maker;
}
