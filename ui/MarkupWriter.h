// Surface.Write and Surface.WriteLn: text with a small HTML-like markup (B, I, U, STRIKE, TT,
// BIG, SMALL, SUP, SUB, FONT FACE/SIZE/COLOR and a few character entities), written at the
// surface's cursor, wrapped at its right edge and scrolled up at its bottom like a terminal.
// One writer serves one Write or WriteLn call: the fonts it makes live until it is destroyed.
#pragma once

#include "ui/LogFont.h"
#include "ui/MarkupText.h"

#include <cstdint>
#include <string>
#include <vector>

// What the writer reads and changes of the surface it writes on.
class IMarkupSurface {
public:
    virtual ~IMarkupSurface() = default;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual bool IsWrapping() = 0;
    // Between Lock and Unlock no change is recorded.
    virtual bool IsLocked() = 0;
    virtual int32_t GetCursorX() = 0;
    virtual int32_t GetCursorY() = 0;
    virtual void SetCursor(int32_t x, int32_t y) = 0;
    // The pen colour as a COLORREF; SetPenColor writes the field alone.
    virtual uint32_t GetPenColor() = 0;
    virtual void SetPenColor(uint32_t colour) = 0;
    // Records a changed rectangle of the back surface (the surface's TouchRect).
    virtual void TouchRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // Scrolls the picture up by rows: the rows from there down move to the top, and the band
    // left at the bottom (all of it when rows >= height) is filled with the background colour.
    virtual void ScrollUp(int32_t rows) = 0;
};

class MarkupWriter {
public:
    // The surface's font (its handle and description) is the font every line starts with.
    MarkupWriter(IMarkupSurface& surface, IMarkupText& text, FontHandle font,
                 const LogFont& logFont);
    // Gives the surface its pen colour back and deletes the fonts made.
    ~MarkupWriter();
    MarkupWriter(const MarkupWriter&) = delete;
    MarkupWriter& operator=(const MarkupWriter&) = delete;

    // Write of one text; width and height are those of the last line written, left as they
    // were when no line was written.
    void WriteText(const char* text, int32_t* width, int32_t* height);
    // One argument of WriteLn: its lines, each followed by a new line; an empty text is one
    // empty line of the font's height.
    void WriteTextAsLines(const char* text);

    // The lines that wrapping makes of a text, from the cursor on.
    void SplitLines(const char* text, std::vector<std::string>* lines);
    // The same lines by measuring the growing pending line again after every character: the
    // reference that SplitLines must agree with.
    void SplitLinesByRule(const char* text, std::vector<std::string>* lines);
    // Measures one line (measure) or draws it with its baseline at y + ascent, clipped to the
    // surface and to x + width, y + height.
    void RenderLine(const char* text, int length, int32_t x, int32_t y, int32_t* width,
                    int32_t* height, int32_t* ascent, bool measure);

private:
    struct CachedFont {
        bool owned;
        FontHandle font;
        LogFont logFont;
    };
    class LineState;
    class FastSplitter;

    FontHandle GetCachedFont(const LogFont& logFont, FontHandle current);
    void WriteLine(const std::string& line, int32_t* width, int32_t* height);
    void ScrollFor(int32_t height);

    IMarkupSurface& m_surface;
    IMarkupText& m_text;
    std::vector<CachedFont> m_fonts;  // record 0: the surface's font, not owned
    uint32_t m_savedPen;
};
