/*
 * Runs one client connection, from connecting through the handshake to the traffic of its
 * channels. Service takes at most one stream message per pass, drains the send queue and then
 * reads a bounded number of datagrams. Stream messages go through Handle and datagrams through
 * HandleDatagram, and both report to the script layer with Notify. A callback may destroy
 * channels, users or the player itself, so registration with the root is tested after callbacks.
 * The id that Welcome brings opens the datagram path, which ignores input until then.
 */
#include "net/LorNetPlayer.h"

#include <algorithm>
#include <memory>

#include "net/LorNetChannel.h"
#include "net/LorNetConnection.h"
#include "net/LorNetInstance.h"
#include "net/LorNetLibrary.h"
#include "net/LorNetLimits.h"
#include "net/LorNetServer.h"

LorNetPlayer::LorNetPlayer(LorNetInstance& instance, const char* host, int32_t port,
                           const char* name)
    : m_instance(instance), m_root(instance.GetRoot()), m_name(name ? name : ""), m_port(port),
      m_stream(std::make_unique<LorNetSocket>(instance.GetRoot().GetSocketSet()),
               LorNetDirection::ToClient),
      m_stats(instance.GetRoot().Now())
{
    LorNetSocket& socket = m_stream.GetSocket();
    // Datagrams use the port after the stream's: a player for port 5000 opens 5001.
    socket.OpenDatagram(port + 1);
    socket.Connect(host ? host : "", port);
    // Joins the instance's list and the root's register only after both sockets have been asked to
    // open; the destructor undoes the two in the same order.
    m_instance.Add(this);
    m_root.Enlist(this);
}

LorNetPlayer::~LorNetPlayer()
{
    // Raised first, while the channels and the registration still exist for the callback to look
    // at.
    m_root.Notify(&LorNetCallbacks::onDisconnected, this);
    // The callback can lead to the player being taken off the register; the lists are then left
    // alone.
    if (!m_root.IsRegistered(this))
        return;
    while (!m_channels.empty()) {
        LorNetChannel* channel = m_channels.front();
        delete channel;
        // The channel is erased here only if its own destructor has not done so, which keeps the
        // loop advancing either way. The pointer is compared, not followed.
        if (!m_channels.empty() && m_channels.front() == channel)
            m_channels.erase(m_channels.begin());
    }
    m_instance.Remove(this);
    m_root.Delist(this);
}

LorNetChannel* LorNetPlayer::GetChannel(int index) const
{
    return index >= 0 && index < int(m_channels.size()) ? m_channels[size_t(index)] : nullptr;
}

void LorNetPlayer::Remove(LorNetChannel* channel)
{
    m_channels.erase(std::remove(m_channels.begin(), m_channels.end(), channel), m_channels.end());
}

LorNetTraffic LorNetPlayer::GetTraffic()
{
    // Bytes count for the player and for its instance; the third place stays null.
    return {{&m_stats, &m_instance.GetStats(), nullptr}};
}

bool LorNetPlayer::ReadAddresses()
{
    // Before the connection is up nothing is stored, so a later call tries again. Once read, the
    // values are kept and still answer after the socket has closed.
    if (!m_addressesRead && m_connected) {
        LorNetSocket& socket = m_stream.GetSocket();
        socket.GetLocalAddress(m_localAddress);
        socket.GetPeerAddress(m_serverAddress);
        m_localIp = socket.GetLocalIp();
        m_serverIp = socket.GetPeerIp();
        m_addressesRead = true;
    }
    return m_addressesRead;
}

const char* LorNetPlayer::GetLocalAddress()
{
    return ReadAddresses() ? m_localAddress : nullptr;
}

const char* LorNetPlayer::GetServerAddress()
{
    return ReadAddresses() ? m_serverAddress : nullptr;
}

uint32_t LorNetPlayer::GetServerIp()
{
    return ReadAddresses() ? m_serverIp : 0;
}

bool LorNetPlayer::Service()
{
    LorNetSocket& socket = m_stream.GetSocket();
    // Once set, the flag is not cleared by later passes; from then on the loss of the connection
    // shows through the stream.
    if (!m_connected)
        m_connected = socket.IsAlive();
    if (m_connected) {
        LorNetTraffic traffic = GetTraffic();
        LorNetParsed message;
        LorNetCut cut = m_stream.Receive(traffic, message);
        if (cut == LorNetCut::Invalid)
            return false;
        if (cut == LorNetCut::Complete) {
            // While the script layer takes no events, the message is not popped: it stays at the
            // front of the stream and is cut again in the next pass.
            if (m_root.CanHandle()) {
                // The message is handled before Pop drops its bytes. When Handle returns false,
                // the pass ends without touching the stream again.
                if (!Handle(message))
                    return false;
                m_stream.Pop(message.size);
            }
        } else if (m_stream.IsGone()) {
            // Tested only when no complete message is at the front, so messages that arrived
            // before the stream broke are still handled, one per pass.
            return false;
        }
        // A failed send only marks the stream. The player ends in a later pass, after the complete
        // messages already received.
        if (!m_stream.Drain(traffic, m_root.GetSendScratch(), LorNetLibrary::kSendScratchSize))
            m_stream.SetGone();
    }
    // Datagrams are left in the socket until the script layer takes events again.
    if (!m_root.CanHandle())
        return true;
    // The bound keeps a flood of datagrams from holding up the pass; the rest wait for the next
    // one.
    for (int i = 0; i < kLorNetDatagramsPerPass; ++i) {
        uint32_t source = 0;
        int got = socket.ReceiveDatagram(m_area, sizeof m_area, &source);
        if (got == 0)
            break;
        // A failed receive is skipped, not taken as the end of the input, but it uses up one of
        // the rounds.
        if (got < 0)
            continue;
        GetTraffic().In(got);
        if (!HandleDatagram(m_area, uint32_t(got), source))
            return false;
    }
    return true;
}

void LorNetPlayer::Flush()
{
    if (m_connected && !m_stream.Drain(GetTraffic(), m_root.GetSendScratch(), LorNetLibrary::kSendScratchSize))
        m_stream.SetGone();
}

bool LorNetPlayer::IsIdle() const
{
    const LorNetSocket& socket = m_stream.GetSocket();
    if (!socket.IsDatagramQuiet())
        return false;
    // Until the connection is up the player waits for its socket to become writable, which is how
    // a finished connect shows; after that the stream decides.
    return m_connected ? m_stream.IsIdle() : socket.IsWriteQuiet();
}

LorNetChannel* LorNetPlayer::FindChannel(uint32_t id) const
{
    // 0 is no session id: the Joined case refuses it too.
    if (id == 0)
        return nullptr;
    for (LorNetChannel* channel : m_channels) {
        if (channel->GetId() == id)
            return channel;
    }
    return nullptr;
}

// True keeps the player going, also for messages that name an unknown channel or user, which are
// dropped. False ends it: an unexpected kind, or a callback after which the player is no longer
// registered.
bool LorNetPlayer::Handle(const LorNetParsed& message)
{
    switch (message.kind) {
    case LorNetKind::Delivery: {
        // Sender 0 is the server itself, so no channel or user is looked up. The 16-bit tag is
        // reported as signed: 65535 arrives as -1.
        if (message.sender == 0) {
            m_root.Notify(&LorNetCallbacks::onMsgFromServer, this, message.text.data,
                          message.text.size, int16_t(message.tag));
            break;
        }
        LorNetChannel* channel = FindChannel(message.session);
        LorNetUser* user = channel ? channel->FindUser(message.sender) : nullptr;
        if (!user)
            return true;
        m_root.Notify(&LorNetCallbacks::onMessage, this, user, message.text.data,
                      message.text.size, int16_t(message.tag));
        break;
    }
    case LorNetKind::UserLeft: {
        LorNetChannel* channel = message.user ? FindChannel(message.session) : nullptr;
        if (!channel)
            return true;
        // Set before the user is looked up, so that the new master counts even when the one who
        // left is unknown here.
        channel->SetMaster(message.master);
        LorNetUser* user = channel->FindUser(message.user);
        // The player's own departure closes the whole channel, without onUserLeft being raised
        // here. A null user is harmless to delete.
        if (message.user == m_id) {
            delete user;
            delete channel;
            break;
        }
        if (!user)
            return true;
        m_root.Notify(&LorNetCallbacks::onUserLeft, channel, user);
        // The callback may already have destroyed the user; the register is asked so that it is
        // not deleted twice.
        if (m_root.IsRegistered(user))
            delete user;
        break;
    }
    case LorNetKind::UserJoined:
    case LorNetKind::UserIsOn: {
        LorNetChannel* channel = message.user ? FindChannel(message.session) : nullptr;
        if (!channel)
            return true;
        LorNetUser* user = channel->Announce(message.user, message.text, message.address);
        channel->SetMaster(message.master);
        if (message.kind == LorNetKind::UserJoined)
            m_root.Notify(&LorNetCallbacks::onUserJoined, channel, user);
        else
            m_root.Notify(&LorNetCallbacks::onUserIsOn, channel, user);
        break;
    }
    case LorNetKind::Joined: {
        if (message.user == 0 || message.session == 0)
            return true;
        // Matched by name, because the channel gets its session id only from this reply. If two
        // channels have the same name, the first one takes it.
        auto found = std::find_if(m_channels.begin(), m_channels.end(), [&](LorNetChannel* c) {
            return message.sessionName.Equals(c->GetName());
        });
        if (found == m_channels.end())
            return true;
        LorNetChannel* channel = *found;
        channel->SetId(message.session);
        channel->Announce(message.user, message.text, message.address);
        channel->SetMaster(message.master);
        m_root.Notify(&LorNetCallbacks::onSignedOn, this, channel);
        break;
    }
    case LorNetKind::Motd:
        m_welcomeText = message.text.ToString();
        return true;
    case LorNetKind::Renamed: {
        if (message.user == 0)
            return true;
        std::string name = message.text.ToString();
        // Walked by index, since a callback may change the list and invalidate iterators. A user
        // who shares several channels with the player is renamed and reported once in each.
        for (size_t i = 0; i < m_channels.size(); ++i) {
            LorNetChannel* channel = m_channels[i];
            LorNetUser* user = channel->FindUser(message.user);
            if (!user)
                continue;
            // Copied before SetName, because the callback is given the old name next to the
            // renamed user.
            std::string old = user->GetName();
            user->SetName(name);
            m_root.Notify(&LorNetCallbacks::onNameChanged, channel, user, old.c_str());
            // The list being walked belongs to the player, so the walk stops once the player is
            // gone.
            if (!m_root.IsRegistered(this))
                return false;
        }
        return true;
    }
    case LorNetKind::Welcome: {
        if (message.user == 0)
            return true;
        m_id = message.user;
        LorNetFields hello;
        hello.version = kLorNetProtocolVersion;
        // An empty name would go out with a count of 0, which a server takes as incomplete.
        hello.text = LorNetTextOf(m_name.empty() ? " " : m_name.c_str());
        // Queued before onConnected is raised, so that the handshake goes out ahead of anything
        // the callback sends.
        Queue(LorNetEncodePayload(LorNetKind::Hello, hello));
        m_root.Notify(&LorNetCallbacks::onConnected, this);
        break;
    }
    default:
        return false;
    }
    return m_root.IsRegistered(this);
}

void LorNetPlayer::Send(const uint8_t* bytes, uint32_t count, uint16_t tag)
{
    // A text over the limit of 1048576 bytes is dropped without being queued; the receiving side
    // would treat its count as a protocol error.
    if (count > kLorNetMaxTextCount)
        return;
    LorNetFields fields;
    fields.tag = tag;
    fields.text = {bytes, count};
    Queue(LorNetEncodePayload(LorNetKind::ServerMessage, fields));
}

void LorNetPlayer::SendDatagram(const uint8_t* bytes, uint32_t count, uint16_t tag)
{
    // Asked for its side effect as well: it reads the addresses if the connection is up. Without
    // them there is nowhere to send, and the datagram is dropped.
    uint32_t server = GetServerIp();
    if (!m_addressesRead)
        return;
    LorNetFields fields;
    fields.tag = tag;
    fields.sender = m_id;
    fields.text = {bytes, count};
    int sent = RouteDatagram(LorNetKind::ServerMessageDatagram, fields, server);
    // A datagram handed over within the process returns 0 and a failed one less, so only bytes
    // that left through the socket are counted.
    if (sent > 0)
        GetTraffic().Out(sent);
}

int LorNetPlayer::RouteDatagram(LorNetKind kind, const LorNetFields& fields, uint32_t ip)
{
    m_scratch.Clear();
    LorNetEncode(m_scratch, kind, fields);
    // Fills the local ip, which an endpoint in this process receives as the datagram's source.
    ReadAddresses();
    // A delivery with a target goes straight to that player if it lives in this instance. Other
    // datagrams go to the server object if this player's connection is found here. Whatever finds
    // no local endpoint goes out through the socket.
    if (kind == LorNetKind::DeliveryDatagram && fields.target != 0) {
        if (LorNetPlayer* player = m_instance.FindPlayer(fields.target)) {
            player->DeliverDatagram(m_scratch.GetData(), m_scratch.GetLength(), m_localIp);
            return 0;
        }
    } else if (LorNetConnection* connection = m_instance.FindConnection(m_id)) {
        connection->GetServer().DeliverDatagram(m_scratch.GetData(), m_scratch.GetLength(),
                                                m_localIp);
        return 0;
    }
    return m_stream.GetSocket().SendDatagramTo(m_scratch.GetData(),
                                               int32_t(m_scratch.GetLength()), ip);
}

bool LorNetPlayer::DeliverDatagram(const uint8_t* bytes, uint32_t length, uint32_t source)
{
    return HandleDatagram(bytes, length, source);
}

bool LorNetPlayer::HandleDatagram(const uint8_t* bytes, uint32_t length, uint32_t source)
{
    LorNetParsed datagram;
    // Malformed datagrams, other kinds and those that come before Welcome has set the id are
    // ignored. True is returned because anyone can send a datagram, so a bad one must not end the
    // player.
    if (m_id == 0 || !LorNetReadDatagram(bytes, length, datagram) ||
        datagram.kind != LorNetKind::DeliveryDatagram)
        return true;
    // Passed on with its original source, so that the receiving endpoint can make its own check of
    // where it came from.
    if (datagram.target != m_id) {
        // For another endpoint of this process.
        if (datagram.target != 0) {
            if (LorNetPlayer* player = m_instance.FindPlayer(datagram.target))
                player->DeliverDatagram(bytes, length, source);
        } else if (LorNetConnection* connection = m_instance.FindConnection(m_id)) {
            connection->GetServer().DeliverDatagram(bytes, length, source);
        }
        return m_root.IsRegistered(this);
    }
    // Only the server, or the member named as sender, may speak for it.
    uint32_t server = GetServerIp();
    // 0 stands for an unknown source. Refusing it here also keeps it from matching a server ip
    // that is still unread, which is 0 too.
    if (source == 0)
        return true;
    if (datagram.sender == 0) {
        if (!m_addressesRead || source != server)
            return true;
        m_root.Notify(&LorNetCallbacks::onMsgFromServer, this, datagram.text.data,
                      datagram.text.size, int16_t(datagram.tag));
        return m_root.IsRegistered(this);
    }
    LorNetChannel* channel = FindChannel(datagram.session);
    LorNetUser* user = channel ? channel->FindUser(datagram.sender) : nullptr;
    // Accepted from the server, which relays for members, or directly from the ip known for the
    // named user. A user whose ip is 0 can be heard only through the server.
    if (!user || (source != server && (user->GetIp() == 0 || source != user->GetIp())))
        return true;
    m_root.Notify(&LorNetCallbacks::onMessage, this, user, datagram.text.data, datagram.text.size,
                  int16_t(datagram.tag));
    return m_root.IsRegistered(this);
}

LorNetChannel* LorNetPlayer::Join(const char* sessionName)
{
    return new LorNetChannel(*this, sessionName ? sessionName : "");
}
