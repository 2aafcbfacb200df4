// Desktop rectangle and memory diagnostics.
#include <windows.h>

#include <mutex>

#include "core/win32/Desktop.h"

// Measures the desktop and keeps a counted hold on the library behind a memory query.
// StartMemoryDiagnostics and StopMemoryDiagnostics are to be called in pairs; they share a count,
// a module handle and a function address, all changed under one mutex.
void GetDesktopRect(Rect* out)
{
    int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width > 0 && height > 0) {
        int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
        int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        out->Set(left, top, left + width, top + height);
        return;
    }
    HDC screen = GetDC(nullptr);
    // Right and bottom here are the last pixel, 1919 and 1079 on a 1920 by 1080 screen, not one
    // past it as above.
    out->Set(0, 0, GetDeviceCaps(screen, HORZRES) - 1, GetDeviceCaps(screen, VERTRES) - 1);
    ReleaseDC(nullptr, screen);
}

namespace {
std::mutex diagnosticsLock;
int diagnosticsStarts = 0;
HMODULE psapi = nullptr;
// Looked up for the memory diagnostics; nothing calls them yet.
FARPROC processMemoryInfo = nullptr;
}  // namespace

int StartMemoryDiagnostics()
{
    std::lock_guard<std::mutex> hold(diagnosticsLock);
    if (diagnosticsStarts++ == 0) {
        psapi = LoadLibraryA("PSAPI.DLL");
        if (psapi) {
            processMemoryInfo = GetProcAddress(psapi, "GetProcessMemoryInfo");
        } else if (HMODULE ntdll = GetModuleHandleA("ntdll.dll")) {
            processMemoryInfo = GetProcAddress(ntdll, "NtQueryInformationProcess");
        }
    }
    return 1;
}

int StopMemoryDiagnostics()
{
    std::lock_guard<std::mutex> hold(diagnosticsLock);
    if (diagnosticsStarts > 0 && --diagnosticsStarts == 0) {
        processMemoryInfo = nullptr;
        // GetModuleHandleA took no reference on ntdll.dll, so only PSAPI.DLL has to be released.
        if (psapi)
            FreeLibrary(psapi);
        psapi = nullptr;
    }
    return 1;
}
