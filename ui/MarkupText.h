// The text services that the rich-text writer draws with: measuring a run, making fonts and
// drawing a run. The Windows build fills them with GDI over a surface (win32/GdiMarkupText.h);
// tests fill them with a deterministic fake font.
#pragma once

#include "surface/Surface.h"
#include "ui/LogFont.h"

#include <cstdint>
#include <memory>

class cSurfaceRef;

// The extent of a run (GetTextExtentPoint32A) and the ascent of its font (GetTextMetricsA).
struct TextExtent {
    int32_t width = 0;
    int32_t height = 0;
    int32_t ascent = 0;
};

// The y components of the superscript and subscript sizes and offsets of a font
// (OUTLINETEXTMETRICA).
struct ScriptMetrics {
    int32_t superscriptSize = 0;
    int32_t superscriptOffset = 0;
    int32_t subscriptSize = 0;
    int32_t subscriptOffset = 0;
};

// One run to draw: its baseline starts at (x, y); nothing is drawn outside the clip rectangle.
struct MarkupRun {
    const char* text;
    int length;
    int32_t x, y;
    SurfaceRect clip;
    uint32_t colour;  // COLORREF
    FontHandle font;
};

class IMarkupText {
public:
    virtual ~IMarkupText() = default;
    virtual TextExtent Measure(FontHandle font, const char* text, int length) = 0;
    // widths[i] = Measure(font, text, i + 1).width for every i below length, in one pass.
    virtual void MeasurePrefixes(FontHandle font, const char* text, int length,
                                 int32_t* widths) = 0;
    // False when the font has no outline metrics.
    virtual bool GetScriptMetrics(FontHandle font, ScriptMetrics* out) = 0;
    // A new font, owned by the caller; null when none can be made.
    virtual FontHandle MakeFont(const LogFont& logFont) = 0;
    virtual void DeleteFont(FontHandle font) = 0;
    virtual void DrawRun(const MarkupRun& run) = 0;
};

// Makes the text services of one Write or WriteLn on a back surface, drawn with the surface's
// ink effect, its parameter and smoothing. The Windows build makes GDI ones; tests install
// their own.
class IMarkupTextMaker {
public:
    virtual ~IMarkupTextMaker() = default;
    virtual std::unique_ptr<IMarkupText> Make(cSurfaceRef* target, int drawMode,
                                              uint32_t drawModeParam, bool antiAlias) = 0;
};

// The maker in use: the platform's unless a test installed its own.
IMarkupTextMaker& GetMarkupTextMaker();
// Installs one (null restores the platform's); answers the previous. The caller keeps it.
IMarkupTextMaker* SetMarkupTextMaker(IMarkupTextMaker* maker);
