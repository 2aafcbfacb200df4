// What the tests of the example applications share: an example packed as ./play packs it and
// run, its window found on the screen.
#pragma once

#include "tests/app/PackedPlayer.h"

#include <windows.h>

#include <memory>
#include <string>

// examples/NAME read by the packer's folder reader and packed into the player, located by the
// offset word, as NAME.exe beside the test with the module plug-in beside it, then started
// with its error boxes going to standard error. When it goes, a player still running is ended
// and the executable and the plug-in are removed.
class PackedExample {
public:
    explicit PackedExample(const std::string& name);
    ~PackedExample();
    PackedExample(const PackedExample&) = delete;
    PackedExample& operator=(const PackedExample&) = delete;

    RunningPlayer& Player() { return *m_player; }
    // Waits up to 20 s for the example's script window of that title to show; null when none.
    HWND WaitForWindow(const char* title) const;
    // Waits up to 20 s for a child window of that class and text (any text when null): the
    // script makes its controls after its window shows. Null when none comes.
    static HWND WaitForChild(HWND parent, const char* className, const char* text);

private:
    std::string m_exe;
    std::unique_ptr<RunningPlayer> m_player;
};

// Clicks at a point of the window's client area.
void ClickAt(HWND window, int x, int y);
// Clicks in the middle of a window.
void ClickOn(HWND window);
