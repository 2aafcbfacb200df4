// Test aid: runs a script with the Window class on the real message pump, with a callback on
// every pump pass (the script's windows are found by their title).
#pragma once

#include "core/AppRunner.h"
#include "core/ClassRegistry.h"
#include "core/Program.h"
#include "core/win32/Win32Platform.h"
#include "surface/SurfaceLibrary.h"
#include "tests/core/ScriptRun.h"
#include "ui/CISurface.h"
#include "ui/win32/CIChildWindow.h"
#include "ui/win32/CIWindow.h"
#include "ui/win32/MainWindowClass.h"

#include <windows.h>
// The interpreter's GetClassInfo, not the window-class query of the same name.
#undef GetClassInfo

#include <functional>
#include <string>

// The Win32 platform, with a callback on every pump pass.
class PumpingPlatform final : public IHostPlatform {
public:
    explicit PumpingPlatform(IHostPlatform& real) : m_real(real) {}
    std::function<void(int pass)> onPass;
    int passes = 0;

    uint32_t Now() override { return m_real.Now(); }
    bool IsMessageWaiting() override
    {
        if (onPass)
            onPass(++passes);
        return m_real.IsMessageWaiting();
    }
    bool TakeMessage(HostMessage& msg) override { return m_real.TakeMessage(msg); }
    void DeliverMessage(const HostMessage& msg) override { m_real.DeliverMessage(msg); }
    void WaitForInput(uint32_t ms, void* signal) override { m_real.WaitForInput(ms, signal); }
    void GiveUpTimeSlice() override { m_real.GiveUpTimeSlice(); }
    void ShowErrorBox(const char*, const char*) override {}
    bool GetSystemErrorText(uint32_t c, char* b, size_t s) override { return m_real.GetSystemErrorText(c, b, s); }
    uint32_t GetLastSystemError() override { return m_real.GetLastSystemError(); }
    void GetProgramFolder(char* b, size_t s) override { m_real.GetProgramFolder(b, s); }
    void* LoadModPlug() override { return nullptr; }
    void FreeModPlug(void*) override {}
    void DeleteTemporaryFile(const char*) override {}
    int GetScreenColourDepth() override { return m_real.GetScreenColourDepth(); }
    void* GetActiveWindow() override { return m_real.GetActiveWindow(); }

private:
    IHostPlatform& m_real;
};

// Runs a script with the Surface and Window classes (and whatever register adds once) and
// the real message pump; onPass sees each pump pass, and passes receives their number;
// setupMore prepares the interpreter before the program is loaded.
inline ScriptRun RunPumpedScript(const std::string& text, std::function<void(int)> onPass = {},
                                 void (*registerMore)() = nullptr, int* passes = nullptr,
                                 const std::function<void(CInterpretor&)>& setupMore = {})
{
    static bool registered = [] {
        RegisterMainWindowClass();
        InitSurfaceLibrary();
        RegisterSurfaceClass();
        RegisterWindowClass();
        return true;
    }();
    (void)registered;
    if (registerMore)
        registerMore();
    InstallWin32Platform();
    PumpingPlatform platform(GetHostPlatform());
    platform.onPass = std::move(onPass);
    ScriptRun run = RunScript(text, "", nullptr, [&](CInterpretor& in) {
        SetHostPlatform(&platform);
        in.SetStatementBudget(2000000);
        if (setupMore)
            setupMore(in);
    });
    if (passes)
        *passes = platform.passes;
    SetHostPlatform(nullptr);
    return run;
}

// The script window of a title in this process: tests running beside this one open windows
// of the same titles. Null when there is none.
inline HWND FindScriptWindow(const char* title)
{
    for (HWND w = FindWindowExA(nullptr, nullptr, "3DVMainClass", title); w;
         w = FindWindowExA(nullptr, w, "3DVMainClass", title)) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process == GetCurrentProcessId())
            return w;
    }
    return nullptr;
}

// A run of RunPumpedScript with its pass count.
struct WindowRun {
    ScriptRun run;
    int passes = 0;
};

inline WindowRun RunWindowScript(const std::string& text, std::function<void(int)> onPass = {})
{
    WindowRun result;
    result.run = RunPumpedScript(text, std::move(onPass), nullptr, &result.passes);
    return result;
}

// A plain Win32 button as a child of a script window: the child-window base over a system
// class. The interpreter owns it, as it owns every object.
class TestChild final : public CIChildWindow {
public:
    TestChild(CInterpretor* in, CIWindow* parent, int x)
        : CIChildWindow(in, in->GetClassInfo(CLASS_Button))
    {
        SetDefaults(x, 0, 40, 20, WS_CHILD | WS_TABSTOP | WS_VISIBLE, 0);
        m_parent = parent;
        CreateChildWindow("BUTTON", nullptr, nullptr, nullptr, 0x3);
        OnConstructed();
    }
    void Execute(int) override {}
};

// The Window object of a script window.
inline CIWindow* WindowObject(HWND window)
{
    return dynamic_cast<CIWindow*>(static_cast<CIBaseClassImpl*>(GetWindowProperty(window)));
}
