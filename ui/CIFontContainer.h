// The part of every object that draws text with a font (child windows, surfaces): it holds
// one Font with a counted reference and is listed by the interpreter, so that a Font that dies
// can switch its containers to the default font. The first container of a run makes the
// interpreter's two shared fonts.
#pragma once

#include "surface/Surface.h"

#include <cstdint>

class CIFont;
class CInterpretor;

class CIFontContainer {
public:
    // Holds the default font and joins the interpreter's list.
    explicit CIFontContainer(CInterpretor* interpretor);
    // Gives back the font's reference and leaves the list.
    virtual ~CIFontContainer();
    CIFontContainer(const CIFontContainer&) = delete;
    CIFontContainer& operator=(const CIFontContainer&) = delete;

    // Takes a font (null: none), moving the counted reference.
    virtual void SetFont(CIFont* font);
    // The font held is being deleted: take the replacement and show it. A window also sends
    // itself WM_SETFONT with the replacement's handle, so that it stops using the dying one.
    virtual void ApplyFont(CIFont* font) { SetFont(font); }

    CIFont* GetFont() const { return m_font; }
    // The font's handle; null without a font.
    FontHandle GetFontHandle() const;
    CInterpretor* GetInterpretor() const { return m_interpretor; }
    // The text's extent in the font on a device context, scaled by its pixels per inch / 72.
    void MeasureText(DCHandle dc, const char* text, int32_t* width, int32_t* height) const;

private:
    CInterpretor* m_interpretor;
    CIFont* m_font = nullptr;
};
