// The description of a GDI font in the platform's LOGFONTA layout (60 bytes on every target),
// so that portable code can build and compare fonts that the Windows side creates.
#pragma once

#include <cstdint>

struct LogFont {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    char faceName[32] = {};

    // Copies a face name, cut to the 31 characters the field holds.
    void SetFaceName(const char* face);
};
static_assert(sizeof(LogFont) == 60, "LogFont keeps the LOGFONTA layout");

// Bytes before the face name: two fonts are the same when these are equal and their face names
// are equal ignoring case.
constexpr int kLogFontFieldBytes = 28;
bool IsSameFont(const LogFont& a, const LogFont& b);

// Weights and qualities the script classes use.
enum : int32_t { kWeightNormal = 400, kWeightBold = 700 };
enum : uint8_t {
    kDefaultCharset = 1,
    kDefaultQuality = 0,
    kNonAntialiasedQuality = 3,
    kAntialiasedQuality = 4,
    kFixedPitch = 1,
    kVariablePitch = 2,
};
