// The portable profile reader.
#include "input/IniProfile.h"

#include "core/FileInputStream.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns the bytes of an ini file into lists of sections and entries in one pass, then answers text
// and number queries from those lists. File loading hands its bytes to the same constructor, and
// both kinds of query go through one search that gives null when there is no value, which is when
// the fallback applies. Nothing changes the lists after construction.
constexpr size_t MaxValue = 255;
// Larger files are not effect files; they read as empty.
constexpr uint32_t MaxFile = 1u << 24;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trimmed(const char* begin, const char* end)
{
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
    return std::string(begin, end);
}

// Only A to Z are folded; accented letters and other bytes above 127 must match exactly.
bool SameName(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

int32_t ProfileInteger(const char* text)
{
    while (IsBlank(*text))
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    uint32_t value = 0;
    // Stops at the first character that is not a digit, so "-12ab" gives -12 and "ab" gives 0. The
    // unsigned sum wraps instead of overflowing: "4294967295" comes out as -1.
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10u + uint32_t(*text - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

IniProfile::IniProfile(const uint8_t* data, size_t size)
{
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    m_sections.push_back(Section());  // keys before the first section header
    while (p < end) {
        // Either character ends a line, so CR LF yields an extra empty line, which is skipped
        // below.
        const char* lineEnd = std::find_if(p, end, [](char c) { return c == '\n' || c == '\r'; });
        const char* start = p;
        p = lineEnd < end ? lineEnd + 1 : end;
        while (start < lineEnd && IsBlank(*start))
            ++start;
        if (start == lineEnd)
            continue;
        if (*start == '[') {
            const char* close = lineEnd;
            // Searches back for the last "]", so "[a]b] x" opens section "a]b". Without a "]" the
            // line falls through and is stored as an entry.
            while (close > start && close[-1] != ']')
                --close;
            if (close > start + 1) {
                m_sections.push_back(Section{Trimmed(start + 1, close - 1), {}});
                continue;
            }
        }
        // The first "=" splits the line: "a=b=c" gives key "a" and value "b=c".
        const char* equals = std::find(start, lineEnd, '=');
        Entry entry;
        entry.key = Trimmed(start, equals);
        entry.hasValue = equals < lineEnd;
        if (entry.hasValue)
            entry.value = Trimmed(equals + 1, lineEnd);
        m_sections.back().entries.push_back(std::move(entry));
    }
}

IniProfile IniProfile::FromFile(const char* path)
{
    std::vector<uint8_t> bytes;
    FileInputStream file;
    if (file.Open(path) == StreamOk && file.GetSize() <= MaxFile) {
        bytes.resize(file.GetSize());
        // A failed read drops the whole buffer, so a partly filled one is never parsed.
        if (file.ReadBlock(bytes.data(), static_cast<uint32_t>(bytes.size())) != StreamOk)
            bytes.clear();
    }
    return IniProfile(bytes.data(), bytes.size());
}

const std::string* IniProfile::Find(const char* section, const char* key) const
{
    for (const Section& s : m_sections) {
        if (!SameName(s.name, section))
            continue;
        for (const Entry& e : s.entries) {
            if (SameName(e.key, key))
                return e.hasValue ? &e.value : nullptr;
        }
        // Later sections of the same name are not searched, even when this one lacks the key.
        return nullptr;
    }
    return nullptr;
}

RefString IniProfile::GetString(const char* section, const char* key, const char* fallback)
{
    const std::string* found = Find(section, key);
    std::string value = found ? *found : std::string(fallback);
    // The length test keeps a lone quote character, which would otherwise match itself. Quotes go
    // before the cut to MaxValue, and a fallback keeps its own.
    if (found && value.size() > 1 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    if (value.size() > MaxValue)
        value.resize(MaxValue);
    return RefString(value.c_str(), static_cast<uint32_t>(value.size()));
}

int32_t IniProfile::GetInt(const char* section, const char* key, int32_t fallback)
{
    const std::string* found = Find(section, key);
    // An empty value gives the fallback, but text without leading digits gives 0.
    if (!found || found->empty())
        return fallback;
    return ProfileInteger(found->c_str());
}
