// Test aid: runs a script with the Window class on the real message pump, with a callback on
// every pump pass (the script's windows are found by their title).
#pragma once

#include "core/win32/Win32Platform.h"
#include "surface/SurfaceLibrary.h"
#include "tests/core/ScriptRun.h"
#include "ui/CISurface.h"
#include "ui/win32/CIWindow.h"
#include "ui/win32/MainWindowClass.h"

#include <windows.h>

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
    void WaitForInput(uint32_t ms) override { m_real.WaitForInput(ms); }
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
// the real message pump; onPass sees each pump pass, and passes receives their number.
inline ScriptRun RunPumpedScript(const std::string& text, std::function<void(int)> onPass = {},
                                 void (*registerMore)() = nullptr, int* passes = nullptr)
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
    });
    if (passes)
        *passes = platform.passes;
    SetHostPlatform(nullptr);
    return run;
}

inline HWND FindScriptWindow(const char* title) { return FindWindowA("3DVMainClass", title); }
