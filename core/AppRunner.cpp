// The portable part of the runner: locale set-up and the error box title.
#include "core/AppRunner.h"

#include "core/CaseTables.h"

#include <algorithm>
#include <clocale>
#include <cstring>

// Sets the C locale for the process and builds the error box title from a source's full name. The
// case tables are reloaded last, once the character type is final.
void SetStartupLocale()
{
    // LC_ALL comes first, since it would overwrite the two categories set below.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "English");
    std::setlocale(LC_CTYPE, "English");
    ReloadCaseTables();
}

void FormatErrorTitle(char* buffer, size_t size, const char* sourceName)
{
    if (!buffer || size == 0)
        return;
    buffer[0] = 0;
    if (!sourceName)
        return;
    const char* colon = std::strchr(sourceName, ':');
    size_t n = colon ? size_t(colon - sourceName) : std::strlen(sourceName);
    n = std::min(n, size - 1);
    std::memcpy(buffer, sourceName, n);
    buffer[n] = 0;
    const char* slash = std::strrchr(sourceName, '/');
    if (!slash)
        return;
    const char* element = slash + 1;
    const char* dot = std::strchr(element, '.');
    const size_t elementLength = dot ? size_t(dot - element) : std::strlen(element);
    // Counts the separator and leaves one byte for the terminator: "Main" and "init" need 4 + 3 +
    // 4 = 11 characters, so size 12 fits.
    if (n + 3 + elementLength >= size)
        return;
    std::memcpy(buffer + n, " - ", 3);
    std::memcpy(buffer + n + 3, element, elementLength);
    buffer[n + 3 + elementLength] = 0;
}
