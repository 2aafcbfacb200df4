// Loads a string resource of the program into a RefString; the Win32 build reads the
// program's string table, other builds have none.
#pragma once

#include <cstdint>

class RefString;

// False, with the string untouched, when there is no such resource.
bool LoadResourceString(uint32_t id, RefString& out);
