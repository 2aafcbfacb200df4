// The root of the networking library, held by the interpreter for its whole life: it starts the
// sockets, keeps the callbacks through which the library reports to the script layer and the
// list of library instances, and runs the service pass that drives every endpoint.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <unordered_set>
#include <vector>

#include "net/LorNetCallbacks.h"
#include "net/LorNetObject.h"
#include "net/LorNetSocketApi.h"
#include "net/LorNetSocketSet.h"

class CInterpretor;
class LorNetInstance;

class LorNetLibrary : public LorNetObject {
public:
    // Milliseconds, wrapping modulo 2^32.
    using Clock = uint32_t (*)(void* context);

    explicit LorNetLibrary(CInterpretor* interpretor,
                           LorNetSocketApi& sockets = LorNetSystemSockets());
    ~LorNetLibrary() override;

    CInterpretor* GetInterpretor() const { return m_interpretor; }
    LorNetSocketApi& GetSockets() const { return m_sockets; }
    LorNetSocketSet& GetSocketSet() { return m_socketSet; }

    // The statistics clock and the welcome limit's; wall-clock milliseconds since the process
    // started unless replaced.
    void SetClock(Clock clock, void* context);
    uint32_t Now() const { return m_clock(m_clockContext); }

    void SetCallbacks(const LorNetCallbacks& callbacks) { m_callbacks = callbacks; }
    const LorNetCallbacks& GetCallbacks() const { return m_callbacks; }
    template <class Slot, class... Args>
    void Notify(Slot LorNetCallbacks::*slot, Args... args)
    {
        m_notified = true;
        if (Slot call = m_callbacks.*slot)
            call(m_callbacks.context, args...);
    }
    // An error raised inside a callback, kept until the pass has returned (the first one).
    void HoldError(std::exception_ptr error)
    {
        if (!m_heldError)
            m_heldError = error;
    }
    // Throws the held error, if any, and forgets it.
    void RaiseHeldError();
    // Whether the script layer takes events now.
    bool CanHandle() const
    {
        return !m_callbacks.canHandle || m_callbacks.canHandle(m_callbacks.context);
    }
    bool IsConnectionHeld(LorNetConnection* connection) const
    {
        return m_callbacks.isConnectionHeld && m_callbacks.isConnectionHeld(m_callbacks.context, connection);
    }

    // A new instance at the end of the list; none when memory runs out.
    LorNetInstance* CreateInstance();
    int GetInstanceCount() const { return int(m_instances.size()); }
    LorNetInstance* GetInstance(int index) const;
    // One pass over every endpoint of every instance; true when it handled a message that
    // reports to the script layer. Without seekNews the quiet sockets are left as they are (no
    // look at the signal, no readiness call): the caller has events of earlier messages to run
    // first, and what has come since is taken when they are done.
    bool Service(bool seekNews = true);
    // Sends what every endpoint has queued, between passes: the replies that handlers queued
    // leave at once instead of at the next pass. Nothing is received, handled or destroyed.
    void Flush();
    // True while a library instance is open.
    bool HasOpenInstance() const { return !m_instances.empty(); }
    // The signal to wait on when no pass has anything to do before it rises; null while work
    // waits for the next pass, or when the sockets give no signal (passes then follow each
    // other while an instance is open).
    void* GetIdleSignal() const;

    // Whether a library object is still reachable from this root.
    bool IsRegistered(const LorNetObject* object) const { return m_registered.count(object) != 0; }
    void Enlist(const LorNetObject* object) { m_registered.insert(object); }
    void Delist(const LorNetObject* object) { m_registered.erase(object); }
    void Unlink(LorNetInstance* instance);

    // Room where a send gathers several queued messages; one pass runs at a time.
    uint8_t* GetSendScratch() { return m_sendScratch.get(); }
    static constexpr uint32_t kSendScratchSize = 16384;

private:
    CInterpretor* m_interpretor;
    LorNetSocketApi& m_sockets;
    LorNetSocketSet m_socketSet;
    Clock m_clock;
    void* m_clockContext = nullptr;
    LorNetCallbacks m_callbacks;
    std::vector<LorNetInstance*> m_instances;
    std::unordered_set<const LorNetObject*> m_registered;
    std::unique_ptr<uint8_t[]> m_sendScratch;
    std::exception_ptr m_heldError;
    bool m_notified = false;
};

// One pass of the interpreter's networking library, true when it handled a message; an error a
// callback raised comes after it. With sendOnly, only what is queued is sent (Flush).
bool ServiceNetworking(CInterpretor* interpretor, bool sendOnly);
// Whether the waits must run the interpreter's networking passes back to back: an instance is
// open and work waits or the sockets give no signal. Otherwise *signal is what to wait on beside
// the input (null when no instance is open).
bool NetworkingNeedsPasses(CInterpretor* interpretor, void** signal);
