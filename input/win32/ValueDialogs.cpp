// The name dialog and the three value dialogs.
#include "input/win32/ValueDialogs.h"

#include "core/ResourceString.h"
#include "input/ControlNameTable.h"

#include <vector>

namespace {

// 28008 occurs twice without a clash: JoystickList is a control id inside a dialog,
// UnsupportedKeyText the id of a string resource.
enum : int {
    NameDialog = 28105, NameLabel = 28012, NameEdit = 28010,
    JoystickDialog = 28104, JoystickList = 28008,
    MouseDialog = 28002, MouseList = 28009,
    KeyboardDialog = 28001, UnsupportedKeyText = 28008,
};

// Posted by the key hook to the keyboard dialog with the virtual key.
constexpr UINT KeyPressed = WM_USER + 63;

// The dialog object of a dialog window (set at WM_INITDIALOG from its parameter).
template <class T>
T* Self(HWND dialog, UINT message, LPARAM lParam)
{
    // DialogBoxParamA hands the object over in lParam of this one message, so it is stored in the
    // window for the later ones.
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        return reinterpret_cast<T*>(lParam);
    }
    // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG. The slot is still 0
    // then, so the dialog procedures must test for null.
    return reinterpret_cast<T*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// Runs a dialog of the program's resources modally for its object.
INT_PTR RunDialog(int id, HWND owner, DLGPROC proc, void* self)
{
    // Returns only after EndDialog, with the value given there: 1 for a choice, 2 for none. If the
    // dialog cannot be created the result is neither, so callers should test for 1.
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), owner, proc,
                           reinterpret_cast<LPARAM>(self));
}

// The hook of the running keyboard dialog, and that dialog: one at a time on the script thread.
HHOOK keyHook = nullptr;
// A hook procedure receives no object pointer, so HookProc finds its dialog here.
HWND keyDialog = nullptr;

} // namespace

// ---- the name dialog ----------------------------------------------------------------------

CommandNameDlg::CommandNameDlg(const char* caption, const char* label, HWND owner)
    : m_caption(caption), m_label(label), m_owner(owner)
{
}

INT_PTR CommandNameDlg::DoModal()
{
    return RunDialog(NameDialog, m_owner, Proc, this);
}

INT_PTR CALLBACK CommandNameDlg::Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    CommandNameDlg* self = Self<CommandNameDlg>(dialog, message, lParam);
    if (!self)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        self->m_dialog = dialog;
        SetWindowTextA(dialog, self->m_caption.c_str());
        SetDlgItemTextA(dialog, NameLabel, self->m_label.c_str());
        SetFocus(GetDlgItem(dialog, NameEdit));
        // FALSE tells Windows that the focus was already set; TRUE would move it to the default
        // control.
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case NameEdit:
            // OK is available only while the edit holds text, and is updated at each change.
            if (HIWORD(wParam) == EN_CHANGE)
                EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthA(GetDlgItem(dialog, NameEdit)) > 0);
            return TRUE;
        case IDOK: {
            HWND edit = GetDlgItem(dialog, NameEdit);
            int length = GetWindowTextLengthA(edit);
            RefString text;
            // One more character is needed for the terminating zero: "Fire" has length 4, takes a
            // buffer of 5, and GetWindowTextA returns 4 for ReleaseBuffer. Without a buffer m_text
            // stays as it was, though the dialog still ends with 1.
            if (char* buffer = text.GetBuffer(uint32_t(length) + 1)) {
                text.ReleaseBuffer(GetWindowTextA(edit, buffer, length + 1));
                self->m_text = text;
            }
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// ---- the joystick and mouse dialogs -------------------------------------------------------

JoystickValueDlg::JoystickValueDlg(HWND owner) : ControlListDlg(owner, ModelKindJoystick, JoystickDialog, JoystickList) {}

// Differs from the joystick dialog in what it passes on: the model kind that selects the rows, the
// dialog template and the id of its combo box.
MouseValueDlg::MouseValueDlg(HWND owner) : ControlListDlg(owner, ModelKindMouse, MouseDialog, MouseList) {}

INT_PTR ControlListDlg::DoModal()
{
    return RunDialog(m_dialogId, m_owner, Proc, this);
}

INT_PTR CALLBACK ControlListDlg::Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlListDlg* self = Self<ControlListDlg>(dialog, message, lParam);
    if (!self)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG: {
        self->m_dialog = dialog;
        HWND list = GetDlgItem(dialog, self->m_listId);
        // Each entry carries its row in the control name table as item data, so the choice does
        // not depend on the order in the combo box. If row 40 stands at position 2, choosing it
        // yields 40.
        for (int32_t row : ControlRowsOfKind(self->m_kind)) {
            LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetControlNameRow(row)->name));
            // Negative values are the combo box errors CB_ERR and CB_ERRSPACE; there is no entry
            // to attach a row to.
            if (at >= 0)
                SendMessageA(list, CB_SETITEMDATA, WPARAM(at), LPARAM(row));
        }
        // The first entry is preselected, so OK works at once unless the list is empty.
        SendMessageA(list, CB_SETCURSEL, 0, 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            HWND list = GetDlgItem(dialog, self->m_listId);
            LRESULT at = SendMessageA(list, CB_GETCURSEL, 0, 0);
            // With nothing selected the position is CB_ERR (-1): OK does nothing and the dialog
            // stays open.
            if (at < 0)
                return TRUE;
            // A row of the control name table, not a position in the list.
            self->m_result = int32_t(SendMessageA(list, CB_GETITEMDATA, WPARAM(at), 0));
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// ---- the keyboard dialog ------------------------------------------------------------------

INT_PTR KeyboardValueDlg::DoModal()
{
    return RunDialog(KeyboardDialog, m_owner, Proc, this);
}

bool KeyboardValueDlg::HookInstalled()
{
    // False as well when Windows refused to install the hook, because the handle is then null.
    return keyHook != nullptr;
}

// May be called at any time and more than once: the handle is cleared after unhooking, so the same
// hook is not removed twice.
void KeyboardValueDlg::RemoveHook()
{
    if (keyHook)
        UnhookWindowsHookEx(keyHook);
    keyHook = nullptr;
    keyDialog = nullptr;
}

// The dialog's message loop offers each message here before handling it. Returning 1 swallows it,
// so Enter, Escape, Tab and the arrows can be chosen as bindings instead of operating the dialog;
// returning 0 lets it through.
LRESULT CALLBACK KeyboardValueDlg::HookProc(int code, WPARAM wParam, LPARAM lParam)
{
    // Windows requires negative codes to be passed on unprocessed.
    if (code < 0)
        return CallNextHookEx(keyHook, code, wParam, lParam);
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    // WM_SYSKEYDOWN is included so that F10 and keys pressed with Alt are caught too.
    if (code != MSGF_DIALOGBOX || !msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return 0;
    WPARAM key = msg->wParam;
    if (key == VK_SHIFT) {
        // Only Shift is told apart; when neither side is down the key is still swallowed.
        key = WPARAM(SideOfShift(GetAsyncKeyState(VK_LSHIFT) != 0, GetAsyncKeyState(VK_RSHIFT) != 0));
        if (!key)
            return 1;
    }
    // The key goes to the dialog whichever of its windows it was sent to.
    HWND target = keyDialog ? keyDialog : GetParent(msg->hwnd);
    // Posted rather than sent, so the dialog reacts after this procedure has returned and does not
    // remove the hook or open a message box from inside it.
    PostMessageA(target, KeyPressed, key, 0);
    return 1;
}

INT_PTR CALLBACK KeyboardValueDlg::Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    KeyboardValueDlg* self = Self<KeyboardValueDlg>(dialog, message, lParam);
    if (!self)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        self->m_dialog = dialog;
        // There is room for one handle only: installing over a hook still in place would lose the
        // means to remove it.
        RemoveHook();
        // The thread id confines the hook to the dialogs, message boxes, menus and scroll bars of
        // this thread.
        keyHook = SetWindowsHookExA(WH_MSGFILTER, HookProc, GetModuleHandleA(nullptr), GetCurrentThreadId());
        keyDialog = dialog;
        return TRUE;
    case KeyPressed: {
        // Must come before the message box below, whose own loop would also run the hook: it would
        // swallow the Enter meant to close the box.
        RemoveHook();
        int32_t row = FindKeyRow(int32_t(wParam));
        // Row 0 is a valid row; only a negative one means the key is not in the table.
        if (row >= 0) {
            self->m_result = row;
            EndDialog(dialog, 1);
            return TRUE;
        }
        RefString text;
        LoadResourceString(UnsupportedKeyText, text);
        MessageBoxA(dialog, text.c_str(), nullptr, MB_ICONHAND);
        // An unsupported key ends like a cancel, with 2 and m_result untouched.
        EndDialog(dialog, 2);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            // The hook catches Escape as a key, so while it is installed this is reached by the
            // mouse, through the button or the close box.
            RemoveHook();
            EndDialog(dialog, 2);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        // However the dialog ends, no hook outlives it.
        if (keyDialog == dialog)
            RemoveHook();
        break;
    }
    return FALSE;
}
