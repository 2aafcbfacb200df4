// Command-line splitting as the Program class reports the arguments.
#include "core/CommandLine.h"

#include "core/Memory.h"

#include <cstring>

// Each pass of the loop handles one argument, with count as its index. For the line a "b c" d,
// index 1 copies b c and returns 1, while a null buffer walks to the end and returns 3.
int SplitCommandLine(char* buffer, size_t size, const char* commandLine, int index)
{
    if (buffer && size)
        buffer[0] = 0;
    if (!commandLine)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(commandLine);
    int count = 0;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        // The terminating zero is below 0x20 too, so this test also ends the walk at the end of
        // the string.
        if (*p < 0x20)
            return count;
        unsigned char quote = (*p == '"' || *p == '\'') ? *p : 0;
        if (quote)
            ++p;
        const unsigned char* start = p;
        while (*p && (quote ? *p != quote : *p != ' '))
            ++p;
        bool closed = quote ? *p == quote : true;
        if (buffer && count == index) {
            size_t n = static_cast<size_t>(p - start);
            if (size == 0)
                return count;
            if (n > size - 1)
                n = size - 1;
            std::memcpy(buffer, start, n);
            buffer[n] = 0;
            return count;
        }
        ++count;
        if (quote) {
            // An unclosed quote stopped at the terminator, so stepping over it would leave the
            // string.
            if (!closed)
                return count;
            ++p;
        }
    }
}

int CountCommandLineArguments(const char* commandLine)
{
    return commandLine ? SplitCommandLine(nullptr, 0, commandLine, -1) : 0;
}

int SetOwnedText(char** holder, const char* text)
{
    // The old text goes before the copy is made, so text must not point into it.
    FreeMem(holder);
    if (!text)
        return 1;
    size_t n = std::strlen(text) + 1;
    if (!AllocMem(n, holder))
        return 0;
    std::memcpy(*holder, text, n);
    return 1;
}
