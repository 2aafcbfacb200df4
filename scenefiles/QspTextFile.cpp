/*
 * Indexes a sectioned text on construction and answers typed lookups from that index.
 * IndexSections and IndexKeys keep offsets and name hashes, not the names, so a lookup matches on
 * the hash alone. FindSection must succeed before a key can be found; it and FindKey move the
 * cursors m_section and m_key and the one shared stream position. The typed getters fetch text
 * through WordValue, which stops at a blank, or LineValue, which runs to the line's end, and the
 * compound forms are then split by the Next scanners. A key that is missing yields the caller's
 * fallback.
 */
#include "scenefiles/QspTextFile.h"

#include <cstdlib>
#include <cstring>

#include "core/FileInputStream.h"
#include "engine3d/LMatrix.h"
#include "engine3d/LTrackKey.h"
#include "scenefiles/SceneFileText.h"

namespace {

// Takes no '+' and no exponent letter: scanned inside a form, 1e5 splits into 1 and 5.
bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }
// Leaves out '.', so an integer scan over 1.5 gives 1 and the scan after it gives 5.
bool IsIntChar(char c) { return (c >= '0' && c <= '9') || c == '-'; }
bool IsDelimiter(char c) { return c == ',' || c == ')' || c == '('; }

// A start index past the text's end starts at its end.
int32_t ClampStart(const char* text, int32_t start)
{
    const size_t n = std::strlen(text);
    // A negative start becomes 0. After the clamp the scanners can read text[i] at once, meeting
    // the terminator at worst.
    return start < 0 ? 0 : size_t(start) > n ? int32_t(n) : start;
}

// Optional sign, then digits up to the first other character; wraps on overflow.
int32_t ParseInt(const char* text)
{
    while (*text == ' ')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    // Unsigned arithmetic keeps overflow defined and admits the lowest value: for -2147483648, v
    // is 2147483648, 0u - v has the same bits, and the conversion gives the negative number.
    uint32_t v = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        v = v * 10u + uint32_t(*text - '0');
    return int32_t(negative ? 0u - v : v);
}


// A run of characters the predicate accepts, at most QspTextFile::kItemSize - 1 of them kept;
// the index of the character that ends it, or -1 when the text ends first.
template <class Accept>
int32_t CollectRun(const char* text, int32_t i, char* out, Accept accept)
{
    int32_t n = 0;
    // Characters beyond those kept are still stepped over, so the next scan starts behind the
    // whole run and not inside it.
    for (; text[i] && accept(text[i]); ++i)
        if (n < QspTextFile::kItemSize - 1)
            out[n++] = text[i];
    out[n] = 0;
    // Answers -1 even when characters were collected: a number or name counts only if something
    // follows it, such as ',' or ')'.
    return text[i] ? i : -1;
}

}  // namespace

// "AB" gives 0 * 65 + 1 * 66 = 66. The cast through int8_t makes bytes above 127 negative whether
// or not the platform's char is signed, so the hashes agree everywhere.
uint32_t QspNameHash(const char* name)
{
    uint32_t h = 0;
    for (uint32_t i = 0; name[i]; ++i)
        h += i * uint32_t(int32_t(int8_t(name[i])));
    return h;
}

// A failed open leaves m_stream null. The lookups stay usable: FindSection has no sections to
// match and returns before its seek, and FindKey returns for want of a current section.
QspTextFile::QspTextFile(const char* path) : m_owned(std::make_unique<FileInputStream>())
{
    m_status = m_owned->Open(path);
    if (m_status != StreamOk) {
        m_owned.reset();
        return;
    }
    m_stream = m_owned.get();
    IndexSections();
}

QspTextFile::QspTextFile(InputStream& stream) : m_stream(&stream) { IndexSections(); }

// Defined here because unique_ptr needs the complete FileInputStream to delete it, and the header
// only declares that class.
QspTextFile::~QspTextFile() = default;

bool QspTextFile::Byte(uint8_t* c) { return m_stream->ReadByte(c) == StreamOk; }

// Inside a word CR is dropped, and the blank or LF that ends the word is consumed with it: after
// NAME is read from "NAME = 5" the stream stands at '='. A word that fills the buffer stops there
// and leaves its remainder in the stream.
int32_t QspTextFile::ReadWord(char* buffer, int32_t maximum)
{
    uint8_t c;
    buffer[0] = 0;
    if (maximum < 2 || !Byte(&c))
        return 0;
    if (c == ' ' || c == '\r' || c == '\n') {
        // Blanks and line feeds before the word; a CR ends the skipping and stays.
        do {
            if (!Byte(&c))
                return 0;
        } while (c == ' ' || c == '\n');
    }
    int32_t n = 0;
    buffer[n++] = char(c);
    while (n < maximum - 1 && Byte(&c)) {
        if (c == '\r')
            continue;
        if (c == ' ' || c == '\n')
            break;
        buffer[n++] = char(c);
    }
    buffer[n] = 0;
    return n;
}

void QspTextFile::IndexSections()
{
    char word[kHeaderSize];
    uint8_t c;
    while (Byte(&c)) {
        if (c != '[')
            continue;
        ReadWord(word, kHeaderSize);
        // The '[' was taken by the loop and ReadWord took the rest with its line end, so for a
        // header without blanks Tell() is the start of the line below it.
        Section section{m_stream->Tell(), 0, {}};
        char* s = word;
        while (*s == ' ')
            ++s;
        size_t n = std::strlen(s);
        while (n > 0 && s[n - 1] == ' ')
            s[--n] = 0;
        // The count still includes the closing bracket: "AB]" has 3 characters and passes, "A]"
        // has 2 and is skipped together with the keys below it.
        if (n <= 2)
            continue;
        if (s[n - 1] == ']')
            s[--n] = 0;
        if (*s == '[')
            ++s;
        section.hash = QspNameHash(s);
        // Returns with the stream at the next header's '[' or just before it, so that the loop
        // above meets that bracket again.
        IndexKeys(section);
        m_sections.push_back(std::move(section));
    }
    m_stream->Seek(0, 0);
    m_status = 0;
}

// Holds one key pending and stores it once the CR LF that ends its line has been seen. By then the
// first word of the next line has been read; it becomes the new pending key or, when it starts
// with '[', ends the section. A '[' within a value is not first on its line and so ends nothing.
void QspTextFile::IndexKeys(Section& section)
{
    char word[kKeySize];
    int32_t n = ReadWord(word, kKeySize);
    if (word[0] == '[') {
        // Steps back over the word, its CR and its LF. For "[AB]" n is 4 and 6 bytes were read, so
        // this lands on the '['. If a single blank or LF ended the word, it lands one byte
        // earlier, and IndexSections skips that byte.
        m_stream->Seek(int32_t(m_stream->Tell() - uint32_t(n) - 2), 0);
        return;
    }
    // The position lies behind the name and its blank, thus at the equals sign. WordValue and
    // LineValue rely on this when they discard one word first.
    Key pending{m_stream->Tell(), QspNameHash(word)};
    uint8_t previous = 0, c;
    if (!Byte(&previous))
        return;
    while (Byte(&c)) {
        if (previous == '\r' && c == '\n') {
            n = ReadWord(word, kKeySize);
            section.keys.push_back(pending);
            pending = Key{m_stream->Tell(), QspNameHash(word)};
            if (word[0] == '[') {
                m_stream->Seek(int32_t(m_stream->Tell() - uint32_t(n) - 2), 0);
                return;
            }
        }
        previous = c;
    }
}

int QspTextFile::FindSection(const char* name, int mode)
{
    // Even a failed section search drops the current key, so a kQspNext key search in a new
    // section starts at its first key.
    m_key = -1;
    const uint32_t h = QspNameHash(name);
    const int32_t count = int32_t(m_sections.size());
    int32_t found = -1;
    if (mode == kQspBackward) {
        for (int32_t i = count - 1; i >= 0 && found < 0; --i)
            if (m_sections[size_t(i)].hash == h)
                found = i;
    } else {
        for (int32_t i = mode == kQspNext ? m_section + 1 : 0; i < count && found < 0; ++i)
            if (m_sections[size_t(i)].hash == h)
                found = i;
    }
    // After a miss no section is current, and another kQspNext search would start over from
    // section 0; a loop over equal names has to stop at the first miss.
    m_section = found;
    if (found < 0)
        return 0;
    m_stream->Seek(int32_t(m_sections[size_t(found)].position), 0);
    return 1;
}

int QspTextFile::FindKey(const char* name, int mode)
{
    if (m_section < 0)
        return 0;
    const std::vector<Key>& keys = m_sections[size_t(m_section)].keys;
    const uint32_t h = QspNameHash(name);
    // Repeated key lines are walked in file order: a hit at key 3 makes the next kQspNext search
    // start at 4. A lookup of another name moves the same cursor, and a miss resets it, so that
    // the next search begins at 0 again.
    const int32_t start = mode == kQspNext ? m_key + 1 : 0;
    m_key = -1;
    for (int32_t i = start; i < int32_t(keys.size()); ++i)
        if (keys[size_t(i)].hash == h) {
            m_key = i;
            break;
        }
    if (m_key < 0)
        return 0;
    m_stream->Seek(int32_t(keys[size_t(m_key)].position), 0);
    return 1;
}

// The value ends at its first blank, so forms read this way must contain none. The fallback is for
// an absent key only: a value without digits is still found, and GetInt answers 0 for it.
bool QspTextFile::WordValue(const char* name, int mode, char* value)
{
    value[0] = 0;
    if (!FindKey(name, mode))
        return false;
    ReadWord(value, kValueSize);  // the equals sign, whatever stands there
    ReadWord(value, kValueSize);
    return true;
}

// Blanks inside the value survive, which is why strings and the forms that carry a name are read
// this way. With dropQuotes every single quote goes, inner ones too: 'red box' comes back as red
// box.
bool QspTextFile::LineValue(const char* name, int mode, char* value, bool dropQuotes)
{
    value[0] = 0;
    if (!FindKey(name, mode))
        return false;
    // Moves past the equals sign; the buffer is only scratch space here and is emptied again
    // below.
    ReadWord(value, kValueSize);
    value[0] = 0;
    uint8_t c;
    if (!Byte(&c))
        return true;
    if (c == ' ' || c == '\r' || c == '\n') {
        do {
            if (!Byte(&c))
                return true;
        } while (c == ' ' || c == '\n');
    }
    int32_t n = 0;
    // Kept within the buffer: the rest of a longer line is not read.
    for (;;) {
        if (c == '\n')
            break;
        if (c != '\r' && !(dropQuotes && c == '\'')) {
            if (n == kValueSize - 1)
                break;
            value[n++] = char(c);
        }
        if (!Byte(&c))
            break;
    }
    value[n] = 0;
    return true;
}

void QspTextFile::GetString(const char* name, char* dest, int32_t size, const char* fallback, int mode)
{
    char value[kValueSize];
    CopyTextCut(dest, size, LineValue(name, mode, value, true) ? value : fallback);
}

void QspTextFile::GetWord(const char* name, char* dest, int32_t size, const char* fallback, int mode)
{
    char value[kValueSize];
    CopyTextCut(dest, size, WordValue(name, mode, value) ? value : fallback);
}

int32_t QspTextFile::GetInt(const char* name, int32_t fallback, int mode)
{
    char value[kValueSize];
    return WordValue(name, mode, value) ? ParseInt(value) : fallback;
}

uint32_t QspTextFile::GetUInt(const char* name, uint32_t fallback, int mode)
{
    char value[kValueSize];
    // Values above 2147483647 survive the signed parse: 4294967295 wraps to -1 and converts back
    // to the same 32 bits.
    return WordValue(name, mode, value) ? uint32_t(ParseInt(value)) : fallback;
}

float QspTextFile::GetFloat(const char* name, float fallback, int mode)
{
    char value[kValueSize];
    return WordValue(name, mode, value) ? std::strtof(value, nullptr) : fallback;
}

// Continues from wherever the last read left the stream, so a lookup between two calls changes
// what is read. At the stream's end the word is empty and the result is 0.
float QspTextFile::ReadFloatWord()
{
    char value[kValueSize];
    ReadWord(value, kValueSize);
    return std::strtof(value, nullptr);
}

// The start index has to lie past any digit in the form's own name. In POS3D(1,2,3) a scan from 0
// would take the 3 of the name as the first number; a scan from 4 begins at the D.
bool QspTextFile::ScanFloats(const char* name, int mode, int32_t start, float* out, int32_t count)
{
    char value[kValueSize];
    if (!WordValue(name, mode, value))
        return false;
    int32_t i = start;
    for (int32_t k = 0; k < count; ++k)
        i = NextFloat(&out[k], value, i);
    return true;
}

bool QspTextFile::ScanInts(const char* name, int mode, int32_t start, int32_t* out, int32_t count)
{
    char value[kValueSize];
    if (!WordValue(name, mode, value))
        return false;
    int32_t i = start;
    for (int32_t k = 0; k < count; ++k)
        i = NextInt(&out[k], value, i);
    return true;
}

// For RGB(10,20,30) index 4 is the first digit; the scans stop at 6, 9 and 12 and give 10, 20 and
// 30. Red goes into the low byte, so the result is 0x1E140A. Each part is masked: 300 becomes 44.
uint32_t QspTextFile::GetRGB(const char* name, uint32_t fallback, int mode)
{
    int32_t c[3];
    if (!ScanInts(name, mode, 4, c, 3))
        return fallback;
    return uint32_t(c[0] & 255) | uint32_t(c[1] & 255) << 8 | uint32_t(c[2] & 255) << 16;
}

void QspTextFile::GetPos3D(const char* name, float* x, float* y, float* z, float dx, float dy, float dz, int mode)
{
    float v[3];
    if (!ScanFloats(name, mode, 4, v, 3)) {
        v[0] = dx;
        v[1] = dy;
        v[2] = dz;
    }
    *x = v[0];
    *y = v[1];
    *z = v[2];
}

void QspTextFile::GetRot3D(const char* name, float* x, float* y, float* z, float dx, float dy, float dz, int mode)
{
    // ROT3D has its digit at the same index as POS3D, so the same start index serves both.
    GetPos3D(name, x, y, z, dx, dy, dz, mode);
}

void QspTextFile::GetRect(const char* name, Rect* rect, const Rect& fallback, int mode)
{
    *rect = Rect();
    // The fallback must not be the same object as *rect, which has already been reset here.
    int32_t v[4];
    if (!ScanInts(name, mode, 4, v, 4)) {
        *rect = fallback;
        return;
    }
    rect->top = v[0];
    rect->bottom = v[1];
    rect->left = v[2];
    rect->right = v[3];
}

void QspTextFile::GetP3DDef(const char* name, float out[7], const float fallback[7], int seven, int mode)
{
    float v[7];
    // The caller decides how many numbers are read; the fields in the text are not counted. Index
    // 4 is the E of P3DDEF, past its 3.
    if (!ScanFloats(name, mode, 4, v, seven ? 7 : 5)) {
        std::memcpy(out, fallback, 7 * sizeof(float));
        return;
    }
    if (!seven) {
        v[5] = v[3];
        v[6] = v[4];
    }
    std::memcpy(out, v, sizeof v);
}

int QspTextFile::GetPolDef(const char* name, int32_t* a, int32_t* b, int32_t* c, int32_t* d, char* material,
                           int32_t size, const int32_t fallbackIndices[4], const char* fallbackMaterial, int mode)
{
    char value[kValueSize];
    if (!LineValue(name, mode, value, false)) {
        *a = fallbackIndices[0];
        *b = fallbackIndices[1];
        *c = fallbackIndices[2];
        *d = fallbackIndices[3];
        CopyTextCut(material, size, fallbackMaterial);
        return 0;
    }
    // Commas decide the shape: POLDEF(0,1,2,Red wall) has three, so three indices are read and *d
    // is left untouched.
    const int32_t vertices = CountFields(value) - 1;
    int32_t* const outs[4] = {a, b, c, d};
    int32_t i = 4;
    for (int32_t k = 0; k < (vertices >= 4 ? 4 : 3); ++k)
        i = NextInt(outs[k], value, i);
    char item[kItemSize];
    // The last index scan stops on the comma before the name, index 12 in that example. NextName
    // does not skip delimiters, so the name has to start at 13.
    NextName(item, value, value[i] == ',' ? i + 1 : i);
    CopyTextCut(material, size, item);
    return vertices;
}

void QspTextFile::GetAnimDef(const char* name, char sequence[16], int32_t out[7], const char* fallbackName,
                             const int32_t fallback[7], int mode)
{
    char value[kValueSize];
    if (!LineValue(name, mode, value, false)) {
        CopyTextCut(sequence, 16, fallbackName);
        std::memcpy(out, fallback, 7 * sizeof(int32_t));
        return;
    }
    char item[kItemSize];
    // Index 8 is just behind "ANIMDEF("; an earlier start would return part of the form's name.
    // The integers are scanned from where the sequence name ended, so digits in that name are not
    // taken for values.
    int32_t i = NextItem(item, value, 8);
    CopyTextCut(sequence, 16, item);
    for (int32_t k = 0; k < 7; ++k)
        i = NextInt(&out[k], value, i);
}

void QspTextFile::GetTrackDef(const char* name, int32_t* flags, int32_t* count, int32_t fallbackFlags,
                              int32_t fallbackCount, int mode)
{
    int32_t v[2];
    if (!ScanInts(name, mode, 5, v, 2)) {
        v[0] = fallbackFlags;
        v[1] = fallbackCount;
    }
    *flags = v[0];
    *count = v[1];
}

void QspTextFile::GetKeyDef(const char* name, LTrackKey* key, const LTrackKey& fallback, int mode, int withInteger)
{
    char value[kValueSize];
    if (!WordValue(name, mode, value)) {
        // Assigned member by member, so anything else the key holds stays as it was.
        key->time = fallback.time;
        key->tension = fallback.tension;
        key->continuity = fallback.continuity;
        key->bias = fallback.bias;
        key->easeTo = fallback.easeTo;
        key->easeFrom = fallback.easeFrom;
        key->pointMoveCount = fallback.pointMoveCount;
        return;
    }
    float* const outs[6] = {&key->time, &key->tension, &key->continuity, &key->bias, &key->easeTo, &key->easeFrom};
    int32_t i = 5;
    for (float* o : outs)
        i = NextFloat(o, value, i);
    if (withInteger)
        NextInt(&key->pointMoveCount, value, i);
    else
        key->pointMoveCount = fallback.pointMoveCount;
}

void QspTextFile::GetVec3D(const char* name, float out[4], const float fallback[4], int mode)
{
    float v[3];
    // Index 5 is the bracket after VEC3D. A found key sets the fourth element to 0, an absent one
    // copies it from the fallback.
    if (!ScanFloats(name, mode, 5, v, 3)) {
        std::memcpy(out, fallback, 4 * sizeof(float));
        return;
    }
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
    out[3] = 0.0f;
}

void QspTextFile::GetQuat(const char* name, float out[4], const float fallback[4], int mode)
{
    float v[4];
    if (!ScanFloats(name, mode, 5, v, 4)) {
        std::memcpy(out, fallback, 4 * sizeof(float));
        return;
    }
    std::memcpy(out, v, sizeof v);
}

void QspTextFile::GetMatrix(const char* name, LMatrix* matrix, const LMatrix& fallback, int mode)
{
    float v[12];
    if (!ScanFloats(name, mode, 5, v, 12)) {
        *matrix = fallback;
        return;
    }
    // Column by column: elements 0, 4, 8, then 1, 5, 9, ...
    *matrix = LMatrix{};
    // For k = 5 the target is (5 % 3) * 4 + 5 / 3 = 9, that is row 2, column 1; k = 11 gives 11,
    // the last element of the third row.
    for (int32_t k = 0; k < 12; ++k)
        matrix->m[(k % 3) * 4 + k / 3] = v[k];
}

void QspTextFile::GetPMove(const char* name, LPointMove* record, const LPointMove& fallback, int mode)
{
    char value[kValueSize];
    if (!WordValue(name, mode, value)) {
        *record = fallback;
        return;
    }
    int32_t i = NextInt(&record->vertex, value, 5);
    float* const outs[5] = {&record->x, &record->y, &record->z, &record->u, &record->v};
    for (float* o : outs)
        i = NextFloat(o, value, i);
}

int32_t QspTextFile::NextFloat(float* out, const char* text, int32_t start)
{
    int32_t i = ClampStart(text, start);
    // Skips anything that cannot start a number, so separators and letters need no handling by the
    // callers.
    while (text[i] && !IsNumberChar(text[i]))
        ++i;
    char run[kItemSize];
    i = CollectRun(text, i, run, IsNumberChar);
    if (i < 0) {
        *out = 0.0f;
        return 0;
    }
    *out = std::strtof(run, nullptr);
    return i;
}

int32_t QspTextFile::NextInt(int32_t* out, const char* text, int32_t start)
{
    int32_t i = ClampStart(text, start);
    while (text[i] && !IsIntChar(text[i]))
        ++i;
    char run[kItemSize];
    i = CollectRun(text, i, run, IsIntChar);
    if (i < 0) {
        *out = 0;
        return 0;
    }
    *out = ParseInt(run);
    return i;
}

// Leading delimiters are skipped and the one that ends the item is not consumed. The buffer must
// hold kItemSize characters.
int32_t QspTextFile::NextItem(char* out, const char* text, int32_t start)
{
    int32_t i = ClampStart(text, start);
    while (text[i] && IsDelimiter(text[i]))
        ++i;
    i = CollectRun(text, i, out, [](char c) { return !IsDelimiter(c); });
    if (i < 0) {
        out[0] = 0;
        return 0;
    }
    return i;
}

// Only ')' ends the name, so blanks and commas stay in it. The buffer must hold kItemSize
// characters here as well.
int32_t QspTextFile::NextName(char* out, const char* text, int32_t start)
{
    const int32_t i = CollectRun(text, ClampStart(text, start), out, [](char c) { return c != ')'; });
    if (i < 0) {
        out[0] = 0;
        return 0;
    }
    return i;
}

int32_t QspTextFile::CountFields(const char* text)
{
    // One more than the number of commas, so an empty text counts as one field.
    int32_t n = 1;
    for (; *text; ++text)
        n += *text == ',';
    return n;
}
