// Win32 backend of the platform interface used by the interpreter's main loop.
#include "core/win32/Win32Platform.h"

#include "core/AppRunner.h"

#include <windows.h>
#include <mmsystem.h>

#include <cpuid.h>
#include <x86intrin.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// timeGetTime is a call into the system, which under Wine costs about 130 ns, the time of ten
// statements, while the statement loop's housekeeping reads the clock every eleven. Where the
// processor's time-stamp counter runs at a constant rate, a reading is reused while the counter
// stays in the same span of 2^17 cycles (44 us at 3 GHz): a reading is never older than that,
// and it never goes back, on any thread.
class ReusedClock {
public:
    ReusedClock()
    {
        unsigned a = 0, b = 0, c = 0, d = 0;
        // The invariant counter: CPUID 0x80000007, EDX bit 8.
        m_invariantCounter = __get_cpuid(0x80000007, &a, &b, &c, &d) && (d & (1u << 8));
    }

    uint32_t Read()
    {
        if (!m_invariantCounter)
            return timeGetTime();
        const uint32_t span = static_cast<uint32_t>(__rdtsc() >> 17);
        uint64_t last = m_last.load(std::memory_order_acquire);
        if (last != 0 && span == static_cast<uint32_t>(last >> 32))
            return static_cast<uint32_t>(last);
        const uint32_t reading = timeGetTime();
        const uint64_t mine = (uint64_t(span) << 32) | reading;
        for (;;) {
            // Another thread kept a later reading meanwhile: that one is the answer.
            if (last != 0 && static_cast<int32_t>(reading - static_cast<uint32_t>(last)) < 0)
                return static_cast<uint32_t>(last);
            if (m_last.compare_exchange_weak(last, mine, std::memory_order_acq_rel))
                return reading;
        }
    }

private:
    bool m_invariantCounter = false;
    // The span of the last reading in the high half, the reading in the low one; 0 before any.
    std::atomic<uint64_t> m_last{0};
};

class Win32Platform final : public IHostPlatform {
public:
    uint32_t Now() override { return m_clock.Read(); }

    // The system time straight: the C runtime's time under Wine also asks for the time zone,
    // a look at the zone file each call, which a run's start pays for the Math generator.
    int64_t CalendarSeconds() override
    {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        const uint64_t ticks = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
        constexpr uint64_t TicksTo1970 = 116444736000000000ull; // 100 ns ticks from 1601
        return static_cast<int64_t>((ticks - TicksTo1970) / 10000000ull);
    }

    bool IsMessageWaiting() override
    {
        MSG msg;
        return PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) != 0;
    }

    bool TakeMessage(HostMessage& out) override
    {
        MSG msg;
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        out.window = msg.hwnd;
        out.message = msg.message;
        out.wParam = msg.wParam;
        out.lParam = msg.lParam;
        out.time = msg.time;
        out.x = msg.pt.x;
        out.y = msg.pt.y;
        return got > 0;
    }

    void DeliverMessage(const HostMessage& in) override
    {
        MSG msg{};
        msg.hwnd = static_cast<HWND>(in.window);
        msg.message = in.message;
        msg.wParam = in.wParam;
        msg.lParam = in.lParam;
        msg.time = in.time;
        msg.pt.x = in.x;
        msg.pt.y = in.y;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    void WaitForInput(uint32_t milliseconds, void* signal) override
    {
        HANDLE handle = static_cast<HANDLE>(signal);
        MsgWaitForMultipleObjects(handle ? 1 : 0, handle ? &handle : nullptr, FALSE, milliseconds,
                                  QS_ALLINPUT);
    }

    void GiveUpTimeSlice() override { SwitchToThread(); }

    void ShowErrorBox(const char* text, const char* title) override
    {
        MessageBoxA(nullptr, text, title, MB_ICONERROR);
    }

    bool GetSystemErrorText(uint32_t code, char* buffer, size_t size) override
    {
        if (size == 0)
            return false;
        buffer[0] = 0;
        char* text = nullptr;
        DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                      reinterpret_cast<char*>(&text), 0, nullptr);
        if (length == 0 || !text)
            return false;
        size_t n = std::strlen(text);
        if (n >= size)
            n = size - 1;
        std::memcpy(buffer, text, n);
        buffer[n] = 0;
        LocalFree(text);
        return true;
    }

    uint32_t GetLastSystemError() override { return GetLastError(); }

    void GetProgramFolder(char* buffer, size_t size) override
    {
        if (size == 0)
            return;
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) {
            buffer[0] = 0;
            return;
        }
        char* slash = std::strrchr(path, '\\');
        if (slash)
            slash[1] = 0;
        size_t length = std::strlen(path);
        if (length >= size)
            length = size - 1;
        std::memcpy(buffer, path, length);
        buffer[length] = 0;
    }

    void* LoadModPlug() override
    {
        // The player's own folder first, then the system folder; never a bare name.
        char folder[MAX_PATH];
        GetProgramFolder(folder, sizeof folder);
        char path[MAX_PATH + 16];
        std::snprintf(path, sizeof path, "%snpmod32.dll", folder);
        HMODULE library = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!library)
            library = LoadLibraryExA("npmod32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return reinterpret_cast<void*>(library);
    }

    void FreeModPlug(void* library) override { FreeLibrary(static_cast<HMODULE>(library)); }

    void DeleteTemporaryFile(const char* path) override
    {
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path);
    }

    int GetScreenColourDepth() override { return ::GetScreenColourDepth(); }

    void* GetActiveWindow() override { return ::GetActiveWindow(); }

    bool WindowsShareThread(void* a, void* b) override
    {
        return GetWindowThreadProcessId(static_cast<HWND>(a), nullptr) ==
               GetWindowThreadProcessId(static_cast<HWND>(b), nullptr);
    }

    bool IsScreenSized(void* window) override
    {
        RECT rect;
        if (!GetWindowRect(static_cast<HWND>(window), &rect))
            return false;
        return rect.right - rect.left == GetSystemMetrics(SM_CXSCREEN) &&
               rect.bottom - rect.top == GetSystemMetrics(SM_CYSCREEN);
    }

private:
    ReusedClock m_clock;
};

Win32Platform win32Platform;

}  // namespace

void InstallWin32Platform() { SetHostPlatform(&win32Platform); }
