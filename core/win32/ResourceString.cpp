// String resources from the program's string table.
#include <windows.h>

#include "core/RefString.h"
#include "core/ResourceString.h"

bool LoadResourceString(uint32_t id, RefString& out)
{
    // LoadStringA does not tell the length beforehand: the buffer grows until the text fits.
    for (int size = 256; size <= 65536; size *= 2) {
        RefString text;
        char* buffer = text.GetBuffer(uint32_t(size));
        if (!buffer)
            return false;
        int length = LoadStringA(GetModuleHandleA(nullptr), UINT(id), buffer, size + 1);
        if (length <= 0)
            return false;
        if (length < size) {
            text.ReleaseBuffer(length);
            out = text;
            return true;
        }
    }
    return false;
}
