// The platform services the interpreter's main loop needs: a millisecond clock, the thread's
// message queue, the wait for input, the error box and the system's error texts. The Win32
// build fills them with the Windows calls; tests install a fake with a clock they drive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// One queued window message, as the message pump and the message hooks see it.
struct HostMessage {
    void* window = nullptr;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    uint32_t time = 0;
    int32_t x = 0;
    int32_t y = 0;
};

class IHostPlatform {
public:
    virtual ~IHostPlatform() = default;
    // Milliseconds since an arbitrary origin, wrapping at 32 bits (timeGetTime).
    virtual uint32_t Now() = 0;
    // The calendar time in seconds since 1970 (UTC), as the C runtime's time gives it.
    virtual int64_t CalendarSeconds() { return static_cast<int64_t>(std::time(nullptr)); }
    // True when a message waits in the thread's queue (PeekMessage without removal).
    virtual bool IsMessageWaiting() = 0;
    // Takes the next message; false when it is WM_QUIT (the quit message is consumed).
    virtual bool TakeMessage(HostMessage& msg) = 0;
    // Translates and dispatches a message to its window procedure.
    virtual void DeliverMessage(const HostMessage& msg) = 0;
    // Blocks until input arrives, the signal (a waitable handle of the system, when not null)
    // is raised or the time is over (MsgWaitForMultipleObjects, QS_ALLINPUT).
    virtual void WaitForInput(uint32_t milliseconds, void* signal) = 0;
    // Gives up the rest of the time slice without sleeping (SwitchToThread).
    virtual void GiveUpTimeSlice() = 0;
    // Shows a modal error box with no owner window.
    virtual void ShowErrorBox(const char* text, const char* title) = 0;
    // The system's text for a Windows error code into buffer (zero-terminated); false when
    // the system has none.
    virtual bool GetSystemErrorText(uint32_t code, char* buffer, size_t size) = 0;
    // The code of the last failed system call of this thread (GetLastError).
    virtual uint32_t GetLastSystemError() = 0;
    // Drive and folder of the player's program file, ending in '\\'.
    virtual void GetProgramFolder(char* buffer, size_t size) = 0;
    // The MOD music plug-in library, looked for only in the player's own folder and the
    // system folders (never the current folder or PATH); null when it cannot be loaded.
    virtual void* LoadModPlug() = 0;
    virtual void FreeModPlug(void* library) = 0;
    // Deletes a file the program made, read-only or not.
    virtual void DeleteTemporaryFile(const char* path) = 0;
    // Bits per pixel of the screen (GetScreenColourDepth).
    virtual int GetScreenColourDepth() { return 16; }
    // The active window, and whether two windows belong to one thread.
    virtual void* GetActiveWindow() { return nullptr; }
    virtual bool WindowsShareThread(void*, void*) { return false; }
    // Whether a window covers exactly the screen.
    virtual bool IsScreenSized(void*) { return false; }
};

// The platform in use. Until one is installed, a portable default answers: a steady clock,
// an empty message queue, waits that sleep, error boxes on the standard error stream.
IHostPlatform& GetHostPlatform();
// Installs a platform (null restores the default); returns the previous one. The caller
// keeps ownership.
IHostPlatform* SetHostPlatform(IHostPlatform* platform);

// No C++ exception may unwind through a system frame: a window procedure or other callback
// catches what its work throws and holds it here; the message dispatch throws it again once
// the system has returned to it.
void HoldCallbackException();
void RethrowCallbackException();
bool HasCallbackException();

// Shows the error box through the platform, or on the standard error stream when the
// environment variable PLAYER_ERROR_BOX is "stderr" (set by tests so that no run waits on a
// box).
void ShowErrorBox(const char* text, const char* title);
