// The ListBox class: its members, most of them one list-box message, and its filter.
#include "ui/win32/CIListBox.h"

#include "ui/win32/ControlTables.h"
#include "ui/win32/ListItems.h"

#include <vector>

namespace {

#define LISTBOX_MEMBERS(X)                                                                      \
    X(Clear) X(AddItem) X(InsertItem) X(DeleteItem) X(SelectItem) X(GetSelectedItem)           \
    X(GetSelectedCount) X(GetSelectedItems) X(IsItemSelected) X(SelectRange) X(GetTextAt)      \
    X(GetTextLength) X(GetItemCount) X(FindString) X(FindStringExact) X(SelectString)          \
    X(GetCaretIndex) X(SetCaretIndex) X(GetItemData) X(SetItemData) X(GetItemHeight)           \
    X(SetItemHeight) X(GetItemRectLeft) X(GetItemRectTop) X(GetItemRectWidth)                  \
    X(GetItemRectHeight) X(GetTopIndex) X(SetTopIndex) X(GetItemAtXY) X(SetHorizontalExtent)   \
    X(GetHorizontalExtent) X(SetTabStops) X(OnDblClick) X(OnSelChanged) X(OnKillFocus)         \
    X(OnSetFocus)
// The low digits are positions in kListMasks: SORT, 0xAAD00005, stands for entry 5, which is 0x2.
// The 0 at entry 6 keeps USETABSTOPS on entry 7, so it must stay.
#define LISTBOX_CONSTANTS(C)                                                                    \
    C(DISABLENOSCROLL, 0xAAD00000) C(EXTENDEDSEL, 0xAAD00001) C(MULTIPLESEL, 0xAAD00002)        \
    C(NOINTEGRALHEIGHT, 0xAAD00003) C(NOSEL, 0xAAD00004) C(SORT, 0xAAD00005)                    \
    C(USETABSTOPS, 0xAAD00007)
CONTROL_TABLES(CLASS_ListBox, "ListBox", LISTBOX_MEMBERS, LISTBOX_CONSTANTS);

// Index 6 has no constant.
const uint32_t kListMasks[] = {0x1000, 0x800, 0x8, 0x100, 0x4000, 0x2, 0, 0x80,
                               WindowAttribute::kTableEnd};

} // namespace

void RegisterListBoxClass() { REGISTER_CONTROL_TABLES(CLASS_ListBox, CIListBox); }

CIListBox::CIListBox(CInterpretor* interpretor)
    : CIControl(interpretor, CLASS_ListBox, MessageFilter)
{
    // Without LBS_NOTIFY the list box would not tell its parent about selection changes and double
    // clicks, and MessageFilter would have nothing to turn into those events.
    SetDefaults(10, 10, 100, 30, WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | LBS_NOTIFY, 0);
    AddAttributeTable(kListMasks, WindowAttribute::kClassFamily);
}

// Decides which messages the selection members use, as list boxes with single and multiple
// selection answer to different ones. The style is read from the window itself; without a window
// the answer is false.
bool CIListBox::IsMultiple() const
{
    return m_window && (GetWindowLongA(m_window, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
}

// With multiple selection, an omitted index means item 0, an omitted second argument means select,
// and an index of -1 applies to all items. With single selection, an omitted index does nothing
// and -1 clears the selection.
void CIListBox::SelectItem()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    if (IsMultiple()) {
        const int32_t index = in->IsArgDefault(0) ? 0 : in->GetArgInt(0);
        const int32_t select = in->IsArgDefault(1) ? 1 : in->GetArgInt(1);
        Send(LB_SETSEL, static_cast<WPARAM>(select), static_cast<LPARAM>(index));
    } else if (!in->IsArgDefault(0)) {
        // A selection by the script is reported like one by the user.
        Send(LB_SETCURSEL, static_cast<WPARAM>(in->GetArgInt(0)));
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the event is posted here. The multiple selection
        // branch posts none.
        PostMerged(m_onSelChanged);
    }
}

void CIListBox::GetSelectedItems()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* result = in->GetResult();
    // The result becomes an array before any check, so a list with single selection, no selected
    // item or no window gives an empty array.
    result->MakeArray();
    if (!IsMultiple())
        return;
    const LRESULT count = Send(LB_GETSELCOUNT);
    if (count <= 0)
        return;
    std::vector<int> items(static_cast<size_t>(count));
    const LRESULT got = Send(LB_GETSELITEMS, static_cast<WPARAM>(count),
                             reinterpret_cast<LPARAM>(items.data()));
    // Bounded by what was copied as well as by the size of the vector; an LB_ERR of -1 adds
    // nothing.
    for (LRESULT i = 0; i < got && i < count; ++i)
        result->SetArrayValue(static_cast<int32_t>(i), CValue(in, items[static_cast<size_t>(i)]));
}

void CIListBox::ItemRect(uint32_t id)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    // The rectangle starts at zero, so without a window all four members answer 0. For a rectangle
    // from (0, 32) to (96, 48) they give left 0, top 32, width 96 and height 16.
    RECT r = {};
    Send(LB_GETITEMRECT, static_cast<WPARAM>(in->IsArgDefault(0) ? 0 : in->GetArgInt(0)),
         reinterpret_cast<LPARAM>(&r));
    in->GetResult()->SetInt(id == M_GetItemRectLeft  ? r.left
                            : id == M_GetItemRectTop ? r.top
                            : id == M_GetItemRectWidth ? r.right - r.left
                                                       : r.bottom - r.top);
}

void CIListBox::SetTabStops()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    const int32_t base = static_cast<int32_t>(GetDialogBaseUnits());
    int32_t units = 0;
    // A trial conversion of 0 shows whether the base units can be used at all. If not, the tab
    // stops stay as they are.
    if (!ControlLayout::ListBoxTabStop(0, base, &units))
        return;
    std::vector<INT> stops;
    // An omitted or inconvertible argument is left out and the others still count, whereas the
    // Edit class gives up at the first value it cannot convert.
    for (int i = 0; i < in->GetArgCount(); ++i)
        if (!in->IsArgDefault(i) && ControlLayout::ListBoxTabStop(in->GetArgInt(i), base, &units))
            stops.push_back(units);
    // The list box obeys these stops only if it was created with USETABSTOPS.
    Send(LB_SETTABSTOPS, stops.size(), reinterpret_cast<LPARAM>(stops.data()));
}

void CIListBox::ExecuteOwn(uint32_t id)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* result = in->GetResult();
    // The first argument is read once for all members, with 0 for an omitted one. Members that
    // must tell an omitted argument from a real 0 also test omitted.
    const bool omitted = in->IsArgDefault(0);
    const int32_t arg = omitted ? 0 : in->GetArgInt(0);
    auto answer = [&](LRESULT value) { result->SetInt(static_cast<int32_t>(value)); };
    switch (id) {
    case M_Clear: Send(LB_RESETCONTENT); break;
    case M_AddItem: answer(ListItems::Add(*this, kListBoxMessages)); break;
    case M_InsertItem: answer(ListItems::Insert(*this, kListBoxMessages)); break;
    case M_DeleteItem:
        // Without this test, DeleteItem with no argument would delete item 0.
        if (!omitted)
            Send(LB_DELETESTRING, static_cast<WPARAM>(arg));
        break;
    case M_SelectItem: SelectItem(); break;
    case M_GetSelectedItem: answer(Send(LB_GETCURSEL)); break;
    case M_GetSelectedCount:
        if (IsMultiple()) {
            const LRESULT count = Send(LB_GETSELCOUNT);
            answer(count < 0 ? 0 : count);
        } else {
            // Send answers 0 without a window, which is not LB_ERR and would count as a selected
            // item; hence the test of m_window.
            answer(m_window && Send(LB_GETCURSEL) != LB_ERR ? 1 : 0);
        }
        break;
    case M_GetSelectedItems: GetSelectedItems(); break;
    case M_IsItemSelected:
        // With multiple selection the answer of LB_GETSEL is passed on, including -1 for an index
        // that does not exist. With single selection, m_window and omitted are tested because a
        // missing window or argument would otherwise compare as 0 == 0 and report item 0 as
        // selected.
        if (IsMultiple())
            answer(Send(LB_GETSEL, static_cast<WPARAM>(arg)));
        else
            answer(m_window && !omitted && Send(LB_GETCURSEL) == arg ? 1 : 0);
        break;
    case M_SelectRange: {
        uint32_t first = static_cast<uint32_t>(arg);
        uint32_t last = in->IsArgDefault(1) ? 0 : static_cast<uint32_t>(in->GetArgInt(1));
        // The ends may come in either order: SelectRange(7, 3) covers items 3 to 7. An omitted
        // second end is 0, so SelectRange(5) covers 0 to 5. Both travel in one lParam, which
        // leaves 16 bits for each index.
        if (first > last)
            std::swap(first, last);
        const int32_t select = in->IsArgDefault(2) ? 1 : in->GetArgInt(2);
        Send(LB_SELITEMRANGE, static_cast<WPARAM>(select),
             MAKELPARAM(first & 0xFFFF, last & 0xFFFF));
        break;
    }
    case M_GetTextAt: ListItems::TextAt(*this, kListBoxMessages); break;
    case M_GetTextLength: answer(Send(LB_GETTEXTLEN, static_cast<WPARAM>(arg))); break;
    case M_GetItemCount: answer(Send(LB_GETCOUNT)); break;
    case M_FindString: answer(ListItems::FindFrom(*this, LB_FINDSTRING)); break;
    case M_FindStringExact: answer(ListItems::FindFrom(*this, LB_FINDSTRINGEXACT)); break;
    // Selects the item found but, unlike the two Find members, does not return its index.
    case M_SelectString: ListItems::FindFrom(*this, LB_SELECTSTRING); break;
    case M_GetCaretIndex: answer(Send(LB_GETCARETINDEX)); break;
    case M_SetCaretIndex: Send(LB_SETCARETINDEX, static_cast<WPARAM>(arg), FALSE); break;
    case M_GetItemData: answer(ListItems::GetItemData(*this, kListBoxMessages)); break;
    case M_SetItemData: ListItems::SetItemData(*this, kListBoxMessages); break;
    case M_GetItemHeight: answer(Send(LB_GETITEMHEIGHT, 0)); break;
    case M_SetItemHeight:
        Send(LB_SETITEMHEIGHT, 0, static_cast<LPARAM>((omitted ? 10 : arg) & 0xFFFF));
        break;
    case M_GetItemRectLeft:
    case M_GetItemRectTop:
    case M_GetItemRectWidth:
    case M_GetItemRectHeight: ItemRect(id); break;
    case M_GetTopIndex: answer(Send(LB_GETTOPINDEX)); break;
    case M_SetTopIndex: answer(Send(LB_SETTOPINDEX, static_cast<WPARAM>(arg))); break;
    case M_GetItemAtXY: {
        const int32_t y = in->IsArgDefault(1) ? 0 : in->GetArgInt(1);
        // The point is packed into 16-bit halves, x in the low word. A result of 0x00000004 is
        // item 4, while 0x00010004 names only the nearest item to a point outside and becomes -1.
        const LRESULT hit = Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(arg & 0xFFFF, y & 0xFFFF));
        // The high word is 1 for a point outside the client area.
        answer(static_cast<uint32_t>(hit) > 0xFFFF ? -1 : hit);
        break;
    }
    case M_SetHorizontalExtent:
        Send(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(omitted ? 10 : arg));
        break;
    case M_GetHorizontalExtent: answer(Send(LB_GETHORIZONTALEXTENT)); break;
    case M_SetTabStops: SetTabStops(); break;
    case M_OnDblClick: m_onDblClick = in->ParseHandlerAssignment(); break;
    case M_OnSelChanged: m_onSelChanged = in->ParseHandlerAssignment(); break;
    case M_OnKillFocus: m_onKillFocus = in->ParseHandlerAssignment(); break;
    case M_OnSetFocus: m_onSetFocus = in->ParseHandlerAssignment(); break;
    default: break;
    }
}

LRESULT CIListBox::MessageFilter(CIWindow*, HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                 bool* handled)
{
    // Both WM_CTLCOLORLISTBOX and WM_COMMAND carry the control's window handle in lParam. A handle
    // that is not a ListBox leaves handled untouched.
    auto* list = static_cast<CIListBox*>(FromControl(lParam, CLASS_ListBox));
    if (!list)
        return 0;
    if (message == WM_CTLCOLORLISTBOX) {
        *handled = true;
        return list->ColorDeviceContext(reinterpret_cast<HDC>(wParam));
    }
    if (message != WM_COMMAND)
        return 0;
    uint32_t function;
    switch (HIWORD(wParam)) {
    case LBN_SELCHANGE: function = list->m_onSelChanged; break;
    case LBN_DBLCLK: function = list->m_onDblClick; break;
    case LBN_SETFOCUS: function = list->m_onSetFocus; break;
    case LBN_KILLFOCUS: function = list->m_onKillFocus; break;
    default: return 0;
    }
    // Posted even with function 0, and marked as handled either way; notifications not listed
    // above leave through the default case unhandled.
    list->PostMerged(function);
    *handled = true;
    return 0;
}
