// The script class Timer: a periodic OnTimeElapsed event. A started timer is a system timer
// without a window; one shared procedure serves every timer and finds its object through a
// process-wide registry of (timer id, object) pairs.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/Value.h"

#include <cstdint>

class CITimer : public CIBaseClassImpl {
public:
    explicit CITimer(CInterpretor* interpretor);
    ~CITimer() override;

    void Execute(int memberId) override;
    void Construct() override;
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }

    uint32_t GetHandler() const { return m_handler; }

private:
    void Start();
    void Stop();

    int32_t m_interval = 0;
    bool m_started = false;
    uintptr_t m_timerId = 0;
    CValue m_privateData;
    uint32_t m_handler = 0;
};

// The system timers behind the Timer objects: Start answers the id of a new periodic timer
// whose ticks call TimerElapsed (0 when none could be made); Stop kills one.
class ITimerService {
public:
    virtual ~ITimerService() = default;
    virtual uintptr_t Start(uint32_t interval) = 0;
    virtual void Stop(uintptr_t id) = 0;
};

// The service in use: the system's timers, until a test installs another (null restores
// them). Answers the previous one.
ITimerService* SetTimerService(ITimerService* service);
// The Windows timers (SetTimer without a window); off Windows, a service that makes none.
ITimerService& GetSystemTimerService();

// The shared timer procedure: posts the handler of the timer with this id, merged, with the
// timer as its argument. A script error raised by the post is held for the message dispatch
// to raise once Windows has returned.
void TimerElapsed(uintptr_t id);
// Started timers in the registry.
size_t GetStartedTimerCount();

void RegisterTimerClass();
