/*
 * Turns the network library's callbacks into lines of text, kept in the order they arrive, so that
 * a test can compare what happened with plain strings. The recorder hooks itself into a root, and
 * lines appear only while that root is being serviced, which PumpUntil does until a condition
 * holds or time runs out. Loopback ties these together: a root with a recorder, an instance and a
 * server on a port from FreePortPair. The root holds the recorder's address, so the callbacks must
 * be cleared before the recorder goes.
 */
#include "tests/net/NetRecorder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "net/LorNetChannel.h"
#include "net/LorNetConnection.h"
#include "net/LorNetInstance.h"
#include "net/LorNetPlayer.h"
#include "net/LorNetServer.h"
#include "net/LorNetSession.h"
#include "net/LorNetSocket.h"

namespace {

// Appended rather than prefixed: GCC 12 at -O3 misreads a prefix insert as an overlapping copy.
std::string Named(char prefix, const std::string& name)
{
    std::string text(1, prefix);
    text += name;
    return text;
}

// These overloads give each kind of object a short label, so a player with id 3 reads P3. Players,
// users and connections go by id, channels and sessions by name.
std::string Name(LorNetPlayer* p) { return Named('P', std::to_string(p->GetId())); }
std::string Name(LorNetUser* u) { return Named('U', std::to_string(u->GetId())); }
std::string Name(LorNetChannel* c) { return Named('#', c->GetName()); }
std::string Name(LorNetConnection* c) { return Named('c', std::to_string(c->GetId())); }
std::string Name(LorNetSession* s) { return Named('s', s->GetName()); }
std::string Name(LorNetServer*) { return "S"; }

// Takes the length from count, so the bytes need no terminator and zero bytes are kept.
std::string Text(const uint8_t* bytes, uint32_t count)
{
    return std::string(reinterpret_cast<const char*>(bytes), count);
}

NetRecorder* Self(void* context) { return static_cast<NetRecorder*>(context); }

// Joins the event and its parts with single spaces, as in "OnConnected P3". Nothing is escaped, so
// a message that contains spaces cannot be told from separate parts.
template <class... Parts>
void Line(void* context, const char* event, Parts... parts)
{
    std::string line = event;
    ((line += ' ', line += parts), ...);
    Self(context)->lines.push_back(line);
}

} // namespace

// Replaces whatever callbacks the root had. The recorder must stay at the same address for as long
// as they are installed.
NetRecorder::NetRecorder(LorNetLibrary& root)
{
    LorNetCallbacks c;
    c.context = this;
    // Read at each call, so a test can switch hold on or off without installing the callbacks
    // again.
    c.canHandle = [](void* x) { return !Self(x)->hold; };
    c.isConnectionHeld = [](void* x, LorNetConnection*) { return Self(x)->holdConnections; };
    c.onMessage = [](void* x, LorNetPlayer* p, LorNetUser* u, const uint8_t* b, uint32_t n,
                     int16_t tag) {
        Line(x, "OnMessage", Name(p), Name(u), Text(b, n), std::to_string(tag));
    };
    c.onUserIsOn = [](void* x, LorNetChannel* c, LorNetUser* u) {
        Line(x, "OnUserIsOn", Name(c), Name(u), u->GetName(), u->GetAddress());
    };
    c.onUserJoined = [](void* x, LorNetChannel* c, LorNetUser* u) {
        Line(x, "OnUserJoined", Name(c), Name(u), u->GetName(), u->GetAddress());
    };
    c.onUserLeft = [](void* x, LorNetChannel* c, LorNetUser* u) {
        Line(x, "OnUserLeft", Name(c), Name(u));
    };
    c.onConnected = [](void* x, LorNetPlayer* p) { Line(x, "OnConnected", Name(p)); };
    c.onDisconnected = [](void* x, LorNetPlayer* p) { Line(x, "OnDisconnected", Name(p)); };
    c.onSignedOn = [](void* x, LorNetPlayer* p, LorNetChannel* c) {
        Line(x, "OnSignedOn", Name(p), Name(c), std::to_string(c->GetId()));
    };
    c.onSignedOff = [](void* x, LorNetPlayer* p, LorNetChannel* c) {
        Line(x, "OnSignedOff", Name(p), Name(c));
    };
    c.onNameChanged = [](void* x, LorNetChannel* c, LorNetUser* u, const char* old) {
        // The old name comes in as an argument, and the user is asked for the current one, so the
        // line ends with old and then new.
        Line(x, "OnNameChanged", Name(c), Name(u), std::string(old), u->GetName());
    };
    c.onMsgFromServer = [](void* x, LorNetPlayer* p, const uint8_t* b, uint32_t n, int16_t tag) {
        Line(x, "OnMsgFromServer", Name(p), Text(b, n), std::to_string(tag));
    };
    c.onNewConnection = [](void* x, LorNetServer* s, LorNetConnection* c) {
        Line(x, "OnNewConnection", Name(s), Name(c), c->GetName());
    };
    c.onDeadConnection = [](void* x, LorNetServer* s, LorNetConnection* c) {
        Line(x, "OnDeadConnection", Name(s), Name(c));
    };
    c.onSessionJoined = [](void* x, LorNetConnection* c, LorNetSession* s) {
        Line(x, "OnSessionJoined", Name(c), Name(s));
    };
    c.onSessionLeft = [](void* x, LorNetConnection* c, LorNetSession* s) {
        Line(x, "OnSessionLeft", Name(c), Name(s));
    };
    c.onMsgFromClient = [](void* x, LorNetConnection* c, const uint8_t* b, uint32_t n,
                           int16_t tag) {
        Line(x, "OnMsgFromClient", Name(c), Text(b, n), std::to_string(tag));
    };
    c.onSessionCreated = [](void* x, LorNetServer* s, LorNetSession* ss) {
        Line(x, "OnSessionCreated", Name(s), Name(ss));
    };
    c.onSessionDestroyed = [](void* x, LorNetServer* s, LorNetSession* ss) {
        Line(x, "OnSessionDestroyed", Name(s), Name(ss));
    };
    root.SetCallbacks(c);
}

// Leaves the recorder empty, so the next call returns only what has happened since.
std::vector<std::string> NetRecorder::Take()
{
    std::vector<std::string> taken;
    taken.swap(lines);
    return taken;
}

// Both the taken and the kept lines stay in order of arrival. The match is by characters, not
// words: "OnConnected P1" also takes "OnConnected P10", and an empty prefix takes everything.
std::vector<std::string> NetRecorder::TakeMatching(const std::string& prefix)
{
    std::vector<std::string> taken;
    std::vector<std::string> kept;
    // Searching backwards from position 0 can match only at the start, which makes this a
    // starts-with test.
    for (std::string& line : lines)
        (line.rfind(prefix, 0) == 0 ? taken : kept).push_back(std::move(line));
    lines.swap(kept);
    return taken;
}

// Compares whole lines, unlike Count, which accepts any line that starts with the given text.
bool NetRecorder::Has(const std::string& line) const
{
    for (const std::string& l : lines) {
        if (l == line)
            return true;
    }
    return false;
}

size_t NetRecorder::Count(const std::string& prefix) const
{
    size_t count = 0;
    for (const std::string& l : lines)
        count += l.rfind(prefix, 0) == 0;
    return count;
}

// Services all roots in turn on the calling thread, so both ends of a connection can make progress
// in one test. Returns false when the time runs out.
bool PumpUntil(const std::vector<LorNetLibrary*>& roots, const std::function<bool()>& done,
               int milliseconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (int pass = 0;; ++pass) {
        // Asked before the clock and before any servicing, so a condition that already holds
        // succeeds even with a limit of 0.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        for (LorNetLibrary* root : roots)
            root->Service();
        // After passes 63, 127 and so on a short sleep gives other threads and the system a turn,
        // while the passes between run at full speed.
        if (pass % 64 == 63)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

bool PumpUntil(LorNetLibrary& root, const std::function<bool()>& done, int milliseconds)
{
    return PumpUntil(std::vector<LorNetLibrary*>{&root}, done, milliseconds);
}

int32_t FreePortPair(LorNetSocketApi& sockets)
{
    std::mt19937 random(std::random_device{}());
    // Bounded, so that sockets that cannot bind at all (not started) end the run, not hang it.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Gives even ports from 20000 to 59998, so P + 1 is at most 59999 and two different pairs
        // never share a port.
        int32_t port = 20000 + int32_t(random() % 20000) * 2;
        LorNetSocket tcp(sockets);
        LorNetSocket udp(sockets);
        // A bound TCP port P + 1 tells that someone else uses the pair.
        if (tcp.Listen(port) == 1 && udp.Listen(port + 1) == 1)
            return port;
    }
    // Stops the program here, so callers never have to check for an invalid port.
    std::fprintf(stderr, "no free port pair: the sockets cannot bind\n");
    std::abort();
}

// Members are built in the order the class declares them, so root has to come before its users,
// and instance and port before server. The recorder is hooked in before the server starts.
Loopback::Loopback()
    : root(nullptr), recorder(root), instance(root.CreateInstance()),
      port(FreePortPair(root.GetSockets())), server(instance->HostServer(port))
{
}

// The body runs before any member is destroyed, so events raised while the members are torn down
// no longer reach the recorder.
Loopback::~Loopback()
{
    // The recorder goes before the root.
    root.SetCallbacks(LorNetCallbacks());
}
