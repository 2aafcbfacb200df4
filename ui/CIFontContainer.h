// The part of every object that draws text with a font: it holds one Font and falls back to
// the interpreter's default font when that Font is destroyed. The interpreter keeps a default
// container for the run.
#pragma once

class CIFont;
class CInterpretor;

class CIFontContainer {
public:
    explicit CIFontContainer(CInterpretor* interpretor) : m_interpretor(interpretor) {}
    virtual ~CIFontContainer() = default;
    CIFontContainer(const CIFontContainer&) = delete;
    CIFontContainer& operator=(const CIFontContainer&) = delete;

    virtual void SetFont(CIFont* font);
    CIFont* GetFont() const { return m_font; }
    CInterpretor* GetInterpretor() const { return m_interpretor; }

private:
    CInterpretor* m_interpretor;
    CIFont* m_font = nullptr;
};
