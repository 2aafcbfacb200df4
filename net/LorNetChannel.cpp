/*
 * Turns a client's joins, leaves and messages into encoded requests on its player's queue, and
 * keeps the members it knows in a session. A channel queues its join when built and its leave when
 * destroyed. It owns its users, and a user takes itself off the channel's list when destroyed, so
 * the channel must outlive them. Datagrams skip the queue and go through the player's
 * RouteDatagram, counted as traffic only when the result is positive.
 */
#include "net/LorNetChannel.h"

#include <algorithm>

#include "net/LorNetLibrary.h"
#include "net/LorNetLimits.h"
#include "net/LorNetPlayer.h"
#include "net/LorNetSocket.h"

LorNetChannel::LorNetChannel(LorNetPlayer& player, const char* name)
    : m_player(player), m_name(name)
{
    if (!m_name.empty()) {
        LorNetFields request;
        request.text = LorNetTextOf(m_name);
        m_player.Queue(LorNetEncodePayload(LorNetKind::JoinRequest, request));
    }
    m_player.Add(this);
    m_player.GetRoot().Enlist(this);
}

LorNetChannel::~LorNetChannel()
{
    LorNetLibrary& root = m_player.GetRoot();
    root.Notify(&LorNetCallbacks::onSignedOff, &m_player, this);
    // The callback runs while the channel still has its id and users. If the channel is no longer
    // registered afterwards, the remaining steps are skipped.
    if (!root.IsRegistered(this))
        return;
    LorNetFields request;
    request.session = m_id;
    m_player.Queue(LorNetEncodePayload(LorNetKind::LeaveRequest, request));
    m_player.Remove(this);
    // Each deleted user removes itself from m_users through Remove, so the front changes every
    // turn and the loop ends.
    while (!m_users.empty())
        delete m_users.front();
    root.Delist(this);
}

LorNetUser* LorNetChannel::GetUser(int index) const
{
    return index >= 0 && index < int(m_users.size()) ? m_users[size_t(index)] : nullptr;
}

LorNetUser* LorNetChannel::FindUser(uint32_t id) const
{
    for (LorNetUser* user : m_users) {
        if (user->GetId() == id)
            return user;
    }
    return nullptr;
}

LorNetUser* LorNetChannel::Announce(uint32_t id, const LorNetText& name,
                                    const LorNetText& address)
{
    // A known id keeps its record, so pointers to the user stay good: announcing id 7 twice leaves
    // one user with the later name and address.
    if (LorNetUser* user = FindUser(id)) {
        user->SetName(name.ToString());
        user->SetAddress(address);
        return user;
    }
    auto* user = new LorNetUser(*this, id, name.ToString(), address);
    m_users.push_back(user);
    return user;
}

void LorNetChannel::SetMaster(uint32_t id)
{
    if (LorNetUser* user = FindUser(id))
        m_master = user;
}

void LorNetChannel::Remove(LorNetUser* user)
{
    m_users.erase(std::remove(m_users.begin(), m_users.end(), user), m_users.end());
    if (m_master == user)
        m_master = nullptr;
}

bool LorNetChannel::IsMaster() const
{
    // The master is a user record and this client a player, so they are matched by id; with no
    // master known the answer is false.
    return m_master && m_master->GetId() == m_player.GetId();
}

void LorNetChannel::Send(const uint8_t* bytes, uint32_t count, uint16_t tag)
{
    if (count == 0 || count > kLorNetMaxTextCount)
        return;
    LorNetFields fields;
    fields.tag = tag;
    fields.session = m_id;
    fields.text = {bytes, count};
    m_player.Queue(LorNetEncodePayload(LorNetKind::SessionMessage, fields));
}

void LorNetChannel::SendDatagram(const uint8_t* bytes, uint32_t count, uint16_t tag)
{
    uint32_t server = m_player.GetServerIp();
    if (!m_player.GetServerAddress())
        return;
    LorNetFields fields;
    fields.tag = tag;
    fields.session = m_id;
    // The sender has to be named here; over TCP the server's connection fills in its own id while
    // relaying.
    fields.sender = m_player.GetId();
    fields.text = {bytes, count};
    int sent = m_player.RouteDatagram(LorNetKind::DeliveryDatagram, fields, server);
    if (sent > 0)
        m_player.GetTraffic().Out(sent);
}

LorNetUser::LorNetUser(LorNetChannel& channel, uint32_t id, std::string name,
                       const LorNetText& address)
    : m_channel(channel), m_id(id), m_name(std::move(name))
{
    SetAddress(address);
    m_channel.GetPlayer().GetRoot().Enlist(this);
}

LorNetUser::~LorNetUser()
{
    m_channel.Remove(this);
    m_channel.GetPlayer().GetRoot().Delist(this);
}

void LorNetUser::SetAddress(const LorNetText& address)
{
    m_address = address.ToString();
    // A member on the server's own machine is reached at the server's address.
    const char* server = m_channel.GetPlayer().GetServerAddress();
    if (server && m_address == "127.0.0.1")
        m_address = server;
    // ParseDotted gets a C string, which ends at the first NUL; the size comparison refuses an
    // address with more bytes behind one. The 0 then stops SendDatagram.
    if (!LorNetSocket::ParseDotted(m_address.c_str(), &m_ip) || m_address.size() != std::strlen(m_address.c_str()))
        m_ip = 0;
}

void LorNetUser::Send(const uint8_t* bytes, uint32_t count, uint16_t tag)
{
    if (count == 0 || count > kLorNetMaxTextCount)
        return;
    LorNetFields fields;
    fields.tag = tag;
    fields.session = m_channel.GetId();
    // The server looks the target up among the session's members and drops the message when it is
    // not there.
    fields.target = m_id;
    fields.text = {bytes, count};
    m_channel.GetPlayer().Queue(LorNetEncodePayload(LorNetKind::UserMessage, fields));
}

void LorNetUser::SendDatagram(const uint8_t* bytes, uint32_t count, uint16_t tag)
{
    // An address that is not dotted IPv4 is never looked up.
    if (m_ip == 0)
        return;
    LorNetPlayer& player = m_channel.GetPlayer();
    LorNetFields fields;
    fields.tag = tag;
    fields.session = m_channel.GetId();
    fields.sender = player.GetId();
    fields.target = m_id;
    fields.text = {bytes, count};
    int sent = player.RouteDatagram(LorNetKind::DeliveryDatagram, fields, m_ip);
    if (sent > 0)
        player.GetTraffic().Out(sent);
}
