// The compiled program: sources, error placement and the kept error.
#include "core/CTokenInfos.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/CIError.h"

// Keeps the texts a program is compiled from and turns a failure into a CIError that can name a
// source, line and column. Sources are appended to m_sources, and the index each one gets is what
// a position word later refers to. RaiseError uses the current phase to choose where the position
// comes from, then CountLines turns its offset into a line and column. An error handed to SetError
// is owned here and feeds the code, message and title getters.
CTokenInfos::CTokenInfos() = default;

CTokenInfos::~CTokenInfos() { delete m_error; }

int CTokenInfos::Compile(const char* text, size_t length, uint32_t flags, const char* name,
                         uint32_t section)
{
    if (!(flags & SOURCE_Copied))
        return AddSource(text, flags, name, section);
    // The nothrow form turns lack of memory into the -15 result, before any source has been added.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (!copy)
        return -15;
    std::memcpy(copy.get(), text, length);
    copy[length] = 0;
    int index = AddSource(copy.get(), flags, name, section);
    // Moving the pointer leaves the buffer where it is, so the address already stored in text
    // stays valid, also when m_sources grows later.
    m_sources[index].copy = std::move(copy);
    return index;
}

int CTokenInfos::AddSource(const char* text, uint32_t flags, const char* name, uint32_t section)
{
    Source source;
    source.text = text;
    source.flags = flags;
    source.name = name ? name : "";
    source.section = section;
    m_sources.push_back(std::move(source));
    return static_cast<int>(m_sources.size() - 1);
}

bool CTokenInfos::CompileFile(const char* path)
{
    // Set before anything can fail: in this phase RaiseError takes its default branch and throws
    // without a source name.
    m_phase = PHASE_Reading;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        RaiseError(17);
    std::unique_ptr<char[]> text;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0)
        text.reset(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
    bool read = text && std::fread(text.get(), 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    // Closed before the checks below, since RaiseError throws and would leave the raw handle open.
    std::fclose(file);
    // Tested before read, which is also false without a buffer; the other order would report 17
    // for it.
    if (!text)
        RaiseError(15);
    if (!read)
        RaiseError(17);
    text[size] = 0;
    int index = AddSource(text.get(), SOURCE_Copied, path, 0);
    m_sources[index].copy = std::move(text);
    return true;
}

namespace {

// Position word of the last record from start up to and including current that has one.
bool LastPosition(const uint8_t* start, const uint8_t* end, const uint8_t* current, uint32_t& position)
{
    bool found = false;
    for (const uint8_t* p = start; p <= current && p + 4 <= end;) {
        auto h = reinterpret_cast<const TokenHeader*>(p);
        // A length of 0 would keep the walk on the same record for ever, and a record reaching
        // past end must not be followed.
        if (h->length < 4 || p + h->length > end)
            break;
        if (h->flags & TokenHasPosition) {
            position = RecordPosition(h);
            found = true;
        }
        if (h->kind == TK_End)
            break;
        p += h->length;
    }
    return found;
}

} // namespace

void CTokenInfos::RaiseError(int32_t code, int32_t extra)
{
    if (code == 0)
        throw new CIError(0, extra, nullptr, CIError::NoPosition, CIError::NoPosition);
    uint32_t position = 0;
    switch (m_phase) {
    case PHASE_Tokenizing:
        position = MakePosition(m_tokenSource, m_tokenOffset);
        break;
    case PHASE_Compiling:
        if (m_inputRecords && m_readPtr)
            LastPosition(m_inputRecords, m_inputEnd, m_readPtr, position);
        break;
    case PHASE_Running:
        if (m_readPtr)
            LastPosition(m_stream.data(), m_stream.data() + m_stream.size(), m_readPtr, position);
        break;
    default:
        throw new CIError(code, extra, nullptr, -1, -1);
    }
    uint32_t source = PositionSource(position);
    int32_t line = 0;
    int32_t column = 0;
    const char* name = nullptr;
    // When no record held a position, the word is still 0 here and is decoded like any other. The
    // name is only borrowed from m_sources; the CIError makes its own copy.
    if (source < m_sources.size()) {
        name = m_sources[source].name.c_str();
        CountLines(source, PositionOffset(position), line, column);
    }
    throw new CIError(code, extra, name, column, line);
}

void CTokenInfos::CountLines(uint32_t sourceIndex, uint32_t offset, int32_t& line, int32_t& column) const
{
    line = 0;
    column = 0;
    if (sourceIndex >= m_sources.size() || !m_sources[sourceIndex].text)
        return;
    const char* text = m_sources[sourceIndex].text;
    int32_t lines = 0;
    uint32_t lineStart = 0;
    for (uint32_t i = 0; i < offset; ++i) {
        char c = text[i];
        if (c == 0)
            return;
        if (c == '\r' || c == '\n') {
            char pair = c == '\r' ? '\n' : '\r';
            if (text[i + 1] == pair)
                ++i;
            ++lines;
            lineStart = i + 1;
        }
    }
    line = lines;
    // An offset on the second byte of a pair lies before lineStart: in a, CR, LF, b offset 2 meets
    // lineStart 3 and gives column 0, not a wrapped difference.
    column = offset > lineStart ? static_cast<int32_t>(offset - lineStart) : 0;
}

void CTokenInfos::TakeFrom(CTokenInfos& other)
{
    if (&other == this)
        return;
    m_sources = std::move(other.m_sources);
    m_stream = std::move(other.m_stream);
    m_identifiers = std::move(other.m_identifiers);
    m_blocks = std::move(other.m_blocks);
    // Ownership passes here, so other's pointer must be cleared next, or both destructors would
    // delete the same error.
    SetError(other.m_error);
    other.m_error = nullptr;
    other.m_sources.clear();
    other.m_stream.clear();
    other.m_identifiers = IdentifierTable();
    other.m_blocks.clear();
    other.m_readPtr = nullptr;
    // The old pointer led into the stream just replaced; a run has to set it again.
    m_readPtr = nullptr;
}

void CTokenInfos::SetError(CIError* error)
{
    if (error != m_error)
        delete m_error;
    m_error = error;
}

int32_t CTokenInfos::GetLastErrorCode() const { return m_error ? m_error->GetCode() : 0; }

int CTokenInfos::FormatLastError(char* buffer, size_t size) const
{
    if (m_error)
        return m_error->Format(buffer, size, true);
    if (size)
        buffer[0] = 0;
    return 0;
}

int CTokenInfos::GetErrorSourceTitle(char* buffer, size_t size) const
{
    if (size == 0)
        return 0;
    buffer[0] = 0;
    if (!m_error)
        return 0;
    // The section part (the name before its first ':'), then " - " and the element's name up to
    // its first '.' when the name has a '/' and both fit whole.
    const char* name = m_error->GetText();
    const char* colon = std::strchr(name, ':');
    size_t length = std::min(colon ? static_cast<size_t>(colon - name) : std::strlen(name), size - 1);
    std::memcpy(buffer, name, length);
    if (const char* slash = std::strrchr(name, '/')) {
        const char* element = slash + 1;
        const char* dot = std::strchr(element, '.');
        const size_t elementLength = dot ? static_cast<size_t>(dot - element) : std::strlen(element);
        // For "Main:a/Btn.x" the lengths are 4 + 3 + 3 = 10, so a size of 11 gives "Main - Btn"
        // and a size of 10 only "Main", because the final zero needs a byte.
        if (length + 3 + elementLength < size) {
            std::memcpy(buffer + length, " - ", 3);
            std::memcpy(buffer + length + 3, element, elementLength);
            length += 3 + elementLength;
        }
    }
    buffer[length] = 0;
    return static_cast<int>(length);
}
