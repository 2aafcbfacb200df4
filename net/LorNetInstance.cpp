/*
 * Holds the players and servers of one instance, hands out ids and drives the endpoints' passes.
 * An endpoint whose pass fails is deleted here, and the lists shrink through Remove, so the loops
 * rely on a destroyed endpoint taking itself off its list.
 */
#include "net/LorNetInstance.h"

#include <algorithm>
#include <new>

#include "net/LorNetConnection.h"
#include "net/LorNetLibrary.h"
#include "net/LorNetPlayer.h"
#include "net/LorNetServer.h"

LorNetInstance::LorNetInstance(LorNetLibrary& root) : m_root(root), m_stats(root.Now())
{
    m_root.Enlist(this);
}

LorNetInstance::~LorNetInstance()
{
    while (!m_players.empty())
        delete m_players.front();
    while (!m_servers.empty())
        delete m_servers.front();
    m_root.Delist(this);
    m_root.Unlink(this);
}

LorNetPlayer* LorNetInstance::Connect(const char* host, int32_t port, const char* name)
{
    return new (std::nothrow) LorNetPlayer(*this, host, port, name);
}

LorNetServer* LorNetInstance::HostServer(int32_t port)
{
    auto* server = new (std::nothrow) LorNetServer(*this, port);
    // The constructor cannot return a failure, so the server is asked afterwards whether it
    // listens.
    if (server && !server->IsListening()) {
        delete server;
        return nullptr;
    }
    return server;
}

LorNetPlayer* LorNetInstance::GetPlayer(int index) const
{
    return index >= 0 && index < int(m_players.size()) ? m_players[size_t(index)] : nullptr;
}

LorNetServer* LorNetInstance::GetServer(int index) const
{
    return index >= 0 && index < int(m_servers.size()) ? m_servers[size_t(index)] : nullptr;
}

uint32_t LorNetInstance::NextId()
{
    // After 4294967295 the counter wraps to 0, which is skipped; with 1 and 2 still held, the next
    // id is then 3.
    do {
        ++m_lastId;
    } while (m_lastId == 0 || m_heldIds.count(m_lastId));
    m_heldIds.insert(m_lastId);
    return m_lastId;
}

void LorNetInstance::Remove(LorNetPlayer* player)
{
    m_players.erase(std::remove(m_players.begin(), m_players.end(), player), m_players.end());
}

void LorNetInstance::Remove(LorNetServer* server)
{
    m_servers.erase(std::remove(m_servers.begin(), m_servers.end(), server), m_servers.end());
}

LorNetPlayer* LorNetInstance::FindPlayer(uint32_t id) const
{
    // NextId never hands out 0, so 0 names no player and is not searched for.
    if (id == 0)
        return nullptr;
    for (LorNetPlayer* player : m_players) {
        if (player->GetId() == id)
            return player;
    }
    return nullptr;
}

LorNetConnection* LorNetInstance::FindConnection(uint32_t id) const
{
    for (LorNetServer* server : m_servers) {
        if (LorNetConnection* connection = server->FindConnection(id))
            return connection;
    }
    return nullptr;
}

bool LorNetInstance::IsIdle() const
{
    for (const LorNetPlayer* player : m_players) {
        if (!player->IsIdle())
            return false;
    }
    for (const LorNetServer* server : m_servers) {
        if (!server->IsIdle())
            return false;
    }
    return true;
}

void LorNetInstance::Flush()
{
    for (LorNetPlayer* player : m_players)
        player->Flush();
    for (LorNetServer* server : m_servers) {
        for (int i = 0; i < server->GetConnectionCount(); ++i)
            server->GetConnection(i)->Flush();
    }
}

void LorNetInstance::Service()
{
    // Players: the next one is taken before the current one is serviced.
    for (size_t i = 0; i < m_players.size();) {
        LorNetPlayer* player = m_players[i];
        // The index moves on only when the player stays: with three players, deleting the one at 1
        // moves the last from 2 to 1, where the next turn finds it. A player already unregistered
        // during its own pass is not deleted again.
        if (player->Service()) {
            player->GetStats().Tick(m_root.Now());
            ++i;
        } else if (m_root.IsRegistered(player)) {
            delete player;
        }
    }
    for (size_t i = 0; i < m_servers.size();) {
        LorNetServer* server = m_servers[i];
        if (!server->Service()) {
            // The remaining servers wait for the next pass.
            if (m_root.IsRegistered(server))
                delete server;
            break;
        }
        server->GetStats().Tick(m_root.Now());
        // Connections get their turn only after the server's own pass has succeeded.
        server->ServiceConnections();
        ++i;
    }
    // Reached even when a failed server cut the loop short.
    m_stats.Tick(m_root.Now());
}
