// The case tables, read from the C runtime's toupper and tolower.
#include "core/CaseTables.h"

#include <cctype>

namespace {

CaseTables Read()
{
    CaseTables t;
    for (int c = 0; c < 256; ++c) {
        t.upper[c] = static_cast<uint8_t>(std::toupper(c));
        t.lower[c] = static_cast<uint8_t>(std::tolower(c));
    }
    return t;
}

CaseTables& Tables()
{
    static CaseTables tables = Read();
    return tables;
}

}  // namespace

const CaseTables& GetCaseTables() { return Tables(); }

void ReloadCaseTables() { Tables() = Read(); }
