// The GDI services behind script fonts. The Windows build fills them with GDI (win32/); the
// portable build has no fonts: handles are null and measures are 0 x 0.
#pragma once

#include "surface/Surface.h"
#include "ui/LogFont.h"

#include <cstdint>

namespace FontPlatform {

// CreateFontIndirectA; null when the system refuses the font.
FontHandle MakeFontHandle(const LogFont& logFont);
void DeleteFont(FontHandle font);
// The stock GUI font (not to be deleted), its description copied into out.
FontHandle GetStockGuiFont(LogFont* out);
// The description of a font handle (GetObjectA); false when there is none.
bool GetFontDescription(FontHandle font, LogFont* out);
// True on the first release of the Windows 95 family, whose fonts take the default quality.
bool IsFirstWindows95();
// The extent of a text in a font on a device context, scaled by the context's pixels per inch
// over 72 in both directions; 0 x 0 without a context or a text.
void MeasureText(DCHandle dc, FontHandle font, const char* text, int32_t* width,
                 int32_t* height);

} // namespace FontPlatform
