// The network access of one endpoint: one non-blocking TCP socket and one non-blocking UDP
// socket over the socket calls of LorNetSocketApi. Address texts are dotted IPv4 of at most
// 15 characters; callers give buffers of kLorNetAddressText bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "net/LorNetSocketApi.h"
#include "net/LorNetSocketSet.h"

constexpr int kLorNetAddressText = 17;

// What one stream receive found.
enum class LorNetReceive {
    Data,
    // Nothing waits.
    Empty,
    // The peer closed its side.
    Closed,
    Failed,
};

class LorNetSocket {
public:
    // A socket of its own, asked on every call.
    explicit LorNetSocket(LorNetSocketApi& api) : m_api(api) {}
    // A socket of a library root's set, quiet while it has no news (LorNetSocketSet).
    explicit LorNetSocket(LorNetSocketSet& set) : m_api(set.GetApi()), m_set(&set) { set.Add(this); }
    LorNetSocket(const LorNetSocket&) = delete;
    LorNetSocket& operator=(const LorNetSocket&) = delete;
    ~LorNetSocket()
    {
        Close();
        if (m_set)
            m_set->Remove(this);
    }

    // 1, or -1 when the socket cannot be made non-blocking or the connect reports an error
    // (would-block included: completion shows later in IsAlive).
    int Connect(const char* host, int32_t port);
    // 1, or -1 when bind or listen fails.
    int Listen(int32_t port);
    // Accepts one pending connection of the listening socket into this one's TCP endpoint.
    bool Accept(LorNetSocket& listener);
    // UDP: 1, or -1 when the socket cannot be opened, bound or made non-blocking.
    int OpenDatagram(int32_t port);

    // Count sent, or -1 (would-block included); *error tells which.
    int Send(const uint8_t* bytes, int32_t length, int* error = nullptr);
    // Count received, or 0 when nothing waits or the peer has closed, or -1 on another error.
    int Receive(uint8_t* buffer, int32_t capacity, LorNetReceive* what = nullptr);
    // UDP: one datagram to the host at this socket's own datagram port.
    int SendDatagram(const uint8_t* bytes, int32_t length, const char* host);
    int SendDatagramTo(const uint8_t* bytes, int32_t length, uint32_t ip);
    // UDP: count received, 0 when nothing waits, -1 on another error; the sender's address.
    int ReceiveDatagram(uint8_t* buffer, int32_t capacity, uint32_t* from);

    bool IsReadable();
    // Writable, and a peek finds data or only would-block.
    bool IsAlive();
    bool HasData();

    // Known to have nothing to read or no connection to take, no room to send, no datagram:
    // nothing changes for it before the set's signal rises. A socket that is not open is quiet.
    bool IsReadQuiet() const { return m_tcp == kLorNetNoHandle || (m_quiet & kQuietRead); }
    bool IsWriteQuiet() const { return m_tcp == kLorNetNoHandle || (m_quiet & kQuietWrite); }
    bool IsDatagramQuiet() const { return m_udp == kLorNetNoHandle || (m_quiet & kQuietDatagram); }
    // The set's readiness call: an entry for each quiet socket, and what it found.
    void AddQuietEntries(std::vector<LorNetPollEntry>& entries, std::vector<LorNetSocket*>& owners);
    void TakeReadiness(const LorNetPollEntry& entry, bool asked);
    void Unquiet() { m_quiet = 0; }

    // 1 with the dotted text, or 0.
    int GetLocalAddress(char* text);
    int GetPeerAddress(char* text);
    // The addresses as numbers (0 when unknown).
    uint32_t GetLocalIp();
    uint32_t GetPeerIp();
    int32_t GetPort() const { return m_tcpPort; }
    LorNetHandle GetHandle() const { return m_tcp; }

    // 1 when both sockets closed (or were not open), else -1.
    int Close();

    // The address of a host text: "" is 0, dotted texts and "255.255.255.255" parse, other
    // names are looked up (0 when that fails).
    static uint32_t ResolveHost(LorNetSocketApi& api, const char* host);
    // Strict dotted IPv4 (four decimal parts of at most 255): the only form taken from a peer.
    static bool ParseDotted(const char* text, uint32_t* ip);
    static void FormatAddress(uint32_t ip, char* text);

private:
    enum : uint8_t { kQuietRead = 1, kQuietWrite = 2, kQuietDatagram = 4 };

    bool CloseOne(LorNetHandle& handle);
    void NoteActivity()
    {
        if (m_set)
            m_set->NoteActivity();
    }
    // A socket just opened raises the set's signal and is not quiet; writes: room to send and
    // a completed connect raise it too.
    void Watch(LorNetHandle handle, uint8_t bits, bool writes);
    // Room to send raises the signal only while a send waits for it (or a connect for its
    // end): the system would otherwise keep that news and raise the signal at every other.
    void WatchWrites(bool on);
    void Quiet(uint8_t bits)
    {
        if (!m_set || !m_set->GetSignal())
            return;
        m_quiet |= bits;
        if (bits & kQuietWrite)
            WatchWrites(true);
    }

    LorNetSocketApi& m_api;
    LorNetSocketSet* m_set = nullptr;
    uint8_t m_quiet = 0;
    bool m_watchingWrites = false;
    LorNetHandle m_tcp = kLorNetNoHandle;
    LorNetHandle m_udp = kLorNetNoHandle;
    int32_t m_tcpPort = 0;
    int32_t m_udpPort = 0;
};
