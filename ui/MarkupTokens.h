// The tokenizer of the rich-text markup: text runs, tags and FONT attributes. It also tells
// how far into the text each token looked, so that a prefix of the text is known to read the
// same as the whole up to that point.
#pragma once

#include <cstdint>
#include <string>

enum MarkupCode : int32_t {
    kMarkupEnd = 1,  // end of text, or an unrecognised tag (ignored)
    kMarkupText = 2,
    kMarkupUnderline = 3,
    kMarkupBold = 4,
    kMarkupItalic = 5,
    kMarkupStrike = 6,
    kMarkupFont = 9,
    kMarkupFixed = 10,
    kMarkupSmall = 11,
    kMarkupBig = 12,
    kMarkupSuperscript = 13,
    kMarkupSubscript = 14,
};
constexpr int32_t kMarkupClosing = 0x1000;
constexpr int32_t kMarkupCodeMask = 0x1FFF;
// Attribute bits of a FONT tag.
constexpr int32_t kFontColourGiven = 0x20000;
constexpr int32_t kFontSizeGiven = 0x40000;
constexpr int32_t kFontFaceGiven = 0x80000;

struct MarkupToken {
    int32_t code = kMarkupEnd;
    int32_t start = 0;       // a text run: its characters in the source, [start, end)
    int32_t end = 0;
    int32_t size = 0;        // FONT SIZE as a LOGFONT height
    uint32_t colour = 0;     // FONT COLOR, COLORREF
    char face[32] = {};      // FONT FACE, upper-cased, cut to 31 characters
};

class MarkupScanner {
public:
    MarkupScanner(const char* text, int32_t length) : m_text(text), m_length(length) {}

    int32_t Position() const { return m_pos; }
    void SetPosition(int32_t pos) { m_pos = pos; }
    bool AtEnd() const { return m_pos >= m_length; }
    // The highest position looked at since the last reset (the length for the end itself).
    int32_t Seen() const { return m_seen; }
    void ResetSeen() { m_seen = m_pos; }

    // Reads one token; height is the current LOGFONT height, against which relative FONT
    // sizes count.
    MarkupToken Next(int32_t height);

    // Reads one upper-cased word (a tag word, an attribute name or value) into buffer, which
    // keeps its first size - 1 characters; answers the word's whole length.
    int32_t ReadWord(char* buffer, int32_t size);

private:
    char At(int32_t i)
    {
        if (i > m_seen)
            m_seen = i;
        return i < m_length ? m_text[i] : '\0';
    }
    bool ReadFontAttributes(MarkupToken* token, int32_t height);
    void ReadTextRun(MarkupToken* token, int32_t start);

    const char* m_text;
    int32_t m_length;
    int32_t m_pos = 0;
    int32_t m_seen = 0;
};

// Replaces the character entities of a run, one entity after another over the whole run (so
// "&amp;lt;" ends as "<"). Answers false, leaving out untouched, when the run has none.
bool ReplaceMarkupEntities(const char* text, int32_t length, std::string* out);
