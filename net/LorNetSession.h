// A named group of a server's connections: members in joining order, the first being the
// master. Joining and leaving tell every member who came and went.
#pragma once

#include <cstdint>
#include <string>

#include "net/LorNetIdList.h"
#include "net/LorNetObject.h"
#include "net/LorNetWire.h"

class LorNetConnection;
class LorNetServer;

class LorNetSession : public LorNetObject {
public:
    // A session of that name made by creator, who joins it; none when a callback left the new
    // session unregistered.
    static LorNetSession* Create(LorNetServer& server, const LorNetText& name,
                                 LorNetConnection& creator);
    // Every member leaves, then OnSessionDestroyed.
    ~LorNetSession() override;

    // False when the session is no longer registered after its callback.
    bool Join(LorNetConnection& connection);
    bool Leave(LorNetConnection& connection);
    // The member at that index leaves; the session is destroyed when that empties it.
    void RemoveMember(int index);

    // A message from the server to every member, over TCP or as datagrams.
    void Send(const uint8_t* bytes, uint32_t count, uint16_t tag);
    void SendDatagram(const uint8_t* bytes, uint32_t count, uint16_t tag);

    uint32_t GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    int GetMemberCount() const { return int(m_members.GetCount()); }
    LorNetConnection* GetMember(int index) const { return m_members.At(index); }
    LorNetConnection* GetMaster() const { return m_members.At(0); }
    const LorNetIdList<LorNetConnection>& GetMembers() const { return m_members; }
    LorNetServer& GetServer() const { return m_server; }

private:
    LorNetSession(LorNetServer& server, const LorNetText& name);

    LorNetServer& m_server;
    uint32_t m_id;
    std::string m_name;
    LorNetIdList<LorNetConnection> m_members;
};
