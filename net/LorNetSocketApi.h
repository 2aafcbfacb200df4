// The few socket calls the networking library makes, as one interface: Windows Sockets on
// Windows, POSIX sockets elsewhere, and an in-memory fake in the tests. Every call returns at
// once. Error codes are those of Windows Sockets, which the other implementations translate to
// where the library looks at them (would-block above all).
#pragma once

#include <cstddef>
#include <cstdint>

// A socket handle wide enough for a Windows SOCKET.
using LorNetHandle = uintptr_t;
constexpr LorNetHandle kLorNetNoHandle = ~LorNetHandle(0);

enum : int {
    kLorNetWouldBlock = 10035,
    kLorNetMessageTooLong = 10040,
    kLorNetAddressNotAvailable = 10049,
    kLorNetConnectionReset = 10054,
    kLorNetNotConnected = 10057,
};

// An IPv4 address in network byte order and a port in host order.
struct LorNetAddress {
    uint32_t ip = 0;
    uint16_t port = 0;
};

enum class LorNetOption { NoDelay, ReuseAddress };

// One socket of a readiness call: what is asked, and what was found.
struct LorNetPollEntry {
    LorNetHandle handle = kLorNetNoHandle;
    bool read = false;
    bool write = false;
    bool readable = false;
    bool writable = false;
};

class LorNetSocketApi {
public:
    virtual ~LorNetSocketApi() = default;

    // 1, or -1 on failure.
    virtual int Startup() = 0;
    virtual int Cleanup() = 0;

    virtual LorNetHandle Open(bool stream) = 0;
    virtual bool SetNonBlocking(LorNetHandle socket) = 0;
    virtual bool SetOption(LorNetHandle socket, LorNetOption option) = 0;
    virtual bool Bind(LorNetHandle socket, const LorNetAddress& address) = 0;
    virtual bool Listen(LorNetHandle socket, int backlog) = 0;
    // kLorNetNoHandle when none was accepted.
    virtual LorNetHandle Accept(LorNetHandle socket, LorNetAddress* peer) = 0;
    // 0 when connected at once, else the error (would-block while the connect goes on).
    virtual int Connect(LorNetHandle socket, const LorNetAddress& address) = 0;
    // Count sent, or -1 with the error.
    virtual int Send(LorNetHandle socket, const uint8_t* bytes, uint32_t length, int* error) = 0;
    // Count received, 0 at an orderly close, or -1 with the error.
    virtual int Receive(LorNetHandle socket, uint8_t* buffer, uint32_t capacity, bool peek,
                        int* error) = 0;
    virtual int SendTo(LorNetHandle socket, const uint8_t* bytes, uint32_t length,
                       const LorNetAddress& to) = 0;
    // Count received, or -1 with the error; a datagram longer than the capacity is an error
    // (kLorNetMessageTooLong) and is discarded.
    virtual int ReceiveFrom(LorNetHandle socket, uint8_t* buffer, uint32_t capacity,
                            LorNetAddress* from, int* error) = 0;
    // Readiness with a zero time-out: 1 ready, 0 not, -1 on error.
    virtual int Poll(LorNetHandle socket, bool forWriting) = 0;
    // The readiness of several sockets with a zero time-out; a socket in error or closed by its
    // peer counts as ready for what was asked. False when the call failed.
    virtual bool PollMany(LorNetPollEntry* entries, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            LorNetPollEntry& e = entries[i];
            e.readable = e.read && Poll(e.handle, false) != 0;
            e.writable = e.write && Poll(e.handle, true) != 0;
        }
        return true;
    }

    // A signal that sockets raise when one of them may have news (bytes or a connection to
    // take, a connect completed, room to send again, a close), to wait on with the thread's
    // input; null where the system has none, and then every socket is asked on every pass.
    virtual void* OpenSignal() { return nullptr; }
    virtual void CloseSignal(void*) {}
    // Makes the socket raise the signal from now on: for bytes or a connection to take and a
    // close, and with writes also for a completed connect and room to send again.
    virtual bool Watch(LorNetHandle, void*, bool /*writes*/) { return false; }
    // True when the signal was raised since it was last taken; it is lowered.
    virtual bool TakeSignal(void*) { return false; }
    virtual bool GetName(LorNetHandle socket, bool peer, LorNetAddress* address) = 0;
    virtual bool Close(LorNetHandle socket) = 0;
    // The dotted-decimal parser; false where it fails.
    virtual bool ParseAddress(const char* text, uint32_t* ip) = 0;
    // The first IPv4 address of a host name; 0 when the look-up fails.
    virtual uint32_t LookUpHost(const char* name) = 0;
};

// The operating system's sockets.
LorNetSocketApi& LorNetSystemSockets();
