/*
 * Fills and compares font descriptions without calling the platform.
 */
#include "ui/LogFont.h"

#include "core/NameFolding.h"

#include <algorithm>
#include <cstring>

void LogFont::SetFaceName(const char* face)
{
    // Clearing the whole field first leaves a terminator after at most 31 copied characters; null
    // gives an empty name.
    std::memset(faceName, 0, sizeof faceName);
    if (face)
        std::memcpy(faceName, face, std::min(std::strlen(face), sizeof faceName - 1));
}

bool IsSameFont(const LogFont& a, const LogFont& b)
{
    // Face names are always terminated inside their 32 bytes.
    return std::memcmp(&a, &b, kLogFontFieldBytes) == 0 && NamesEqual(a.faceName, b.faceName);
}
