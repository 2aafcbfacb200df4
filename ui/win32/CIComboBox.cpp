// The ComboBox class: its members, each one combo-box message, and its notification filter.
#include "ui/win32/CIComboBox.h"

#include "ui/win32/ControlTables.h"
#include "ui/win32/ListItems.h"

namespace {

// Every name in this list has a matching M_ case in ExecuteOwn. A name added here without one
// would fall into the default branch and do nothing.
#define COMBO_MEMBERS(X)                                                                        \
    X(Clear) X(AddItem) X(InsertItem) X(DeleteItem) X(SelectItem) X(GetSelectedItem)           \
    X(GetTextAt) X(GetItemCount) X(FindString) X(FindStringExact) X(SelectString)              \
    X(IsDroppedDown) X(ShowDropDown) X(HideDropDown) X(SetEditTextLimit) X(GetItemData)        \
    X(SetItemData) X(GetTextLengthAt) X(GetTopIndex) X(SetTopIndex) X(GetHorizontalExtent)     \
    X(SetHorizontalExtent) X(GetItemHeight) X(SetItemHeight) X(GetEditHeight)                  \
    X(SetEditHeight) X(GetDroppedWidth) X(SetDroppedWidth) X(OnSelChanged) X(OnDblClick)       \
    X(OnEditChanged) X(OnSetFocus) X(OnKillFocus)
// The constants count up from 0xAAD00000 in the order of kComboMasks, so the two lists have to be
// changed together. DROPDOWNLIST, ending in 4, lines up with the fifth mask, 0x3.
#define COMBO_CONSTANTS(C)                                                                      \
    C(NOINTEGRALHEIGHT, 0xAAD00000) C(AUTOHSCROLL, 0xAAD00001) C(SIMPLE, 0xAAD00002)            \
    C(DROPDOWN, 0xAAD00003) C(DROPDOWNLIST, 0xAAD00004) C(DISABLENOSCROLL, 0xAAD00005)          \
    C(SORT, 0xAAD00006)
CONTROL_TABLES(CLASS_ComboBox, "ComboBox", COMBO_MEMBERS, COMBO_CONSTANTS);

// These are the CBS_ style bits of the constants above, closed by the end mark.
const uint32_t kComboMasks[] = {0x400, 0x40, 0x1, 0x2, 0x3, 0x800, 0x100,
                                WindowAttribute::kTableEnd};

} // namespace

void RegisterComboBoxClass() { REGISTER_CONTROL_TABLES(CLASS_ComboBox, CIComboBox); }

CIComboBox::CIComboBox(CInterpretor* interpretor)
    : CIControl(interpretor, CLASS_ComboBox, MessageFilter)
{
    // WS_VISIBLE is absent from the defaults because CreateChildWindow sets or clears it from the
    // hidden attribute.
    SetDefaults(10, 10, 100, 30, WS_CHILD | WS_CLIPSIBLINGS, 0);
    AddAttributeTable(kComboMasks, WindowAttribute::kClassFamily);
}

void CIComboBox::Destroy(int flag)
{
    // A ComboBox leaves its filter with the Window.
    m_filterAdded = false;
    CIControl::Destroy(flag);
}

// Reads the first argument ahead of the switch, with 0 for an omitted one. Members for which 0
// would be a real request therefore test the omission themselves. Results are narrowed to 32 bits,
// so CB_ERR reaches the script as -1.
void CIComboBox::ExecuteOwn(uint32_t id)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* result = in->GetResult();
    const bool omitted = in->IsArgDefault(0);
    const int32_t arg = omitted ? 0 : in->GetArgInt(0);
    auto answer = [&](LRESULT value) { result->SetInt(static_cast<int32_t>(value)); };
    switch (id) {
    case M_Clear: Send(CB_RESETCONTENT); break;
    case M_AddItem: answer(ListItems::Add(*this, kComboMessages)); break;
    case M_InsertItem: answer(ListItems::Insert(*this, kComboMessages)); break;
    case M_DeleteItem:
        // Without this test, a call with no index would delete the first item.
        if (!omitted)
            Send(CB_DELETESTRING, static_cast<WPARAM>(arg));
        break;
    case M_SelectItem:
        // An index of -1 is passed on as it is and clears the selection.
        if (!omitted)
            Send(CB_SETCURSEL, static_cast<WPARAM>(arg));
        break;
    case M_GetSelectedItem: answer(Send(CB_GETCURSEL)); break;
    case M_GetTextAt: ListItems::TextAt(*this, kComboMessages); break;
    case M_GetItemCount: answer(Send(CB_GETCOUNT)); break;
    case M_FindString: answer(ListItems::FindFrom(*this, CB_FINDSTRING)); break;
    case M_FindStringExact:
        answer(ListItems::FindFrom(*this, CB_FINDSTRINGEXACT));
        break;
    // Selects the match like the two searches above, but the found index is not handed to the
    // script.
    case M_SelectString: ListItems::FindFrom(*this, CB_SELECTSTRING); break;
    case M_IsDroppedDown: answer(Send(CB_GETDROPPEDSTATE) ? 1 : 0); break;
    case M_ShowDropDown: Send(CB_SHOWDROPDOWN, TRUE); break;
    case M_HideDropDown: Send(CB_SHOWDROPDOWN, FALSE); break;
    case M_SetEditTextLimit:
        if (!omitted)
            Send(CB_LIMITTEXT, static_cast<WPARAM>(arg));
        break;
    case M_GetItemData: answer(ListItems::GetItemData(*this, kComboMessages)); break;
    case M_SetItemData: ListItems::SetItemData(*this, kComboMessages); break;
    // An omitted index asks about item 0, and an index outside the list answers -1.
    case M_GetTextLengthAt: answer(Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(arg))); break;
    case M_GetTopIndex: answer(Send(CB_GETTOPINDEX)); break;
    case M_SetTopIndex: answer(Send(CB_SETTOPINDEX, static_cast<WPARAM>(arg))); break;
    case M_GetHorizontalExtent: answer(Send(CB_GETHORIZONTALEXTENT)); break;
    case M_SetHorizontalExtent:
        Send(CB_SETHORIZONTALEXTENT, static_cast<WPARAM>(omitted ? 10 : arg));
        break;
    // For this message, wParam 0 means the list items and -1 the selection field, which is how the
    // item and edit heights share one message.
    case M_GetItemHeight: answer(Send(CB_GETITEMHEIGHT, 0)); break;
    case M_SetItemHeight:
        // Only the low 16 bits of the height are sent, so 65546 becomes 10.
        Send(CB_SETITEMHEIGHT, 0, static_cast<LPARAM>((omitted ? 10 : arg) & 0xFFFF));
        break;
    case M_GetEditHeight: answer(Send(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1))); break;
    case M_SetEditHeight:
        Send(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
             static_cast<LPARAM>((omitted ? 15 : arg) & 0xFFFF));
        break;
    case M_GetDroppedWidth: answer(Send(CB_GETDROPPEDWIDTH)); break;
    case M_SetDroppedWidth: Send(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(omitted ? 10 : arg)); break;
    // The handler members only store the function; MessageFilter picks it up when the notification
    // arrives.
    case M_OnSelChanged: m_onSelChanged = in->ParseHandlerAssignment(); break;
    case M_OnDblClick: m_onDblClick = in->ParseHandlerAssignment(); break;
    case M_OnEditChanged: m_onEditChanged = in->ParseHandlerAssignment(); break;
    case M_OnSetFocus: m_onSetFocus = in->ParseHandlerAssignment(); break;
    case M_OnKillFocus: m_onKillFocus = in->ParseHandlerAssignment(); break;
    default: break;
    }
}

// Controls notify their parent, so this sees the parent's messages and has to find the combo box
// through lParam. Other messages, other classes and unlisted notification codes return with
// handled untouched.
LRESULT CIComboBox::MessageFilter(CIWindow*, HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                  bool* handled)
{
    if (message != WM_COMMAND)
        return 0;
    auto* combo = static_cast<CIComboBox*>(FromControl(lParam, CLASS_ComboBox));
    if (!combo)
        return 0;
    // Needs no starting value, because each case either assigns it or returns.
    uint32_t function;
    switch (HIWORD(wParam)) {
    case CBN_SELCHANGE: function = combo->m_onSelChanged; break;
    case CBN_DBLCLK: function = combo->m_onDblClick; break;
    case CBN_SETFOCUS: function = combo->m_onSetFocus; break;
    case CBN_KILLFOCUS: function = combo->m_onKillFocus; break;
    case CBN_EDITCHANGE: function = combo->m_onEditChanged; break;
    default: return 0;
    }
    // PostMerged ignores a function of 0, so a listed notification counts as handled even when the
    // script assigned nothing. The script function is posted as an event, without arguments beyond
    // the object.
    combo->PostMerged(function);
    *handled = true;
    return 0;
}
