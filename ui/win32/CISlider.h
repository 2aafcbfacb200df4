// The script class Slider: a trackbar of the common-controls class "msctls_trackbar32" in a
// Window, reporting its movements as OnScroll. Unlike the other controls it is collected once
// no value refers to it.
#pragma once

#include "ui/win32/CIControl.h"

class CISlider final : public CIControl {
public:
    explicit CISlider(CInterpretor* interpretor);

    void Construct() override;
    void OnConstructed() override;
    bool IsReferenced() override { return CIBaseClassImpl::IsReferenced(); }

    static LRESULT MessageFilter(CIWindow* window, HWND hwnd, UINT message, WPARAM wParam,
                                 LPARAM lParam, bool* handled);

private:
    void ExecuteOwn(uint32_t memberId) override;
    // Two values, each omitted one read by its message, put in ascending order (signed).
    void OrderedPair(UINT lowMessage, UINT highMessage, int32_t* low, int32_t* high);
    int32_t TickPosition(int32_t index);

    uint32_t m_onScroll = 0;
};

void RegisterSliderClass();
