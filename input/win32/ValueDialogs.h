// The small dialogs of the settings dialog: a name, and one control of the joystick, the mouse
// or the keyboard (the keyboard dialog waits for a key, taken by a message-filter hook).
#pragma once

#include "core/RefString.h"

#include <windows.h>

#include <cstdint>

class CommandNameDlg {
public:
    CommandNameDlg(const char* caption, const char* label, HWND owner);
    // 1 (OK) or 2 (Annuler).
    INT_PTR DoModal();
    const RefString& GetText() const { return m_text; }

private:
    static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    RefString m_caption;
    RefString m_label;
    RefString m_text;
    HWND m_owner;
    HWND m_dialog = nullptr;
};

// A value dialog that lists the table's controls of one device kind.
class ControlListDlg {
public:
    // 1 with the result set, or 2.
    INT_PTR DoModal();
    int32_t GetResult() const { return m_result; }

protected:
    ControlListDlg(HWND owner, int32_t kind, int dialogId, int listId)
        : m_owner(owner), m_kind(kind), m_dialogId(dialogId), m_listId(listId)
    {
    }

private:
    static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    int32_t m_result = -1;
    HWND m_owner;
    int32_t m_kind;
    int m_dialogId;
    int m_listId;
    HWND m_dialog = nullptr;
};

class JoystickValueDlg final : public ControlListDlg {
public:
    explicit JoystickValueDlg(HWND owner);
};

class MouseValueDlg final : public ControlListDlg {
public:
    explicit MouseValueDlg(HWND owner);
};

class KeyboardValueDlg {
public:
    explicit KeyboardValueDlg(HWND owner) : m_owner(owner) {}
    // 1 with the result set, or 2 (Annuler, or a key the table does not know).
    INT_PTR DoModal();
    int32_t GetResult() const { return m_result; }
    // Whether the process's key hook is installed (only while a keyboard dialog runs).
    static bool HookInstalled();

private:
    static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
    static void RemoveHook();

    int32_t m_result = -1;
    HWND m_owner;
    HWND m_dialog = nullptr;
};
