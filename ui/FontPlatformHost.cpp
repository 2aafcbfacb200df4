// Fonts in the portable build: there is no GDI.
#ifndef _WIN32

#include "ui/FontPlatform.h"

namespace FontPlatform {

FontHandle MakeFontHandle(const LogFont&) { return nullptr; }
void DeleteFont(FontHandle) {}
FontHandle GetStockGuiFont(LogFont* out)
{
    *out = LogFont();
    return nullptr;
}
bool GetFontDescription(FontHandle, LogFont*) { return false; }
bool IsFirstWindows95() { return false; }
void MeasureText(DCHandle, FontHandle, const char*, int32_t* width, int32_t* height)
{
    *width = *height = 0;
}

} // namespace FontPlatform

#endif
