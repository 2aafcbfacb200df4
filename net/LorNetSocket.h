// The network access of one endpoint: one non-blocking TCP socket and one non-blocking UDP
// socket over the socket calls of LorNetSocketApi. Address texts are dotted IPv4 of at most
// 15 characters; callers give buffers of kLorNetAddressText bytes.
#pragma once

#include <cstdint>

#include "net/LorNetSocketApi.h"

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
    explicit LorNetSocket(LorNetSocketApi& api) : m_api(api) {}
    LorNetSocket(const LorNetSocket&) = delete;
    LorNetSocket& operator=(const LorNetSocket&) = delete;
    ~LorNetSocket() { Close(); }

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
    bool CloseOne(LorNetHandle& handle);

    LorNetSocketApi& m_api;
    LorNetHandle m_tcp = kLorNetNoHandle;
    LorNetHandle m_udp = kLorNetNoHandle;
    int32_t m_tcpPort = 0;
    int32_t m_udpPort = 0;
};
