// Test aid: scripts with the standard controls, run on the real message pump, and the control
// windows of a script window found by their class and text.
#pragma once

#include "tests/ui/win32/WindowRun.h"
#include "ui/win32/CIButton.h"
#include "ui/win32/CICheckButtons.h"
#include "ui/win32/CIComboBox.h"
#include "ui/win32/CIEdit.h"
#include "ui/win32/CIListBox.h"
#include "ui/win32/CIScrollBar.h"
#include "ui/win32/CISlider.h"
#include "ui/win32/CIStaticControls.h"

inline void RegisterControlClasses()
{
    static bool registered = [] {
        RegisterButtonClass();
        RegisterCheckBoxClass();
        RegisterRadioButtonClass();
        RegisterGroupBoxClass();
        RegisterStaticTextClass();
        RegisterEditClass();
        RegisterComboBoxClass();
        RegisterListBoxClass();
        RegisterScrollBarClass();
        RegisterSliderClass();
        return true;
    }();
    (void)registered;
}

inline WindowRun RunControlScript(const std::string& text, std::function<void(int)> onPass = {})
{
    WindowRun result;
    result.run = RunPumpedScript(text, std::move(onPass), RegisterControlClasses, &result.passes);
    return result;
}

// The control of a system class with a text (any text when null) in the script window of a
// title; null when either is not there.
inline HWND FindControl(const char* title, const char* className, const char* text)
{
    HWND window = FindScriptWindow(title);
    return window ? FindWindowExA(window, nullptr, className, text) : nullptr;
}

// A notification as the control sends it to its parent.
inline void SendNotification(HWND control, WORD code)
{
    SendMessageA(GetParent(control), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}
