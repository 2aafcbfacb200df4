/*
 * Converts between a script's values and the zero-separated text, 16-bit page fields and font
 * record that the dialogs work with. The path list and the multiple-selection test share one
 * splitter, so they agree on where the buffer's list ends.
 */
#include "ui/SelectorChoices.h"

#include <algorithm>
#include <cstring>

namespace SelectorChoices {

std::string FilterList(const char* given, const char* allFilesName)
{
    std::string list = given ? given : std::string(allFilesName) + "|*.*||";
    // An empty string ends the list, so "A|*.a" becomes "A", "*.a" and two zero bytes.
    list += "||";
    std::replace(list.begin(), list.end(), '|', '\0');
    return list;
}

bool PutInitialName(char* buffer, size_t size, const char* name)
{
    // Clearing first supplies the terminator of the copy below and leaves an empty name on
    // failure.
    std::memset(buffer, 0, size);
    if (!name)
        return true;
    const size_t length = std::strlen(name);
    if (length + 1 > size)
        return false;
    std::memcpy(buffer, name, length);
    return true;
}

namespace {

// The zero-terminated strings of the buffer up to the first empty one.
std::vector<std::string> Strings(const char* buffer, size_t size)
{
    std::vector<std::string> strings;
    size_t at = 0;
    while (at < size && buffer[at] != '\0') {
        const void* end = std::memchr(buffer + at, '\0', size - at);
        // A last string without a terminator runs to the end of the buffer.
        const size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - (buffer + at))
                                  : size - at;
        strings.emplace_back(buffer + at, length);
        at += length + 1;
    }
    return strings;
}

} // namespace

std::vector<std::string> ChosenFiles(const char* buffer, size_t size)
{
    std::vector<std::string> strings = Strings(buffer, size);
    if (strings.size() < 2)
        return strings;
    std::string directory = strings[0];
    // A drive root such as "C:\" already ends in the separator.
    if (directory.empty() || directory.back() != '\\')
        directory += '\\';
    std::vector<std::string> paths;
    for (size_t i = 1; i < strings.size(); ++i)
        paths.push_back(directory + strings[i]);
    return paths;
}

bool HasManyFiles(const char* buffer, size_t size) { return Strings(buffer, size).size() > 1; }

PageRange ComputePages(int32_t from, int32_t to, int32_t minPage, int32_t maxPage, int32_t copies)
{
    PageRange r;
    r.minPage = static_cast<uint16_t>(minPage);
    if (r.minPage == 0)
        r.minPage = 1;
    // The upper limit never falls below the lower one: limits 5 and 3 give 5 and 5.
    r.maxPage = std::max<uint16_t>(std::max<uint16_t>(static_cast<uint16_t>(maxPage), 1), r.minPage);
    // Each end is held to one limit only: 0 to 99 within 1 to 10 becomes 1 to 10.
    r.from = std::max(static_cast<uint16_t>(from), r.minPage);
    r.to = std::min(static_cast<uint16_t>(to), r.maxPage);
    r.copies = static_cast<uint16_t>(copies);
    return r;
}

LogFont FontFromArguments(const char* face, int32_t weight, int32_t size, int32_t italic,
                          int32_t underline, int32_t strikeOut)
{
    LogFont font;
    font.SetFaceName(face ? face : "Arial");
    // Drops the top bit, so the weight is never negative.
    font.weight = static_cast<int32_t>(static_cast<uint32_t>(weight) & 0x7FFFFFFFu);
    // A negative height asks for the character height, a positive one for the cell height.
    font.height = -size;
    font.italic = static_cast<uint8_t>(italic);
    font.underline = static_cast<uint8_t>(underline);
    font.strikeOut = static_cast<uint8_t>(strikeOut);
    font.charSet = 0;
    font.outPrecision = 3;
    font.clipPrecision = 2;
    font.quality = 1;
    font.pitchAndFamily = 0x22;
    return font;
}

} // namespace SelectorChoices
