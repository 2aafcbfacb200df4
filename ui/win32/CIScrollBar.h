// The script class ScrollBar: a scroll bar control of its own ("SCROLLBAR") or the object that
// stands for a Window's horizontal or vertical bar. Movements reach the script as OnScroll
// through the filter it adds to the parent Window.
#pragma once

#include "ui/win32/CIControl.h"

class CIScrollBar final : public CIControl {
public:
    explicit CIScrollBar(CInterpretor* interpretor);

    void Destroy(int flag) override;
    void Construct() override;
    void OnConstructed() override { CIChildWindow::OnConstructed(); }
    void SetBackColor(uint32_t colorref) override;
    int32_t GetX() override;
    int32_t GetY() override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    int32_t GetXMouse() override { return CIControl::GetXMouse() - GetX(); }
    int32_t GetYMouse() override { return CIControl::GetYMouse() - GetY(); }
    int32_t ClientToScreenX(int32_t x) override { return CIControl::ClientToScreenX(x) - GetX(); }
    int32_t ScreenToClientX(int32_t x) override { return CIControl::ScreenToClientX(x) - GetX(); }
    int32_t ClientToScreenY(int32_t y) override { return CIControl::ClientToScreenY(y) - GetY(); }
    int32_t ScreenToClientY(int32_t y) override { return CIControl::ScreenToClientY(y) - GetY(); }

    // Binds the object to a Window's own bar (window given, bar SB_HORZ or SB_VERT) or makes
    // its own control (no window): range 0 to 100, page 1, position 0. The object of a
    // Window's bar is new and registered; null when it cannot be made.
    static CIScrollBar* CreateBar(CInterpretor* interpretor, HWND window, int bar);

    static LRESULT MessageFilter(CIWindow* window, HWND hwnd, UINT message, WPARAM wParam,
                                 LPARAM lParam, bool* handled);

private:
    void ExecuteOwn(uint32_t memberId) override;
    void Bind(HWND window, int bar);
    // SB_CTL for an own control, else the Window's bar.
    int Bar() const { return m_ownControl ? SB_CTL : static_cast<int>(m_settings.words[0] & 1); }
    void SetInfo(UINT mask, int32_t min, int32_t max, uint32_t page, int32_t position);
    void OnScrollMessage(WPARAM wParam);
    // Where a Window's own bar lies in the Window.
    ControlLayout::Rect WindowBar();

    bool m_ownControl = true;
    bool m_defaultColours = true;
    uint32_t m_onScroll = 0;
};

void RegisterScrollBarClass();
