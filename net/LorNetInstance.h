// One library instance (one per networking script object): its players and servers, the
// identifier counter that its servers' connections and sessions draw from, and its statistics.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "net/LorNetObject.h"
#include "net/LorNetStats.h"

class LorNetConnection;
class LorNetLibrary;
class LorNetPlayer;
class LorNetServer;

class LorNetInstance : public LorNetObject {
public:
    explicit LorNetInstance(LorNetLibrary& root);
    // Destroys the players, then the servers, then leaves the root.
    ~LorNetInstance() override;

    LorNetLibrary& GetRoot() const { return m_root; }
    LorNetStats& GetStats() { return m_stats; }

    // A player that starts connecting to host:port; none when memory runs out.
    LorNetPlayer* Connect(const char* host, int32_t port, const char* name);
    // A server listening on port P with its datagrams on P + 1; none when either socket cannot
    // be bound.
    LorNetServer* HostServer(int32_t port);

    int GetPlayerCount() const { return int(m_players.size()); }
    int GetServerCount() const { return int(m_servers.size()); }
    LorNetPlayer* GetPlayer(int index) const;
    LorNetServer* GetServer(int index) const;

    // The next identifier, skipping 0 and those still held; HoldId and ReleaseId keep the set.
    uint32_t NextId();
    void ReleaseId(uint32_t id) { m_heldIds.erase(id); }

    // One service pass over this instance's endpoints.
    void Service();
    // Sends what every player and connection has queued.
    void Flush();
    // Nothing for a pass to do, for every player and server, before the sockets' signal rises.
    bool IsIdle() const;

    // In-process hand-over: the player with an id, the server holding a connection with an id.
    LorNetPlayer* FindPlayer(uint32_t id) const;
    LorNetConnection* FindConnection(uint32_t id) const;

    void Add(LorNetPlayer* player) { m_players.push_back(player); }
    void Add(LorNetServer* server) { m_servers.push_back(server); }
    void Remove(LorNetPlayer* player);
    void Remove(LorNetServer* server);

private:
    LorNetLibrary& m_root;
    uint32_t m_lastId = 0;
    std::unordered_set<uint32_t> m_heldIds;
    std::vector<LorNetPlayer*> m_players;
    std::vector<LorNetServer*> m_servers;
    LorNetStats m_stats;
};
