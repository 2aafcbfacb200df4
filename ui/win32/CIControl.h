// What the standard controls share over the child-window base: the parent Window's filter that
// turns their notifications into events, added once when the window exists and removed when
// the control goes, the usual constructor reading, and the split of the member table between
// the shared members and the class's own.
#pragma once

#include "ui/ControlLayout.h"
#include "ui/win32/CIWindow.h"

class CIControl : public CIChildWindow {
public:
    void Execute(int memberId) override;
    // Removes the filter, unless the run state is being cleared (flag 1).
    void Destroy(int flag) override;
    bool IsReferenced() override { return true; }
    // A message to the control's window; 0 without a window.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return m_window ? SendMessageA(m_window, message, wParam, lParam) : 0;
    }
    CInterpretor* GetInterpretor() const { return CIBaseClassImpl::GetInterpretor(); }

protected:
    CIControl(CInterpretor* interpretor, int classId, WindowMessageFilter filter);
    // A member of the class's own, after the shared ones.
    virtual void ExecuteOwn(uint32_t memberId) = 0;
    // The constructor arguments of a control (text, parent, placement, attributes), then
    // OnConstructed.
    void ConstructControl();
    // ConstructControl, with an unset position at 10, 10 and an unset size from the text.
    void ConstructFromText(const ControlLayout::TextFit& fit);
    // Creates the window of a system class bound to the object (flags of CreateChildWindow);
    // when it exists, adds the filter to the parent. Then registers with the parent.
    void CreateControl(const char* className, uint32_t flags = 0x3);
    void PlaceFromText(const ControlLayout::TextFit& fit);

    WindowMessageFilter m_filter;
    bool m_filterAdded = false;
};
