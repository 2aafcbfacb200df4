/*
 * Keeps one process-wide pointer to an installed maker and answers the platform's maker while that
 * pointer is null; outside Windows the fallback hands out services that measure zero and draw
 * nothing.
 */
#include "ui/MarkupText.h"

// The platform's maker; the portable build has no text to measure or draw.
IMarkupTextMaker& PlatformMarkupTextMaker();

namespace {
IMarkupTextMaker* g_installed = nullptr;
} // namespace

IMarkupTextMaker& GetMarkupTextMaker()
{
    return g_installed ? *g_installed : PlatformMarkupTextMaker();
}

IMarkupTextMaker* SetMarkupTextMaker(IMarkupTextMaker* maker)
{
    IMarkupTextMaker* previous = g_installed;
    // Only the pointer is stored, so an installed maker has to stay alive until another or null
    // replaces it.
    g_installed = maker;
    return previous;
}

#ifndef _WIN32
namespace {
class NoMarkupText final : public IMarkupText {
public:
    TextExtent Measure(FontHandle, const char*, int) override { return {}; }
    void MeasurePrefixes(FontHandle, const char*, int length, int32_t* widths) override
    {
        for (int i = 0; i < length; ++i)
            widths[i] = 0;
    }
    bool GetScriptMetrics(FontHandle, ScriptMetrics*) override { return false; }
    FontHandle MakeFont(const LogFont&) override { return nullptr; }
    void DeleteFont(FontHandle) override {}
    void DrawRun(const MarkupRun&) override {}
};

class NoMarkupTextMaker final : public IMarkupTextMaker {
public:
    std::unique_ptr<IMarkupText> Make(cSurfaceRef*, int, uint32_t, bool) override
    {
        return std::make_unique<NoMarkupText>();
    }
};
} // namespace

IMarkupTextMaker& PlatformMarkupTextMaker()
{
    // Built on the first call, so initialisers of statics elsewhere can already reach it.
    static NoMarkupTextMaker maker;
    return maker;
}
#endif
