// A listening server of one library instance: TCP connections accepted on port P, datagrams on
// P + 1 through one socket shared by every connection, and the sessions its clients make.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/LorNetMessage.h"
#include "net/LorNetObject.h"
#include "net/LorNetSocket.h"
#include "net/LorNetStats.h"
#include "net/LorNetWire.h"

class LorNetConnection;
class LorNetInstance;
class LorNetLibrary;
class LorNetSession;

class LorNetServer : public LorNetObject {
public:
    LorNetServer(LorNetInstance& instance, int32_t port);
    // Destroys the sessions (their members leave), then the connections.
    ~LorNetServer() override;

    bool IsListening() const { return m_listening; }
    // Accepts at most one connection and reads the waiting datagrams; false when a callback
    // left the server unregistered.
    bool Service();
    // The pass over the connections: each serviced, the dead destroyed.
    void ServiceConnections();
    // Nothing for a pass to do, for the server and its connections, before the sockets'
    // signal rises.
    bool IsIdle() const;

    void SetMotd(const char* text) { m_motd = text; }
    const std::string& GetMotd() const { return m_motd; }
    // A message from the server to every connection, over TCP or as datagrams.
    void SendToAll(const uint8_t* bytes, uint32_t count, uint16_t tag);
    void BlastToAll(const uint8_t* bytes, uint32_t count, uint16_t tag);
    // A Delivery datagram to a client: handed over when a player of this instance has the
    // target id, else sent to ip. The count sent (0 when handed over, -1 on failure).
    int SendDatagram(const LorNetFields& fields, uint32_t ip);
    // A datagram from a client of this process, handled at once; false when the server is no
    // longer registered afterwards.
    bool DeliverDatagram(const uint8_t* bytes, uint32_t length, uint32_t source);

    int GetConnectionCount() const { return int(m_connections.size()); }
    LorNetConnection* GetConnection(int index) const;
    int GetSessionCount() const { return int(m_sessions.size()); }
    LorNetSession* GetSession(int index) const;
    LorNetConnection* FindConnection(uint32_t id) const;
    LorNetSession* FindSession(const LorNetText& name) const;
    int32_t GetPort() const { return m_port; }
    const char* GetLocalAddress() const { return m_localAddress; }

    LorNetInstance& GetInstance() const { return m_instance; }
    LorNetLibrary& GetRoot() const { return m_root; }
    LorNetStats& GetStats() { return m_stats; }

    void Add(LorNetConnection* connection);
    void Remove(LorNetConnection* connection);
    void Add(LorNetSession* session) { m_sessions.push_back(session); }
    void Remove(LorNetSession* session);

private:
    bool HandleDatagram(const uint8_t* bytes, uint32_t length, uint32_t source);
    // The connection that sent a datagram: the one with the sender id whose peer is the source.
    LorNetConnection* Sender(uint32_t id, uint32_t source) const;

    LorNetInstance& m_instance;
    LorNetLibrary& m_root;
    std::string m_motd = "LorAPI Version 1.22";
    int32_t m_port;
    char m_localAddress[kLorNetAddressText] = "";
    LorNetSocket m_socket;
    bool m_listening = false;
    std::vector<LorNetConnection*> m_connections;
    std::unordered_map<uint32_t, LorNetConnection*> m_connectionsById;
    std::vector<LorNetSession*> m_sessions;
    uint8_t m_area[4096];
    LorNetMessage m_scratch;
    LorNetStats m_stats;
};
