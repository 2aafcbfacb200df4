// The script class ScrollBar, as far as a Window's own scroll bars need it: the object bound to
// the horizontal or vertical bar of a window. Its members come with the controls.
#pragma once

#include "core/CIBaseClassImpl.h"

#include <windows.h>

class CIScrollBar : public CIBaseClassImpl {
public:
    explicit CIScrollBar(CInterpretor* interpretor);
    int OnObjectDying(CIBaseClassImpl* dying) override { return dying == m_owner ? 1 : 0; }
    // The object of a window's own bar (SB_HORZ or SB_VERT): range 0 to 100, page 1,
    // position 0. Null when it cannot be made.
    static CIScrollBar* CreateBar(CInterpretor* interpretor, CIBaseClassImpl* owner, HWND window,
                                  int bar);

private:
    CIBaseClassImpl* m_owner = nullptr;
    HWND m_window = nullptr;
    int m_bar = SB_HORZ;
};
