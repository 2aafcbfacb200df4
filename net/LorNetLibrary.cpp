/*
 * Drives the networking of one interpreter in passes. ServiceNetworking asks the root for a full
 * pass or only a flush of queued sends; a full pass sweeps the shared socket set once, then lets
 * the instances handle what came in. Callbacks reach the script layer through the root, which
 * notes that something was reported and holds an error until the pass has returned.
 * NetworkingNeedsPasses tells the waiting code whether it may sleep on a signal between passes or
 * must keep calling.
 */
#include "net/LorNetLibrary.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "core/Interpretor.h"
#include "net/LorNetInstance.h"

namespace {

const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();

uint32_t SinceProcessStart(void*)
{
    auto elapsed = std::chrono::steady_clock::now() - g_processStart;
    // The cast keeps the low 32 bits, so the value wraps after about 49.7 days; intervals have to
    // be taken by unsigned subtraction.
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

} // namespace

LorNetLibrary::LorNetLibrary(CInterpretor* interpretor, LorNetSocketApi& sockets)
    : m_interpretor(interpretor), m_sockets(sockets), m_socketSet(sockets), m_clock(SinceProcessStart),
      m_sendScratch(new uint8_t[kSendScratchSize])
{
    // A failed start shows in every later socket call.
    m_sockets.Startup();
}

LorNetLibrary::~LorNetLibrary()
{
    // Ends only because a destroyed instance leaves the list, which is what Unlink is for; the
    // front is read anew each time since the removal invalidates iterators.
    while (!m_instances.empty())
        delete m_instances.front();
    m_sockets.Cleanup();
}

void LorNetLibrary::SetClock(Clock clock, void* context)
{
    // Null brings back the default clock, which ignores its context.
    m_clock = clock ? clock : SinceProcessStart;
    m_clockContext = context;
}

LorNetInstance* LorNetLibrary::CreateInstance()
{
    auto* instance = new (std::nothrow) LorNetInstance(*this);
    if (instance)
        m_instances.push_back(instance);
    return instance;
}

LorNetInstance* LorNetLibrary::GetInstance(int index) const
{
    return index >= 0 && index < int(m_instances.size()) ? m_instances[size_t(index)] : nullptr;
}

void LorNetLibrary::Unlink(LorNetInstance* instance)
{
    m_instances.erase(std::remove(m_instances.begin(), m_instances.end(), instance),
                      m_instances.end());
}

void* LorNetLibrary::GetIdleSignal() const
{
    void* signal = m_socketSet.GetSignal();
    if (!signal)
        return nullptr;
    for (const LorNetInstance* instance : m_instances) {
        if (!instance->IsIdle())
            return nullptr;
    }
    return signal;
}

bool LorNetLibrary::Service(bool seekNews)
{
    // Notify sets this again during the pass, even for a slot without a callback.
    m_notified = false;
    bool players = false, servers = false;
    for (const LorNetInstance* instance : m_instances) {
        // Counted over all instances: a player in one and a server in another still make both
        // flags true.
        players = players || instance->GetPlayerCount() > 0;
        servers = servers || instance->GetServerCount() > 0;
    }
    m_socketSet.Sweep(players && servers, seekNews);
    // An instance destroyed by a callback leaves the list; the others keep their order.
    for (size_t i = 0; i < m_instances.size(); ++i) {
        LorNetInstance* instance = m_instances[i];
        instance->Service();
    }
    return m_notified;
}

void LorNetLibrary::Flush()
{
    for (LorNetInstance* instance : m_instances)
        instance->Flush();
}

void LorNetLibrary::RaiseHeldError()
{
    // The held error is cleared before the throw, since nothing after it runs and the next pass
    // would throw it again.
    if (std::exception_ptr error = m_heldError) {
        m_heldError = nullptr;
        std::rethrow_exception(error);
    }
}

bool ServiceNetworking(CInterpretor* interpretor, bool sendOnly)
{
    LorNetLibrary* library = interpretor->GetNetLibrary();
    if (!library)
        return false;
    if (sendOnly) {
        // An error still held stays held here; it is raised after the next full pass.
        library->Flush();
        return false;
    }
    // While events wait to run, each pass runs one of them: those passes need not look for more.
    const bool handled =
        library->Service(interpretor->PendingEventCount() == 0 || interpretor->IsRunningEvent());
    library->RaiseHeldError();
    return handled;
}

bool NetworkingNeedsPasses(CInterpretor* interpretor, void** signal)
{
    *signal = nullptr;
    const LorNetLibrary* library = interpretor->GetNetLibrary();
    if (!library || !library->HasOpenInstance())
        return false;
    *signal = library->GetIdleSignal();
    return *signal == nullptr;
}
