// Profile files through the Win32 private-profile functions.
#include "system/CIIni.h"

#include <windows.h>

// Both functions hand the named file to Windows on each call and keep nothing; a read puts
// defaultText in buffer when the key is missing.
void ReadProfileValue(const char* section, const char* key, const char* defaultText,
                       char* buffer, uint32_t size, const char* file)
{
    GetPrivateProfileStringA(section, key, defaultText, buffer, size, file);
}

void WriteProfileValue(const char* section, const char* key, const char* value,
                        const char* file)
{
    WritePrivateProfileStringA(section, key, value, file);
}
