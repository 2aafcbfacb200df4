// Reference-counted copy-on-write byte string.
#include "core/RefString.h"

#include <cctype>
#include <cstring>
#include <new>

#include "core/CaseTables.h"
#include "core/Memory.h"
#include "core/ResourceString.h"

// Keeps each text in a heap block behind a header with reference count, length and capacity, so
// that copying a string only raises a count. Methods that edit in place first call MakeUnique,
// which gives the string a block of its own. The others build a fresh block, release the old one
// and then switch m_text over. Strings for which IsShared holds are neither counted nor freed.
// When memory runs out, the editing methods leave the old text in place, mostly without telling
// the caller.
static_assert(sizeof(std::atomic<int32_t>) == 4, "block header layout");

RefString::EmptyBlock RefString::s_empty = {{{1}, 0, 0}, {0, 0, 0, 0}};

// Returns the text position just past the header, with one reference that the caller owns. The
// length starts at 0, so the caller must set it after filling the text.
char* RefString::NewBlock(uint32_t capacity)
{
    void* memory = nullptr;
    // The header and terminator must fit in 32 bits together with the capacity.
    if (capacity > 0xFFFFFFFFu - sizeof(Block) - 1 ||
        !AllocMem(sizeof(Block) + size_t(capacity) + 1, &memory))
        return nullptr;
    Block* block = new (memory) Block;
    block->refs.store(1, std::memory_order_relaxed);
    block->length = 0;
    block->capacity = capacity;
    char* text = reinterpret_cast<char*>(memory) + sizeof(Block);
    text[0] = '\0';
    return text;
}

void RefString::Release()
{
    if (IsShared())
        return;
    Block* block = GetBlock();
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference
    // and the block can go.
    if (block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        void* memory = block;
        FreeMem(&memory);
    }
    m_text = EmptyText();
}

// Ensures a block that no other string refers to, with room for capacity bytes plus the
// terminator. On false the string is unchanged. Asking for less than the current length can cut
// the text when a new block is made, so callers pass at least the length they need to keep.
bool RefString::MakeUnique(uint32_t capacity)
{
    Block* block = GetBlock();
    if (!IsShared() && block->refs.load(std::memory_order_acquire) == 1 &&
        block->capacity >= capacity)
        return true;
    char* text = NewBlock(capacity);
    if (!text)
        return false;
    uint32_t keep = block->length < capacity ? block->length : capacity;
    std::memcpy(text, m_text, keep);
    text[keep] = '\0';
    reinterpret_cast<Block*>(text - sizeof(Block))->length = keep;
    Release();
    m_text = text;
    return true;
}

void RefString::Assign(const char* text, uint32_t length)
{
    if (length == 0) {
        Release();
        return;
    }
    // The new block is filled before the old one is released, so a failed allocation keeps the
    // former text.
    char* fresh = NewBlock(length);
    if (!fresh)
        return;
    std::memcpy(fresh, text, length);
    fresh[length] = '\0';
    reinterpret_cast<Block*>(fresh - sizeof(Block))->length = length;
    Release();
    m_text = fresh;
}

RefString::RefString(const char* text) : m_text(EmptyText())
{
    if (text)
        Assign(text, uint32_t(std::strlen(text)));
}

RefString::RefString(const char* text, uint32_t length) : m_text(EmptyText())
{
    if (text)
        Assign(text, length);
}

RefString::RefString(const RefString& other) noexcept : m_text(other.m_text)
{
    if (!IsShared())
        GetBlock()->refs.fetch_add(1, std::memory_order_relaxed);
}

// Takes over the reference without touching the count, and leaves the other string empty but
// usable.
RefString::RefString(RefString&& other) noexcept : m_text(other.m_text)
{
    other.m_text = EmptyText();
}

RefString::~RefString()
{
    Release();
}

RefString RefString::FromResource(uint32_t id)
{
    RefString result;
    if (id < 0x10000)
        LoadResourceString(id, result);
    return result;
}

RefString& RefString::operator=(const RefString& other) noexcept
{
    // Equal pointers mean both strings already use the same block, which also covers
    // self-assignment.
    if (m_text != other.m_text) {
        if (!other.IsShared())
            other.GetBlock()->refs.fetch_add(1, std::memory_order_relaxed);
        Release();
        m_text = other.m_text;
    }
    return *this;
}

RefString& RefString::operator=(RefString&& other) noexcept
{
    // Without this test, moving a string onto itself would release its text and end up empty.
    if (this != &other) {
        Release();
        m_text = other.m_text;
        other.m_text = EmptyText();
    }
    return *this;
}

RefString& RefString::operator=(const char* text)
{
    if (!text) {
        Release();
        return *this;
    }
    // The text may lie inside this string's own block, which Assign releases only after
    // copying.
    Assign(text, uint32_t(std::strlen(text)));
    return *this;
}

void RefString::Empty()
{
    Release();
}

RefString& RefString::Append(const char* text, uint32_t length)
{
    if (!text || length == 0)
        return *this;
    uint32_t old = GetLength();
    // Rejects a total length that could not be allocated; the string then stays as it was.
    if (length > 0xFFFFFFFFu - old - sizeof(Block) - 1)
        return *this;
    // When the appended text is this string's own, its block must outlive the reallocation.
    uintptr_t at = reinterpret_cast<uintptr_t>(text);
    uintptr_t own = reinterpret_cast<uintptr_t>(m_text);
    // The extra reference raises the count to 2, so MakeUnique has to move to a new block while
    // the old one, and text with it, lives until return.
    RefString keep;
    if (at >= own && at <= own + old)
        keep = *this;
    // Half as much again is reserved when the block is too small, so repeated appends seldom
    // reallocate. Adding 5 bytes to a full block of 10 asks for 15 + 7 = 22.
    uint32_t capacity = old + length;
    if (GetBlock()->capacity < capacity)
        capacity += capacity / 2 < 0xFFFFFFFFu - capacity ? capacity / 2 : 0;
    if (!MakeUnique(capacity))
        return *this;
    std::memmove(m_text + old, text, length);
    m_text[old + length] = '\0';
    GetBlock()->length = old + length;
    return *this;
}

RefString& RefString::operator+=(const char* text)
{
    return text ? Append(text, uint32_t(std::strlen(text))) : *this;
}

RefString& RefString::operator+=(const RefString& other)
{
    return Append(other.m_text, other.GetLength());
}

RefString& RefString::operator+=(char c)
{
    return Append(&c, 1);
}

int RefString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = FormatV(format, args);
    va_end(args);
    return length;
}

// Formats twice: once to measure, once into a block of exactly that size. Returns the length, or
// -1 with the string unchanged. Arguments may point into this string's current text, since it is
// released only after the second pass.
int RefString::FormatV(const char* format, va_list args)
{
    va_list probe;
    // vsnprintf uses up the argument list it is given, so measuring needs a copy.
    va_copy(probe, args);
    int length = std::vsnprintf(nullptr, 0, format, probe);
    va_end(probe);
    if (length < 0)
        return -1;
    char* text = NewBlock(uint32_t(length));
    if (!text)
        return -1;
    std::vsnprintf(text, size_t(length) + 1, format, args);
    reinterpret_cast<Block*>(text - sizeof(Block))->length = uint32_t(length);
    Release();
    // An empty result drops the new block and keeps the empty text that Release has set.
    if (length == 0) {
        void* memory = text - sizeof(Block);
        FreeMem(&memory);
    } else {
        m_text = text;
    }
    return length;
}

int RefString::Find(char c, int start) const
{
    uint32_t length = GetLength();
    if (start < 0)
        start = 0;
    for (uint32_t i = uint32_t(start); i < length; ++i)
        if (m_text[i] == c)
            return int(i);
    return -1;
}

int RefString::Find(const char* text, int start) const
{
    uint32_t length = GetLength();
    if (start < 0)
        start = 0;
    // A start equal to the length is allowed and searches the empty tail; anything beyond would
    // have strstr read past the text.
    if (!text || uint32_t(start) > length)
        return -1;
    const char* found = std::strstr(m_text + start, text);
    return found ? int(found - m_text) : -1;
}

int RefString::ReverseFind(char c) const
{
    // The test runs before the decrement, so the body sees length - 1 down to 0 and the unsigned
    // index never wraps inside it.
    for (uint32_t i = GetLength(); i-- > 0;)
        if (m_text[i] == c)
            return int(i);
    return -1;
}

// Counts the matches first, then builds the result in one block of the final size. Matches don't
// overlap: replacing "aa" in "aaa" counts 1. Returns 0 when nothing matches, and also when the
// result is too long or memory runs out.
int RefString::ReplaceText(const char* from, const char* to)
{
    if (!from || !*from)
        return 0;
    if (!to)
        to = "";
    size_t fromLength = std::strlen(from);
    size_t toLength = std::strlen(to);
    int count = 0;
    for (const char* p = std::strstr(m_text, from); p; p = std::strstr(p + fromLength, from))
        ++count;
    if (count == 0)
        return 0;
    // Replacing "-" with "--" in "a-b-c" gives 5 - 2 + 4 = 7. The sum is 64-bit so that a huge
    // result is caught by the limit instead of wrapping.
    uint64_t newLength = uint64_t(GetLength()) - uint64_t(count) * fromLength +
                         uint64_t(count) * toLength;
    if (newLength > 0x7FFFFFFFu)
        return 0;
    char* text = NewBlock(uint32_t(newLength));
    if (!text)
        return 0;
    char* out = text;
    const char* in = m_text;
    for (const char* p = std::strstr(in, from); p; p = std::strstr(in, from)) {
        std::memcpy(out, in, size_t(p - in));
        out += p - in;
        std::memcpy(out, to, toLength);
        out += toLength;
        in = p + fromLength;
    }
    size_t rest = std::strlen(in);
    std::memcpy(out, in, rest);
    out[rest] = '\0';
    reinterpret_cast<Block*>(text - sizeof(Block))->length = uint32_t(newLength);
    Release();
    if (newLength == 0) {
        void* memory = text - sizeof(Block);
        FreeMem(&memory);
    } else {
        m_text = text;
    }
    return count;
}

int RefString::ReplaceChar(char from, char to)
{
    // Searching first avoids copying a block in use elsewhere when there is nothing to replace.
    if (from == to || Find(from) < 0 || !MakeUnique(GetLength()))
        return 0;
    int count = 0;
    for (uint32_t i = 0, n = GetLength(); i < n; ++i)
        if (m_text[i] == from) {
            m_text[i] = to;
            ++count;
        }
    return count;
}

// Clamps the range to the text: with length 5, Mid(3, 10) yields the last 2 bytes. A negative
// count or a start at or past the end yields an empty string.
RefString RefString::Mid(int start, int count) const
{
    uint32_t length = GetLength();
    if (start < 0)
        start = 0;
    if (count < 0 || uint32_t(start) >= length)
        return RefString();
    uint32_t take = length - uint32_t(start);
    if (uint32_t(count) < take)
        take = uint32_t(count);
    // The whole text is returned by sharing the block instead of copying it.
    if (start == 0 && take == length)
        return *this;
    return RefString(m_text + start, take);
}

RefString RefString::MidFrom(int start) const
{
    return Mid(start, 0x7FFFFFFF);
}

RefString RefString::Left(int count) const
{
    return Mid(0, count);
}

void RefString::MakeLower()
{
    if (IsEmpty() || !MakeUnique(GetLength()))
        return;
    const CaseTables& cases = GetCaseTables();
    for (char* p = m_text; *p; ++p)
        *p = char(cases.lower[static_cast<uint8_t>(*p)]);
}

void RefString::MakeUpper()
{
    if (IsEmpty() || !MakeUnique(GetLength()))
        return;
    const CaseTables& cases = GetCaseTables();
    for (char* p = m_text; *p; ++p)
        *p = char(cases.upper[static_cast<uint8_t>(*p)]);
}

void RefString::TrimLeft()
{
    uint32_t length = GetLength();
    uint32_t skip = 0;
    // isspace needs a value in the unsigned char range; a plain char could be negative.
    while (skip < length && std::isspace(static_cast<unsigned char>(m_text[skip])))
        ++skip;
    if (skip)
        *this = MidFrom(int(skip));
}

void RefString::TrimRight()
{
    uint32_t length = GetLength();
    uint32_t keep = length;
    while (keep > 0 && std::isspace(static_cast<unsigned char>(m_text[keep - 1])))
        --keep;
    if (keep == length)
        return;
    if (keep == 0) {
        Release();
        return;
    }
    // Trimming shortens the text inside its block, so a block shared with other strings must be
    // copied first.
    if (!MakeUnique(length))
        return;
    m_text[keep] = '\0';
    GetBlock()->length = keep;
}

// Gives the caller a writable text with room for minLength bytes and the terminator, or null when
// memory runs out. Follow writes that change the length with ReleaseBuffer, which records the new
// one.
char* RefString::GetBuffer(uint32_t minLength)
{
    uint32_t length = GetLength();
    if (!MakeUnique(minLength > length ? minLength : length))
        return nullptr;
    return m_text;
}

void RefString::ReleaseBuffer(int newLength)
{
    if (IsShared())
        return;
    Block* block = GetBlock();
    // A negative newLength means measuring up to the terminator, with the capacity as the bound in
    // case none was written.
    uint32_t length = newLength < 0 ? uint32_t(strnlen(m_text, block->capacity))
                                    : uint32_t(newLength);
    if (length > block->capacity)
        length = block->capacity;
    m_text[length] = '\0';
    block->length = length;
}

int RefString::Compare(const char* text) const
{
    return std::strcmp(m_text, text ? text : "");
}

int RefString::CompareNoCase(const char* text) const
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(m_text);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text ? text : "");
    const uint8_t* lower = GetCaseTables().lower;
    for (;; ++a, ++b) {
        // Identical bytes skip the table lookup; only differing ones are compared by their
        // lower-case values, whose difference gives the order.
        if (*a == *b) {
            if (*a == 0)
                return 0;
            continue;
        }
        int ca = lower[*a];
        int cb = lower[*b];
        if (ca != cb)
            return ca - cb;
    }
}

bool RefString::operator==(const RefString& other) const
{
    // Strings sharing a block are equal at once. Otherwise the lengths must match before memcmp,
    // which, unlike Compare, also looks past zero bytes.
    return m_text == other.m_text ||
           (GetLength() == other.GetLength() && std::memcmp(m_text, other.m_text, GetLength()) == 0);
}
