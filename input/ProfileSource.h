// What an effect file is read through: the texts and integers of a Windows ini file, by
// section and key, as the profile functions answer them.
#pragma once

#include "core/RefString.h"

#include <cstdint>

class ProfileSource {
public:
    virtual ~ProfileSource() = default;
    // The value of the key, cut at 255 characters; the default when the key is missing.
    virtual RefString GetString(const char* section, const char* key, const char* fallback) = 0;
    // The value read as an integer (optional sign, decimal digits up to the first other
    // character); the default when the key is missing or its value empty.
    virtual int32_t GetInt(const char* section, const char* key, int32_t fallback) = 0;
};

// The integer of a profile text as the profile functions read it: leading blanks, an optional
// sign, then decimal digits, wrapping like a 32-bit unsigned sum; no digit reads 0.
int32_t ProfileInteger(const char* text);
