// The rich-text writer: a line renderer with its style stack over the tokenizer, the font
// cache of one call, line wrapping and the terminal-like cursor.
#include "ui/MarkupWriter.h"

#include "ui/MarkupTokens.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();

int32_t Saturated(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, -kMax32, kMax32));
}

int64_t Magnitude(int32_t value) { return value < 0 ? -static_cast<int64_t>(value) : value; }

struct StyleRecord {
    uint32_t pen;
    char face[32];
    int32_t height;
    int32_t code;
    int32_t offset;
};

bool IsBreak(char c) { return c == ' ' || c == '\t'; }

// The tags of a text, as a reading of the whole text finds them. While a line is split, a tag
// that the pending line cuts is not measured as text, and no line is split inside a tag.
class TagSpans {
public:
    TagSpans(const char* text, int32_t length, int32_t height) : m_tagOf(size_t(length), -1)
    {
        // The height only changes a FONT token's size, never where a token ends, so one fixed
        // height serves the whole text.
        MarkupScanner scanner(text, length);
        for (;;) {
            const int32_t start = scanner.Position();
            const MarkupToken token = scanner.Next(height);
            const int32_t end = scanner.Position();
            if (end == start)
                break;
            if (token.code == kMarkupText)
                continue;
            for (int32_t i = start; i < end; ++i)
                m_tagOf[size_t(i)] = int32_t(m_tags.size());
            m_tags.push_back({start, end});
        }
    }

    // Whether a space at i is a split point.
    bool IsSplitPoint(const char* text, int32_t i) const { return IsBreak(text[i]) && m_tagOf[size_t(i)] < 0; }

    // The part of [.., end) that is measured, or the place of a split before end: end, or the
    // start of the tag that end cuts.
    int32_t Uncut(int32_t end) const
    {
        // In "ab<B>cd" the tag is [2, 5): Uncut(3) gives 2, while Uncut(5) gives 5 because the tag
        // is then complete.
        if (end <= 0 || end >= int32_t(m_tagOf.size()))
            return end;
        const int32_t tag = m_tagOf[size_t(end - 1)];
        return tag >= 0 && m_tags[size_t(tag)].end > end ? m_tags[size_t(tag)].start : end;
    }

private:
    struct Span {
        int32_t start, end;
    };
    std::vector<int32_t> m_tagOf;  // per character: its tag's index, or -1
    std::vector<Span> m_tags;
};

} // namespace

// The render state of one line: the current font and baseline offset with the stack of the
// tags that restore them.
class MarkupWriter::LineState {
public:
    LogFont logFont;
    // Can lag behind logFont: when a font cannot be made the previous handle stays, while logFont
    // keeps the requested values for later tags.
    FontHandle font = nullptr;
    int32_t offset = 0;
    std::vector<StyleRecord> stack;

    void Start(const CachedFont& surfaceFont)
    {
        logFont = surfaceFont.logFont;
        font = surfaceFont.font;
        offset = 0;
        stack.clear();
    }

    // Applies a tag; pen is the surface's pen colour, changed by FONT in draw mode only.
    void ApplyTag(MarkupWriter& writer, const MarkupToken& token, bool measure)
    {
        const LogFont before = logFont;
        const int32_t code = token.code & kMarkupCodeMask;
        IMarkupSurface& surface = writer.m_surface;
        switch (code) {
        // These four styles are switches without a stack: in "<B><B>x</B>y" the single closing tag
        // already returns y to normal weight.
        case kMarkupUnderline: logFont.underline = 1; break;
        case kMarkupUnderline | kMarkupClosing: logFont.underline = 0; break;
        case kMarkupBold: logFont.weight = kWeightBold; break;
        case kMarkupBold | kMarkupClosing: logFont.weight = kWeightNormal; break;
        case kMarkupItalic: logFont.italic = 1; break;
        case kMarkupItalic | kMarkupClosing: logFont.italic = 0; break;
        case kMarkupStrike: logFont.strikeOut = 1; break;
        case kMarkupStrike | kMarkupClosing: logFont.strikeOut = 0; break;
        case kMarkupFixed:
            Push(surface, code);
            logFont.SetFaceName("Courier New");
            break;
        case kMarkupBig:
            Push(surface, code);
            // The fraction is cut toward zero: height -13 becomes -22. The closing tag restores
            // the pushed height instead of dividing, so rounding does not build up.
            logFont.height = Saturated(static_cast<int64_t>(logFont.height * 1.75));
            break;
        case kMarkupSmall:
            Push(surface, code);
            logFont.height = Saturated(static_cast<int64_t>(logFont.height * 0.5714285714285714));
            break;
        case kMarkupSuperscript:
        case kMarkupSubscript: {
            // Pushed before the metrics are asked for, so that the closing tag finds its record
            // even when the font has none and size and offset stay put.
            Push(surface, code);
            ScriptMetrics metrics;
            if (writer.m_text.GetScriptMetrics(font, &metrics)) {
                if (code == kMarkupSuperscript) {
                    logFont.height = Saturated(-static_cast<int64_t>(metrics.superscriptSize));
                    offset = Saturated(-static_cast<int64_t>(metrics.superscriptOffset));
                } else {
                    logFont.height = Saturated(-static_cast<int64_t>(metrics.subscriptSize));
                    offset = metrics.subscriptOffset;
                }
            }
            break;
        }
        case kMarkupFont:
            Push(surface, code);
            if (token.code & kFontSizeGiven)
                logFont.height = token.size;
            if (token.code & kFontFaceGiven)
                logFont.SetFaceName(token.face);
            if (!measure && (token.code & kFontColourGiven))
                surface.SetPenColor(token.colour);
            break;
        case kMarkupFixed | kMarkupClosing:
        case kMarkupBig | kMarkupClosing:
        case kMarkupSmall | kMarkupClosing:
        case kMarkupSuperscript | kMarkupClosing:
        case kMarkupSubscript | kMarkupClosing:
        case kMarkupFont | kMarkupClosing: Pop(surface, code & ~kMarkupClosing, measure); break;
        default: return;
        }
        if (std::memcmp(&before, &logFont, sizeof logFont) != 0)
            font = writer.GetCachedFont(logFont, font);
    }

private:
    void Push(IMarkupSurface& surface, int32_t code)
    {
        StyleRecord record;
        record.pen = surface.GetPenColor();
        std::memcpy(record.face, logFont.faceName, sizeof record.face);
        record.height = logFont.height;
        record.code = code;
        record.offset = offset;
        stack.push_back(record);
    }

    // Takes the newest record with this code and leaves those above it in place; without one the
    // closing tag does nothing. From height -16, "<BIG><FONT SIZE=10></BIG>" goes to -28, -10 and
    // back to -16, and a later "</FONT>" restores its own record, -28.
    void Pop(IMarkupSurface& surface, int32_t code, bool measure)
    {
        for (size_t i = stack.size(); i-- > 0;) {
            if (stack[i].code != code)
                continue;
            const StyleRecord record = stack[i];
            stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
            switch (code) {
            case kMarkupFixed: std::memcpy(logFont.faceName, record.face, sizeof record.face); break;
            case kMarkupBig:
            case kMarkupSmall: logFont.height = record.height; break;
            case kMarkupSuperscript:
            case kMarkupSubscript:
                logFont.height = record.height;
                offset = record.offset;
                break;
            default:  // FONT
                logFont.height = record.height;
                std::memcpy(logFont.faceName, record.face, sizeof record.face);
                if (!measure)
                    surface.SetPenColor(record.pen);
                break;
            }
            return;
        }
    }
};

MarkupWriter::MarkupWriter(IMarkupSurface& surface, IMarkupText& text, FontHandle font,
                           const LogFont& logFont)
    : m_surface(surface), m_text(text), m_savedPen(surface.GetPenColor())
{
    // Record 0 is the surface's own font: lines start from it, and it is not owned, so the
    // destructor leaves it undeleted.
    m_fonts.push_back({false, font, logFont});
}

MarkupWriter::~MarkupWriter()
{
    // A FONT colour still open at the end of the text has changed the pen, so the colour read at
    // construction is put back.
    m_surface.SetPenColor(m_savedPen);
    for (const CachedFont& record : m_fonts) {
        if (record.owned)
            m_text.DeleteFont(record.font);
    }
}

FontHandle MarkupWriter::GetCachedFont(const LogFont& logFont, FontHandle current)
{
    for (const CachedFont& record : m_fonts) {
        if (IsSameFont(record.logFont, logFont))
            return record.font;
    }
    FontHandle made = m_text.MakeFont(logFont);
    // A failed font is not cached: the caller goes on with its current handle, and the next
    // request for the same LogFont tries again.
    if (!made)
        return current;
    m_fonts.push_back({true, made, logFont});
    return made;
}

// Runs in two modes over the same token loop. With measure set it fills width, height and ascent
// and draws nothing; without it those three must hold the results of an earlier measuring pass,
// since the clip rectangle and baseline are built from them.
void MarkupWriter::RenderLine(const char* text, int length, int32_t x, int32_t y, int32_t* width,
                              int32_t* height, int32_t* ascent, bool measure)
{
    SurfaceRect clip{};
    int32_t baseline = 0;
    if (measure) {
        *width = *height = *ascent = 0;
    } else {
        clip = {x, y, Saturated(std::min<int64_t>(m_surface.GetWidth(), int64_t(x) + *width)),
                Saturated(std::min<int64_t>(m_surface.GetHeight(), int64_t(y) + *height))};
        baseline = Saturated(int64_t(y) + *ascent);
    }
    int64_t lineWidth = 0, lineHeight = 0, lineAscent = 0;
    int64_t penX = x;
    LineState state;
    state.Start(m_fonts[0]);
    MarkupScanner scanner(text, length);
    std::string replaced;
    for (;;) {
        const MarkupToken token = scanner.Next(state.logFont.height);
        if (token.code == kMarkupEnd && scanner.AtEnd())
            break;
        if (token.code != kMarkupText) {
            state.ApplyTag(*this, token, measure);
            continue;
        }
        const char* run = text + token.start;
        int32_t runLength = token.end - token.start;
        // Done after tokenizing, so "&lt;B&gt;" shows as "<B>" and does not switch to bold.
        if (ReplaceMarkupEntities(run, runLength, &replaced)) {
            run = replaced.data();
            runLength = static_cast<int32_t>(replaced.size());
        }
        const TextExtent extent = m_text.Measure(state.font, run, runLength);
        if (measure) {
            lineWidth += extent.width;
            // The magnitude is used because raised and lowered runs both need room: offset -5 with
            // height 10 and ascent 8 counts as 15 and 13.
            lineHeight = std::max(lineHeight, Magnitude(state.offset) + extent.height);
            lineAscent = std::max(lineAscent, Magnitude(state.offset) + extent.ascent);
            continue;
        }
        if (!m_surface.IsLocked())
            m_surface.TouchRect(clip.left, clip.top, clip.right, clip.bottom);
        m_text.DrawRun({run, runLength, Saturated(penX), Saturated(int64_t(baseline) + state.offset),
                        clip, m_surface.GetPenColor(), state.font});
        penX += extent.width;
    }
    if (measure) {
        *width = Saturated(lineWidth);
        *height = Saturated(lineHeight);
        *ascent = Saturated(lineAscent);
    }
}

// Defines where lines break, in the plainest way: it adds one character at a time and measures the
// whole pending line again. SplitLines uses FastSplitter, which has to give the same lines, so a
// change to the rule belongs in both.
void MarkupWriter::SplitLinesByRule(const char* text, std::vector<std::string>* lines)
{
    lines->clear();
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    if (!m_surface.IsWrapping()) {
        // Without wrapping even an empty text is one line; with wrapping it yields none.
        lines->emplace_back(text, length);
        return;
    }
    const int32_t surfaceWidth = m_surface.GetWidth();
    const TagSpans tags(text, length, m_fonts[0].logFont.height);
    int64_t x = m_surface.GetCursorX();
    std::string pending;
    int32_t start = 0;  // where the pending line starts in the text
    for (int32_t i = 0; i < length; ++i) {
        pending += text[i];
        int32_t width, height, ascent;
        RenderLine(pending.data(), tags.Uncut(i + 1) - start, Saturated(x), 0, &width, &height,
                   &ascent, true);
        if (x + width <= surfaceWidth)
            continue;
        // Used when no blank is found: the split falls before the character that overflowed, or
        // before the tag it would cut.
        int32_t split = std::max(tags.Uncut(i), start) - start;
        for (int32_t k = int32_t(pending.size()); k-- > 0;)
            if (tags.IsSplitPoint(text, start + k)) {
                // The blank stays at the end of the finished line. At 10 per character and a width
                // of 50, "ab cdef" overflows at 'e' and splits into "ab " and "cdef".
                split = k + 1;
                break;
            }
        std::string finished = pending.substr(0, size_t(split));
        // Nothing fitted, so the line is filled with blanks and the character stays pending for
        // the next one. With width 50 and the cursor at 45, "ab" at 10 per character gives 50
        // spaces and then "ab".
        if (finished.empty())
            finished.assign(static_cast<size_t>(std::max(surfaceWidth, 0)), ' ');
        lines->push_back(std::move(finished));
        pending.erase(0, size_t(split));
        start += split;
        x = 0;
    }
    if (!pending.empty())
        lines->push_back(std::move(pending));
}

// Splits as SplitLinesByRule does without measuring the whole pending line after every
// character. The tokens of the pending line that looked at nothing beyond its end read the same
// in every longer pending line, so their widths are summed once; only the tail after them is
// measured again, and a plain run there takes its width from the prefix widths of its run.
class MarkupWriter::FastSplitter {
public:
    FastSplitter(MarkupWriter& writer, const char* text, int32_t length)
        : m_writer(writer), m_text(text), m_length(length),
          m_tags(text, length, writer.m_fonts[0].logFont.height)
    {
    }

    void Run(std::vector<std::string>* lines)
    {
        IMarkupSurface& surface = m_writer.m_surface;
        const int32_t surfaceWidth = surface.GetWidth();
        int64_t x = surface.GetCursorX();
        StartLine(0);
        // The newest split point of the pending line, kept up to date as end moves, in place of
        // the backward search in SplitLinesByRule.
        int32_t lastBreak = -1;
        for (int32_t end = 1; end <= m_length; ++end) {
            if (m_tags.IsSplitPoint(m_text, end - 1))
                lastBreak = end - 1;
            if (x + PendingWidth(std::max(m_tags.Uncut(end), m_start)) <= surfaceWidth) {
                // Further on in the same plain run the pending width is the stable width plus
                // the run's prefix width: read those directly until one does not fit.
                const int32_t limit = PlainRunLimit(end);
                const int64_t room = int64_t(surfaceWidth) - x - m_stableWidth;
                // m_widths[i] covers i + 1 characters, so this looks one character beyond end:
                // with m_stablePos 10 and end 14, m_widths[4] is the width of [10, 15). The loop
                // stops with end still fitting, and the outer step then tests the next one in
                // full.
                while (end < limit && m_widths[size_t(end - m_stablePos)] <= room) {
                    if (m_tags.IsSplitPoint(m_text, end))
                        lastBreak = end;
                    ++end;
                }
                continue;
            }
            const int32_t split = lastBreak >= m_start ? lastBreak + 1 : std::max(m_tags.Uncut(end - 1), m_start);
            if (split > m_start)
                lines->emplace_back(m_text + m_start, split - m_start);
            else
                lines->emplace_back(static_cast<size_t>(std::max(surfaceWidth, 0)), ' ');
            StartLine(split);
            // No split point is lost: the split follows the newest one, so the characters carried
            // over hold none.
            lastBreak = -1;
            x = 0;
        }
        if (m_start < m_length)
            lines->emplace_back(m_text + m_start, m_length - m_start);
    }

private:
    // Returns to the surface's font, as RenderLine does for a line drawn on its own: tags before
    // the split do not carry over. The token read ahead is dropped because the new line can start
    // inside it.
    void StartLine(int32_t start)
    {
        m_start = start;
        m_state.Start(m_writer.m_fonts[0]);
        m_stableWidth = 0;
        m_stablePos = start;
        m_haveNext = false;
    }

    // Width of the pending line [m_start, end).
    int64_t PendingWidth(int32_t end)
    {
        for (;;) {
            if (!m_haveNext) {
                if (m_stablePos >= m_length)
                    break;
                MarkupScanner scanner(m_text, m_length);
                scanner.SetPosition(m_stablePos);
                scanner.ResetSeen();
                // Read from the whole text, not from the pending part, and kept until the pending
                // line covers it, so that a long run is not scanned again for each character.
                m_next = scanner.Next(m_state.logFont.height);
                m_nextSeen = scanner.Seen();
                m_nextEnd = scanner.Position();
                m_haveNext = true;
            }
            // The furthest position looked at must lie inside the pending line. In "ab<B>c" the
            // run "ab" ended by looking at index 2, so it is not stable until end is at least 3; a
            // run reaching the end of the text looked at m_length and stays in the tail.
            if (m_nextSeen >= end)
                break;
            if (m_next.code == kMarkupText)
                m_stableWidth += RunWidth(m_next.start, m_next.end, m_state.font);
            else
                m_state.ApplyTag(m_writer, m_next, true);
            m_stablePos = m_nextEnd;
            m_haveNext = false;
        }
        return m_stableWidth + TailWidth(m_stablePos, end);
    }

    // The last end up to which PendingWidth(e) for every e beyond end would take its tail from
    // the prefix widths already measured for the plain run at m_stablePos, with no token made
    // stable on the way; end itself when that does not hold.
    int32_t PlainRunLimit(int32_t end) const
    {
        if (!m_haveNext || m_stablePos >= end || m_text[m_stablePos] == '<' ||
            m_spanStart != m_stablePos || m_spanFont != m_state.font)
            return end;
        // Beyond m_nextSeen the token turns stable, beyond the first '&' the text is replaced
        // before measuring, and beyond m_measured no widths exist yet.
        const int32_t limit = std::min({m_nextSeen, m_length, m_stablePos + m_spanEntity,
                                        m_stablePos + m_measured});
        return std::max(end, limit);
    }

    // Width of [pos, end) read as the rest of the line after the stable tokens.
    int64_t TailWidth(int32_t pos, int32_t end)
    {
        if (pos >= end)
            return 0;
        if (m_text[pos] != '<')
            return RunWidth(pos, end, m_state.font);
        // Works on a copy of the style, because the tail is read again for the next end and
        // m_state must stay as it is at m_stablePos.
        m_scratch = m_state;
        MarkupScanner scanner(m_text, end);
        scanner.SetPosition(pos);
        int64_t width = 0;
        for (;;) {
            const MarkupToken token = scanner.Next(m_scratch.logFont.height);
            if (token.code == kMarkupEnd && scanner.AtEnd())
                break;
            if (token.code == kMarkupText)
                width += RunWidth(token.start, token.end, m_scratch.font);
            else
                m_scratch.ApplyTag(m_writer, token, true);
        }
        return width;
    }

    // Width of the run [start, end), where end is at most the end of the run that starts there
    // in the whole text.
    int64_t RunWidth(int32_t start, int32_t end, FontHandle font)
    {
        // Keeps the figures of one run only; they are rebuilt when another run or font comes up.
        // Length and first '&' are taken from the whole text, so they hold as end moves on.
        if (start != m_spanStart || font != m_spanFont) {
            m_spanStart = start;
            m_spanFont = font;
            const char* text = m_text + start;
            const int32_t rest = m_length - start;
            const void* next = rest > 1 ? std::memchr(text + 1, '<', rest - 1) : nullptr;
            m_spanLength = next ? static_cast<int32_t>(static_cast<const char*>(next) - text) : rest;
            const void* amp = std::memchr(text, '&', m_spanLength);
            m_spanEntity = amp ? static_cast<int32_t>(static_cast<const char*>(amp) - text)
                               : m_spanLength;
            m_measured = 0;
        }
        const int32_t count = end - start;
        // Such a prefix cannot use the prefix widths: "&lt" measures as three characters, and one
        // more turns it into the single "<".
        if (count > m_spanEntity) {
            // Entities change the text: measure what this prefix becomes.
            if (ReplaceMarkupEntities(m_text + start, count, &m_replaced))
                return m_writer.m_text
                    .Measure(font, m_replaced.data(), static_cast<int32_t>(m_replaced.size()))
                    .width;
        }
        if (count > m_measured) {
            // Grows at least twofold, starting at 32 and capped at the run's length, so a long run
            // is measured a few times and not once per character.
            m_measured = std::min(m_spanLength, std::max({count, 2 * m_measured, 32}));
            m_widths.resize(static_cast<size_t>(m_measured));
            m_writer.m_text.MeasurePrefixes(font, m_text + start, m_measured, m_widths.data());
        }
        // count is at least 1 here: TailWidth answers empty tails itself, and text tokens hold at
        // least one character.
        return m_widths[static_cast<size_t>(count - 1)];
    }

    MarkupWriter& m_writer;
    const char* m_text;
    int32_t m_length;
    const TagSpans m_tags;
    int32_t m_start = 0;
    LineState m_state;
    LineState m_scratch;
    // Sum over the tokens in [m_start, m_stablePos); m_state is the style after them. The three
    // must move together.
    int64_t m_stableWidth = 0;
    int32_t m_stablePos = 0;
    bool m_haveNext = false;
    MarkupToken m_next;
    int32_t m_nextSeen = 0;
    int32_t m_nextEnd = 0;
    // Prefix widths of the run that starts at m_spanStart, in m_spanFont.
    int32_t m_spanStart = -1;
    FontHandle m_spanFont = nullptr;
    int32_t m_spanLength = 0;
    int32_t m_spanEntity = 0;  // offset of its first '&', or its length
    int32_t m_measured = 0;
    std::vector<int32_t> m_widths;
    std::string m_replaced;
};

void MarkupWriter::SplitLines(const char* text, std::vector<std::string>* lines)
{
    lines->clear();
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    if (!m_surface.IsWrapping()) {
        lines->emplace_back(text, length);
        return;
    }
    FastSplitter(*this, text, length).Run(lines);
}

void MarkupWriter::ScrollFor(int32_t height)
{
    const int64_t surfaceHeight = m_surface.GetHeight();
    const int64_t y = m_surface.GetCursorY();
    // A line on the top row is not scrolled for, however tall, as there is nothing above it to
    // give up.
    if (y <= 0 || y + height <= surfaceHeight)
        return;
    // Height 100, cursor at 90 and a line of 16 give 6 rows: the cursor moves to 84 and the line
    // ends at 100.
    const int64_t rows = y + height - surfaceHeight;
    if (!m_surface.IsLocked())
        m_surface.TouchRect(0, 0, m_surface.GetWidth(), m_surface.GetHeight());
    m_surface.ScrollUp(Saturated(rows));
    m_surface.SetCursor(m_surface.GetCursorX(), Saturated(std::max<int64_t>(y - rows, 0)));
}

// Measures, scrolls, then draws, in that order: the height is needed to scroll, and scrolling can
// move the cursor's row, which is why it is read again for the drawing pass.
void MarkupWriter::WriteLine(const std::string& line, int32_t* width, int32_t* height)
{
    const int length = static_cast<int>(line.size());
    int32_t ascent;
    RenderLine(line.data(), length, m_surface.GetCursorX(), m_surface.GetCursorY(), width, height,
               &ascent, true);
    ScrollFor(*height);
    RenderLine(line.data(), length, m_surface.GetCursorX(), m_surface.GetCursorY(), width, height,
               &ascent, false);
}

namespace {

// The cursor's row after a line of that height: never below the surface.
int32_t NextRow(IMarkupSurface& surface, int32_t height)
{
    // At the surface's height the next ScrollFor makes room: with height 100 the cursor rests at
    // 100, and a line of 16 scrolls 16 rows and lands on 84.
    return Saturated(
        std::min<int64_t>(int64_t(surface.GetCursorY()) + height, surface.GetHeight()));
}

} // namespace

// Leaves the cursor behind the last line's text, so that the next write goes on there. width and
// height end up as those of the last line and are not set when there are no lines.
void MarkupWriter::WriteText(const char* text, int32_t* width, int32_t* height)
{
    std::vector<std::string> lines;
    SplitLines(text, &lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        int32_t lineWidth, lineHeight;
        WriteLine(lines[i], &lineWidth, &lineHeight);
        *width = lineWidth;
        *height = lineHeight;
        if (i + 1 < lines.size()) {
            m_surface.SetCursor(0, NextRow(m_surface, lineHeight));
            continue;
        }
        const int32_t surfaceWidth = m_surface.GetWidth();
        int64_t x = int64_t(m_surface.GetCursorX()) + lineWidth;
        // A line that reaches the right edge exactly also moves on: 40 + 60 on a width of 100
        // gives column 0 of the next row.
        if (m_surface.IsWrapping() && x >= surfaceWidth) {
            m_surface.SetCursor(m_surface.GetCursorX(), NextRow(m_surface, lineHeight));
            x = 0;
        }
        m_surface.SetCursor(Saturated(std::min<int64_t>(x, surfaceWidth)), m_surface.GetCursorY());
    }
}

void MarkupWriter::WriteTextAsLines(const char* text)
{
    if (!*text) {
        // An empty text still takes a row. SplitLines can give no lines for it, so the height
        // comes from the base font: a LOGFONT height of -16 gives 16.
        const int32_t lineHeight = Saturated(-int64_t(m_fonts[0].logFont.height));
        ScrollFor(lineHeight);
        m_surface.SetCursor(0, NextRow(m_surface, lineHeight));
        return;
    }
    std::vector<std::string> lines;
    SplitLines(text, &lines);
    for (const std::string& line : lines) {
        int32_t lineWidth, lineHeight;
        WriteLine(line, &lineWidth, &lineHeight);
        // Done after the last line too, so unlike WriteText this ends at column 0 of a following
        // row.
        m_surface.SetCursor(0, NextRow(m_surface, lineHeight));
    }
}
