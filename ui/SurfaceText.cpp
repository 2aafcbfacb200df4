// Write and WriteLn: the rich-text writer over the surface's back surface, cursor and pen.
#include "surface/SurfaceRef.h"
#include "ui/CIFont.h"
#include "ui/CISurface.h"
#include "ui/MarkupWriter.h"

#include <memory>

// What the writer reads and changes of this surface.
class CISurface::MarkupTarget final : public IMarkupSurface {
public:
    explicit MarkupTarget(CISurface& surface) : m_s(surface) {}
    int32_t GetWidth() override { return m_s.m_width; }
    int32_t GetHeight() override { return m_s.m_height; }
    bool IsWrapping() override { return m_s.m_wrapping; }
    bool IsLocked() override { return m_s.m_locked; }
    int32_t GetCursorX() override { return m_s.m_cursorX; }
    int32_t GetCursorY() override { return m_s.m_cursorY; }
    // The cursor goes straight into the surface's own fields, so it stays there after the writer
    // is gone and the next call starts from it. The pen colour works the same way.
    void SetCursor(int32_t x, int32_t y) override
    {
        m_s.m_cursorX = x;
        m_s.m_cursorY = y;
    }
    uint32_t GetPenColor() override { return m_s.m_penColor; }
    void SetPenColor(uint32_t colour) override { m_s.m_penColor = colour; }
    void TouchRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        m_s.TouchRect(left, top, right, bottom);
    }
    void ScrollUp(int32_t rows) override
    {
        const int32_t height = m_s.m_height;
        // Once rows reaches the height, nothing of the old picture remains to move, and the strip
        // passed on would have a height of zero or less.
        if (rows < height)
            m_s.m_back->ScrollRect(0, 0, 0, rows, m_s.m_width, height - rows);
        // With height 100 and rows 20, 80 rows move and the band fills y 80 to 99. With rows 130
        // the band is cut to 100 and the whole surface is filled.
        const int32_t band = rows < height ? rows : height;
        m_s.m_back->FillRect(0, height - band, m_s.m_width, band, m_s.m_backgroundColor);
    }

private:
    CISurface& m_s;
};

// One Write or WriteLn call: the writer and the text services it draws with.
class CISurface::MarkupCall {
public:
    // The font is dereferenced here, so CanWrite must have succeeded first.
    explicit MarkupCall(CISurface& surface)
        : m_target(surface),
          m_text(GetMarkupTextMaker().Make(surface.m_back, surface.m_drawMode,
                                           static_cast<uint32_t>(surface.m_drawModeParam),
                                           surface.m_antiAlias)),
          m_writer(m_target, *m_text, surface.GetFontHandle(), surface.GetFont()->GetLogFont())
    {
    }
    MarkupWriter& Writer() { return m_writer; }

private:
    // Declaration order matters: the writer is given the target and the text services, so both
    // must be built before it and destroyed after it.
    MarkupTarget m_target;
    std::unique_ptr<IMarkupText> m_text;
    MarkupWriter m_writer;
};

bool CISurface::CanWrite() const { return m_back && GetFont(); }

// When the surface cannot be written to, width and height keep the values the caller put there.
void CISurface::WriteText(const char* text, int32_t* width, int32_t* height)
{
    if (!CanWrite())
        return;
    MarkupCall call(*this);
    call.Writer().WriteText(text, width, height);
}

void CISurface::WriteLineText(const char* text) { WriteLines(&text, 1); }

void CISurface::WriteLines(const char* const* texts, int count)
{
    if (!CanWrite())
        return;
    MarkupCall call(*this);
    // A count of zero still writes one empty text, while a negative count writes nothing.
    if (!count)
        call.Writer().WriteTextAsLines("");
    for (int i = 0; i < count; ++i)
        call.Writer().WriteTextAsLines(texts[i]);
}
