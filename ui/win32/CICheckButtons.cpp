// CheckBox and RadioButton: construction, members, group clearing and the two filters.
#include "ui/win32/CICheckButtons.h"

#include "ui/win32/ControlTables.h"

namespace {

// BS_LEFT, BS_RIGHT, BS_RIGHTBUTTON.
const uint32_t kCheckMasks[] = {0x100, 0x200, 0x20, WindowAttribute::kTableEnd};

// Family 0xAAD is kClassFamily, the target is 0 (style) and the low bits index kCheckMasks:
// 0xAAD00002 picks the third mask, 0x20. The order here and in the masks must stay the same.
#define CHECK_CONSTANTS(C) C(LEFT, 0xAAD00000) C(RIGHT, 0xAAD00001) C(RIGHTBUTTON, 0xAAD00002)

namespace checkbox {
// The two classes share member names such as IsChecked, so each set of tables has its own
// namespace, and each method that needs one opens it with a using line.
#define CHECKBOX_MEMBERS(X) X(IsChecked) X(SetCheck) X(OnClick) X(OnDblClick) X(OnSetFocus) \
    X(OnKillFocus) X(OnCheck)
CONTROL_TABLES(CLASS_CheckBox, "CheckBox", CHECKBOX_MEMBERS, CHECK_CONSTANTS);
} // namespace checkbox

namespace radio {
#define RADIO_MEMBERS(X) X(IsChecked) X(SetCheck) X(SetGroupNumber) X(GetGroupNumber)      \
    X(OnClick) X(OnDblClick) X(OnSetFocus) X(OnKillFocus) X(OnCheck)
CONTROL_TABLES(CLASS_RadioButton, "RadioButton", RADIO_MEMBERS, CHECK_CONSTANTS);
} // namespace radio

} // namespace

void RegisterCheckBoxClass()
{
    using namespace checkbox;
    REGISTER_CONTROL_TABLES(CLASS_CheckBox, CICheckBox);
}

void RegisterRadioButtonClass()
{
    using namespace radio;
    REGISTER_CONTROL_TABLES(CLASS_RadioButton, CIRadioButton);
}

CICheckBox::CICheckBox(CInterpretor* interpretor)
    : CIControl(interpretor, CLASS_CheckBox, MessageFilter)
{
    // With BS_AUTOCHECKBOX the system switches the mark itself, so the filter only has to read the
    // new state. The place stays unset and is fitted to the text in Construct.
    SetDefaults(WindowSettings::kNotSet, WindowSettings::kNotSet, WindowSettings::kNotSet,
                WindowSettings::kNotSet, WS_CHILD | WS_CLIPSIBLINGS | BS_NOTIFY | BS_AUTOCHECKBOX,
                0);
    AddAttributeTable(kCheckMasks, WindowAttribute::kClassFamily);
}

void CICheckBox::Construct() { ConstructFromText(ControlLayout::kCheckBoxFit); }

// Posts OnCheck with 1 or 0, read from the control at this moment, and does nothing when no
// handler is set. A missing window counts as unchecked.
void CICheckBox::PostCheckEvent()
{
    if (m_onCheck)
        PostMerged(m_onCheck, 1, m_window && SendMessageA(m_window, BM_GETCHECK, 0, 0) ? 1 : 0);
}

void CICheckBox::ExecuteOwn(uint32_t id)
{
    using namespace checkbox;
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    switch (id) {
    case M_IsChecked:
        in->GetResult()->SetInt(m_window && SendMessageA(m_window, BM_GETCHECK, 0, 0) ? 1 : 0);
        break;
    case M_SetCheck: {
        // SetCheck without an argument means checked.
        const int32_t state = in->IsArgDefault(0) ? 1 : in->GetArgInt(0);
        const LRESULT current = m_window ? SendMessageA(m_window, BM_GETCHECK, 0, 0) : 0;
        // Asking for 1 on a checked box or 0 on an unchecked one ends here, so OnCheck is not
        // posted for a change that didn't happen.
        if ((current == BST_CHECKED && state == 1) || (current == BST_UNCHECKED && state == 0))
            break;
        // Any value other than 0 sets the mark.
        if (m_window)
            SendMessageA(m_window, BM_SETCHECK, state == 0 ? BST_UNCHECKED : BST_CHECKED, 0);
        PostCheckEvent();
        break;
    }
    case M_OnClick: m_onClick = in->ParseHandlerAssignment(); break;
    case M_OnDblClick: m_onDblClick = in->ParseHandlerAssignment(); break;
    case M_OnSetFocus: m_onSetFocus = in->ParseHandlerAssignment(); break;
    case M_OnKillFocus: m_onKillFocus = in->ParseHandlerAssignment(); break;
    case M_OnCheck: m_onCheck = in->ParseHandlerAssignment(); break;
    default: break;
    }
}

LRESULT CICheckBox::MessageFilter(CIWindow*, HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                  bool* handled)
{
    // For WM_COMMAND from a control and for the colour messages lParam is the control's window
    // handle, which leads back to the script object.
    auto* box = static_cast<CICheckBox*>(FromControl(lParam, CLASS_CheckBox));
    if (!box)
        return 0;
    if (message == WM_CTLCOLORBTN || message == WM_CTLCOLORSTATIC) {
        *handled = true;
        return box->ColorDeviceContext(reinterpret_cast<HDC>(wParam));
    }
    if (message != WM_COMMAND)
        return 0;
    switch (HIWORD(wParam)) {
    case BN_CLICKED:
    case BN_DBLCLK:
        // The click handler is posted before OnCheck, and both kinds of click report the state.
        box->PostMerged(HIWORD(wParam) == BN_CLICKED ? box->m_onClick : box->m_onDblClick);
        *handled = true;
        box->PostCheckEvent();
        return 0;
    case BN_SETFOCUS:
    case BN_KILLFOCUS:
        box->PostMerged(HIWORD(wParam) == BN_SETFOCUS ? box->m_onSetFocus : box->m_onKillFocus);
        *handled = true;
        return 0;
    default: return 0;
    }
}

CIRadioButton::CIRadioButton(CInterpretor* interpretor)
    : CIControl(interpretor, CLASS_RadioButton, MessageFilter)
{
    // Plain BS_RADIOBUTTON, not the automatic kind: the system leaves the mark alone, and this
    // class sets and clears it by its own group numbers. Unlike the check box, it starts with a
    // fixed place of 10, 10, 100, 30.
    SetDefaults(10, 10, 100, 30, WS_CHILD | WS_CLIPSIBLINGS | BS_NOTIFY | BS_RADIOBUTTON, 0);
    AddAttributeTable(kCheckMasks, WindowAttribute::kClassFamily);
}

void CIRadioButton::Construct() { ConstructControl(); }

uint32_t CIRadioButton::ReadCheckState() const
{
    return m_window && SendMessageA(m_window, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

// Stores the state before posting it, so that m_checked agrees with the control when ClearGroup
// next looks at it.
void CIRadioButton::PostCheckState()
{
    m_checked = ReadCheckState();
    PostMerged(m_onCheck, 1, static_cast<int32_t>(m_checked));
}

// Unchecks the other radio buttons with the same group number and the same parent. If A is checked
// and B is clicked, A loses its mark, remembers 0 and posts OnCheck with 0, and only then does the
// caller check B. Buttons whose m_checked is 0 are passed over, so they post nothing.
void CIRadioButton::ClearGroup()
{
    // Walks all live RadioButton objects of the interpreter, which is why parent and group must
    // both be compared.
    for (CIBaseClassImpl* object =
             CIBaseClassImpl::m_interpretor->FirstObjectOfClass(CLASS_RadioButton);
         object; object = object->m_liveNext) {
        auto* other = static_cast<CIRadioButton*>(object);
        if (other == this || other->m_group != m_group || other->m_parent != m_parent ||
            !other->m_checked)
            continue;
        if (other->m_window)
            SendMessageA(other->m_window, BM_SETCHECK, BST_UNCHECKED, 0);
        other->PostCheckState();
    }
}

void CIRadioButton::ExecuteOwn(uint32_t id)
{
    using namespace radio;
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    switch (id) {
    case M_IsChecked:
        in->GetResult()->SetInt(m_window && SendMessageA(m_window, BM_GETCHECK, 0, 0) ? 1 : 0);
        break;
    case M_SetCheck:
        // An explicit 0 unchecks this button alone and leaves the group as it is. Anything else,
        // including no argument, clears the others first. OnCheck is posted in both cases, even
        // when the state was already the one asked for.
        if (!in->IsArgDefault(0) && in->GetArgInt(0) == 0) {
            if (m_window)
                SendMessageA(m_window, BM_SETCHECK, BST_UNCHECKED, 0);
        } else {
            ClearGroup();
            if (m_window)
                SendMessageA(m_window, BM_SETCHECK, BST_CHECKED, 0);
        }
        PostCheckState();
        break;
    case M_SetGroupNumber:
        // Only the number changes; no mark is touched until the next ClearGroup.
        if (!in->IsArgDefault(0))
            m_group = in->GetArgInt(0);
        break;
    case M_GetGroupNumber: in->GetResult()->SetInt(m_group); break;
    case M_OnClick: m_onClick = in->ParseHandlerAssignment(); break;
    case M_OnDblClick: m_onDblClick = in->ParseHandlerAssignment(); break;
    case M_OnSetFocus: m_onSetFocus = in->ParseHandlerAssignment(); break;
    case M_OnKillFocus: m_onKillFocus = in->ParseHandlerAssignment(); break;
    case M_OnCheck: m_onCheck = in->ParseHandlerAssignment(); break;
    default: break;
    }
}

LRESULT CIRadioButton::MessageFilter(CIWindow*, HWND, UINT message, WPARAM wParam,
                                     LPARAM lParam, bool* handled)
{
    auto* radio = static_cast<CIRadioButton*>(FromControl(lParam, CLASS_RadioButton));
    if (!radio)
        return 0;
    if (message == WM_CTLCOLORBTN || message == WM_CTLCOLORSTATIC) {
        *handled = true;
        return radio->ColorDeviceContext(reinterpret_cast<HDC>(wParam));
    }
    if (message != WM_COMMAND)
        return 0;
    switch (HIWORD(wParam)) {
    case BN_CLICKED:
        // The others are cleared before this button is marked, so their OnCheck with 0 is posted
        // first, then this button's OnClick, and last its own OnCheck with 1.
        radio->ClearGroup();
        SendMessageA(radio->m_window, BM_SETCHECK, BST_CHECKED, 0);
        radio->PostMerged(radio->m_onClick);
        *handled = true;
        radio->PostCheckState();
        return 0;
    case BN_DBLCLK:
        radio->ClearGroup();
        // The mark is set here as well, since the system doesn't set it for this style.
        SendMessageA(radio->m_window, BM_SETCHECK, BST_CHECKED, 0);
        radio->PostMerged(radio->m_onDblClick);
        *handled = true;
        // Remembered too, without OnCheck: group clearing reads it.
        radio->m_checked = radio->ReadCheckState();
        return 0;
    case BN_SETFOCUS:
    case BN_KILLFOCUS:
        radio->PostMerged(HIWORD(wParam) == BN_SETFOCUS ? radio->m_onSetFocus
                                                        : radio->m_onKillFocus);
        *handled = true;
        return 0;
    default: return 0;
    }
}
