/*
 * Turns markup into tokens by moving one position through the text: plain runs, tags with their
 * codes, and FONT tags with parsed attributes. Next picks the kind from the first character and
 * falls back to a text run when a tag is not closed, so a stray '<' is kept as text. The scanner
 * also records the furthest position it examined, and splitting code relies on that record.
 * Character entities stay in the runs and are replaced in a separate step.
 */
#include "ui/MarkupTokens.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

bool IsWordSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct TagName {
    const char* word;
    int32_t code;
};

// Tag words and their codes; the closing forms carry 0x1000.
constexpr TagName kTags[] = {
    {"U", kMarkupUnderline},   {"B", kMarkupBold},       {"STRONG", kMarkupBold},
    {"I", kMarkupItalic},      {"EM", kMarkupItalic},    {"STRIKE", kMarkupStrike},
    {"TT", kMarkupFixed},      {"SMALL", kMarkupSmall},  {"BIG", kMarkupBig},
    {"SUP", kMarkupSuperscript}, {"SUB", kMarkupSubscript}, {"FONT", kMarkupFont},
};

// Expects a word that ReadWord has already upper-cased, since the comparison is exact. "/B" gives
// 4 | 0x1000 = 0x1004; an unknown word gives kMarkupEnd.
int32_t TagCode(const char* word)
{
    const bool closing = word[0] == '/';
    const char* name = closing ? word + 1 : word;
    for (const TagName& tag : kTags) {
        if (std::strcmp(tag.word, name) == 0) {
            if (!closing && tag.code == kMarkupFont)
                return kMarkupEnd;  // an opening FONT reads its attributes first
            return closing ? tag.code | kMarkupClosing : tag.code;
        }
    }
    return kMarkupEnd;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads red, green and blue as "%02x%02x%02x" does: each one or two hexadecimal digits.
bool ReadColour(const char* text, uint32_t* colour)
{
    // Red goes into the low byte, as COLORREF wants: "FF8000" gives 255, 128 and 0 and so
    // 0x000080FF. On failure colour is left as it was.
    int parts[3];
    for (int& part : parts) {
        while (*text == ' ' || *text == '\t' || *text == '\n')
            ++text;
        int digit = HexDigit(*text);
        if (digit < 0)
            return false;
        part = digit;
        ++text;
        if ((digit = HexDigit(*text)) >= 0) {
            part = part * 16 + digit;
            ++text;
        }
    }
    *colour = static_cast<uint32_t>(parts[0]) | static_cast<uint32_t>(parts[1]) << 8 |
              static_cast<uint32_t>(parts[2]) << 16;
    return true;
}

// A decimal number as the C conversion reads it (blanks, a sign, digits), saturated at the
// 32-bit range.
int64_t ReadDecimal(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n')
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > std::numeric_limits<int32_t>::max()) {
            value = std::numeric_limits<int32_t>::max();
            break;
        }
    }
    return negative ? -value : value;
}

// The range is symmetric, leaving out the lowest 32-bit value, so that callers can negate the
// result without overflow.
int32_t Saturated(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < -std::numeric_limits<int32_t>::max())
        return -std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// A returned length of 64 or more means that the word was cut; for tag words and attribute names
// the callers then treat it as unknown, so a cut word cannot pass for a known one.
constexpr int32_t kWordBuffer = 64;

} // namespace

int32_t MarkupScanner::ReadWord(char* buffer, int32_t size)
{
    while (IsWordSpace(At(m_pos)))
        ++m_pos;
    int32_t length = 0;
    auto keep = [&](char c) {
        if (length < size - 1)
            buffer[length] = Upper(c);
        ++length;
    };
    // Inside quotes '>', '=' and blanks belong to the word; outside them '>', '=', space and tab
    // end it and are left unread. A missing closing quote runs to the end of the text.
    if (At(m_pos) == '"') {
        ++m_pos;
        for (char c; (c = At(m_pos)) != '\0' && c != '"'; ++m_pos)
            keep(c);
        if (At(m_pos) == '"')
            ++m_pos;
    } else {
        for (char c; (c = At(m_pos)) != '\0' && c != '>' && c != '=' && c != ' ' && c != '\t';
             ++m_pos)
            keep(c);
    }
    buffer[length < size - 1 ? length : size - 1] = '\0';
    return length;
}

void MarkupScanner::ReadTextRun(MarkupToken* token, int32_t start)
{
    token->code = kMarkupText;
    token->start = start;
    int32_t end = m_length;
    // The search starts one past start, so a run that begins with the '<' of an unclosed tag keeps
    // it and still moves forward.
    if (start + 1 < m_length) {
        const void* next = std::memchr(m_text + start + 1, '<', m_length - start - 1);
        if (next)
            end = static_cast<int32_t>(static_cast<const char*>(next) - m_text);
    }
    // Only records the look: the run ends because of the '<' or the text end found here, so Seen
    // has to include that position.
    At(end);
    token->end = end;
    m_pos = end;
}

// Answers whether the tag was closed with '>'. A pass consumes at least one character, so the loop
// ends; when the answer is false, Next discards what was collected.
bool MarkupScanner::ReadFontAttributes(MarkupToken* token, int32_t height)
{
    char name[kWordBuffer];
    char value[kWordBuffer];
    for (;;) {
        const char c = At(m_pos);
        if (c == '>' || c == '\0')
            break;
        const int32_t nameLength = ReadWord(name, kWordBuffer);
        const bool known = nameLength < kWordBuffer &&
                           (!std::strcmp(name, "FACE") || !std::strcmp(name, "COLOR") ||
                            !std::strcmp(name, "SIZE"));
        int32_t valueLength = 0;
        value[0] = '\0';
        if (At(m_pos) == '=') {
            ++m_pos;
            valueLength = ReadWord(value, kWordBuffer);
        }
        if (!known)
            continue;
        // A known attribute without a value stops the reading: "<FONT SIZE=>" still closes, but
        // "<FONT FACE COLOR=red>" stops at the blank after FACE and is read as text.
        if (valueLength == 0)
            break;
        if (name[0] == 'F') {
            const size_t kept = std::min(std::strlen(value), sizeof token->face - 1);
            std::memset(token->face, 0, sizeof token->face);
            std::memcpy(token->face, value, kept);
            token->code |= kFontFaceGiven;
        } else if (name[0] == 'C') {
            if (ReadColour(value[0] == '#' ? value + 1 : value, &token->colour))
                token->code |= kFontColourGiven;
        } else if (value[0] == '+' || value[0] == '-') {
            // Relative sizes work on the magnitude of the height: height -12 with "+4" gives 16,
            // stored as -16, while "-20" falls to 0 and leaves the size ungiven.
            const int64_t n = ReadDecimal(value + 1);
            const int64_t current = height < 0 ? -static_cast<int64_t>(height) : height;
            int64_t wanted = value[0] == '+' ? current + n : current - n;
            if (wanted < 0)
                wanted = 0;
            if (wanted != 0) {
                token->size = -Saturated(wanted);
                token->code |= kFontSizeGiven;
            }
        } else {
            const int64_t n = ReadDecimal(value);
            if (n != 0) {
                token->size = -Saturated(n);
                token->code |= kFontSizeGiven;
            }
        }
    }
    return At(m_pos) == '>';
}

MarkupToken MarkupScanner::Next(int32_t height)
{
    MarkupToken token;
    const int32_t start = m_pos;
    const char first = At(start);
    if (first == '\0')
        return token;
    if (first != '<') {
        ReadTextRun(&token, start);
        return token;
    }
    ++m_pos;
    char word[kWordBuffer];
    const int32_t length = ReadWord(word, kWordBuffer);
    bool closed;
    if (length < kWordBuffer && std::strcmp(word, "FONT") == 0) {
        token.code = kMarkupFont;
        closed = ReadFontAttributes(&token, height);
    } else {
        closed = At(m_pos) == '>';
        if (closed)
            token.code = length < kWordBuffer ? TagCode(word) : kMarkupEnd;
    }
    if (!closed) {
        // Starts over from the '<' as plain text. "a < b" gives the runs "a " and "< b", and Seen
        // still covers the failed attempt.
        token = MarkupToken();
        ReadTextRun(&token, start);
        return token;
    }
    ++m_pos;
    return token;
}

namespace {

struct Entity {
    char text[8];
    char replacement;
};

// The 67 entities in the order they are replaced.
struct EntityTable {
    Entity entries[67];
    // 3 control codes, 60 codes from 32 to 91 and 4 names make 67. Codes have two digits, so 9 is
    // matched as "&#09;"; the zeroed entries supply the terminators.
    constexpr EntityTable() : entries()
    {
        int n = 0;
        auto numeric = [&](int code) {
            Entity& e = entries[n++];
            e.text[0] = '&';
            e.text[1] = '#';
            e.text[2] = static_cast<char>('0' + code / 10);
            e.text[3] = static_cast<char>('0' + code % 10);
            e.text[4] = ';';
            e.replacement = static_cast<char>(code);
        };
        auto named = [&](const char* name, char replacement) {
            Entity& e = entries[n++];
            int i = 0;
            for (; name[i]; ++i)
                e.text[i] = name[i];
            e.replacement = replacement;
        };
        numeric(9);
        numeric(10);
        numeric(13);
        for (int code = 32; code <= 91; ++code) {
            numeric(code);
            if (code == 34) named("&quot;", '"');
            if (code == 38) named("&amp;", '&');
            if (code == 60) named("&lt;", '<');
            if (code == 62) named("&gt;", '>');
        }
    }
};
const EntityTable kEntities;

} // namespace

bool ReplaceMarkupEntities(const char* text, int32_t length, std::string* out)
{
    // Any '&' makes the answer true: "a & b" comes back as an unchanged copy in out.
    if (!std::memchr(text, '&', length))
        return false;
    out->assign(text, length);
    std::string next;
    // Order matters: "&amp;#32;" ends as "&#32;", because code 32 was tried before "&amp;"
    // produced the '&'.
    for (const Entity& entity : kEntities.entries) {
        const size_t found = out->find(entity.text);
        if (found == std::string::npos)
            continue;
        const size_t entityLength = std::strlen(entity.text);
        next.assign(*out, 0, found);
        size_t from = found;
        while (from != std::string::npos) {
            next += entity.replacement;
            const size_t after = from + entityLength;
            from = out->find(entity.text, after);
            next.append(*out, after, (from == std::string::npos ? out->size() : from) - after);
        }
        out->swap(next);
        if (out->find('&') == std::string::npos)
            break;
    }
    return true;
}
