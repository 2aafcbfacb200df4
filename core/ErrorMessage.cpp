// Error message texts shown by the error box and passed to Program.OnError.
#include "core/ErrorMessage.h"

#include "core/CIError.h"
#include "core/HostPlatform.h"

#include <cstdio>
#include <cstring>

namespace {

// The description: the number, or the Windows text without its line break and final '.'.
void Describe(char* out, size_t size, int32_t code)
{
    // Bit 31 makes the code negative and marks a system error: 0x80000002 is looked up as 2. When
    // the lookup fails, control falls through to the numbered text below, which prints the signed
    // code.
    if (code < 0) {
        char text[512];
        uint32_t windowsCode = static_cast<uint32_t>(code) & 0x7FFFFFFFu;
        if (GetHostPlatform().GetSystemErrorText(windowsCode, text, sizeof text)) {
            size_t n = std::strlen(text);
            // The cut comes before the trimming, so a shortened text also loses a line break or
            // space left at its new end.
            if (n > 190)
                n = 190;
            while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' '))
                --n;
            // One full stop is dropped because FormatErrorMessage ends the sentence itself.
            if (n > 0 && text[n - 1] == '.')
                --n;
            if (n >= size)
                n = size - 1;
            std::memcpy(out, text, n);
            out[n] = 0;
            return;
        }
    }
    std::snprintf(out, size, "Erreur #%d", static_cast<int>(code));
}

}  // namespace

int FormatErrorMessage(char* buffer, size_t size, int32_t code, int32_t line)
{
    if (!buffer || size == 0)
        return 0;
    char description[256];
    Describe(description, sizeof description, code);
    char message[320];
    if (line < 0)
        std::snprintf(message, sizeof message, "%s.", description);
    else
        std::snprintf(message, sizeof message, "%s ligne %i.", description, static_cast<int>(line));
    size_t n = std::strlen(message);
    // A size of 10 leaves room for 8 characters, and sizes 1 and 2 give an empty string.
    size_t limit = size >= 2 ? size - 2 : 0;
    if (n > limit)
        n = limit;
    std::memcpy(buffer, message, n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

int CIError::Format(char* buffer, size_t size, bool withLine) const
{
    int32_t line = withLine && m_line >= 0 ? m_line + 1 : -1;
    return FormatErrorMessage(buffer, size, m_code, line);
}
