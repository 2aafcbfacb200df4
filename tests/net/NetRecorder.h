// Test helpers of the networking library: a recorder of every callback as one line of text,
// and a root on real loopback sockets with a server on free ports P and P + 1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/LorNetLibrary.h"

class LorNetInstance;
class LorNetServer;

// Names in the lines: a player "P<id>", a user "U<id>", a channel "#<name>", a connection
// "c<id>", a session "s<name>", a server "S".
class NetRecorder {
public:
    explicit NetRecorder(LorNetLibrary& root);

    // The lines recorded since the last call.
    std::vector<std::string> Take();
    // Lines that start with prefix, taken out of those recorded.
    std::vector<std::string> TakeMatching(const std::string& prefix);
    bool Has(const std::string& line) const;
    size_t Count(const std::string& prefix) const;

    // While true, the library holds back what it received.
    bool hold = false;
    // While true, a connection's requests after its Hello wait.
    bool holdConnections = false;
    std::vector<std::string> lines;
};

// Passes over root until done answers true or the time (ms) runs out; false on time-out.
bool PumpUntil(LorNetLibrary& root, const std::function<bool()>& done, int milliseconds = 3000);
// Passes over several roots in turn.
bool PumpUntil(const std::vector<LorNetLibrary*>& roots, const std::function<bool()>& done,
               int milliseconds = 3000);

// A port P with P and P + 1 free for TCP and UDP on this machine.
int32_t FreePortPair(LorNetSocketApi& sockets);

// A root over the system's sockets with one instance and a server on free ports.
struct Loopback {
    Loopback();
    ~Loopback();

    LorNetLibrary root;
    NetRecorder recorder;
    LorNetInstance* instance;
    int32_t port;
    LorNetServer* server;
};
