// The Menu class: its members over the platform menu and the item records, the parent chain,
// rebuilding a detached menu, and the search of a chosen command.
#include "ui/CIMenu.h"

#include "core/ClassTables.h"
#include "ui/MenuCommandIds.h"

namespace {

#define MENU_MEMBERS(X)                                                                         \
    X(InsertItem) X(InsertItemSeparator) X(CheckItem) X(UnCheckItem) X(CheckRadioItem)          \
    X(EnableItem) X(DisableItem) X(IsChecked) X(IsEnabled) X(DeleteItem) X(ModifyItem)          \
    X(GetItemString) X(OpenPopupMenu) X(OnSelectItem) X(SetPrivateData) X(GetPrivateData)
#define MENU_CONSTANTS(C)                                                                       \
    C(WINDOWMENU, 0xCDEF0001u) C(POPUPMENU, 0xCDEF0003u) C(HCENTER, 4) C(ALIGN_LEFT, 0)         \
    C(ALIGN_RIGHT, 8) C(ALIGN_TOP, 0) C(ALIGN_BOTTOM, 0x20) C(VCENTER, 0x10) C(LEFTBUTTON, 0)   \
    C(BOTHBUTTONS, 2)

CLASS_TABLES(CLASS_Menu, "Menu", MENU_MEMBERS, MENU_CONSTANTS);

// The value scripts know as WINDOWMENU; Construct compares its number argument with it to make a
// free bar instead of a popup.
constexpr uint32_t kWindowMenu = 0xCDEF0001u;
// The border between the two kinds of item reference: 8999 is still a position, 9000 is a command
// id.
constexpr uint32_t kFirstCommand = 9000;
constexpr uint32_t kAppend = 0xFFFFFFFFu;

bool IsNumber(const CValue* value)
{
    return value->GetType() == CValue::Int || value->GetType() == CValue::Double;
}

// Argument i when given and a text; null otherwise.
const char* TextArg(CInterpretor* in, int i)
{
    if (i >= in->GetArgCount() || in->IsArgDefault(i) || in->GetArg(i)->GetType() != CValue::Text)
        return nullptr;
    return in->GetArgString(i);
}

// Argument i when given and a Menu; null otherwise.
CIMenu* MenuArg(CInterpretor* in, int i)
{
    if (i >= in->GetArgCount() || !in->GetArg(i)->IsObjectOfClass(CLASS_Menu))
        return nullptr;
    return static_cast<CIMenu*>(in->GetArg(i)->GetObject());
}

} // namespace

void RegisterMenuClass() { REGISTER_CLASS_TABLES(CLASS_Menu, CIMenu); }

CIMenu::CIMenu(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Menu), true),
      m_privateData(interpretor)
{
}

CIMenu::~CIMenu() = default;

// The first argument picks the kind of menu: a Window gives a bar attached to it, the WINDOWMENU
// number a free bar, and anything else, or no argument, a popup.
void CIMenu::Construct()
{
    IMenuPlatform& platform = GetMenuPlatform();
    platform.RegisterOwnerClass();
    CInterpretor* in = m_interpretor;
    const CValue* arg = in->GetArgCount() > 0 && !in->IsArgDefault(0) ? in->GetArg(0) : nullptr;
    if (arg && arg->IsObjectOfClass(CLASS_Window)) {
        m_handle = platform.CreateBar();
        CIBaseClassImpl* window = arg->GetObject();
        if (auto* container = dynamic_cast<CMenuContainer*>(window)) {
            // Parent and attached flag are in place before SetMenu hands this menu to the window.
            // A window that is no container leaves the bar unattached, so Destroy still frees its
            // handle.
            m_parentObject = window;
            m_parentContainer = container;
            m_attached = true;
            container->SetMenu(this);
        }
    } else if (arg && IsNumber(arg) && static_cast<uint32_t>(arg->GetInt()) == kWindowMenu) {
        m_handle = platform.CreateBar();
    } else {
        m_handle = platform.CreatePopup();
    }
    RedrawBar();
    OnConstructed();
}

void CIMenu::Destroy(int flag)
{
    // While the run state is cleared the parent may be gone already.
    if (m_parentContainer && flag != 1)
        m_parentContainer->ForgetMenu(this);
    // An attached menu's handle belongs to the window or menu holding it and goes when that one is
    // destroyed, so just a free menu destroys its own. Destroying it here too would pull the
    // handle out from under the parent.
    if (m_handle && !m_attached)
        GetMenuPlatform().DestroyMenu(m_handle);
    m_handle = nullptr;
    m_items.clear();
    CIBaseClassImpl::Destroy(flag);
}

int CIMenu::OnObjectDying(CIBaseClassImpl* dying) { return dying == m_parentObject ? 1 : 0; }

// The record stays a popup and merely loses its pointer, so the positions of the other records do
// not move and Rebuild can put an empty popup in its place.
void CIMenu::ForgetMenu(CIMenu* menu)
{
    for (Item& item : m_items)
        if (item.submenu == menu)
            item.submenu = nullptr;
}

// Leaves m_handle as it is. When the handle was destroyed along with the parent's item, Rebuild
// has to make a new one before the menu is used again.
void CIMenu::Detach()
{
    m_attached = false;
    m_parentObject = nullptr;
    m_parentContainer = nullptr;
}

// Stores the same parent under both of its base types: OnObjectDying compares the object pointer,
// while RedrawBar and the handler search climb through the container pointer.
void CIMenu::AttachTo(CIMenu* parent)
{
    m_attached = true;
    m_parentObject = parent;
    m_parentContainer = parent;
}

// Overwrites m_handle without destroying the old one, so the old handle must already be gone or
// have another owner. The recursion into submenus ends because CheckSubmenu refuses a menu that
// would contain itself.
void CIMenu::Rebuild()
{
    IMenuPlatform& platform = GetMenuPlatform();
    m_handle = platform.CreatePopup();
    for (Item& item : m_items) {
        uint32_t state = (item.checked ? MenuFlags::Checked : 0) |
                         (item.disabled ? MenuFlags::Grayed | MenuFlags::Disabled : 0);
        if (item.separator) {
            platform.Append(m_handle, MenuFlags::Separator | state, 0, "");
        } else if (item.popup) {
            // A submenu that was destroyed leaves an empty popup.
            MenuHandle sub = nullptr;
            if (item.submenu) {
                // The submenu is built first because the parent's item takes its finished handle.
                item.submenu->Rebuild();
                sub = item.submenu->m_handle;
            } else {
                sub = platform.CreatePopup();
            }
            platform.Append(m_handle, MenuFlags::Popup | state, reinterpret_cast<uintptr_t>(sub),
                            item.text.c_str());
        } else {
            platform.Append(m_handle, state, item.id, item.text.c_str());
        }
    }
}

// Turns a script's number into what the platform call needs and the index of the matching record.
// With five items, 3 gives position 3 and record 3, while 7 gives position 7 and no record. A
// number from 9000 on is looked up as an id in this menu's own records, not in those of its
// submenus.
CIMenu::Reference CIMenu::Resolve(int32_t value) const
{
    Reference r;
    r.value = static_cast<uint32_t>(value);
    // As an unsigned value -1 is 0xFFFFFFFF, far above 9000, so it needs its own test to count as
    // a position. It is never below the item count, so its record stays -1.
    if (r.value < kFirstCommand || value == -1) {
        r.flags = MenuFlags::ByPosition;
        r.record = r.value < m_items.size() ? static_cast<int>(r.value) : -1;
    } else {
        r.record = FindRecordById(r.value);
    }
    return r;
}

int CIMenu::FindRecordById(uint32_t id) const
{
    // Popups and separators are passed over because their id is no command; a separator inserted
    // by a script keeps id 0, and a search for 0 would otherwise stop at it.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!m_items[i].popup && !m_items[i].separator && m_items[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// Puts the record in front of the one named, or at the end when none is named. With three records
// and at.record 1, the new one becomes index 1 and the old 1 and 2 become 2 and 3. Callers do this
// after the platform accepted the item, so that record indexes keep matching platform positions.
void CIMenu::InsertRecord(const Reference& at, Item item)
{
    const size_t index = at.record >= 0 ? static_cast<size_t>(at.record) : m_items.size();
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
}

void CIMenu::RedrawBar()
{
    CMenuContainer* top = m_parentContainer;
    // Climbs past the menus to the first container that is not one. A free popup's chain ends in
    // null, and then nothing is drawn.
    while (top && top->AsMenu())
        top = top->AsMenu()->m_parentContainer;
    if (top)
        if (void* window = top->MenuBarWindow())
            GetMenuPlatform().DrawBar(window);
}

void CIMenu::CheckSubmenu(CIMenu* submenu)
{
    if (submenu->m_attached)
        m_interpretor->RaiseError(131);
    // This menu or one holding it: the menu would contain itself.
    for (CIMenu* up = this; up; up = up->m_parentContainer ? up->m_parentContainer->AsMenu() : nullptr)
        if (up == submenu)
            m_interpretor->RaiseError(132);
}

// Accepts (text, [where]) or (menu, text, [where]); a leading Menu shifts the other arguments by
// one. The result is the new command id for a normal item, 1 for a submenu, and 0 when the
// platform refuses.
void CIMenu::InsertItem()
{
    CInterpretor* in = m_interpretor;
    CIMenu* submenu = MenuArg(in, 0);
    const int textArg = submenu ? 1 : 0;
    const char* given = TextArg(in, textArg);
    // RaiseError must not return here, since the string below is built from the pointer.
    if (!given)
        in->RaiseError(21);
    std::string text = given;
    // Without a position the record index stays -1, which makes InsertRecord append as well.
    Reference at;
    at.value = kAppend;
    if (textArg + 1 < in->GetArgCount() && !in->IsArgDefault(textArg + 1))
        at = Resolve(in->GetArgInt(textArg + 1));
    IMenuPlatform& platform = GetMenuPlatform();
    Item item;
    item.text = std::move(text);
    if (submenu) {
        CheckSubmenu(submenu);
        const bool done = platform.Insert(m_handle, at.value, at.flags | MenuFlags::Popup,
                                          reinterpret_cast<uintptr_t>(submenu->m_handle),
                                          item.text.c_str());
        // The submenu is attached and recorded once the platform has taken it. After a refusal it
        // stays free and can still be inserted elsewhere.
        if (done) {
            submenu->AttachTo(this);
            item.popup = true;
            item.submenu = submenu;
            InsertRecord(at, std::move(item));
            RedrawBar();
        }
        in->GetResult()->SetInt(done ? 1 : 0);
        return;
    }
    // Every live record's id is still held after the counter wraps.
    const uint32_t id = MenuCommandIds::Process().Take([in](uint32_t candidate) {
        // Looks through the live menus of the interpreter, not just this one, because
        // HandleMenuCommand finds an item by its id alone and stops at the first menu that has it.
        for (CIBaseClassImpl* o = in->FirstObjectOfClass(CLASS_Menu); o; o = o->m_liveNext)
            if (static_cast<CIMenu*>(o)->FindRecordById(candidate) >= 0)
                return true;
        return false;
    });
    if (!platform.Insert(m_handle, at.value, at.flags, id, item.text.c_str())) {
        in->GetResult()->SetInt(0);
        return;
    }
    item.id = id;
    InsertRecord(at, std::move(item));
    RedrawBar();
    in->GetResult()->SetInt(static_cast<int32_t>(id));
}

void CIMenu::InsertSeparator()
{
    CInterpretor* in = m_interpretor;
    Reference at;
    at.value = kAppend;
    if (in->GetArgCount() > 0 && !in->IsArgDefault(0))
        at = Resolve(in->GetArgInt(0));
    if (!GetMenuPlatform().Insert(m_handle, at.value, at.flags | MenuFlags::Separator, 0, nullptr))
        return;
    Item item;
    item.separator = true;
    item.text = "SEPARATOR";
    InsertRecord(at, std::move(item));
    RedrawBar();
}

// Checks one item of a range and unchecks the others in it, in the records as well as on the
// platform. Each of the three arguments is required, and -1 is refused because it names no
// definite item.
void CIMenu::CheckRadioItem()
{
    CInterpretor* in = m_interpretor;
    uint32_t v[3];
    for (int i = 0; i < 3; ++i) {
        if (i >= in->GetArgCount() || in->IsArgDefault(i) || in->GetArgInt(i) == -1)
            return;
        v[i] = static_cast<uint32_t>(in->GetArgInt(i));
    }
    const uint32_t first = v[0], last = v[1], checked = v[2];
    // The first value decides whether the call speaks of positions or ids, and the other two must
    // be of the same kind: 0, 3, 9001 is ignored without a change.
    const bool byPosition = first < kFirstCommand;
    for (uint32_t x : v)
        if ((x < kFirstCommand) != byPosition)
            return;
    if (first <= last) {
        for (size_t i = 0; i < m_items.size(); ++i) {
            Item& item = m_items[i];
            if (byPosition) {
                // With first 1, last 3 and checked 2, record 2 becomes checked, 1 and 3 are
                // cleared, and records outside the range keep their state.
                if (i >= first && i <= last)
                    item.checked = i == checked;
            } else if (!item.popup && !item.separator && item.id >= first && item.id <= last) {
                item.checked = item.id == checked;
            }
        }
    }
    GetMenuPlatform().CheckRadio(m_handle, first, last, checked,
                                 byPosition ? MenuFlags::ByPosition : 0);
}

void CIMenu::DeleteItem()
{
    CInterpretor* in = m_interpretor;
    if (in->GetArgCount() == 0 || in->IsArgDefault(0))
        return;
    // Resolved before the platform deletes the item, while positions still match the records;
    // afterwards the items behind it move up by one.
    const Reference r = Resolve(in->GetArgInt(0));
    GetMenuPlatform().Delete(m_handle, r.value, r.flags);
    RedrawBar();
    if (r.record < 0)
        return;
    CIMenu* submenu = m_items[static_cast<size_t>(r.record)].popup
                          ? m_items[static_cast<size_t>(r.record)].submenu
                          : nullptr;
    // The platform destroyed the submenu's handle with the item.
    if (submenu)
        CMenuContainer::RemoveMenu(submenu);
    m_items.erase(m_items.begin() + r.record);
}

// Takes the item reference followed by (text), (menu, text) or (text, menu). The platform item is
// changed first, and its record follows if that succeeded.
void CIMenu::ModifyItem()
{
    CInterpretor* in = m_interpretor;
    if (in->GetArgCount() == 0 || in->IsArgDefault(0))
        return;
    const Reference r = Resolve(in->GetArgInt(0));
    IMenuPlatform& platform = GetMenuPlatform();
    // For a position the platform is asked for the item's command id, so that a normal item given
    // a new text keeps the id its record is found by.
    const uint32_t newId = r.flags ? platform.GetItemId(m_handle, r.value) : r.value;
    CIMenu* submenu = MenuArg(in, 1);
    const char* given = submenu ? nullptr : TextArg(in, 1);
    // Reached when argument 1 is no Menu, so a Menu in argument 2 needs its text in argument 1.
    // Otherwise argument 2 is tried as the text if argument 1 gave none, which covers a leading
    // Menu and an omitted argument 1.
    if (!submenu && (submenu = MenuArg(in, 2)) != nullptr) {
        if (!given)
            in->RaiseError(21);
    } else if (!given) {
        given = TextArg(in, 2);
    }
    if (!given)
        in->RaiseError(21);
    const std::string text = given;
    if (submenu)
        CheckSubmenu(submenu);
    // One platform parameter serves both kinds of item: a popup passes the submenu's handle in it,
    // a normal item its command id.
    const uintptr_t item = submenu ? reinterpret_cast<uintptr_t>(submenu->m_handle) : newId;
    const bool done = platform.Modify(m_handle, r.value,
                                      r.flags | (submenu ? MenuFlags::Popup : 0), item,
                                      text.c_str());
    if (done && submenu)
        submenu->AttachTo(this);
    RedrawBar();
    if (!done || r.record < 0)
        return;
    Item& record = m_items[static_cast<size_t>(r.record)];
    // Read before the fields are overwritten, since the old submenu must still be released below,
    // when the record no longer names it.
    CIMenu* old = record.popup ? record.submenu : nullptr;
    record.text = text;
    record.separator = false;
    record.popup = submenu != nullptr;
    record.submenu = submenu;
    record.id = submenu ? 0 : newId;
    if (submenu)
        record.checked = record.disabled = false;
    // The platform destroyed the old submenu's handle with the item it replaced.
    if (old)
        CMenuContainer::RemoveMenu(old);
}

void CIMenu::OpenPopupMenu()
{
    CInterpretor* in = m_interpretor;
    bool haveX = false, haveY = false;
    int32_t x = 0, y = 0;
    uint32_t flags = 0;
    for (int i = 0; i < in->GetArgCount(); ++i) {
        if (in->IsArgDefault(i))
            continue;
        if (!IsNumber(in->GetArg(i)))
            in->RaiseError(14);
        const int32_t v = in->GetArgInt(i);
        if (i == 0) {
            x = v;
            haveX = true;
        } else if (i == 1) {
            y = v;
            haveY = true;
        } else {
            // Arguments from the third on are joined into one flag word, so ALIGN_RIGHT (8) and
            // ALIGN_BOTTOM (0x20) may be given separately and make 0x28.
            flags |= static_cast<uint32_t>(v);
        }
    }
    // The third parameter is true unless both coordinates were given, so a lone x does not count
    // as a position.
    GetMenuPlatform().TrackPopup(m_handle, flags, !haveX || !haveY, x, y, this);
}

void CIMenu::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    IMenuPlatform& platform = GetMenuPlatform();
    // Members that need an item reference do nothing without one and leave the result as it was.
    const bool given = in->GetArgCount() > 0 && !in->IsArgDefault(0);
    switch (memberId) {
    case M_InsertItem: InsertItem(); break;
    case M_InsertItemSeparator: InsertSeparator(); break;
    case M_CheckItem:
    case M_UnCheckItem: {
        if (!given)
            break;
        const bool check = memberId == M_CheckItem;
        const Reference r = Resolve(in->GetArgInt(0));
        platform.Check(m_handle, r.value, (check ? MenuFlags::Checked : 0) | r.flags);
        // The record follows the platform item so that Rebuild can restore the mark on a new
        // handle.
        if (r.record >= 0)
            m_items[static_cast<size_t>(r.record)].checked = check;
        RedrawBar();
        break;
    }
    case M_CheckRadioItem: CheckRadioItem(); break;
    case M_EnableItem:
    case M_DisableItem: {
        if (!given)
            break;
        const bool disable = memberId == M_DisableItem;
        const Reference r = Resolve(in->GetArgInt(0));
        platform.Enable(m_handle, r.value,
                        (disable ? MenuFlags::Grayed | MenuFlags::Disabled : 0) | r.flags);
        if (r.record >= 0)
            m_items[static_cast<size_t>(r.record)].disabled = disable;
        RedrawBar();
        break;
    }
    case M_IsChecked:
    case M_IsEnabled: {
        if (!given)
            break;
        const Reference r = Resolve(in->GetArgInt(0));
        // Answered from the platform menu rather than the records, so a reference without a record
        // here still gets the platform's own answer.
        const uint32_t state = platform.GetState(m_handle, r.value, r.flags);
        // No such item: neither checked nor enabled.
        if (state == MenuFlags::GetStateFailed)
            result->SetInt(0);
        else if (memberId == M_IsChecked)
            result->SetInt((state & MenuFlags::Checked) ? 1 : 0);
        else
            result->SetInt((state & (MenuFlags::Grayed | MenuFlags::Disabled)) ? 0 : 1);
        break;
    }
    case M_DeleteItem: DeleteItem(); break;
    case M_ModifyItem: ModifyItem(); break;
    case M_GetItemString: {
        if (!given)
            break;
        const Reference r = Resolve(in->GetArgInt(0));
        result->SetString(platform.GetText(m_handle, r.value, r.flags).c_str());
        break;
    }
    case M_OpenPopupMenu: OpenPopupMenu(); break;
    // Zero stands for no handler: HandleMenuCommand passes over a menu whose value is 0 and asks
    // its parent.
    case M_OnSelectItem: m_onSelectItem = in->ParseHandlerAssignment(); break;
    case M_SetPrivateData:
        m_privateData.Assign(*in->GetArg(0));
        m_hasPrivateData = true;
        break;
    case M_GetPrivateData:
        // A separate flag tells data that was never set from data set to some empty value; just
        // the former is an error.
        if (!m_hasPrivateData)
            in->RaiseError(41);
        result->Assign(m_privateData);
        break;
    default: break;
    }
}

bool CIMenu::HandleMenuCommand(CInterpretor* interpretor, uintptr_t wParam, intptr_t lParam,
                               intptr_t* result)
{
    // For a menu choice WM_COMMAND has a zero high word and a zero lParam. An accelerator sets the
    // high word to 1 and a control passes its window handle, so those are left to the caller.
    if (((wParam >> 16) & 0xFFFF) != 0 || lParam != 0)
        return false;
    const uint32_t id = static_cast<uint32_t>(wParam & 0xFFFF);
    for (CIBaseClassImpl* o = interpretor->FirstObjectOfClass(CLASS_Menu); o; o = o->m_liveNext) {
        auto* menu = static_cast<CIMenu*>(o);
        const int index = menu->FindRecordById(id);
        if (index < 0)
            continue;
        // The search starts at the menu holding the item and climbs. If bar A has a handler and
        // its popup B has none, choosing item 9004 at index 2 of B runs A's handler with B, 2 and
        // 9004 as arguments.
        CIMenu* handler = menu;
        while (handler && !handler->m_onSelectItem)
            handler = handler->m_parentContainer ? handler->m_parentContainer->AsMenu() : nullptr;
        if (handler) {
            CValue holder(static_cast<CIBaseClassImpl*>(menu));
            CValue vIndex(interpretor, index), vId(interpretor, static_cast<int32_t>(id));
            interpretor->PostEventMerged(handler->m_onSelectItem, handler, &holder, &vIndex, &vId);
        }
        *result = 0;
        // The command counts as handled even when no menu in the chain has a handler, because the
        // item was found.
        return true;
    }
    return false;
}
