// The script class Ini: settings in a profile file of sections and key = value lines, read
// and written through the system's private-profile functions. The object keeps the file name.
#pragma once

#include "core/CIBaseClassImpl.h"

#include <cstdint>
#include <memory>

class CIIni : public CIBaseClassImpl {
public:
    explicit CIIni(CInterpretor* interpretor);

    void Execute(int memberId) override;
    void Construct() override;
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }

private:
    void OpenFile();

    std::unique_ptr<char[]> m_file;  // null when no file is set
};

// The profile access (Win32's private-profile functions). Read copies the value, or the
// default, into a buffer of size bytes; Write with a null value deletes the key, with a null
// key the whole section.
void ReadProfileValue(const char* section, const char* key, const char* defaultText,
                       char* buffer, uint32_t size, const char* file);
void WriteProfileValue(const char* section, const char* key, const char* value,
                        const char* file);

void RegisterIniClass();
