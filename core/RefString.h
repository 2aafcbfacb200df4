// The byte string used for paths, names and texts: reference-counted and copy-on-write; every
// empty string shares one static block. A failed allocation leaves the string as it was (or
// empty for a new one); the reference count is atomic, so copies may cross threads.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#if defined(__MINGW32__)
#define REFSTRING_PRINTF(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#elif defined(__GNUC__)
#define REFSTRING_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define REFSTRING_PRINTF(f, a)
#endif

class RefString {
public:
    RefString() noexcept : m_text(EmptyText()) {}
    RefString(const char* text);
    RefString(const char* text, uint32_t length);
    RefString(const RefString& other) noexcept;
    RefString(RefString&& other) noexcept;
    ~RefString();

    // The string resource of that number (below 0x10000); empty when there is none.
    static RefString FromResource(uint32_t id);

    RefString& operator=(const RefString& other) noexcept;
    RefString& operator=(RefString&& other) noexcept;
    RefString& operator=(const char* text);

    uint32_t GetLength() const { return GetBlock()->length; }
    bool IsEmpty() const { return GetLength() == 0; }
    const char* c_str() const { return m_text; }
    // The byte at index, 0 past the end.
    char GetAt(uint32_t index) const { return index < GetLength() ? m_text[index] : '\0'; }
    void Empty();

    RefString& Append(const char* text, uint32_t length);
    RefString& operator+=(const char* text);
    RefString& operator+=(const RefString& other);
    RefString& operator+=(char c);

    // printf-style; the new length, -1 when the format fails or memory runs out (the string
    // is then unchanged).
    int Format(const char* format, ...) REFSTRING_PRINTF(2, 3);
    int FormatV(const char* format, va_list args);

    // Index of the first occurrence at or after start, -1 when none.
    int Find(char c, int start = 0) const;
    int Find(const char* text, int start = 0) const;
    int ReverseFind(char c) const;
    // Replaces every occurrence; the number replaced (an empty search text changes nothing).
    int ReplaceText(const char* from, const char* to);
    int ReplaceChar(char from, char to);

    RefString MidFrom(int start) const;
    RefString Mid(int start, int count) const;
    RefString Left(int count) const;

    // Letter case through the C library's current locale.
    void MakeLower();
    void MakeUpper();
    // White space as the C library's isspace sees it.
    void TrimLeft();
    void TrimRight();

    // A writable buffer of at least minLength bytes plus the terminator, holding the current
    // text; null when memory runs out. ReleaseBuffer sets the length (-1: up to the first 0).
    char* GetBuffer(uint32_t minLength);
    void ReleaseBuffer(int newLength = -1);

    int Compare(const char* text) const;
    // 0 when equal without regard to letter case.
    int CompareNoCase(const char* text) const;
    bool operator==(const char* text) const { return Compare(text) == 0; }
    bool operator!=(const char* text) const { return Compare(text) != 0; }
    bool operator==(const RefString& other) const;
    bool operator!=(const RefString& other) const { return !(*this == other); }

private:
    struct Block {
        std::atomic<int32_t> refs;
        uint32_t length;
        uint32_t capacity;
    };
    struct EmptyBlock {
        Block block;
        char text[4];
    };
    static EmptyBlock s_empty;

    static char* EmptyText() { return s_empty.text; }
    bool IsShared() const { return m_text == EmptyText(); }
    Block* GetBlock() const
    {
        return IsShared() ? &s_empty.block : reinterpret_cast<Block*>(m_text - sizeof(Block));
    }
    static char* NewBlock(uint32_t capacity);
    void Release();
    // Makes the text this string's own with room for capacity bytes; false when out of memory.
    bool MakeUnique(uint32_t capacity);
    void Assign(const char* text, uint32_t length);

    char* m_text;
};
