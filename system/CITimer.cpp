// The script class Timer and the registry of started timers.
#include "system/CITimer.h"

#include "core/HostPlatform.h"
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"

#include <algorithm>
#include <vector>

namespace {

// Turns system timer ticks into script events. Start asks the service in use for a timer and
// records its id with the object in the registry; a tick comes back to TimerElapsed with that id,
// which finds the object and posts its handler. Stop undoes both, and the destructor calls it, so
// a dying object leaves the registry. Registry and installed service are process-wide and take no
// lock, so Start, Stop and ticks belong on one thread. Exchange the service only while no timer
// runs, because Stop goes to the service in use at that moment.
enum TimerMember : uint32_t {
    T_Start = 1, T_Stop, T_IsStarted, T_SetInterval, T_GetInterval, T_OnTimeElapsed,
    T_SetPrivateData, T_GetPrivateData,
};

const MemberRecord TimerMembers[] = {
    {CLASS_Timer, "Timer", 0, 0},
    {T_Start, "Start", 0, 0},
    {T_Stop, "Stop", 0, 0},
    {T_IsStarted, "IsStarted", 0, 0},
    {T_SetInterval, "SetInterval", 0, 0},
    {T_GetInterval, "GetInterval", 0, 0},
    {T_OnTimeElapsed, "OnTimeElapsed", 0, 0},
    {T_SetPrivateData, "SetPrivateData", 0, 0},
    {T_GetPrivateData, "GetPrivateData", 0, 0},
    {0, nullptr, 0, 0},
};
// One row for the class, one for each of the 8 members and the closing null row make 10, which is
// T_GetPrivateData (8) + 2. A member added to only one of the two lists stops the build.
static_assert(sizeof(TimerMembers) / sizeof(TimerMembers[0]) == T_GetPrivateData + 2);

// The started timers, in the order they were started. The procedure runs from the message
// dispatch of the script thread, which a member may enter again (a pump inside a call): a
// change raises the busy count, and a tick that comes meanwhile is dropped.
struct TimerPair {
    uintptr_t id;
    CITimer* timer;
};

struct TimerRegistry {
    std::vector<TimerPair> pairs;
    int busy = 0;
    // Set while a handler is being posted, so that a tick arriving through a nested message pump
    // is dropped instead of posted inside the first.
    bool inProcedure = false;
};

TimerRegistry& Registry()
{
    static TimerRegistry registry;
    return registry;
}

// Raises the busy count for the time of a change.
class RegistryChange {
public:
    RegistryChange() { ++Registry().busy; }
    ~RegistryChange() { --Registry().busy; }
    RegistryChange(const RegistryChange&) = delete;
    RegistryChange& operator=(const RegistryChange&) = delete;
};

ITimerService* installedService = nullptr;

ITimerService& Service()
{
    return installedService ? *installedService : GetSystemTimerService();
}

bool IsNumber(const CValue* value)
{
    return value->GetType() == CValue::Int || value->GetType() == CValue::Double;
}

} // namespace

ITimerService* SetTimerService(ITimerService* service)
{
    ITimerService* previous = installedService;
    installedService = service;
    return previous;
}

void TimerElapsed(uintptr_t id)
{
    TimerRegistry& registry = Registry();
    if (registry.busy || registry.inProcedure)
        return;
    auto found = std::find_if(registry.pairs.begin(), registry.pairs.end(),
                              [id](const TimerPair& p) { return p.id == id; });
    // A tick may have been queued before Stop removed its pair, so an unknown id is normal. A
    // handler of 0 means that OnTimeElapsed was not assigned.
    if (found == registry.pairs.end() || !found->timer->GetHandler())
        return;
    CITimer* timer = found->timer;
    CInterpretor* in = timer->GetInterpretor();
    registry.inProcedure = true;
    try {
        CValue argument(timer);
        in->PostEventMerged(timer->GetHandler(), timer, &argument);
    } catch (...) {
        // The exception must not unwind through the system code that called this procedure.
        // Catching it also lets the flag below be cleared; left set, it would drop every later
        // tick.
        HoldCallbackException();
    }
    registry.inProcedure = false;
}

size_t GetStartedTimerCount()
{
    return Registry().pairs.size();
}

CITimer::CITimer(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Timer), true),
      m_privateData(interpretor)
{
}

CITimer::~CITimer()
{
    Stop();
}

void CITimer::Construct()
{
    CInterpretor* in = m_interpretor;
    if (in->GetArgCount() > 1)
        in->RaiseError(21);
    // Without an argument the interval stays 0, and Start does nothing until SetInterval gives
    // another value.
    if (!in->IsArgDefault(0)) {
        if (!IsNumber(in->GetArg(0)))
            in->RaiseError(14);
        m_interval = in->GetArgInt(0);
    }
    OnConstructed();
}

void CITimer::Start()
{
    // A second Start is ignored, so an object has at most one pair in the registry.
    if (m_started || m_interval == 0)
        return;
    // Taken before the service call, so that no tick is handled until the pair and the fields
    // agree. The destructor lowers the count on the refused path too.
    RegistryChange change;
    // A refused timer is not recorded: the object stays stopped.
    uintptr_t id = Service().Start(static_cast<uint32_t>(m_interval));
    if (!id)
        return;
    Registry().pairs.push_back({id, this});
    m_timerId = id;
    m_started = true;
}

void CITimer::Stop()
{
    if (!m_started)
        return;
    RegistryChange change;
    Service().Stop(m_timerId);
    std::vector<TimerPair>& pairs = Registry().pairs;
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [this](const TimerPair& p) { return p.timer == this; }),
                pairs.end());
    m_timerId = 0;
    m_started = false;
}

void CITimer::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    switch (memberId) {
    case T_Start: Start(); return;
    case T_Stop: Stop(); return;
    case T_IsStarted: result->SetInt(m_started ? 1 : 0); return;
    case T_SetInterval:
        if (in->GetArgCount() != 1)
            in->RaiseError(21);
        if (!IsNumber(in->GetArg(0)))
            in->RaiseError(14);
        // Only stored: a running timer keeps its old interval until it is stopped and started
        // again.
        m_interval = in->GetArgInt(0);
        return;
    case T_GetInterval: result->SetInt(m_interval); return;
    case T_OnTimeElapsed: m_handler = in->ParseHandlerAssignment(); return;
    case T_SetPrivateData: m_privateData.CopyFrom(*in->GetArg(0)); return;
    case T_GetPrivateData: result->CopyFrom(m_privateData); return;
    default: CIBaseClassImpl::Execute(memberId);
    }
}

#if !defined(_WIN32)
ITimerService& GetSystemTimerService()
{
    // No system timers off Windows: every start is refused.
    struct NoTimers final : ITimerService {
        uintptr_t Start(uint32_t) override { return 0; }
        void Stop(uintptr_t) override {}
    };
    static NoTimers none;
    return none;
}
#endif

void RegisterTimerClass()
{
    RegisterClassTable(TimerMembers);
    RegisterClassMakerOf<CITimer>(CLASS_Timer);
}
