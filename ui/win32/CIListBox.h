// The script class ListBox: a list box of the system class "LISTBOX" in a Window, with single
// or multiple selection. It outlives its Window; without its window its members answer 0 or
// the empty text.
#pragma once

#include "ui/win32/CIControl.h"

class CIListBox final : public CIControl {
public:
    explicit CIListBox(CInterpretor* interpretor);

    int OnObjectDying(CIBaseClassImpl*) override { return 0; }
    void Construct() override { ConstructControl(); }
    void OnConstructed() override { CreateControl("LISTBOX"); }

    static LRESULT MessageFilter(CIWindow* window, HWND hwnd, UINT message, WPARAM wParam,
                                 LPARAM lParam, bool* handled);

private:
    void ExecuteOwn(uint32_t memberId) override;
    // LBS_MULTIPLESEL or LBS_EXTENDEDSEL in the window's current style.
    bool IsMultiple() const;
    void SelectItem();
    void GetSelectedItems();
    void ItemRect(uint32_t memberId);
    void SetTabStops();

    uint32_t m_onDblClick = 0, m_onSelChanged = 0, m_onKillFocus = 0, m_onSetFocus = 0;
};

void RegisterListBoxClass();
