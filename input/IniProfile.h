// A profile read from the bytes of an ini file by the rules of the Windows profile functions:
// "[section]" lines open sections, "key=value" lines give values, names compare without
// letter case, blanks around names and values are dropped, the first section and the first key
// of a name win, and one pair of matching quotes around a value is removed.
#pragma once

#include "input/ProfileSource.h"

#include <cstddef>
#include <string>
#include <vector>

class IniProfile final : public ProfileSource {
public:
    IniProfile(const uint8_t* data, size_t size);
    // The file's bytes; a file that cannot be read gives an empty profile.
    static IniProfile FromFile(const char* path);

    RefString GetString(const char* section, const char* key, const char* fallback) override;
    int32_t GetInt(const char* section, const char* key, int32_t fallback) override;

private:
    struct Entry {
        std::string key;
        std::string value;
        bool hasValue = false;  // a line without "=" names a key without a value
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const std::string* Find(const char* section, const char* key) const;

    std::vector<Section> m_sections;
};
