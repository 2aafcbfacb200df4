// The script class ComboBox: a combo box of the system class "COMBOBOX" in a Window. It outlives
// its Window (without its window, its members answer 0 or the empty text) and keeps its filter
// registered.
#pragma once

#include "ui/win32/CIControl.h"

class CIComboBox final : public CIControl {
public:
    explicit CIComboBox(CInterpretor* interpretor);

    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }
    void Construct() override { ConstructControl(); }
    void OnConstructed() override { CreateControl("COMBOBOX"); }

    static LRESULT MessageFilter(CIWindow* window, HWND hwnd, UINT message, WPARAM wParam,
                                 LPARAM lParam, bool* handled);

private:
    void ExecuteOwn(uint32_t memberId) override;

    uint32_t m_onDblClick = 0, m_onSelChanged = 0, m_onEditChanged = 0, m_onSetFocus = 0,
             m_onKillFocus = 0;
};

void RegisterComboBoxClass();
