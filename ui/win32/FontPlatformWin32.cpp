// Script fonts over GDI.
#include "ui/FontPlatform.h"

#include <windows.h>

#include <cstddef>
#include <cstring>

// These checks are what allow the two structures to be copied into each other with memcpy below.
static_assert(sizeof(LOGFONTA) == sizeof(LogFont), "LogFont keeps the LOGFONTA layout");
static_assert(offsetof(LOGFONTA, lfItalic) == offsetof(LogFont, italic));
static_assert(offsetof(LOGFONTA, lfFaceName) == offsetof(LogFont, faceName));

namespace FontPlatform {

FontHandle MakeFontHandle(const LogFont& logFont)
{
    LOGFONTA description;
    std::memcpy(&description, &logFont, sizeof description);
    return CreateFontIndirectA(&description);
}

void DeleteFont(FontHandle font)
{
    if (font)
        DeleteObject(static_cast<HFONT>(font));
}

FontHandle GetStockGuiFont(LogFont* out)
{
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    // On failure the caller still gets a defined, default-constructed description.
    if (!GetFontDescription(font, out))
        *out = LogFont();
    return font;
}

bool GetFontDescription(FontHandle font, LogFont* out)
{
    LOGFONTA description;
    // GetObject returns the number of bytes it stored, so a handle to another kind of object, with
    // another size, is refused along with null.
    if (!font || GetObjectA(static_cast<HGDIOBJ>(font), sizeof description, &description) !=
                     static_cast<int>(sizeof description))
        return false;
    std::memcpy(static_cast<void*>(out), &description, sizeof description);
    // Forces a terminator, so that a face name filling the whole array still reads as a string.
    out->faceName[sizeof out->faceName - 1] = '\0';
    return true;
}

bool IsFirstWindows95()
{
    OSVERSIONINFOA version = {};
    // GetVersionEx fails unless the structure's size is set beforehand.
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&version))
        return false;
#pragma GCC diagnostic pop
    // Windows 95 reports minor version 0 on this platform; Windows 98 reports 10 and Me 90.
    return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && version.dwMinorVersion == 0;
}

void MeasureText(DCHandle dc, FontHandle font, const char* text, int32_t* width,
                 int32_t* height)
{
    *width = *height = 0;
    if (!dc || !text)
        return;
    HDC context = static_cast<HDC>(dc);
    HGDIOBJ old = SelectObject(context, static_cast<HGDIOBJ>(font));
    SIZE size = {};
    // A failed call leaves size at zero, so both results stay 0. The extents are then scaled by
    // dots per inch over 72: at 96 dpi a width of 30 becomes 30 * 96 / 72 = 40.
    GetTextExtentPoint32A(context, text, static_cast<int>(std::strlen(text)), &size);
    *width = MulDiv(size.cx, GetDeviceCaps(context, LOGPIXELSX), 72);
    *height = MulDiv(size.cy, GetDeviceCaps(context, LOGPIXELSY), 72);
    // The caller's context gets its own font back.
    SelectObject(context, old);
}

} // namespace FontPlatform
