// The rich-text writer's text services over GDI: measures on a memory device context of its
// own and draws through the surface library's text operation on a back surface.
#pragma once

#include "ui/MarkupText.h"

#include <cstdint>

class cSurfaceRef;

class GdiMarkupText final : public IMarkupText {
public:
    // Runs are drawn on target with the surface's ink effect, its parameter and smoothing.
    GdiMarkupText(cSurfaceRef* target, int drawMode, uint32_t drawModeParam, bool antiAlias);
    ~GdiMarkupText() override;
    GdiMarkupText(const GdiMarkupText&) = delete;
    GdiMarkupText& operator=(const GdiMarkupText&) = delete;

    TextExtent Measure(FontHandle font, const char* text, int length) override;
    void MeasurePrefixes(FontHandle font, const char* text, int length, int32_t* widths) override;
    bool GetScriptMetrics(FontHandle font, ScriptMetrics* out) override;
    FontHandle MakeFont(const LogFont& logFont) override;
    void DeleteFont(FontHandle font) override;
    void DrawRun(const MarkupRun& run) override;

private:
    // The measuring context with the font selected; null when none could be made.
    void* SelectFont(FontHandle font);

    cSurfaceRef* m_target;
    int m_drawMode;
    uint32_t m_drawModeParam;
    bool m_antiAlias;
    void* m_dc = nullptr;        // HDC, owned
    void* m_original = nullptr;  // the font the context was made with
    FontHandle m_selected = nullptr;
    int32_t m_ascent = 0;        // of m_selected
};
