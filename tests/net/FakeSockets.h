// An in-memory socket layer: each socket plays back scripted chunks (bytes, would-block, an
// orderly close, a reset), takes sends up to a scripted limit, and reports the writability it
// is given. Listening sockets hand out the peers queued on them; datagram sockets play back
// queued datagrams and record what is sent. Made with a signal, the sockets give a signal that
// the test raises, and every socket call is counted.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "net/LorNetSocket.h"
#include "net/LorNetSocketApi.h"

// Keeps the sockets in a map by handle and answers the LorNetSocketApi calls from it, so a test
// scripts traffic by editing a Socket and reads back what the code under test sent. Input waits in
// the in, pending and datagrams queues and is taken from the front; stream output gathers in out,
// datagrams in sent. Nothing blocks: a receive on an empty queue returns -1 with would-block. Open
// and AddPeer draw handles from one counter. Close erases the entry with its queues, so a test
// must read what it wants to see before then.
class FakeSockets final : public LorNetSocketApi {
public:
    // WouldBlock answers one read and is gone, while Close and Reset stay at the front, so later
    // reads get the same answer again.
    enum class Chunk { Data, WouldBlock, Close, Reset };
    struct Incoming {
        Chunk kind = Chunk::Data;
        std::vector<uint8_t> bytes;
    };
    struct Datagram {
        std::vector<uint8_t> bytes;
        uint32_t ip = 0;
        uint16_t port = 0;
    };
    struct Socket {
        bool stream = true;
        bool listening = false;
        bool writable = true;
        LorNetAddress local;
        LorNetAddress peer;
        std::deque<Incoming> in;
        // Bytes of successive sends joined together, so a message sent in pieces reads as one run.
        std::vector<uint8_t> out;
        // Bytes one send takes; -1 for all.
        int sendLimit = -1;
        // Tested before sendLimit: the send reports a reset and takes nothing.
        bool sendFails = false;
        std::deque<LorNetHandle> pending;
        std::deque<Datagram> datagrams;
        std::vector<Datagram> sent;
    };

    static constexpr uint32_t kLocalIp = 0x0100007F;

    explicit FakeSockets(bool signal = false) : m_hasSignal(signal) {}
    // Raises the signal, as the system does when a watched socket has news.
    void Raise() { m_raised = true; }
    // Receives, sends and readiness calls made so far.
    int asked = 0;

    // A peer waiting on the listening socket, from address ip.
    LorNetHandle AddPeer(LorNetHandle listener, uint32_t ip)
    {
        LorNetHandle handle = m_next++;
        // References into a std::map survive insertions, so this one stays good through the
        // lookups of the listener below. The peer is not added to m_opened, which lists only
        // sockets made by Open.
        Socket& socket = m_sockets[handle];
        socket.local = {kLocalIp, m_sockets[listener].local.port};
        socket.peer = {ip, 40000};
        m_sockets[listener].pending.push_back(handle);
        return handle;
    }
    // Throws for a closed or unknown handle, where the overrides' operator[] would create a
    // default socket. The reference holds until Close.
    Socket& Get(LorNetHandle handle) { return m_sockets.at(handle); }
    bool Has(LorNetHandle handle) const { return m_sockets.count(handle) != 0; }
    // The sockets opened, in order.
    const std::vector<LorNetHandle>& Opened() const { return m_opened; }
    LorNetHandle Listener() const
    {
        for (const auto& [handle, socket] : m_sockets) {
            if (socket.listening)
                return handle;
        }
        return kLorNetNoHandle;
    }
    // Counts only datagram sockets still open, in opening order. With nth = 1 the first match
    // compares 1 with 0 and leaves 0, so the second match is returned.
    LorNetHandle DatagramSocket(size_t nth = 0) const
    {
        for (LorNetHandle handle : m_opened) {
            auto found = m_sockets.find(handle);
            if (found != m_sockets.end() && !found->second.stream && nth-- == 0)
                return handle;
        }
        return kLorNetNoHandle;
    }
    static void Feed(Socket& socket, const std::vector<uint8_t>& bytes)
    {
        // An empty chunk would read as an orderly close.
        if (!bytes.empty())
            socket.in.push_back({Chunk::Data, bytes});
    }

    bool failAccept = false;
    bool failBind = false;
    int lookUps = 0;
    std::map<std::string, uint32_t> hosts;

    int Startup() override { return 1; }
    int Cleanup() override { return 1; }
    LorNetHandle Open(bool stream) override
    {
        LorNetHandle handle = m_next++;
        m_sockets[handle].stream = stream;
        m_opened.push_back(handle);
        return handle;
    }
    bool SetNonBlocking(LorNetHandle) override { return true; }
    bool SetOption(LorNetHandle, LorNetOption) override { return true; }
    bool Bind(LorNetHandle handle, const LorNetAddress& address) override
    {
        m_sockets[handle].local = address;
        return !failBind;
    }
    bool Listen(LorNetHandle handle, int) override
    {
        m_sockets[handle].listening = true;
        return true;
    }
    LorNetHandle Accept(LorNetHandle handle, LorNetAddress* peer) override
    {
        Socket& listener = m_sockets[handle];
        // With failAccept set the peer stays queued and can be accepted once the flag is cleared.
        if (failAccept || listener.pending.empty())
            return kLorNetNoHandle;
        LorNetHandle accepted = listener.pending.front();
        listener.pending.pop_front();
        *peer = m_sockets[accepted].peer;
        return accepted;
    }
    int Connect(LorNetHandle handle, const LorNetAddress& address) override
    {
        Socket& socket = m_sockets[handle];
        socket.peer = address;
        socket.local = {kLocalIp, 40001};
        // A connect is left pending, and the caller learns that it finished by polling for
        // writing. Clearing writable therefore holds the connection back.
        return kLorNetWouldBlock;
    }
    int Send(LorNetHandle handle, const uint8_t* bytes, uint32_t length, int* error) override
    {
        ++asked;
        Socket& socket = m_sockets[handle];
        if (socket.sendFails) {
            *error = kLorNetConnectionReset;
            return -1;
        }
        // The limit applies to each call, not to the total: 250 bytes under a limit of 100 go out
        // as 100, 100 and 50. A limit of 0 becomes would-block below.
        uint32_t take = socket.sendLimit < 0 ? length : std::min<uint32_t>(length, socket.sendLimit);
        if (take == 0) {
            *error = kLorNetWouldBlock;
            return -1;
        }
        socket.out.insert(socket.out.end(), bytes, bytes + take);
        return int(take);
    }
    int Receive(LorNetHandle handle, uint8_t* buffer, uint32_t capacity, bool peek,
                int* error) override
    {
        ++asked;
        Socket& socket = m_sockets[handle];
        if (socket.in.empty()) {
            *error = kLorNetWouldBlock;
            return -1;
        }
        // One read never crosses into the next chunk. Ten bytes read with a capacity of 4 come as
        // 4, 4 and 2, and the chunk leaves the queue with its last byte.
        Incoming& front = socket.in.front();
        switch (front.kind) {
        case Chunk::WouldBlock:
            if (!peek)
                socket.in.pop_front();
            *error = kLorNetWouldBlock;
            return -1;
        case Chunk::Close: return 0;
        case Chunk::Reset: *error = kLorNetConnectionReset; return -1;
        case Chunk::Data: break;
        }
        // An empty Data chunk put straight into the queue is dropped, even by a peek, and reads as
        // would-block; returning 0 for it would look like a close.
        if (front.bytes.empty()) {
            socket.in.pop_front();
            *error = kLorNetWouldBlock;
            return -1;
        }
        uint32_t take = std::min<uint32_t>(capacity, uint32_t(front.bytes.size()));
        std::memcpy(buffer, front.bytes.data(), take);
        if (!peek) {
            front.bytes.erase(front.bytes.begin(), front.bytes.begin() + take);
            if (front.bytes.empty())
                socket.in.pop_front();
        }
        return int(take);
    }
    int SendTo(LorNetHandle handle, const uint8_t* bytes, uint32_t length,
               const LorNetAddress& to) override
    {
        m_sockets[handle].sent.push_back({std::vector<uint8_t>(bytes, bytes + length), to.ip, to.port});
        return int(length);
    }
    int ReceiveFrom(LorNetHandle handle, uint8_t* buffer, uint32_t capacity, LorNetAddress* from,
                    int* error) override
    {
        ++asked;
        Socket& socket = m_sockets[handle];
        if (socket.datagrams.empty()) {
            *error = kLorNetWouldBlock;
            return -1;
        }
        Datagram datagram = std::move(socket.datagrams.front());
        // Removed before its size is checked, so a datagram too long for the buffer is lost and
        // the next call gets the one behind it.
        socket.datagrams.pop_front();
        if (datagram.bytes.size() > capacity) {
            *error = kLorNetMessageTooLong;
            return -1;
        }
        if (!datagram.bytes.empty())
            std::memcpy(buffer, datagram.bytes.data(), datagram.bytes.size());
        *from = {datagram.ip, datagram.port};
        return int(datagram.bytes.size());
    }
    int Poll(LorNetHandle handle, bool forWriting) override
    {
        ++asked;
        Socket& socket = m_sockets[handle];
        if (forWriting)
            return socket.writable ? 1 : 0;
        // A waiting Close or Reset counts as readable too, since the reader finds out about the
        // end by reading.
        return socket.listening ? !socket.pending.empty() : !socket.in.empty();
    }
    // The flag's address serves only as a non-null token; null says that there is no signal.
    void* OpenSignal() override { return m_hasSignal ? &m_raised : nullptr; }
    bool Watch(LorNetHandle, void*, bool) override { return true; }
    bool TakeSignal(void*) override
    {
        // Reading clears the flag, so several raises before one take count as one.
        const bool raised = m_raised;
        m_raised = false;
        return raised;
    }
    bool GetName(LorNetHandle handle, bool peer, LorNetAddress* address) override
    {
        Socket& socket = m_sockets[handle];
        *address = peer ? socket.peer : socket.local;
        return true;
    }
    bool Close(LorNetHandle handle) override { return m_sockets.erase(handle) == 1; }
    bool ParseAddress(const char* text, uint32_t* ip) override
    {
        // inet_addr cannot tell this address from its own failure value, and the fake refuses it
        // likewise.
        if (std::strcmp(text, "255.255.255.255") == 0)
            return false;
        return LorNetSocket::ParseDotted(text, ip);
    }
    uint32_t LookUpHost(const char* name) override
    {
        // Counts names that are not found as well, so a test can prove that no lookup was tried.
        ++lookUps;
        auto found = hosts.find(name);
        return found == hosts.end() ? 0 : found->second;
    }

private:
    bool m_hasSignal;
    bool m_raised = false;
    std::map<LorNetHandle, Socket> m_sockets;
    std::vector<LorNetHandle> m_opened;
    LorNetHandle m_next = 100;
};
