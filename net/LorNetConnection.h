// The server's side of one client: the welcome handshake with its time limit, the client's
// requests, and the connection's own send queue. Its datagrams go through the server's socket.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net/LorNetIdList.h"
#include "net/LorNetObject.h"
#include "net/LorNetStats.h"
#include "net/LorNetStream.h"

class LorNetServer;
class LorNetSession;

class LorNetConnection : public LorNetObject {
public:
    // Takes the next id of the server's instance and joins the server's list.
    LorNetConnection(LorNetServer& server, std::unique_ptr<LorNetSocket> socket);
    // Raises OnDeadConnection, then leaves every session (destroying those it empties).
    ~LorNetConnection() override;

    // One pass; false when the connection is dead.
    bool Service();
    // Sends what is queued, as the pass would.
    void Flush();
    // Welcomed, and nothing for a pass to do before the sockets' signal rises.
    bool IsIdle() const { return m_welcomed && m_stream.IsIdle(); }

    // A message from the server to this client, over TCP or as a datagram.
    void Send(const uint8_t* bytes, uint32_t count, uint16_t tag);
    void SendDatagram(const uint8_t* bytes, uint32_t count, uint16_t tag);
    // Leaves the session at that index of this connection's list.
    void LeaveSession(int index);

    uint32_t GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    uint16_t GetVersion() const { return m_version; }
    const char* GetPeerAddress() const { return m_peerAddress; }
    uint32_t GetPeerIp() const { return m_peerIp; }
    // This end of the TCP connection, the source of datagrams handed over to its client.
    uint32_t GetLocalIp() const { return m_localIp; }
    bool IsWelcomed() const { return m_welcomed; }
    LorNetServer& GetServer() const { return m_server; }
    int GetSessionCount() const { return int(m_sessions.GetCount()); }
    LorNetSession* GetSession(int index) const { return m_sessions.At(index); }
    LorNetIdList<LorNetSession>& GetSessions() { return m_sessions; }
    LorNetStats& GetStats() { return m_stats; }
    LorNetTraffic GetTraffic();

    // Queues one message for this client.
    void Queue(const LorNetPayload& payload) { m_stream.Queue(payload); }

private:
    // Acts on one complete request; false when the connection must die.
    bool Handle(const LorNetParsed& request);
    void Relay(const LorNetParsed& request);
    void Join(const LorNetText& name);
    void Leave(LorNetSession* session);

    LorNetServer& m_server;
    uint32_t m_id;
    LorNetIdList<LorNetSession> m_sessions;
    bool m_welcomed = false;
    bool m_held = false;  // since its Hello, until the script layer lets its requests go on
    char m_peerAddress[kLorNetAddressText] = "0.0.0.0";
    uint32_t m_peerIp = 0;
    uint32_t m_localIp = 0;
    uint16_t m_version = 0;
    std::string m_name = " ";
    LorNetStream m_stream;
    LorNetStats m_stats;
};
