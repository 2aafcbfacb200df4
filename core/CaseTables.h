// Upper and lower case of single bytes as the C runtime's toupper and tolower give them in the
// locale the player sets at start (Windows-1252 letters under "English"), read into tables
// once: under Wine each call of the runtime's looks up the thread's locale data, which costs a
// hundred times a table's look-up.
#pragma once

#include <cstdint>

struct CaseTables {
    uint8_t upper[256];
    uint8_t lower[256];
};

// Read at the first use, and again by ReloadCaseTables.
const CaseTables& GetCaseTables();
// Reads the tables again from the C runtime, after a change of its locale.
void ReloadCaseTables();

inline char UpperByte(char c) { return static_cast<char>(GetCaseTables().upper[static_cast<uint8_t>(c)]); }
inline char LowerByte(char c) { return static_cast<char>(GetCaseTables().lower[static_cast<uint8_t>(c)]); }
