// The client side of the protocol: one connection of one library instance to one server, with
// its datagram socket on the server's port + 1 and the channels it has asked to join.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/LorNetObject.h"
#include "net/LorNetStats.h"
#include "net/LorNetStream.h"

class LorNetChannel;
class LorNetInstance;
class LorNetLibrary;

class LorNetPlayer : public LorNetObject {
public:
    LorNetPlayer(LorNetInstance& instance, const char* host, int32_t port, const char* name);
    // Raises OnDisconnected, then destroys every channel.
    ~LorNetPlayer() override;

    // One pass; false when the player is dead.
    bool Service();
    // Sends what is queued, as the pass would.
    void Flush();
    // Nothing for a pass to do before the sockets' signal rises.
    bool IsIdle() const;

    // A channel for that session name, whose making sends the join request.
    LorNetChannel* Join(const char* sessionName);
    // A message to the server, over TCP or as a datagram.
    void Send(const uint8_t* bytes, uint32_t count, uint16_t tag);
    void SendDatagram(const uint8_t* bytes, uint32_t count, uint16_t tag);
    // Builds a datagram and hands it to an endpoint of this process or sends it to ip; the
    // count sent (0 when handed over).
    int RouteDatagram(LorNetKind kind, const LorNetFields& fields, uint32_t ip);
    // A datagram from an endpoint of this process, handled at once; false when the player is
    // no longer registered afterwards.
    bool DeliverDatagram(const uint8_t* bytes, uint32_t length, uint32_t source);

    // The address texts, read once while connected; null before.
    const char* GetLocalAddress();
    const char* GetServerAddress();
    uint32_t GetServerIp();

    bool IsConnected() const { return m_connected; }
    uint32_t GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    int32_t GetPort() const { return m_port; }
    const std::string& GetWelcomeText() const { return m_welcomeText; }
    int GetChannelCount() const { return int(m_channels.size()); }
    LorNetChannel* GetChannel(int index) const;

    LorNetInstance& GetInstance() const { return m_instance; }
    LorNetLibrary& GetRoot() const { return m_root; }
    LorNetStats& GetStats() { return m_stats; }
    LorNetTraffic GetTraffic();

    void Queue(const LorNetPayload& payload) { m_stream.Queue(payload); }
    void Add(LorNetChannel* channel) { m_channels.push_back(channel); }
    void Remove(LorNetChannel* channel);

private:
    bool Handle(const LorNetParsed& message);
    bool HandleDatagram(const uint8_t* bytes, uint32_t length, uint32_t source);
    LorNetChannel* FindChannel(uint32_t id) const;
    bool ReadAddresses();

    LorNetInstance& m_instance;
    LorNetLibrary& m_root;
    bool m_connected = false;
    std::string m_welcomeText = " ";
    bool m_addressesRead = false;
    char m_localAddress[kLorNetAddressText] = "";
    char m_serverAddress[kLorNetAddressText] = "";
    uint32_t m_localIp = 0;
    uint32_t m_serverIp = 0;
    uint32_t m_id = 0;
    std::string m_name;
    int32_t m_port;
    std::vector<LorNetChannel*> m_channels;
    LorNetStream m_stream;
    uint8_t m_area[4096];
    LorNetMessage m_scratch;
    LorNetStats m_stats;
};
