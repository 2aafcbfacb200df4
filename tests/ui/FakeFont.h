// Test aid: a deterministic font for the rich-text writer. Every character is |height| / 2
// pixels wide (bold adds 1, italic 2), runs are |height| high with an ascent of 3/4 of it; a
// made font is its LogFont, drawn runs are recorded.
#pragma once

#include "ui/MarkupText.h"
#include "ui/MarkupWriter.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class FakeFont final : public IMarkupText {
public:
    struct Drawn {
        std::string text;
        int32_t x, y;
        uint32_t colour;
        LogFont font;
    };
    std::vector<Drawn> drawn;
    std::vector<std::unique_ptr<LogFont>> made;
    int deleted = 0;
    LogFont surfaceFont;  // what the null handle (the surface's font) stands for
    bool scriptMetrics = true;

    const LogFont& Of(FontHandle font) const
    {
        return font ? *static_cast<const LogFont*>(font) : surfaceFont;
    }
    int64_t CharWidth(FontHandle font) const
    {
        const LogFont& f = Of(font);
        return std::llabs(int64_t(f.height)) / 2 + (f.weight >= 700 ? 1 : 0) + (f.italic ? 2 : 0);
    }
    static int32_t Clamp(int64_t v)
    {
        return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
    }
    TextExtent Measure(FontHandle font, const char*, int length) override
    {
        const int64_t h = std::llabs(int64_t(Of(font).height));
        return {Clamp(CharWidth(font) * length), Clamp(h), Clamp(h * 3 / 4)};
    }
    void MeasurePrefixes(FontHandle font, const char*, int length, int32_t* widths) override
    {
        for (int i = 0; i < length; ++i)
            widths[i] = Clamp(CharWidth(font) * (i + 1));
    }
    bool GetScriptMetrics(FontHandle font, ScriptMetrics* out) override
    {
        if (!scriptMetrics)
            return false;
        const int32_t h = Clamp(std::llabs(int64_t(Of(font).height)));
        *out = {h / 2, h / 3, h / 2, h / 5};
        return true;
    }
    FontHandle MakeFont(const LogFont& logFont) override
    {
        made.push_back(std::make_unique<LogFont>(logFont));
        return made.back().get();
    }
    void DeleteFont(FontHandle) override { ++deleted; }
    void DrawRun(const MarkupRun& run) override
    {
        drawn.push_back({std::string(run.text, run.length), run.x, run.y, run.colour, Of(run.font)});
    }
};

// A surface of fields, recording the calls the writer makes.
class FakeSurface final : public IMarkupSurface {
public:
    int32_t width = 640, height = 480, x = 0, y = 0;
    bool wrapping = true, locked = false;
    uint32_t pen = 0;
    int touched = 0;
    std::vector<int32_t> scrolls;

    int32_t GetWidth() override { return width; }
    int32_t GetHeight() override { return height; }
    bool IsWrapping() override { return wrapping; }
    bool IsLocked() override { return locked; }
    int32_t GetCursorX() override { return x; }
    int32_t GetCursorY() override { return y; }
    void SetCursor(int32_t newX, int32_t newY) override { x = newX, y = newY; }
    uint32_t GetPenColor() override { return pen; }
    void SetPenColor(uint32_t colour) override { pen = colour; }
    void TouchRect(int32_t, int32_t, int32_t, int32_t) override { ++touched; }
    void ScrollUp(int32_t rows) override { scrolls.push_back(rows); }
};

// The font every line starts with: height -16, weight 400, Arial.
inline LogFont SurfaceLogFont()
{
    LogFont f;
    f.height = -16;
    f.weight = 400;
    f.SetFaceName("Arial");
    return f;
}
