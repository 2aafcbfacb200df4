// The settings dialog's window: its controls, popup menus and layout over the controller.
#include "input/win32/GameSetupDlg.h"

#include "input/GameSetupDialog.h"
#include "input/win32/ValueDialogs.h"
#include "input/win32/Win32Placement.h"


namespace {

// Dialog, menu and string resources are numbered separately, which is why 28000 can be the dialog,
// the player menu and a string at once. Controls and popup commands do share one space, because
// both arrive in OnCommand as WM_COMMAND ids: controls stay within 28001 to 28024 and commands
// within 28102 to 28114.
enum : int {
    SetupDialogId = 28000,
    ComboId = 28001, TreeId = 28002, DeviceListId = 28003, UpDownId = 28004,
    AddId = 28011, GroupBoxId = 28013, DeviceLabelId = 28014, NewPlayerId = 28015,
    NewCommandId = 28021, NewBindingId = 28022, DeleteId = 28023, RenameId = 28024,
    // Popup menu commands.
    DeletePlayerCmd = 28102, NewCommandCmd = 28103, DeleteConditionCmd = 28107, NewPlayerCmd = 28108,
    NewBindingCmd = 28109, DeleteBindingCmd = 28110, JoystickConditionCmd = 28111, MouseConditionCmd = 28112,
    KeyboardConditionCmd = 28113, DeleteCommandCmd = 28114,
    // Menus by node kind; 28005 for a click on no item.
    PlayerMenu = 28000, CommandMenu = 28001, GroupMenu = 28002, BindingMenu = 28003, ConditionMenu = 28004,
    EmptyMenu = 28005,
    // Strings.
    DeviceJoystickText = 28000, DeviceKeyboardText = 28001, DeviceMouseText = 28002, PlayerText = 28004,
    JoystickGroupText = 28005, KeyboardGroupText = 28006, MouseGroupText = 28007, NewCommandText = 28009,
    CommandLabelText = 28010, SettingNameText = 28011, DeleteSettingText = 28013,
};

// The control of each layout entry, in the order of SetupLayoutControl.
const int LayoutIds[LayoutControlCount] = {
    TreeId, IDOK, IDCANCEL, UpDownId, AddId, RenameId, DeleteId, GroupBoxId, ComboId, DeviceListId,
    DeviceLabelId, NewPlayerId, NewCommandId, NewBindingId,
};

// Device names are stored at model kind minus one, so a lookup must subtract one as well. The
// group names have their own fixed order: joystick, keyboard, mouse.
SetupTexts LoadTexts()
{
    SetupTexts t;
    t.player = RefString::FromResource(PlayerText);
    t.groups[0] = RefString::FromResource(JoystickGroupText);
    t.groups[1] = RefString::FromResource(KeyboardGroupText);
    t.groups[2] = RefString::FromResource(MouseGroupText);
    t.devices[ModelKindMouse - 1] = RefString::FromResource(DeviceMouseText);
    t.devices[ModelKindJoystick - 1] = RefString::FromResource(DeviceJoystickText);
    t.devices[ModelKindKeyboard - 1] = RefString::FromResource(DeviceKeyboardText);
    return t;
}

// Group and binding nodes come in several kinds and are recognised by their test functions.
// Whatever matches none of the tests gets the condition menu, so a new node kind needs its own
// case above that return.
int MenuOfKind(int32_t kind)
{
    if (kind == SetupNodePlayer)
        return PlayerMenu;
    if (kind == SetupNodeCommand)
        return CommandMenu;
    if (IsSetupGroup(kind))
        return GroupMenu;
    if (IsSetupBinding(kind))
        return BindingMenu;
    return ConditionMenu;
}

// A temporary file of the system's temporary folder named gis<n>.tmp, created empty.
RefString MakeBackupName()
{
    char folder[MAX_PATH + 1] = {};
    char name[MAX_PATH + 1] = {};
    // On success the length excludes the terminator and is at most MAX_PATH. A larger number is
    // the size Windows would have needed, and the folder was not written.
    DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH || !GetTempFileNameA(folder, "gis", 0, name))
        return RefString();
    return RefString(name);
}

} // namespace

// The caller's name changes only when the dialog ends with OK. After a cancel it keeps the value
// passed in.
int32_t RunGameSetupDialog(GameInputConfig& config, void* owner, void* rootKey, RefString& name)
{
    CGameSetupDlg dialog(config, static_cast<HWND>(owner), static_cast<HKEY>(rootKey), name.c_str());
    INT_PTR result = dialog.DoModal();
    if (result == 1)
        name = dialog.GetCurrentName();
    return int32_t(result);
}

// The controller receives this object twice, for the tree calls and for the questions. Both need
// window handles that exist only from OnInitDialog on. The backup is taken here, before the user
// can edit anything, so that Cancel can return to it.
CGameSetupDlg::CGameSetupDlg(GameInputConfig& config, HWND parent, HKEY rootKey, const char* settingName)
    : cWindowPlacement(rootKey, true, Win32PlacementPlatform()),
      m_controller(config, this, *this, LoadTexts()), m_parent(parent)
{
    RefString backup = MakeBackupName();
    // Without a file name the backup is kept in memory.
    m_controller.MakeBackup(backup.c_str());
    m_controller.SetCurrentName(settingName);
}

// This also runs after OK or Cancel has already dealt with the backup, so DropBackup must accept a
// repeated call.
CGameSetupDlg::~CGameSetupDlg()
{
    m_controller.DropBackup();
}

INT_PTR CGameSetupDlg::DoModal()
{
    // The tree view and up-down classes must be registered before the dialog is created, or its
    // template can't be instantiated.
    INITCOMMONCONTROLSEX init = {sizeof init, ICC_TREEVIEW_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&init);
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(SetupDialogId), m_parent, Proc,
                                     reinterpret_cast<LPARAM>(this));
    // DialogBoxParamA returns -1 or 0 when the dialog can't be shown, and both are reported as 2,
    // like a cancel.
    return result == 1 ? 1 : 2;
}

// WM_INITDIALOG brings the object in lParam, and DWLP_USER keeps it for later messages. Windows
// sends some messages, such as WM_SETFONT, before that one; they find a null pointer and get
// default handling.
INT_PTR CALLBACK CGameSetupDlg::Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    auto* self = reinterpret_cast<CGameSetupDlg*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!self)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG: return self->OnInitDialog(dialog);
    case WM_COMMAND:
        self->OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (!self->OnNotify(reinterpret_cast<const NMHDR*>(lParam), &result))
            return FALSE;
        // A dialog procedure's return value only says whether the message was handled. The answer
        // the control reads has to be stored in DWLP_MSGRESULT.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result);
        return TRUE;
    }
    case WM_SIZE:
        self->OnSize();
        return TRUE;
    case WM_SIZING:
        // WM_SIZING passes the proposed outer rectangle, which is edited in place, so it is held
        // against the initial window rectangle and not the client one.
        HoldSetupSizing(int32_t(wParam), self->m_initialWindow, *reinterpret_cast<Rect*>(lParam));
        return TRUE;
    case WM_CLOSE:
        // Closing the window takes the Cancel path, so the backup is restored here too.
        self->OnCommand(IDCANCEL, 0);
        return TRUE;
    }
    return FALSE;
}

BOOL CGameSetupDlg::OnInitDialog(HWND dialog)
{
    m_dialog = dialog;
    m_combo = GetDlgItem(dialog, ComboId);
    m_tree = GetDlgItem(dialog, TreeId);
    m_devices = GetDlgItem(dialog, DeviceListId);
    m_upDown = GetDlgItem(dialog, UpDownId);
    // The starting sizes are recorded before Restore can change the window, because OnSize
    // measures growth from them.
    GetClientRect(dialog, m_initialClient.AsRECT());
    GetWindowRect(dialog, m_initialWindow.AsRECT());
    for (int i = 0; i < LayoutControlCount; ++i) {
        m_layout[i] = GetDlgItem(dialog, LayoutIds[i]);
        GetWindowRect(m_layout[i], m_initial[i].AsRECT());
        // A rectangle is converted as two points from screen to client coordinates. With the
        // client area at (100,120), a control at (110,150)-(190,173) becomes (10,30)-(90,53).
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(m_initial[i].AsRECT()), 2);
    }
    // From here on the layout arrays are filled and OnSize may use them. It is set before Restore
    // so that a resize made there moves the controls.
    m_ready = true;
    GameInputConfig& config = m_controller.Config();
    for (int32_t i = 0; i < config.GetSettingCount(); ++i)
        AddComboSetting(config.GetSetting(i));
    if (config.GetSettingCount() > 0) {
        // The requested setting, else the first in the combo's sorted order.
        LRESULT count = SendMessageA(m_combo, CB_GETCOUNT, 0, 0);
        LRESULT selected = 0;
        // The combo may sort its items, so the setting is searched by combo index, not by its
        // index in the configuration. If no name matches, item 0 stays chosen.
        for (LRESULT i = 0; i < count; ++i) {
            if (ComboSetting(i)->GetName() == m_controller.CurrentName()) {
                selected = i;
                break;
            }
        }
        SendMessageA(m_combo, CB_SETCURSEL, WPARAM(selected), 0);
        ShowSetting(ComboSetting(selected));
    } else {
        ApplyEnabling();
    }
    Restore("CGameSetupDlg", dialog);
    return TRUE;
}

// Each item carries a plain pointer to its setting. Index -1, which CB_GETCURSEL gives for no
// selection, yields null, so its result can be passed in directly.
GameInputSetting* CGameSetupDlg::ComboSetting(LRESULT index) const
{
    if (index < 0)
        return nullptr;
    LRESULT data = SendMessageA(m_combo, CB_GETITEMDATA, WPARAM(index), 0);
    return data == CB_ERR ? nullptr : reinterpret_cast<GameInputSetting*>(data);
}

// The item data goes to the index the combo returned, which in a sorted list need not be the last.
// The new item also becomes the selection; during the initial fill that is overridden afterwards.
void CGameSetupDlg::AddComboSetting(GameInputSetting* setting)
{
    LRESULT at = SendMessageA(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(setting->GetName().c_str()));
    if (at >= 0) {
        SendMessageA(m_combo, CB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(setting));
        SendMessageA(m_combo, CB_SETCURSEL, WPARAM(at), 0);
    }
}

// The controller is switched first because FillDevices asks it for the names. Enabling comes last,
// as it depends on the list selection that the refill has just cleared.
void CGameSetupDlg::ShowSetting(GameInputSetting* setting)
{
    m_controller.SelectSetting(setting);
    FillDevices(-1);
    ApplyEnabling();
}

void CGameSetupDlg::ApplyEnabling()
{
    bool settingSelected = SendMessageA(m_combo, CB_GETCURSEL, 0, 0) >= 0;
    bool deviceSelected = SendMessageA(m_devices, LB_GETCURSEL, 0, 0) >= 0;
    SetupEnabling e = m_controller.Enabling(settingSelected, deviceSelected);
    EnableWindow(m_tree, e.tree);
    EnableWindow(GetDlgItem(m_dialog, NewPlayerId), e.newPlayer);
    EnableWindow(m_devices, e.deviceList);
    EnableWindow(GetDlgItem(m_dialog, RenameId), e.rename);
    EnableWindow(GetDlgItem(m_dialog, DeleteId), e.remove);
    EnableWindow(GetDlgItem(m_dialog, NewCommandId), e.newCommand);
    EnableWindow(GetDlgItem(m_dialog, NewBindingId), e.newBinding);
    EnableWindow(m_upDown, e.upDown);
}

// Resetting the list loses its selection, so the caller passes the index to select again, or -1
// for none.
void CGameSetupDlg::FillDevices(int selected)
{
    SendMessageA(m_devices, LB_RESETCONTENT, 0, 0);
    for (const RefString& name : m_controller.DeviceNames())
        SendMessageA(m_devices, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (selected >= 0)
        SendMessageA(m_devices, LB_SETCURSEL, WPARAM(selected), 0);
    UpdateUpDown();
}

void CGameSetupDlg::UpdateUpDown()
{
    LRESULT selected = SendMessageA(m_devices, LB_GETCURSEL, 0, 0);
    if (selected >= 0) {
        LRESULT count = SendMessageA(m_devices, LB_GETCOUNT, 0, 0);
        // The range is set upside down, with the last index as minimum and 0 as maximum, so that
        // the up arrow lowers the position. With four devices it is 3 to 0, and the up arrow at 2
        // proposes 1.
        SendMessageA(m_upDown, UDM_SETRANGE32, WPARAM(count - 1), 0);
        SendMessageA(m_upDown, UDM_SETPOS32, 0, selected);
    }
    EnableWindow(m_upDown, selected >= 0);
}

void CGameSetupDlg::End(INT_PTR result)
{
    // Save is called while the window is still in place; EndDialog hides it and ends the modal
    // loop.
    Save();
    EndDialog(m_dialog, result);
}

// Buttons and popup commands share these cases. Those that edit the tree break out to the
// ApplyEnabling at the end, while the others return because they refresh what they need
// themselves.
void CGameSetupDlg::OnCommand(int id, int code)
{
    switch (id) {
    case ComboId:
        if (code == CBN_SELCHANGE)
            ShowSetting(ComboSetting(SendMessageA(m_combo, CB_GETCURSEL, 0, 0)));
        return;
    case DeviceListId:
        if (code == LBN_SELCHANGE)
            UpdateUpDown();
        return;
    case AddId:
        if (GameInputSetting* setting = m_controller.AddSetting()) {
            // Selecting an item by message sends no CBN_SELCHANGE, so the device list and the
            // enabling are refreshed here by hand.
            AddComboSetting(setting);
            FillDevices(-1);
            ApplyEnabling();
        }
        return;
    case RenameId: {
        LRESULT at = SendMessageA(m_combo, CB_GETCURSEL, 0, 0);
        if (at < 0)
            return;
        if (GameInputSetting* setting = m_controller.RenameSelectedSetting()) {
            // A combo item's text can't be changed in place. The old item is removed and the
            // setting added again, which also puts it where a sorted combo wants the new name.
            SendMessageA(m_combo, CB_DELETESTRING, WPARAM(at), 0);
            AddComboSetting(setting);
            ApplyEnabling();
            FillDevices(-1);
        }
        return;
    }
    case DeleteId: {
        LRESULT at = SendMessageA(m_combo, CB_GETCURSEL, 0, 0);
        if (at < 0 || !m_controller.DeleteSelectedSetting())
            return;
        SendMessageA(m_combo, CB_DELETESTRING, WPARAM(at), 0);
        // After the last setting is deleted this selects nothing: CB_GETCURSEL then gives -1,
        // ComboSetting null, and ShowSetting is called with no setting.
        SendMessageA(m_combo, CB_SETCURSEL, 0, 0);
        ShowSetting(ComboSetting(SendMessageA(m_combo, CB_GETCURSEL, 0, 0)));
        return;
    }
    case NewPlayerId:
    case NewPlayerCmd:
        m_controller.NewPlayer();
        SetFocus(m_tree);
        break;
    case DeletePlayerCmd: m_controller.DeletePlayer(); break;
    case NewCommandId:
    case NewCommandCmd:
        m_controller.NewCommand();
        SetFocus(m_tree);
        break;
    case DeleteCommandCmd: m_controller.DeleteCommand(); break;
    case NewBindingId:
    case NewBindingCmd:
        m_controller.NewBinding();
        SetFocus(m_tree);
        break;
    case DeleteBindingCmd: m_controller.DeleteBinding(); break;
    case JoystickConditionCmd: m_controller.NewCondition(ModelKindJoystick); break;
    case MouseConditionCmd: m_controller.NewCondition(ModelKindMouse); break;
    case KeyboardConditionCmd: m_controller.NewCondition(ModelKindKeyboard); break;
    case DeleteConditionCmd: m_controller.DeleteCondition(); break;
    case IDOK:
        m_controller.DropBackup();
        End(1);
        return;
    case IDCANCEL:
        m_controller.RestoreBackup();
        End(2);
        return;
    default: return;
    }
    ApplyEnabling();
}

// The hit test wants client coordinates of the tree, hence the conversion from the screen. The
// item's parameter is the node pointer stored by InsertItem. A miss returns null and leaves a null
// item too.
SetupTreeNode* CGameSetupDlg::HitNode(HTREEITEM* item) const
{
    TVHITTESTINFO hit = {};
    GetCursorPos(&hit.pt);
    ScreenToClient(m_tree, &hit.pt);
    *item = reinterpret_cast<HTREEITEM>(SendMessageA(m_tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (!*item)
        return nullptr;
    TVITEMA tv = {};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = *item;
    SendMessageA(m_tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    return reinterpret_cast<SetupTreeNode*>(tv.lParam);
}

void CGameSetupDlg::TrackMenu(HTREEITEM item, POINT screen)
{
    int menuId = EmptyMenu;
    if (item) {
        // The menu must fit the clicked item, and a right click alone doesn't select it. This
        // message returns only after TVN_SELCHANGED has passed through OnNotify, so Selected is up
        // to date on the next line.
        SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        if (SetupTreeNode* node = m_controller.Tree().Selected())
            menuId = MenuOfKind(node->kind);
    }
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(menuId));
    if (!menu)
        return;
    // A menu bar can't pop up itself, so its first submenu is shown. The choice reaches OnCommand
    // through the dialog as WM_COMMAND.
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_dialog, nullptr);
    DestroyMenu(menu);
}

bool CGameSetupDlg::OnNotify(const NMHDR* header, LRESULT* result)
{
    if (header->hwndFrom == m_tree) {
        switch (header->code) {
        case NM_RCLICK: {
            HTREEITEM item = nullptr;
            HitNode(&item);
            POINT screen;
            GetCursorPos(&screen);
            TrackMenu(item, screen);
            *result = TRUE;
            return true;
        }
        case NM_DBLCLK: {
            HTREEITEM item = nullptr;
            HitNode(&item);
            if (item)
                SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
            return true;
        }
        case TVN_SELCHANGEDA:
        case TVN_SELCHANGEDW: {
            // Both forms put the new item's parameter at the same place.
            const auto* change = reinterpret_cast<const NMTREEVIEWA*>(header);
            // The new item is null when the selection is cleared, and the controller must then
            // forget its node.
            m_controller.Tree().SetSelected(
                change->itemNew.hItem ? reinterpret_cast<SetupTreeNode*>(change->itemNew.lParam) : nullptr);
            ApplyEnabling();
            return true;
        }
        }
        return false;
    }
    if (header->hwndFrom == m_upDown && header->code == UDN_DELTAPOS) {
        const auto* step = reinterpret_cast<const NMUPDOWN*>(header);
        LRESULT selected = SendMessageA(m_devices, LB_GETCURSEL, 0, 0);
        if (selected >= 0)
            FillDevices(m_controller.MoveDevice(int32_t(selected), step->iDelta < 0 ? -1 : 1));
        // The position follows the list, not the control's own step.
        *result = TRUE;
        return true;
    }
    return false;
}

void CGameSetupDlg::OnSize()
{
    if (!m_ready)
        return;
    Rect client;
    GetClientRect(m_dialog, client.AsRECT());
    // Growth is measured from the initial size, not the last one, so repeated resizing adds up no
    // error. A client width of 400 that is now 450 gives 50.
    int32_t dx = client.Width() - m_initialClient.Width();
    int32_t dy = client.Height() - m_initialClient.Height();
    // Controls are hidden while they move without repainting, then shown and drawn once, which
    // avoids traces of half-finished layouts.
    for (HWND control : m_layout)
        ShowWindow(control, SW_HIDE);
    for (int i = 0; i < LayoutControlCount; ++i) {
        Rect r = PlaceSetupControl(SetupLayoutControl(i), m_initial[i], dx, dy);
        MoveWindow(m_layout[i], r.left, r.top, r.Width(), r.Height(), FALSE);
    }
    for (HWND control : m_layout)
        ShowWindow(control, SW_SHOW);
    InvalidateRect(m_dialog, nullptr, TRUE);
}

// ---- the tree view ------------------------------------------------------------------------

void* CGameSetupDlg::InsertItem(void* parent, const char* text, SetupTreeNode* node)
{
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent ? static_cast<HTREEITEM>(parent) : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<char*>(text);
    insert.item.lParam = reinterpret_cast<LPARAM>(node);
    return reinterpret_cast<void*>(SendMessageA(m_tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// The item's children go with it. Deleting the selected item can move the selection and so
// re-enter OnNotify before this returns.
void CGameSetupDlg::DeleteItem(void* item)
{
    SendMessageA(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
}

void CGameSetupDlg::SetItemText(void* item, const char* text)
{
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = static_cast<HTREEITEM>(item);
    tv.pszText = const_cast<char*>(text);
    SendMessageA(m_tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
}

void CGameSetupDlg::SelectItem(void* item)
{
    SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

// An item without children can't be expanded, so they have to be inserted first.
void CGameSetupDlg::ExpandItem(void* item)
{
    SendMessageA(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

// ---- the questions ------------------------------------------------------------------------

bool CGameSetupDlg::AskText(TextPrompt prompt, const char* current, RefString& text)
{
    RefString caption, label;
    // One input dialog serves all three questions. Only a rename uses the current name, as both
    // caption and label.
    switch (prompt) {
    case NewSettingName: caption = label = RefString::FromResource(SettingNameText); break;
    case RenameSetting: caption = label = current; break;
    case NewCommandName:
        caption = RefString::FromResource(NewCommandText);
        label = RefString::FromResource(CommandLabelText);
        break;
    }
    CommandNameDlg dialog(caption.c_str(), label.c_str(), m_dialog);
    // Unless the user confirms, the caller's text stays as it was.
    if (dialog.DoModal() != 1)
        return false;
    text = dialog.GetText();
    return true;
}

// -1 means no choice, whether the dialog was cancelled or the kind is unknown.
int32_t CGameSetupDlg::PickControl(int32_t modelKind)
{
    switch (modelKind) {
    case ModelKindJoystick: {
        JoystickValueDlg dialog(m_dialog);
        return dialog.DoModal() == 1 ? dialog.GetResult() : -1;
    }
    case ModelKindMouse: {
        // The mouse dialog has no owner window.
        MouseValueDlg dialog(nullptr);
        return dialog.DoModal() == 1 ? dialog.GetResult() : -1;
    }
    case ModelKindKeyboard: {
        KeyboardValueDlg dialog(m_dialog);
        return dialog.DoModal() == 1 ? dialog.GetResult() : -1;
    }
    default: return -1;
    }
}

bool CGameSetupDlg::ConfirmDeleteSetting()
{
    RefString text = RefString::FromResource(DeleteSettingText);
    // Only an explicit Yes deletes; a message box that fails to open returns 0 and counts as No.
    // With a null caption Windows uses its default error title.
    return MessageBoxA(m_dialog, text.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES;
}
