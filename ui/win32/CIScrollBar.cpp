#include "ui/win32/CIScrollBar.h"

#include "core/ClassRegistry.h"
#include "core/Interpretor.h"

#include <new>

CIScrollBar::CIScrollBar(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_ScrollBar), true)
{
}

CIScrollBar* CIScrollBar::CreateBar(CInterpretor* interpretor, CIBaseClassImpl* owner,
                                    HWND window, int bar)
{
    auto* object = new (std::nothrow) CIScrollBar(interpretor);
    if (!object)
        return nullptr;
    object->m_owner = owner;
    object->m_window = window;
    object->m_bar = bar;
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 100;
    info.nPage = 1;
    info.nPos = 0;
    SetScrollInfo(window, bar, &info, TRUE);
    object->OnConstructed();
    return object;
}
