// The Windows timers of the Timer class: SetTimer without a window, served by one procedure.
#include "system/CITimer.h"

#include <windows.h>

namespace {

void CALLBACK TimerElapsedProc(HWND, UINT, UINT_PTR id, DWORD)
{
    TimerElapsed(id);
}

class WindowsTimers final : public ITimerService {
public:
    uintptr_t Start(uint32_t interval) override
    {
        return SetTimer(nullptr, 0, interval, TimerElapsedProc);
    }
    void Stop(uintptr_t id) override { KillTimer(nullptr, id); }
};

} // namespace

ITimerService& GetSystemTimerService()
{
    static WindowsTimers timers;
    return timers;
}
