// Test aid: closes the modal boxes, dialogs and menus that a script's thread runs. A thread of
// its own looks at the script thread's windows every 50 ms through act, which finds what is up,
// reads it and answers it (true once its work is done); after the time limit it ends whatever
// is still open and records that it timed out.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class ModalDriver {
public:
    ModalDriver(DWORD thread, std::function<bool()> act, DWORD limitMs = 8000)
        : m_thread(thread), m_act(std::move(act))
    {
        m_worker = std::thread([this, limitMs] {
            const DWORD start = GetTickCount();
            while (!m_stop) {
                if (!m_done && m_act())
                    m_done = true;
                if (!m_done && GetTickCount() - start > limitMs) {
                    // Until the test ends, nothing modal stays open.
                    m_timedOut = true;
                    for (; !m_stop; Sleep(100))
                        CloseEverything();
                    return;
                }
                Sleep(50);
            }
        });
    }
    ~ModalDriver()
    {
        m_stop = true;
        m_worker.join();
    }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    bool Done() const { return m_done; }
    bool TimedOut() const { return m_timedOut; }

    // The visible top-level windows of a class on the script thread.
    std::vector<HWND> ThreadWindows(const char* className) const
    {
        struct Search {
            const char* name;
            std::vector<HWND> found;
        } search{className, {}};
        EnumThreadWindows(
            m_thread,
            [](HWND hwnd, LPARAM p) -> BOOL {
                auto* s = reinterpret_cast<Search*>(p);
                char name[64] = {};
                GetClassNameA(hwnd, name, sizeof name);
                if (lstrcmpiA(name, s->name) == 0 && IsWindowVisible(hwnd))
                    s->found.push_back(hwnd);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    // The first visible menu window of the process, null when no menu is open.
    static HWND OpenMenu()
    {
        HWND menu = nullptr;
        while ((menu = FindWindowExA(nullptr, menu, "#32768", nullptr)) != nullptr)
            if (IsWindowVisible(menu))
                return menu;
        return nullptr;
    }
    static std::string Text(HWND hwnd)
    {
        char text[512] = {};
        GetWindowTextA(hwnd, text, sizeof text);
        return text;
    }
    // The child button of a dialog with a text, null without one.
    static HWND Button(HWND dialog, const char* text)
    {
        HWND child = nullptr;
        while ((child = FindWindowExA(dialog, child, "Button", nullptr)) != nullptr)
            if (Text(child) == text)
                return child;
        return nullptr;
    }
    // Keys posted to the thread of an open menu.
    static void PostKey(HWND window, WPARAM key)
    {
        PostMessageA(window, WM_KEYDOWN, key, 1);
        PostMessageA(window, WM_KEYUP, key, 0xC0000001);
    }

private:
    void CloseEverything()
    {
        if (HWND menu = OpenMenu())
            PostKey(menu, VK_ESCAPE);
        for (HWND dialog : ThreadWindows("#32770")) {
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            PostMessageA(dialog, WM_CLOSE, 0, 0);
        }
    }

    DWORD m_thread;
    std::function<bool()> m_act;
    std::atomic<bool> m_stop{false}, m_done{false}, m_timedOut{false};
    std::thread m_worker;
};
