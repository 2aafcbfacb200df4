// A load run: one server and N clients, each on a thread and library root of its own, every
// client bouncing 64-byte messages off the server (client ServerMessage, the server's
// OnMsgFromClient answering with LorNetConnection::Send, the client's OnMsgFromServer sending
// the next). The same traffic moved by a plain non-blocking socket loop gives the yardstick.
#pragma once

#if defined(_WIN32)
// Has to come before winsock2.h, which sizes fd_set from it and otherwise takes 64. RawSide::Ready
// puts each handle of a side into one set, so this is also the client limit of a raw run under
// Windows.
#define FD_SETSIZE 1024
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "net/LorNetConnection.h"
#include "net/LorNetInstance.h"
#include "net/LorNetLibrary.h"
#include "net/LorNetPlayer.h"
#include "net/LorNetServer.h"
#include "net/LorNetSocket.h"
#include "net/LorNetWire.h"
#include "tests/net/NetRecorder.h"

namespace netload {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kPayload = 64;

// Filled by Trips::Finish for both kinds of run, so the two can be compared field by field. The
// percentiles stay 0 when no round trip was completed.
struct Result {
    long messages = 0;
    double seconds = 0;
    double p50 = 0;  // microseconds
    double p99 = 0;
    // Set when two seconds pass without an answer, or when the library clients do not all connect
    // in time.
    bool stalled = false;

    double PerSecond() const { return seconds > 0 ? double(messages) / seconds : 0; }
};

// Round trips of the clients: one message in flight per client.
struct Trips {
    // Room for 1,048,576 samples is taken up front and Back stops storing at that capacity, so no
    // reallocation disturbs the timing. In a longer run the percentiles describe the first million
    // or so trips, while messages still counts them all.
    explicit Trips(int clients) : sentAt(size_t(clients)) { samples.reserve(1 << 20); }

    // One slot per client is enough because the next message leaves only after the answer to the
    // last one.
    void Sent(int client) { sentAt[size_t(client)] = Clock::now(); }
    void Back(int client)
    {
        auto now = Clock::now();
        if (samples.size() < samples.capacity())
            samples.push_back(float(std::chrono::duration<double, std::micro>(now - sentAt[size_t(client)]).count()));
        ++messages;
        // Over measures silence from here.
        last = now;
    }
    // Reads the clock itself, so call it before any shutdown work that should stay out of the
    // rate. It sorts samples in place, which loses their order of arrival.
    Result Finish(Clock::time_point start, bool stalled)
    {
        Result r;
        r.messages = messages;
        r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        r.stalled = stalled;
        if (!samples.empty()) {
            std::sort(samples.begin(), samples.end());
            // With 200 sorted samples this takes index 100 and the next line index 198; with a
            // single sample both take index 0.
            r.p50 = samples[samples.size() / 2];
            r.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
        }
        return r;
    }

    std::vector<Clock::time_point> sentAt;
    std::vector<float> samples;
    long messages = 0;
    // Both runs set this again when traffic starts, so that time spent connecting does not count
    // as silence.
    Clock::time_point last = Clock::now();
};

// True when the run must end: enough messages, the time is up, or nothing came for 2 s.
inline bool Over(const Trips& trips, Clock::time_point start, double seconds, long count,
                 bool* stalled)
{
    auto now = Clock::now();
    // Tested before the count and the time, so a silent run is marked stalled even if its time is
    // up as well. The flag is only ever raised here; the caller has to start it at false.
    if (now - trips.last > std::chrono::seconds(2)) {
        *stalled = true;
        return true;
    }
    return trips.messages >= count || now - start > std::chrono::duration<double>(seconds);
}

// The client's index travels in the player's owner pointer as a plain number and is never
// dereferenced. It lets one callback serve every client and find its slot in Trips.
struct LibraryClients {
    static int IndexOf(LorNetPlayer* player)
    {
        return int(reinterpret_cast<intptr_t>(player->GetOwner()));
    }
    static void Send(LorNetPlayer* player, const uint8_t* bytes)
    {
        player->Send(bytes, kPayload, 0);
    }
};

// All client work happens on the calling thread, inside root.Service, so Trips and Context need no
// lock. Only the two atomic flags are shared with the server thread.
inline Result RunLibrary(int clients, double seconds, long count)
{
    // The client root comes first: under Windows Sockets, no port can be tried before a start.
    LorNetLibrary root(nullptr);
    int32_t port = FreePortPair(root.GetSockets());
    std::atomic<bool> ready{false};
    std::atomic<bool> stop{false};
    std::thread server([&] {
        // Hides the outer root on purpose of scope: this one is built, serviced and destroyed on
        // the server thread alone.
        LorNetLibrary root(nullptr);
        LorNetCallbacks callbacks;
        callbacks.onMsgFromClient = [](void*, LorNetConnection* connection, const uint8_t* bytes,
                                       uint32_t n, int16_t tag) {
            // The cast keeps the tag's bits, so a tag of -1 goes out as 65535.
            connection->Send(bytes, n, uint16_t(tag));
        };
        root.SetCallbacks(callbacks);
        root.CreateInstance()->HostServer(port);
        // Raised only after HostServer has returned, so that no client connects before the server
        // has been set up.
        ready = true;
        while (!stop)
            root.Service();
    });
    while (!ready)
        std::this_thread::yield();

    Trips trips(clients);
    uint8_t payload[kPayload];
    std::memset(payload, 'm', sizeof payload);
    // Lives on this stack frame and is reached through a raw pointer in the callbacks, so the
    // callbacks must be cleared before the function returns.
    struct Context {
        Trips* trips;
        const uint8_t* payload;
        int connected;
    } context{&trips, payload, 0};
    LorNetCallbacks callbacks;
    callbacks.context = &context;
    callbacks.onConnected = [](void* c, LorNetPlayer*) { ++static_cast<Context*>(c)->connected; };
    callbacks.onMsgFromServer = [](void* c, LorNetPlayer* player, const uint8_t*, uint32_t,
                                   int16_t) {
        auto* x = static_cast<Context*>(c);
        int index = LibraryClients::IndexOf(player);
        // Back has to run before Sent, which overwrites the start time that Back reads.
        x->trips->Back(index);
        x->trips->Sent(index);
        LibraryClients::Send(player, x->payload);
    };
    root.SetCallbacks(callbacks);
    LorNetInstance* instance = root.CreateInstance();
    // A few connects at a time: the server's backlog is 3 and it accepts one per pass.
    auto deadline = Clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < clients && Clock::now() < deadline; ++i) {
        instance->Connect("127.0.0.1", port, "load")->SetOwner(reinterpret_cast<void*>(intptr_t(i)));
        // Goes on once at most two connects are pending: at i = 5 six have been started and four
        // must be up. The next connect then makes three, which the backlog can hold.
        while (context.connected < i - 1 && Clock::now() < deadline)
            root.Service();
    }
    while (context.connected < clients && Clock::now() < deadline)
        root.Service();
    // If the 20 seconds ran out, no traffic is sent and the result reports 0 messages with stalled
    // set.
    bool stalled = context.connected < clients;
    auto start = Clock::now();
    trips.last = start;
    if (!stalled) {
        for (int i = 0; i < clients; ++i) {
            trips.Sent(i);
            // Relies on GetPlayer(i) being the player whose owner is i; otherwise the first trip
            // would be timed from another client's slot.
            LibraryClients::Send(instance->GetPlayer(i), payload);
        }
        while (!Over(trips, start, seconds, count, &stalled))
            root.Service();
    }
    // Taken before the server is stopped, so that the join is not part of the measured time.
    Result result = trips.Finish(start, stalled);
    stop = true;
    server.join();
    // The root was declared first and is destroyed last, after context and trips, so it must not
    // keep callbacks that point to them.
    root.SetCallbacks(LorNetCallbacks());
    return result;
}

// The yardstick: the same frames over the same kind of connections, one readiness call per
// round over every socket of a side.
class RawSide {
public:
    // Keeps a reference, so the api must outlive the side. The side owns its handles; handles and
    // buffers run in parallel and must grow together, since one index serves both.
    explicit RawSide(LorNetSocketApi& api) : m_api(api) {}
    ~RawSide()
    {
        for (LorNetHandle h : handles)
            m_api.Close(h);
    }

    // Indexes of the sockets with bytes waiting.
    const std::vector<int>& Ready()
    {
        // The same vector is refilled on each call, so the returned reference holds its indexes
        // only until the next Ready. Receive and Send leave it alone, which lets callers use them
        // while looping over it.
        m_ready.clear();
#if defined(_WIN32)
        // Built anew each time because select overwrites the set with the sockets that are ready.
        fd_set set;
        FD_ZERO(&set);
        for (LorNetHandle h : handles)
            FD_SET(SOCKET(h), &set);
        timeval zero{0, 0};
        if (select(0, &set, nullptr, nullptr, &zero) > 0) {
            for (size_t i = 0; i < handles.size(); ++i) {
                if (FD_ISSET(SOCKET(handles[i]), &set))
                    m_ready.push_back(int(i));
            }
        }
#else
        m_polls.resize(handles.size());
        for (size_t i = 0; i < handles.size(); ++i)
            m_polls[i] = {int(handles[i]), POLLIN, 0};
        if (::poll(m_polls.data(), m_polls.size(), 0) > 0) {
            for (size_t i = 0; i < m_polls.size(); ++i) {
                // Errors and hang-ups count as ready too; Receive then finds out what the socket
                // has to give.
                if (m_polls[i].revents)
                    m_ready.push_back(int(i));
            }
        }
#endif
        return m_ready;
    }
    // Reads what waits on socket i and calls frame for each whole frame of that size.
    template <class OnFrame>
    void Receive(int i, uint32_t frameSize, OnFrame frame)
    {
        // Holds the start of a frame whose rest has not arrived. With 100-byte frames, 250 waiting
        // bytes give two calls of frame and leave 50 here for the next read.
        std::vector<uint8_t>& buffer = buffers[size_t(i)];
        uint8_t area[4096];
        int error = 0;
        int got = m_api.Receive(handles[size_t(i)], area, sizeof area, false, &error);
        if (got <= 0)
            return;
        buffer.insert(buffer.end(), area, area + got);
        size_t at = 0;
        while (buffer.size() - at >= frameSize) {
            frame(i);
            at += frameSize;
        }
        // Whole frames are removed in one go after the loop, so the tail is moved down once
        // instead of once per frame.
        buffer.erase(buffer.begin(), buffer.begin() + long(at));
    }
    void Send(int i, const uint8_t* bytes, uint32_t length)
    {
        uint32_t done = 0;
        // One call may take only part of the bytes. The rest must follow before anything else is
        // sent, since the receiver finds frames by length alone.
        while (done < length) {
            int error = 0;
            int sent = m_api.Send(handles[size_t(i)], bytes + done, length - done, &error);
            if (sent > 0)
                done += uint32_t(sent);
        }
    }

    std::vector<LorNetHandle> handles;
    std::vector<std::vector<uint8_t>> buffers;

private:
    LorNetSocketApi& m_api;
    std::vector<int> m_ready;
#if !defined(_WIN32)
    std::vector<pollfd> m_polls;
#endif
};

inline Result RunRaw(int clients, double seconds, long count)
{
    LorNetSocketApi& api = LorNetSystemSockets();
    // Declared before both sides, so it is destroyed after their sockets have been closed.
    LorNetLibrary keepSocketsStarted(nullptr);
    int32_t port = FreePortPair(api);
    LorNetFields f;
    uint8_t payload[kPayload];
    std::memset(payload, 'm', sizeof payload);
    f.text = {payload, kPayload};
    // Each direction is encoded once, outside the timed loop. The server splits its input by
    // request.length and the client by reply.length, so the two sizes may differ.
    LorNetPayload request = LorNetEncodePayload(LorNetKind::ServerMessage, f);
    LorNetPayload reply = LorNetEncodePayload(LorNetKind::Delivery, f);

    LorNetHandle listener = api.Open(true);
    api.SetOption(listener, LorNetOption::ReuseAddress);
    api.Bind(listener, {0, uint16_t(port)});
    api.Listen(listener, 512);
    std::atomic<bool> stop{false};
    std::thread server([&] {
        RawSide side(api);
        // Echoing starts only when every client has been accepted; until then the first requests
        // wait in the sockets. The stop test lets the thread end if some client never arrives.
        while (int(side.handles.size()) < clients && !stop) {
            LorNetAddress peer;
            LorNetHandle h = api.Accept(listener, &peer);
            if (h == kLorNetNoHandle) {
                std::this_thread::yield();
                continue;
            }
            api.SetNonBlocking(h);
            api.SetOption(h, LorNetOption::NoDelay);
            side.handles.push_back(h);
            side.buffers.emplace_back();
        }
        while (!stop) {
            for (int i : side.Ready())
                side.Receive(i, request.length,
                             [&](int c) { side.Send(c, reply.bytes.get(), reply.length); });
        }
    });

    RawSide side(api);
    uint32_t loopback = LorNetSocket::ResolveHost(api, "127.0.0.1");
    for (int i = 0; i < clients; ++i) {
        LorNetHandle h = api.Open(true);
        api.SetOption(h, LorNetOption::NoDelay);
        // Connected before the switch to non-blocking, because a non-blocking connect can return
        // before the connection is up.
        api.Connect(h, {loopback, uint16_t(port)});
        api.SetNonBlocking(h);
        side.handles.push_back(h);
        side.buffers.emplace_back();
    }
    Trips trips(clients);
    auto start = Clock::now();
    trips.last = start;
    for (int i = 0; i < clients; ++i) {
        trips.Sent(i);
        side.Send(i, request.bytes.get(), request.length);
    }
    bool stalled = false;
    while (!Over(trips, start, seconds, count, &stalled)) {
        for (int i : side.Ready())
            side.Receive(i, reply.length, [&](int c) {
                // Same order as in RunLibrary: read the old start time, set the new one, then
                // send.
                trips.Back(c);
                trips.Sent(c);
                side.Send(c, request.bytes.get(), request.length);
            });
    }
    Result result = trips.Finish(start, stalled);
    stop = true;
    server.join();
    // Closed only after the join, because the server thread may still be calling Accept on it.
    api.Close(listener);
    return result;
}

} // namespace netload
