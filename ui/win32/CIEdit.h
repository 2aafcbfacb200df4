// The script class Edit: a single- or multi-line edit control of the system class "EDIT",
// subclassed so that its mouse buttons become script events, with the editing members and the
// loading and saving of its text.
#pragma once

#include "ui/win32/CIControl.h"

class CIEdit final : public CIControl {
public:
    explicit CIEdit(CInterpretor* interpretor);

    void Destroy(int flag) override;
    void Construct() override { ConstructControl(); }
    void OnConstructed() override;
    // A multi-line edit that TAB does not reach keeps the TAB key.
    bool WantsTabKey() override;

    static LRESULT MessageFilter(CIWindow* window, HWND hwnd, UINT message, WPARAM wParam,
                                 LPARAM lParam, bool* handled);

private:
    static LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void ExecuteOwn(uint32_t memberId) override;
    void PostMouse(UINT message, LPARAM lParam);
    void InsertText();
    void GetSelection();
    void GetLineContent();
    void SetTabStops();
    void ReadNumber(bool asDouble);
    int32_t LoadText();
    int32_t SaveText();

    WNDPROC m_previousProc = nullptr;
    uint32_t m_onTextChanged = 0, m_onSetFocus = 0, m_onKillFocus = 0, m_onMaxTextReached = 0,
             m_onHorizontalScroll = 0, m_onVerticalScroll = 0, m_onMouseDown = 0,
             m_onMouseUp = 0, m_onDblClick = 0;
};

void RegisterEditClass();
