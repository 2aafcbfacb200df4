// The script class Button: a push button of the system class "BUTTON" in a Window, owner-drawn
// with up to three images (normal, pressed, disabled). Its clicks and focus changes reach the
// script through the filter it adds to its parent Window.
#pragma once

#include "ui/win32/CIControl.h"

class CISurface;

class CIButton final : public CIControl {
public:
    explicit CIButton(CInterpretor* interpretor);

    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    void Construct() override;
    void OnConstructed() override { CreateControl("BUTTON"); }

    static LRESULT MessageFilter(CIWindow* window, HWND hwnd, UINT message, WPARAM wParam,
                                 LPARAM lParam, bool* handled);

private:
    void ExecuteOwn(uint32_t memberId) override;
    enum { Normal, Pressed, Disabled, ImageCount };
    void AddImage(const CValue* value, int index);
    void OnDrawItem(const DRAWITEMSTRUCT& item);

    uint32_t m_onClick = 0, m_onDblClick = 0, m_onSetFocus = 0, m_onKillFocus = 0;
    CISurface* m_images[ImageCount] = {};  // one counted reference held on each
};

void RegisterButtonClass();
