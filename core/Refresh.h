// The bases the main loop works with: objects redrawn by the refresh pass, message hooks that
// see each message before it is dispatched, and objects ticked by the tick lists.
#pragma once

#include "core/HostPlatform.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

class CInterpretor;

class CIRefresh {
public:
    // Enters the object in the refresh list (at its head when told) and marks it for redraw.
    CIRefresh(CInterpretor* interpretor, bool atHead);
    virtual ~CIRefresh();
    virtual void Refresh() { m_needsRefresh = false; }
    virtual bool NeedsRefresh() { return m_needsRefresh; }
    virtual int Invalidate();
    virtual bool HasWindow() { return false; }
    // Surfaces are refreshed in their own sweep of the refresh pass.
    virtual bool IsSurface() const { return false; }
    // A surface that shows a 3D view: the display interface cannot change under it.
    virtual bool ShowsView3D() const { return false; }
    void Unregister();

protected:
    bool m_needsRefresh = true;
    bool m_registered = false;
    CInterpretor* m_refreshInterpretor;
};

class CIBaseMessages {
public:
    explicit CIBaseMessages(CInterpretor* interpretor);
    virtual ~CIBaseMessages();
    // 0: not handled; 2: handled, swallow the message; other: handled, dispatch it anyway.
    virtual int OnMessage(const HostMessage& msg) = 0;

private:
    CInterpretor* m_hookInterpretor;
};

class CInterrupt {
public:
    virtual ~CInterrupt() = default;
    virtual void Tick(uint32_t now) = 0;
    uint32_t m_lastTick = 0;
};

// A movement controller of a located 3D object, as the movement tick list sees it. Destroying
// a controller takes it out of the list.
class CMovementTick {
public:
    explicit CMovementTick(CInterpretor* interpretor) : m_tickInterpretor(interpretor) {}
    virtual ~CMovementTick();
    virtual void Tick(uint32_t now) = 0;
    // Whether the object is the controller's owner or its target.
    virtual bool IsTargetOrOwner(const void* object) const = 0;
    // Enters the controller in the movement tick list (once).
    void StartTicking();
    // Takes it out of the list; the controller lives on.
    void StopTicking();

private:
    CInterpretor* m_tickInterpretor;
    uint32_t m_tickHandle = 0;
};

// An entry of the animated-objects tick list: a frame sequencer, advanced with the current
// time up to which it keeps its step time.
class CAnimationTick {
public:
    virtual ~CAnimationTick() = default;
    virtual void Advance(uint32_t now) = 0;
    uint32_t m_stepTime = 0;
    // The entry's place in the interpreter's batched animations, while it is entered there.
    uint32_t m_batchSlot = 0;
};

// An entry of the interpreter's batched animations and the state its step keeps beside it, so
// that a walk of the batch reads sequential memory and, in its common case, not the entry. The
// step gives the state its meaning; the interpreter moves it with the entry.
struct CBatchedAnimation {
    // Null, with the state zeroed, for an entry removed while the batch steps.
    CAnimationTick* entry = nullptr;
    alignas(8) std::byte state[32] = {};

    template <class State>
    State& StateAs()
    {
        static_assert(sizeof(State) <= sizeof state && alignof(State) <= 8 && std::is_trivially_copyable_v<State>);
        return *std::launder(reinterpret_cast<State*>(state));
    }
};
