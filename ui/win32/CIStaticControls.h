// The passive controls: GroupBox, a group frame of the system class "BUTTON", and StaticText,
// a label or frame of the class "STATIC" that reports clicks. Both draw through the parent's
// background, so the refresh pass repaints every visible one last.
#pragma once

#include "ui/win32/CIControl.h"

class CIGroupBox final : public CIControl {
public:
    explicit CIGroupBox(CInterpretor* interpretor);

    void Construct() override { ConstructControl(); }
    // Made without WS_BORDER, as with NOBORDER.
    void OnConstructed() override;

    static LRESULT MessageFilter(CIWindow* window, HWND hwnd, UINT message, WPARAM wParam,
                                 LPARAM lParam, bool* handled);

private:
    void ExecuteOwn(uint32_t) override {}
};

class CIStaticText final : public CIControl {
public:
    explicit CIStaticText(CInterpretor* interpretor);

    void Construct() override { ConstructFromText(ControlLayout::kStaticTextFit); }
    void OnConstructed() override { CreateControl("STATIC"); }

    static LRESULT MessageFilter(CIWindow* window, HWND hwnd, UINT message, WPARAM wParam,
                                 LPARAM lParam, bool* handled);

private:
    void ExecuteOwn(uint32_t memberId) override;

    uint32_t m_onClick = 0, m_onDblClick = 0;
};

// The last step of the refresh pass: RedrawWindow on every visible GroupBox, then on every
// visible StaticText.
void RedrawGroupBoxes(CInterpretor* interpretor);
void RedrawStaticTexts(CInterpretor* interpretor);

void RegisterGroupBoxClass();
void RegisterStaticTextClass();
