/*
 * Ties a drawing object to one counted font reference and to the interpreter's container list for
 * as long as the object lives. Construction makes the shared fonts before taking the default one.
 */
#include "ui/CIFontContainer.h"

#include "core/Interpretor.h"
#include "ui/CIFont.h"
#include "ui/FontPlatform.h"

#include <algorithm>

CIFontContainer::CIFontContainer(CInterpretor* interpretor) : m_interpretor(interpretor)
{
    if (!interpretor->GetDefaultFont())
        interpretor->SetDefaultFont(CIFont::MakeDefaultFont(interpretor));
    if (!interpretor->GetDefaultWindowFont())
        interpretor->SetDefaultWindowFont(CIFont::MakeDefaultWindowFont(interpretor));
    SetFont(interpretor->GetDefaultFont());
    interpretor->FontContainers().push_back(this);
}

CIFontContainer::~CIFontContainer()
{
    // Inside the destructor this runs the version of this class, never an override, so no derived
    // state is touched.
    SetFont(nullptr);
    std::vector<CIFontContainer*>& list = m_interpretor->FontContainers();
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        list.erase(it);
    if (list.empty())
        list.shrink_to_fit();
}

void CIFontContainer::SetFont(CIFont* font)
{
    // Takes the new reference before dropping the old, so setting the font already held cannot
    // release it in between.
    if (font)
        font->AddReference();
    if (m_font)
        m_font->DropReference();
    m_font = font;
}

FontHandle CIFontContainer::GetFontHandle() const { return m_font ? m_font->GetHandle() : nullptr; }

void CIFontContainer::MeasureText(DCHandle dc, const char* text, int32_t* width,
                                  int32_t* height) const
{
    FontPlatform::MeasureText(dc, GetFontHandle(), text, width, height);
}
