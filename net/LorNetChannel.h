// A client's view of one session it asked to join (a channel) and of the members it knows in it
// (users). The channel's id is the session id from the server's Joined, 0 until then.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/LorNetObject.h"
#include "net/LorNetWire.h"

class LorNetPlayer;
class LorNetUser;

class LorNetChannel : public LorNetObject {
public:
    // Queues the join request and joins the player's list.
    LorNetChannel(LorNetPlayer& player, const char* name);
    // Raises OnSignedOff, then queues the leave request and destroys every user.
    ~LorNetChannel() override;

    // A message to every other member (relayed by the server), over TCP or as a datagram.
    void Send(const uint8_t* bytes, uint32_t count, uint16_t tag);
    void SendDatagram(const uint8_t* bytes, uint32_t count, uint16_t tag);
    bool IsMaster() const;

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    const std::string& GetName() const { return m_name; }
    LorNetPlayer& GetPlayer() const { return m_player; }
    LorNetUser* GetMaster() const { return m_master; }
    int GetUserCount() const { return int(m_users.size()); }
    LorNetUser* GetUser(int index) const;
    LorNetUser* FindUser(uint32_t id) const;

    // The user of an announced member: a new record, or the one already held for its id.
    LorNetUser* Announce(uint32_t id, const LorNetText& name, const LorNetText& address);
    // The master becomes the user with that id, when there is one.
    void SetMaster(uint32_t id);
    void Remove(LorNetUser* user);

private:
    LorNetPlayer& m_player;
    uint32_t m_id = 0;
    std::string m_name;
    std::vector<LorNetUser*> m_users;
    LorNetUser* m_master = nullptr;
};

class LorNetUser : public LorNetObject {
public:
    LorNetUser(LorNetChannel& channel, uint32_t id, std::string name, const LorNetText& address);
    ~LorNetUser() override;

    // A message to this member: relayed by the server, or a datagram straight to its address.
    void Send(const uint8_t* bytes, uint32_t count, uint16_t tag);
    void SendDatagram(const uint8_t* bytes, uint32_t count, uint16_t tag);

    void SetName(std::string name) { m_name = std::move(name); }
    void SetAddress(const LorNetText& address);
    uint32_t GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetAddress() const { return m_address; }
    // The address as a number; 0 when it is not dotted IPv4 (nothing is sent there).
    uint32_t GetIp() const { return m_ip; }
    LorNetChannel& GetChannel() const { return m_channel; }

private:
    LorNetChannel& m_channel;
    uint32_t m_id;
    std::string m_name;
    std::string m_address;
    uint32_t m_ip = 0;
};
