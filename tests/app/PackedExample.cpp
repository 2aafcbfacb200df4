/*
 * Packs a named example into an executable in the current directory, copies a library beside it
 * and runs it for as long as the object lives. Tests then poll up to 20 s for its windows, getting
 * null if none appears, and click at client coordinates converted to screen ones.
 */
#include "tests/app/PackedExample.h"

#include "tests/app/WindowsPath.h"

#include <gtest/gtest.h>

PackedExample::PackedExample(const std::string& name) : m_exe(name + ".exe")
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    PackExample(name.c_str(), m_exe);
    EXPECT_TRUE(CopyFileA(WindowsPath(MODPLUG_DLL).c_str(), "npmod32.dll", FALSE));
    m_player = std::make_unique<RunningPlayer>(m_exe);
}

PackedExample::~PackedExample()
{
    // The player has to go first: Windows does not delete an executable or library that a process
    // still has loaded.
    m_player.reset();
    DeleteFileA(m_exe.c_str());
    DeleteFileA("npmod32.dll");
}

HWND PackedExample::WaitForWindow(const char* title) const
{
    for (int i = 0; i < 400; ++i) {
        HWND window = FindWindowA("3DVMainClass", title);
        if (window && IsWindowVisible(window))
            return window;
        Sleep(50);
    }
    return nullptr;
}

HWND PackedExample::WaitForChild(HWND parent, const char* className, const char* text)
{
    for (int i = 0; i < 400; ++i) {
        if (HWND child = FindWindowExA(parent, nullptr, className, text))
            return child;
        Sleep(50);
    }
    return nullptr;
}

void ClickAt(HWND window, int x, int y)
{
    POINT p = {x, y};
    ClientToScreen(window, &p);
    Xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
}

void ClickOn(HWND window)
{
    RECT r = {};
    GetClientRect(window, &r);
    ClickAt(window, r.right / 2, r.bottom / 2);
}
