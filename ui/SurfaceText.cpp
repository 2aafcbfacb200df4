// Write and WriteLn of one text: the text drawn at the cursor in the pen colour, one line.
#include "surface/SurfaceInfo.h"
#include "surface/SurfaceRef.h"
#include "ui/CISurface.h"

#include <cstring>

namespace {

constexpr uint32_t kSingleLine = 0x20 | 0x800;  // DT_SINGLELINE | DT_NOPREFIX
constexpr uint32_t kCalcRect = 0x400;

} // namespace

void CISurface::WriteText(const char* text, int32_t* width, int32_t* height)
{
    *width = *height = 0;
    if (!m_back || !*text)
        return;
    const int length = static_cast<int>(std::strlen(text));
    SurfaceRect box;
    box.left = m_cursorX;
    box.top = m_cursorY;
    box.right = m_width;
    box.bottom = m_height;
    if (!m_back->DrawTextBox(text, length, &box, kSingleLine | kCalcRect, m_penColor, nullptr, 0,
                             0, 0, 0, 0, 0, 8))
        return;
    if (!m_locked)
        TouchRect(box.left, box.top, box.right, box.bottom);
    m_back->DrawTextBox(text, length, &box, kSingleLine, m_penColor, nullptr, 0, 0, 0, 0, 0, 0, 8);
    *width = box.right - box.left;
    *height = box.bottom - box.top;
    m_cursorX = box.right;
}

void CISurface::WriteLineText(const char* text)
{
    int32_t width = 0, height = 0;
    WriteText(*text ? text : " ", &width, &height);
    m_cursorX = 0;
    m_cursorY += height;
}
