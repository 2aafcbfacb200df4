// The lexer: one source text into token records, names resolved against the member indexes.
#include <cstring>

#include "core/NameFolding.h"
#include "core/NumberText.h"
#include "core/RecordBuffer.h"
#include "core/ScriptCompiler.h"

namespace {

// Turns a source's text into the token records appended to m_input. Tokenize has ReadToken cut a
// run of characters of one class, then gives it to the function for a name, a number, a string or
// punctuation, which may move the cursor back and read the text its own way. All of them share the
// cursor m_in and the offset m_tokenOffset; ReadToken moves both, so whoever reads a second token
// must first save what it still needs of the first. The scans know no length and rely on the zero
// that ends the text.
constexpr size_t MaxTokenLength = 255;

struct CharClassTable {
    uint8_t normal[256];
    uint8_t controlEnds[256]; // SOURCE_ControlEndsText: control characters end the text
    constexpr CharClassTable() : normal(), controlEnds()
    {
        for (int c = 0; c < 256; ++c) {
            uint8_t cls;
            // The order of the tests counts: tab must be taken before the test for c < 32, and
            // 0xA0 before the one for c >= 0x80, or they would become a line break and a letter.
            if (c == 9 || c == 32 || c == 0xA0)
                cls = CHAR_Blank;
            else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80)
                cls = CHAR_Letter;
            else if (c >= '0' && c <= '9')
                cls = CHAR_Digit;
            else if (c == 0)
                cls = CHAR_End;
            else if (c < 32)
                cls = CHAR_LineBreak;
            else
                cls = CHAR_Other;
            normal[c] = cls;
            // Only the line-break class changes: byte 10 ends the text here, while a tab is
            // already blank and stays so.
            controlEnds[c] = cls == CHAR_LineBreak ? static_cast<uint8_t>(CHAR_End) : cls;
        }
    }
};
constexpr CharClassTable CharClasses;

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

CharClass ClassifyChar(uint8_t c) { return static_cast<CharClass>(CharClasses.normal[c]); }

// Moves the caller's pointer over the digits it takes, so "101" gives 5 and leaves text behind the
// last 1. After a 1 and 31 zeros the value is 0x80000000; one more 0 would wrap it to 0, so the
// loop stops in front of that digit.
uint32_t ParseBinaryDigits(const char*& text)
{
    uint32_t value = 0;
    for (; *text == '0' || *text == '1'; ++text) {
        uint32_t next = value * 2 + static_cast<uint32_t>(*text - '0');
        if (next < value)
            break;
        value = next;
    }
    return value;
}

uint32_t ParseHexDigits(const char*& text)
{
    uint32_t value = 0;
    // The -1 of HexDigitValue ends the loop at the first character that is no digit, the closing
    // zero included.
    for (int digit; (digit = HexDigitValue(*text)) >= 0; ++text) {
        uint32_t next = value * 16 + static_cast<uint32_t>(digit);
        if (next < value)
            break;
        value = next;
    }
    return value;
}

double ParseNumber(const char* text)
{
    if (text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
        const char* p = text + 2;
        return static_cast<int32_t>(ParseBinaryDigits(p));
    }
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const char* p = text + 2;
        // Through int32_t the 32 bits are read as signed: 0xFFFFFFFF gives -1. A bare prefix
        // without digits gives 0.
        return static_cast<int32_t>(ParseHexDigits(p));
    }
    return TextToDouble(text);
}

// Skips blanks, then copies one run into buffer, which must hold MaxTokenLength + 1 bytes. A
// longer run is cut at 255 characters and its rest is the next token. At the end of the text the
// cursor stays put, so a further call answers CHAR_End again.
CharClass ScriptCompiler::ReadToken(char* buffer)
{
    while (m_classes[static_cast<uint8_t>(*m_in)] == CHAR_Blank)
        ++m_in;
    m_tokenOffset = static_cast<uint32_t>(m_in - m_text);
    const char* start = m_in;
    auto cls = static_cast<CharClass>(m_classes[static_cast<uint8_t>(*m_in)]);
    if (cls == CHAR_End) {
        buffer[0] = 0;
        return cls;
    }
    const char* p = start;
    const char* limit = start + MaxTokenLength;
    if (cls == CHAR_Letter) {
        // A name may hold digits after its first letter; a run of another class holds that class
        // alone.
        while (p < limit && (m_classes[static_cast<uint8_t>(*p)] == CHAR_Letter ||
                             m_classes[static_cast<uint8_t>(*p)] == CHAR_Digit))
            ++p;
    } else {
        while (p < limit && m_classes[static_cast<uint8_t>(*p)] == cls)
            ++p;
    }
    size_t length = static_cast<size_t>(p - start);
    std::memcpy(buffer, start, length);
    buffer[length] = 0;
    m_in = p;
    return cls;
}

// Consumes the word, with the blanks before it, only on a match; on false m_in has not moved. It
// compares a prefix, so "(" also matches the first character of "((". m_tokenOffset is left alone,
// so records made afterwards still point to the token before.
bool ScriptCompiler::MatchWord(const char* word)
{
    const char* p = m_in;
    while (m_classes[static_cast<uint8_t>(*p)] == CHAR_Blank)
        ++p;
    uint8_t cls = m_classes[static_cast<uint8_t>(word[0])];
    size_t i = 0;
    for (; word[i]; ++i)
        if (m_classes[static_cast<uint8_t>(p[i])] != cls || FoldNameChar(p[i]) != FoldNameChar(word[i]))
            return false;
    m_in = p + i;
    return true;
}

// A record is the header, zeroWords words of zero, then the position: with two zero words, 4 + 8 +
// 4 = 16 bytes.
void ScriptCompiler::EmitPlain(uint16_t kind, int zeroWords)
{
    size_t length = 4 + 4 * static_cast<size_t>(zeroWords) + 4;
    uint8_t* p = m_input->Append(length);
    TokenHeader h{kind, static_cast<uint8_t>(length), TokenHasPosition};
    std::memcpy(p, &h, 4);
    std::memset(p + 4, 0, length - 8);
    uint32_t position = MakePosition(m_tokenSource, m_tokenOffset);
    std::memcpy(p + length - 4, &position, 4);
}

void ScriptCompiler::EmitNameRecord(uint16_t kind, const char* name, size_t length)
{
    uint32_t symbol;
    if (!m_identifiers.Intern(name, length, symbol))
        RaiseError(15);
    uint8_t* p = m_input->Append(20);
    TokenHeader h{kind, 20, TokenHasPosition};
    uint32_t words[4] = {0, 0, symbol, MakePosition(m_tokenSource, m_tokenOffset)};
    std::memcpy(p, &h, 4);
    std::memcpy(p + 4, words, 16);
}

void ScriptCompiler::EmitMemberAfterDot(const char* name, size_t length)
{
    // A matched bracket is consumed here and gets no record of its own; the kind of the name's
    // record stands for it.
    uint16_t kind = MatchWord("(") ? TK_CallMember : MatchWord("[") ? TK_IndexMember : TK_Member;
    EmitNameRecord(kind, name, length);
}

void ScriptCompiler::LexName(const char* name, size_t length)
{
    // Keywords are looked up first, so a name in index 0 never reaches the implicit scopes or
    // becomes a plain name.
    const MemberRecord* keyword = m_indexes[0]->Find(name);
    if (keyword) {
        auto kind = static_cast<uint16_t>(keyword->id);
        switch (kind) {
        case TK_For:
        case TK_While:
        case TK_Switch:
            EmitPlain(kind, 2);
            return;
        case TK_If:
        case TK_Else:
        case TK_Case:
        case TK_Default:
            EmitPlain(kind, 1);
            return;
        case TK_Function: {
            // Taken before ReadToken moves m_tokenOffset to the function's name, so that the
            // record points to the keyword.
            uint32_t position = MakePosition(m_tokenSource, m_tokenOffset);
            char functionName[MaxTokenLength + 1];
            // Blanks may stand before the name, but a line break is a token of its own and raises
            // the error.
            if (ReadToken(functionName) != CHAR_Letter)
                RaiseError(40);
            uint32_t symbol;
            if (!m_identifiers.Intern(functionName, std::strlen(functionName), symbol))
                RaiseError(15);
            uint8_t* p = m_input->Append(24);
            TokenHeader h{TK_Function, 24, TokenHasPosition};
            uint32_t words[5] = {0, 0, m_section, symbol, position};
            std::memcpy(p, &h, 4);
            std::memcpy(p + 4, words, 20);
            return;
        }
        default:
            EmitPlain(kind, 0);
            return;
        }
    }
    // The scope's record goes first, without a position, and the name follows as though it had
    // been written behind a dot.
    if (const ImplicitScope* implicit = FindImplicitScope(name)) {
        TokenHeader h{implicit->scope, 4, 0};
        std::memcpy(m_input->Append(4), &h, 4);
        EmitMemberAfterDot(name, length);
        return;
    }
    uint16_t kind = MatchWord("(") ? TK_CallName : MatchWord("[") ? TK_IndexName : TK_Name;
    EmitNameRecord(kind, name, length);
}

// Expects m_in on the first digit. The number ends at the first character that cannot continue it,
// which is left for the next token.
void ScriptCompiler::LexNumber()
{
    const char* start = m_in;
    if (start[0] == '0' && (start[1] == 'b' || start[1] == 'B' || start[1] == 'x' || start[1] == 'X')) {
        m_in = start + 2;
        // Setting bit 0x20 makes 'B' (0x42) into 'b' (0x62). The parsers advance m_in itself, past
        // the digits they take.
        uint32_t value = (start[1] | 0x20) == 'b' ? ParseBinaryDigits(m_in) : ParseHexDigits(m_in);
        uint8_t* p = m_input->Append(8);
        TokenHeader h{TK_Hex, 8, 0};
        std::memcpy(p, &h, 4);
        std::memcpy(p + 4, &value, 4);
        return;
    }

    // Decimal: digits, one point, one exponent letter with an optional sign right behind it.
    const char* p = start;
    const char* limit = start + MaxTokenLength;
    bool point = false;
    bool exponent = false;
    uint64_t integer = 0;
    bool fitsInteger = true;
    for (; p < limit; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            if (!point && !exponent && fitsInteger) {
                integer = integer * 10 + static_cast<uint32_t>(c - '0');
                // Once the value passes the bound no more digits are added, so integer cannot
                // overflow its 64 bits. 2147483646 still becomes a TK_Int; 2147483647 goes on to
                // be a TK_Double.
                fitsInteger = integer <= 2147483646u;
            }
        } else if (c == '.') {
            if (point || exponent)
                RaiseError(16);
            point = true;
        } else if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
            if (exponent)
                RaiseError(16);
            exponent = true;
            // The sign is taken only right behind the exponent letter: "1e-5" is one number, while
            // "1e5-2" ends before the minus.
            if (p + 1 < limit && (p[1] == '+' || p[1] == '-'))
                ++p;
        } else {
            break;
        }
    }
    m_in = p;
    if (!point && !exponent && fitsInteger) {
        uint8_t* r = m_input->Append(8);
        TokenHeader h{TK_Int, 8, 0};
        auto value = static_cast<uint32_t>(integer);
        std::memcpy(r, &h, 4);
        std::memcpy(r + 4, &value, 4);
        return;
    }
    // TextToDouble gets a copy that ends in a zero, since the source goes on behind the number.
    // The limit on p keeps it within the buffer.
    char text[MaxTokenLength + 1];
    size_t length = static_cast<size_t>(p - start);
    std::memcpy(text, start, length);
    text[length] = 0;
    double value = TextToDouble(text);
    uint8_t* r = m_input->Append(12);
    TokenHeader h{TK_Double, 12, 0};
    std::memcpy(r, &h, 4);
    std::memcpy(r + 4, &value, 8);
}

// The text is taken as it stands, without escapes, up to the same quote that opened it. A string
// left open ends at the line break or the closing zero, which stays unread for Tokenize.
void ScriptCompiler::LexString()
{
    char quote = *m_in;
    const char* text = m_in + 1;
    const char* end = text;
    while (*end != quote && *end != 0 && *end != '\r' && *end != '\n')
        ++end;
    size_t length = static_cast<size_t>(end - text);
    if (length > static_cast<size_t>(MaxStringLiteral))
        RaiseError(16);
    m_in = *end == quote ? end + 1 : end;
    // Rounds up to whole words with room for at least one zero: 3 characters take 4 bytes, 4 take
    // 8.
    size_t padded = (length + 1 + 3) & ~size_t(3);
    size_t recordLength = 4 + padded + 4;
    uint8_t* p = m_input->Append(recordLength);
    // The record's length goes into one byte, so MaxStringLiteral must keep the padded text to 244
    // bytes at most.
    TokenHeader h{TK_String, static_cast<uint8_t>(recordLength), TokenHasPosition};
    std::memcpy(p, &h, 4);
    std::memcpy(p + 4, text, length);
    std::memset(p + 4 + length, 0, padded - length);
    uint32_t position = MakePosition(m_tokenSource, m_tokenOffset);
    std::memcpy(p + recordLength - 4, &position, 4);
}

void ScriptCompiler::LexOther(const char* run, size_t length)
{
    // The longest prefix of the run that is a class-0 name; the input goes on behind it.
    char prefix[MaxTokenLength + 1];
    size_t n = length < m_longestPunctuation ? length : m_longestPunctuation;
    const MemberRecord* record = nullptr;
    for (; n > 0; --n) {
        std::memcpy(prefix, run, n);
        prefix[n] = 0;
        if ((record = m_indexes[0]->Find(prefix)))
            break;
    }
    if (!record)
        RaiseError(16);
    // ReadToken took the whole run, so the cursor goes back to just behind the matched prefix. A
    // quote later in the run can then begin a token and be seen as a string.
    m_in = m_text + m_tokenOffset + n;
    auto kind = static_cast<uint16_t>(record->id);
    if (kind == TK_LineComment) {
        // A comment leaves no record, and the line break that ends it is left for Tokenize.
        while (m_classes[static_cast<uint8_t>(*m_in)] != CHAR_LineBreak &&
               m_classes[static_cast<uint8_t>(*m_in)] != CHAR_End)
            ++m_in;
        return;
    }
    if (kind == TK_Dot && length == 1) {
        // A name behind a lone '.' is a member.
        const char* back = m_in;
        uint32_t dotOffset = m_tokenOffset;
        char name[MaxTokenLength + 1];
        if (ReadToken(name) == CHAR_Letter) {
            EmitMemberAfterDot(name, std::strlen(name));
            return;
        }
        // No name followed: both the cursor and the offset go back, so that the dot's record has
        // its own position and the token behind it is read anew.
        m_in = back;
        m_tokenOffset = dotOffset;
    }
    EmitPlain(kind, kind == TK_LBrace || kind == TK_RBrace ? 2 : 0);
}

void ScriptCompiler::Tokenize(uint32_t sourceIndex)
{
    const Source& source = m_sources[sourceIndex];
    m_text = source.text;
    m_in = m_text;
    m_classes = (source.flags & SOURCE_ControlEndsText) ? CharClasses.controlEnds : CharClasses.normal;
    m_section = source.section;
    m_tokenSource = sourceIndex;
    m_tokenOffset = 0;

    // Appends a record without a position, of 8 bytes with a value or 4 without, for tokens that
    // have no place in the text.
    auto emitUnplaced = [this](uint16_t kind, bool word, uint32_t value) {
        uint8_t* p = m_input->Append(word ? 8 : 4);
        TokenHeader h{kind, static_cast<uint8_t>(word ? 8 : 4), 0};
        std::memcpy(p, &h, 4);
        if (word)
            std::memcpy(p + 4, &value, 4);
    };
    // Main code is framed by a section record and an end record, each followed by a semicolon;
    // other sources get their tokens alone.
    bool mainCode = source.flags & SOURCE_MainCode;
    if (mainCode) {
        emitUnplaced(TK_Section, true, m_section);
        emitUnplaced(TK_Semicolon, false, 0);
    }

    char token[MaxTokenLength + 1];
    for (;;) {
        const char* start;
        switch (ReadToken(token)) {
        case CHAR_End:
            if (mainCode) {
                emitUnplaced(TK_EndOfMain, false, 0);
                emitUnplaced(TK_Semicolon, false, 0);
            }
            return;
        case CHAR_LineBreak:
            break;
        case CHAR_Letter:
            LexName(token, static_cast<size_t>(m_in - (m_text + m_tokenOffset)));
            break;
        case CHAR_Digit:
            // The run of digits stops short of a point, a prefix letter or an exponent, so
            // LexNumber reads again from the first digit.
            m_in = m_text + m_tokenOffset;
            LexNumber();
            break;
        default:
            start = m_text + m_tokenOffset;
            // The run may hold a quote together with other punctuation, so the string is read from
            // the source and not from token.
            if (*start == '"' || *start == '\'') {
                m_in = start;
                LexString();
            } else {
                LexOther(token, static_cast<size_t>(m_in - start));
            }
            break;
        }
    }
}
