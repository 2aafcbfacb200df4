// What the Selector class reads and writes around the common dialogs, kept apart from them:
// the filter list of the file dialogs, the file buffer they fill, the page range of the print
// dialog and the font description built from a script's arguments.
#pragma once

#include "ui/LogFont.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SelectorChoices {

constexpr size_t kFileBufferSize = 4096;

// The platform's filter list: the text ("|"-separated descriptions and patterns; the default
// when null) with "||" appended and every '|' turned into a zero byte.
std::string FilterList(const char* given, const char* allFilesName);

// Clears the buffer and copies an initial file name into it; a name that does not fit with
// its terminator is not copied (false).
bool PutInitialName(char* buffer, size_t size, const char* name);

// The paths a file dialog left in its buffer: one full path, or for a multiple selection the
// directory followed by file names, each joined to it with one "\". Empty when there is none.
std::vector<std::string> ChosenFiles(const char* buffer, size_t size);
// Whether the buffer holds a multiple selection.
bool HasManyFiles(const char* buffer, size_t size);

// The page fields of the print dialog from the script's values (low 16 bits each).
struct PageRange {
    uint16_t from = 0, to = 0, minPage = 0, maxPage = 0, copies = 0;
};
PageRange ComputePages(int32_t from, int32_t to, int32_t minPage, int32_t maxPage,
                       int32_t copies);

// The starting font of the font dialog from a face (null for Arial), a weight or weight
// constant, a size and the italic, underline and strike-out values.
LogFont FontFromArguments(const char* face, int32_t weight, int32_t size, int32_t italic,
                          int32_t underline, int32_t strikeOut);

} // namespace SelectorChoices
