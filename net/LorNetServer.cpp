/*
 * Accepts clients on a listening socket and passes datagrams between them and the script layer.
 * Service takes in at most one new connection and a bounded number of datagrams, while
 * ServiceConnections runs the stream side of each connection and destroys those that have ended. A
 * datagram is believed only if its source matches the connection it names; it is then reported,
 * handed to a player of this process or relayed to a session. Connections are kept in a list for
 * walking and in a map for lookup by id, and Add and Remove change both together.
 */
#include "net/LorNetServer.h"

#include <algorithm>
#include <new>

#include "net/LorNetConnection.h"
#include "net/LorNetInstance.h"
#include "net/LorNetLibrary.h"
#include "net/LorNetLimits.h"
#include "net/LorNetPlayer.h"
#include "net/LorNetSession.h"

LorNetServer::LorNetServer(LorNetInstance& instance, int32_t port)
    : m_instance(instance), m_root(instance.GetRoot()), m_port(port),
      m_socket(instance.GetRoot().GetSocketSet()), m_stats(instance.GetRoot().Now())
{
    m_listening = m_socket.Listen(port) == 1;
    m_socket.GetLocalAddress(m_localAddress);
    // The datagram socket is opened even if listening failed, because its call stands first in the
    // condition; the flag is true only when both succeeded.
    m_listening = m_socket.OpenDatagram(port + 1) == 1 && m_listening;
    m_instance.Add(this);
    m_root.Enlist(this);
}

LorNetServer::~LorNetServer()
{
    // Sessions go before the connections that are their members. The front is read anew each round
    // because a destroyed entry leaves the list, and the loop stops if the server itself is no
    // longer registered.
    while (!m_sessions.empty() && m_root.IsRegistered(this))
        delete m_sessions.front();
    while (!m_connections.empty() && m_root.IsRegistered(this))
        delete m_connections.front();
    m_instance.Remove(this);
    m_root.Delist(this);
}

LorNetConnection* LorNetServer::GetConnection(int index) const
{
    return index >= 0 && index < int(m_connections.size()) ? m_connections[size_t(index)] : nullptr;
}

LorNetSession* LorNetServer::GetSession(int index) const
{
    return index >= 0 && index < int(m_sessions.size()) ? m_sessions[size_t(index)] : nullptr;
}

LorNetConnection* LorNetServer::FindConnection(uint32_t id) const
{
    auto found = m_connectionsById.find(id);
    return found == m_connectionsById.end() ? nullptr : found->second;
}

LorNetSession* LorNetServer::FindSession(const LorNetText& name) const
{
    for (LorNetSession* session : m_sessions) {
        if (name.Equals(session->GetName()))
            return session;
    }
    return nullptr;
}

void LorNetServer::Add(LorNetConnection* connection)
{
    m_connections.push_back(connection);
    // The id is the key, so it must be set before Add and be the same when Remove erases it.
    m_connectionsById[connection->GetId()] = connection;
}

void LorNetServer::Remove(LorNetConnection* connection)
{
    m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), connection),
                        m_connections.end());
    m_connectionsById.erase(connection->GetId());
}

void LorNetServer::Remove(LorNetSession* session)
{
    m_sessions.erase(std::remove(m_sessions.begin(), m_sessions.end(), session),
                     m_sessions.end());
}

bool LorNetServer::Service()
{
    if (m_socket.IsReadable()) {
        // At most one client is accepted per pass, and this goes on while the script layer takes
        // no events; only the datagrams below wait for it.
        auto socket = std::make_unique<LorNetSocket>(m_root.GetSocketSet());
        // A failed accept (a full descriptor table) makes no connection.
        if (socket->Accept(m_socket))
            new LorNetConnection(*this, std::move(socket));
    }
    if (!m_root.CanHandle())
        return true;
    for (int i = 0; i < kLorNetDatagramsPerPass; ++i) {
        uint32_t source = 0;
        int got = m_socket.ReceiveDatagram(m_area, sizeof m_area, &source);
        if (got == 0)
            break;
        // An error on one datagram does not end the reading, but it counts towards the bound.
        if (got < 0)
            continue;
        m_stats.RecordIn(got);
        m_instance.GetStats().RecordIn(got);
        if (!HandleDatagram(m_area, uint32_t(got), source))
            return false;
    }
    return true;
}

void LorNetServer::ServiceConnections()
{
    // The index moves on only past a connection that stays. If B of A, B, C ends at index 1, its
    // removal puts C at index 1, which is served next.
    for (size_t i = 0; i < m_connections.size();) {
        LorNetConnection* connection = m_connections[i];
        if (connection->Service()) {
            connection->GetStats().Tick(m_root.Now());
            ++i;
        } else if (m_root.IsRegistered(connection)) {
            // Reached only if the connection is still registered, since its own pass may already
            // have destroyed it.
            delete connection;
        }
    }
}

bool LorNetServer::IsIdle() const
{
    // The server's own sockets are asked first; after that a single busy connection is enough to
    // need another pass.
    if (!m_socket.IsReadQuiet() || !m_socket.IsDatagramQuiet())
        return false;
    for (const LorNetConnection* connection : m_connections) {
        if (!connection->IsIdle())
            return false;
    }
    return true;
}

LorNetConnection* LorNetServer::Sender(uint32_t id, uint32_t source) const
{
    // The id inside a datagram is only a claim. It counts when the datagram came from the ip at
    // the other end of that connection's stream; otherwise the answer is null and the datagram is
    // dropped.
    LorNetConnection* connection = FindConnection(id);
    return connection && connection->GetPeerIp() == source ? connection : nullptr;
}

bool LorNetServer::DeliverDatagram(const uint8_t* bytes, uint32_t length, uint32_t source)
{
    return HandleDatagram(bytes, length, source);
}

bool LorNetServer::HandleDatagram(const uint8_t* bytes, uint32_t length, uint32_t source)
{
    LorNetParsed datagram;
    // True means that the server goes on: a malformed datagram is dropped without ending it.
    if (!LorNetReadDatagram(bytes, length, datagram))
        return true;
    if (datagram.kind == LorNetKind::ServerMessageDatagram) {
        LorNetConnection* sender = Sender(datagram.sender, source);
        if (!sender)
            return true;
        m_root.Notify(&LorNetCallbacks::onMsgFromClient, sender, datagram.text.data,
                      datagram.text.size, int16_t(datagram.tag));
        return m_root.IsRegistered(this);
    }
    if (datagram.target != 0) {
        // For a client of this process: handed to it with the datagram's own source.
        if (LorNetPlayer* player = m_instance.FindPlayer(datagram.target))
            return player->DeliverDatagram(bytes, length, source) || m_root.IsRegistered(this);
        // A target that is not a player of this instance gets nothing; the datagram is not sent
        // on.
        return true;
    }
    // A session datagram: relayed to every other member.
    LorNetConnection* sender = Sender(datagram.sender, source);
    if (!sender)
        return true;
    // Looked up among the sender's own sessions, so that a client cannot reach a session it is not
    // a member of.
    LorNetSession* session = sender->GetSessions().Find(datagram.session);
    if (!session)
        return true;
    // Tag, text, session and sender stay as received; only the target changes from member to
    // member.
    LorNetFields relay = datagram;
    const LorNetIdList<LorNetConnection>& members = session->GetMembers();
    for (size_t i = 0; i < members.GetCount(); ++i) {
        LorNetConnection* member = members.At(int(i));
        if (member->GetId() == datagram.sender)
            continue;
        relay.target = member->GetId();
        int sent = SendDatagram(relay, member->GetPeerIp());
        // Only what went through the socket counts: a handover inside the process returns 0.
        if (sent > 0)
            member->GetTraffic().Out(sent);
    }
    return m_root.IsRegistered(this);
}

int LorNetServer::SendDatagram(const LorNetFields& fields, uint32_t ip)
{
    // The scratch buffer is reused for each datagram, so its contents last only until the next
    // call.
    m_scratch.Clear();
    LorNetEncode(m_scratch, LorNetKind::DeliveryDatagram, fields);
    if (fields.target != 0) {
        if (LorNetPlayer* player = m_instance.FindPlayer(fields.target)) {
            // The source a client of this process sees: this end of its connection.
            LorNetConnection* connection = FindConnection(fields.target);
            player->DeliverDatagram(m_scratch.GetData(), m_scratch.GetLength(),
                                    connection ? connection->GetLocalIp() : 0);
            return 0;
        }
    }
    return m_socket.SendDatagramTo(m_scratch.GetData(), int32_t(m_scratch.GetLength()), ip);
}

void LorNetServer::SendToAll(const uint8_t* bytes, uint32_t count, uint16_t tag)
{
    // Nothing is queued for an empty text or one over the limit.
    if (count == 0 || count > kLorNetMaxTextCount)
        return;
    LorNetFields fields;
    fields.tag = tag;
    fields.text = {bytes, count};
    // Encoded once ahead of the loop, as the message names no target and is the same for every
    // connection.
    LorNetPayload delivery = LorNetEncodePayload(LorNetKind::Delivery, fields);
    for (LorNetConnection* connection : m_connections)
        connection->Queue(delivery);
}

void LorNetServer::BlastToAll(const uint8_t* bytes, uint32_t count, uint16_t tag)
{
    LorNetFields fields;
    fields.tag = tag;
    fields.text = {bytes, count};
    for (LorNetConnection* connection : m_connections) {
        // The target is part of the datagram, so each connection needs an encoding of its own,
        // unlike in SendToAll. Datagrams may be lost or arrive out of order.
        fields.target = connection->GetId();
        int sent = SendDatagram(fields, connection->GetPeerIp());
        if (sent > 0)
            connection->GetTraffic().Out(sent);
    }
}
