#include "ui/CIFontContainer.h"

void CIFontContainer::SetFont(CIFont* font) { m_font = font; }
