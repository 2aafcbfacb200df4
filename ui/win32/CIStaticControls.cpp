// GroupBox and StaticText: construction, their filters and their repaint in the refresh pass.
#include "ui/win32/CIStaticControls.h"

#include "ui/win32/ControlTables.h"

namespace {

namespace groupbox {
// Both lists are empty: GroupBox has no member or constant of its own, which is why its ExecuteOwn
// has an empty body.
#define GROUPBOX_MEMBERS(X)
#define GROUPBOX_CONSTANTS(C)
CONTROL_TABLES(CLASS_GroupBox, "GroupBox", GROUPBOX_MEMBERS, GROUPBOX_CONSTANTS);
} // namespace groupbox

namespace statictext {
#define STATICTEXT_MEMBERS(X) X(OnClick) X(OnDblClick)
// The values run up by one and line up with the entries of kStaticMasks. CENTER ends in 2 and so
// belongs to entry 2, the mask 0x1 (SS_CENTER). A constant put in the middle needs its mask at the
// same place.
#define STATICTEXT_CONSTANTS(C)                                                                 \
    C(BLACKFRAME, 0xAAD00000) C(BLACKRECT, 0xAAD00001) C(CENTER, 0xAAD00002)                    \
    C(ETCHEDFRAME, 0xAAD00003) C(ETCHEDHORZ, 0xAAD00004) C(ETCHEDVERT, 0xAAD00005)              \
    C(GRAYFRAME, 0xAAD00006) C(GRAYRECT, 0xAAD00007) C(ALIGN_LEFT, 0xAAD00008)                  \
    C(LEFTNOWORDWRAP, 0xAAD00009) C(NOPREFIX, 0xAAD0000A) C(ALIGN_RIGHT, 0xAAD0000B)            \
    C(SIMPLE, 0xAAD0000C) C(SUNKEN, 0xAAD0000D) C(WHITEFRAME, 0xAAD0000E)                       \
    C(WHITERECT, 0xAAD0000F)
CONTROL_TABLES(CLASS_StaticText, "StaticText", STATICTEXT_MEMBERS, STATICTEXT_CONSTANTS);
} // namespace statictext

// In the order of the StaticText constants.
const uint32_t kStaticMasks[] = {0x7, 0x4, 0x1, 0x12, 0x10, 0x11, 0x8, 0x5, 0x0,
                                 0xC, 0x80, 0x2, 0xB, 0x1000, 0x9, 0x6,
                                 WindowAttribute::kTableEnd};

// Walks the live objects of one class through m_liveNext. The cast holds only for classes derived
// from CIChildWindow, so classId must name a control class.
void RedrawVisible(CInterpretor* interpretor, int classId)
{
    for (CIBaseClassImpl* object = interpretor->FirstObjectOfClass(classId); object;
         object = object->m_liveNext) {
        HWND window = static_cast<CIChildWindow*>(object)->GetHandle();
        // A control whose window is not made yet has a null handle. RDW_UPDATENOW paints before
        // RedrawWindow returns, so the order of the calls is the order on the screen.
        if (window && IsWindowVisible(window))
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

} // namespace

void RedrawGroupBoxes(CInterpretor* interpretor) { RedrawVisible(interpretor, CLASS_GroupBox); }

void RedrawStaticTexts(CInterpretor* interpretor) { RedrawVisible(interpretor, CLASS_StaticText); }

namespace {

// Group frames come first, so that a label lying on a frame is painted after it. Both Register
// functions hand over this same routine.
void RedrawPassiveControls(CInterpretor* interpretor)
{
    RedrawGroupBoxes(interpretor);
    RedrawStaticTexts(interpretor);
}

} // namespace

void RegisterGroupBoxClass()
{
    using namespace groupbox;
    REGISTER_CONTROL_TABLES(CLASS_GroupBox, CIGroupBox);
    RegisterStaticControlRedraw(RedrawPassiveControls);
}

void RegisterStaticTextClass()
{
    using namespace statictext;
    REGISTER_CONTROL_TABLES(CLASS_StaticText, CIStaticText);
    RegisterStaticControlRedraw(RedrawPassiveControls);
}

CIGroupBox::CIGroupBox(CInterpretor* interpretor)
    : CIControl(interpretor, CLASS_GroupBox, MessageFilter)
{
    // WS_EX_TRANSPARENT lets the siblings beneath the frame paint before it.
    SetDefaults(10, 10, 100, 30, WS_CHILD | WS_CLIPSIBLINGS | WS_GROUP | BS_GROUPBOX,
                WS_EX_TRANSPARENT);
}

void CIGroupBox::OnConstructed()
{
    // Must come before CreateControl, so that the flag is already in the settings when the window
    // is made.
    m_settings.WordA() |= WindowAttribute::WordANoBorder;
    CreateControl("BUTTON");
}

// Runs on the messages of the parent Window, which receives WM_CTLCOLORSTATIC with the control's
// handle in lParam and its device context in wParam. The result is the background brush for the
// system.
LRESULT CIGroupBox::MessageFilter(CIWindow*, HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                  bool* handled)
{
    if (message != WM_CTLCOLORSTATIC)
        return 0;
    CIChildWindow* box = FromControl(lParam, CLASS_GroupBox);
    if (!box)
        return 0;
    *handled = true;
    return box->ColorDeviceContext(reinterpret_cast<HDC>(wParam));
}

CIStaticText::CIStaticText(CInterpretor* interpretor)
    : CIControl(interpretor, CLASS_StaticText, MessageFilter)
{
    // Without SS_NOTIFY the system would send no STN_CLICKED or STN_DBLCLK, and both handlers
    // would stay silent.
    SetDefaults(WindowSettings::kNotSet, WindowSettings::kNotSet, WindowSettings::kNotSet,
                WindowSettings::kNotSet, WS_CHILD | WS_CLIPSIBLINGS | SS_NOTIFY, 0);
    AddAttributeTable(kStaticMasks, WindowAttribute::kClassFamily);
}

void CIStaticText::ExecuteOwn(uint32_t id)
{
    using namespace statictext;
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    if (id == M_OnClick)
        m_onClick = in->ParseHandlerAssignment();
    else if (id == M_OnDblClick)
        m_onDblClick = in->ParseHandlerAssignment();
}

LRESULT CIStaticText::MessageFilter(CIWindow*, HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                    bool* handled)
{
    auto* text = static_cast<CIStaticText*>(FromControl(lParam, CLASS_StaticText));
    if (!text)
        return 0;
    if (message == WM_CTLCOLORSTATIC) {
        *handled = true;
        return text->ColorDeviceContext(reinterpret_cast<HDC>(wParam));
    }
    // The high word of wParam holds the notification code. Other notifications stay unhandled and
    // go on to the next filter.
    if (message != WM_COMMAND || (HIWORD(wParam) != STN_CLICKED && HIWORD(wParam) != STN_DBLCLK))
        return 0;
    text->PostMerged(HIWORD(wParam) == STN_CLICKED ? text->m_onClick : text->m_onDblClick);
    *handled = true;
    return 0;
}
