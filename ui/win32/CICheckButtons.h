// The script classes CheckBox (an automatic check box) and RadioButton (a radio button whose
// group, the radios of one parent Window with one group number, the class keeps itself), both
// of the system class "BUTTON".
#pragma once

#include "ui/win32/CIControl.h"

class CICheckBox final : public CIControl {
public:
    explicit CICheckBox(CInterpretor* interpretor);

    void Construct() override;
    void OnConstructed() override { CreateControl("BUTTON"); }

    static LRESULT MessageFilter(CIWindow* window, HWND hwnd, UINT message, WPARAM wParam,
                                 LPARAM lParam, bool* handled);

private:
    void ExecuteOwn(uint32_t memberId) override;
    void PostCheckEvent();

    uint32_t m_onClick = 0, m_onDblClick = 0, m_onSetFocus = 0, m_onKillFocus = 0, m_onCheck = 0;
};

class CIRadioButton final : public CIControl {
public:
    explicit CIRadioButton(CInterpretor* interpretor);

    void Construct() override;
    void OnConstructed() override { CreateControl("BUTTON"); }

    static LRESULT MessageFilter(CIWindow* window, HWND hwnd, UINT message, WPARAM wParam,
                                 LPARAM lParam, bool* handled);

private:
    void ExecuteOwn(uint32_t memberId) override;
    // Unchecks every other checked radio of the group, each posting its OnCheck.
    void ClearGroup();
    // Remembers the check state and posts OnCheck with it.
    void PostCheckState();
    uint32_t ReadCheckState() const;

    uint32_t m_onClick = 0, m_onDblClick = 0, m_onSetFocus = 0, m_onKillFocus = 0, m_onCheck = 0;
    uint32_t m_checked = 0;
    int32_t m_group = 0;
};

void RegisterCheckBoxClass();
void RegisterRadioButtonClass();
