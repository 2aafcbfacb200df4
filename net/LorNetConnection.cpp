/*
 * Serves one client pass by pass: sends the welcome once the socket is up, takes at most one
 * request from the stream, acts on it, then drains the send queue. Membership is recorded twice,
 * in the session's member list and in m_sessions, so Join and Leave keep both in step. Requests
 * can run script callbacks that end this connection, so Handle checks its registration after them,
 * and on false Service returns without touching the stream again.
 */
#include "net/LorNetConnection.h"

#include "net/LorNetInstance.h"
#include "net/LorNetLibrary.h"
#include "net/LorNetLimits.h"
#include "net/LorNetServer.h"
#include "net/LorNetSession.h"

LorNetConnection::LorNetConnection(LorNetServer& server, std::unique_ptr<LorNetSocket> socket)
    : m_server(server), m_id(server.GetInstance().NextId()),
      m_stream(std::move(socket), LorNetDirection::ToServer), m_stats(server.GetRoot().Now())
{
    LorNetSocket& tcp = m_stream.GetSocket();
    tcp.GetPeerAddress(m_peerAddress);
    m_peerIp = tcp.GetPeerIp();
    m_localIp = tcp.GetLocalIp();
    m_server.Add(this);
    m_server.GetRoot().Enlist(this);
}

LorNetConnection::~LorNetConnection()
{
    LorNetLibrary& root = m_server.GetRoot();
    root.Notify(&LorNetCallbacks::onDeadConnection, &m_server, this);
    if (!root.IsRegistered(this))
        return;
    m_server.Remove(this);
    // Leave takes the session off m_sessions, so index 0 holds the next one each turn.
    while (!m_sessions.IsEmpty())
        Leave(m_sessions.At(0));
    // Released only after every session is left, so that NextId cannot give the id to a newcomer
    // while a member list still holds it.
    m_server.GetInstance().ReleaseId(m_id);
    root.Delist(this);
}

LorNetTraffic LorNetConnection::GetTraffic()
{
    return {{&m_stats, &m_server.GetStats(), &m_server.GetInstance().GetStats()}};
}

bool LorNetConnection::Service()
{
    LorNetLibrary& root = m_server.GetRoot();
    LorNetSocket& socket = m_stream.GetSocket();
    if (!m_welcomed) {
        // A socket that has not come up within the limit ends the connection; once welcomed, the
        // limit no longer applies.
        if (m_stats.GetRuntime(root.Now()) > kLorNetWelcomeLimitSeconds)
            return false;
        if (socket.IsAlive()) {
            m_welcomed = true;
            LorNetFields motd;
            motd.text = LorNetTextOf(m_server.GetMotd());
            if (motd.text.size > 0)
                Queue(LorNetEncodePayload(LorNetKind::Motd, motd));
            LorNetFields welcome;
            welcome.version = kLorNetProtocolVersion;
            welcome.user = m_id;
            Queue(LorNetEncodePayload(LorNetKind::Welcome, welcome));
        }
    }
    LorNetTraffic traffic = GetTraffic();
    if (m_held)
        m_held = root.IsConnectionHeld(this);
    // A held connection leaves its requests unread in this pass but still sends what is queued
    // below.
    if (!m_held && root.CanHandle()) {
        LorNetParsed request;
        LorNetCut cut = m_stream.Receive(traffic, request);
        if (cut == LorNetCut::Invalid)
            return false;
        if (cut == LorNetCut::Complete) {
            if (!Handle(request))
                return false;
            // Popped only after Handle, because request.text points at received bytes rather than
            // holding a copy.
            m_stream.Pop(request.size);
        } else if (m_stream.IsGone()) {
            // Only an incomplete tail is left of what the peer sent.
            return false;
        }
    }
    // A failed send marks the stream gone without ending the pass, so complete requests already
    // received can still be handled in later passes, one in each.
    if (!m_stream.Drain(traffic, root.GetSendScratch(), LorNetLibrary::kSendScratchSize))
        m_stream.SetGone();
    // A client that reads too slowly lets its queue grow; past the limit the connection is dead,
    // exactly at the limit it stays.
    return m_stream.GetQueuedBytes() <= kLorNetMaxQueuedBytes;
}

void LorNetConnection::Flush()
{
    if (!m_stream.Drain(GetTraffic(), m_server.GetRoot().GetSendScratch(), LorNetLibrary::kSendScratchSize))
        m_stream.SetGone();
}

bool LorNetConnection::Handle(const LorNetParsed& request)
{
    LorNetLibrary& root = m_server.GetRoot();
    switch (request.kind) {
    case LorNetKind::SessionMessage:
    case LorNetKind::UserMessage:
        Relay(request);
        return true;
    case LorNetKind::JoinRequest:
        Join(request.text);
        return root.IsRegistered(this);
    case LorNetKind::LeaveRequest:
        Leave(m_sessions.Find(request.session));
        return root.IsRegistered(this);
    case LorNetKind::ServerMessage:
        root.Notify(&LorNetCallbacks::onMsgFromClient, this, request.text.data, request.text.size,
                    int16_t(request.tag));
        return root.IsRegistered(this);
    case LorNetKind::RenameRequest: {
        // An empty name would be sent on with a count of 0; the old name stays.
        if (request.text.size == 0)
            return true;
        m_name = request.text.ToString();
        LorNetFields renamed;
        renamed.user = m_id;
        renamed.text = request.text;
        // Encoded once and queued for every member of every session, this client included; a
        // member sharing two sessions with it gets the message twice.
        LorNetPayload payload = LorNetEncodePayload(LorNetKind::Renamed, renamed);
        for (size_t i = 0; i < m_sessions.GetCount(); ++i) {
            const LorNetIdList<LorNetConnection>& members = m_sessions.At(int(i))->GetMembers();
            for (size_t j = 0; j < members.GetCount(); ++j)
                members.At(int(j))->Queue(payload);
        }
        return true;
    }
    case LorNetKind::Hello:
        if (request.text.size > 0)
            m_name = request.text.ToString();
        m_version = request.version;
        // Name and version are stored first so that the callback can read them.
        root.Notify(&LorNetCallbacks::onNewConnection, &m_server, this);
        m_held = true;
        return root.IsRegistered(this);
    default:
        // A kind without a case above is not accepted as a request and ends the connection.
        return false;
    }
}

void LorNetConnection::Relay(const LorNetParsed& request)
{
    // Session 0 names no session; an empty message would reach the members with a count of 0.
    if (request.session == 0 || request.text.size == 0)
        return;
    // The search covers only the sessions this client has joined, so it cannot send into others.
    // The sender set below is this connection's own id, not anything the request says.
    LorNetSession* session = m_sessions.Find(request.session);
    if (!session)
        return;
    LorNetFields delivery;
    delivery.tag = request.tag;
    delivery.session = request.session;
    delivery.sender = m_id;
    delivery.text = request.text;
    const LorNetIdList<LorNetConnection>& members = session->GetMembers();
    if (request.kind == LorNetKind::UserMessage) {
        if (LorNetConnection* target = members.Find(request.target))
            target->Queue(LorNetEncodePayload(LorNetKind::Delivery, delivery));
        return;
    }
    if (members.GetCount() < 2)
        return;
    LorNetPayload payload = LorNetEncodePayload(LorNetKind::Delivery, delivery);
    for (size_t i = 0; i < members.GetCount(); ++i) {
        LorNetConnection* member = members.At(int(i));
        if (member != this)
            member->Queue(payload);
    }
}

void LorNetConnection::Join(const LorNetText& name)
{
    if (name.size == 0)
        return;
    LorNetSession* session = m_server.FindSession(name);
    bool member = session && m_sessions.Find(session->GetId());
    // The limit stops only new memberships: a client at the limit that names a session it is
    // already in still reaches the session's Join.
    if (!member && m_sessions.GetCount() >= kLorNetMaxSessionsPerConnection)
        return;
    if (session) {
        if (session->Join(*this))
            m_sessions.Add(session, session->GetId());
        return;
    }
    if (LorNetSession* created = LorNetSession::Create(m_server, name, *this))
        m_sessions.Add(created, created->GetId());
}

void LorNetConnection::Send(const uint8_t* bytes, uint32_t count, uint16_t tag)
{
    if (count == 0 || count > kLorNetMaxTextCount)
        return;
    LorNetFields fields;
    fields.tag = tag;
    fields.text = {bytes, count};
    Queue(LorNetEncodePayload(LorNetKind::Delivery, fields));
}

void LorNetConnection::SendDatagram(const uint8_t* bytes, uint32_t count, uint16_t tag)
{
    LorNetFields fields;
    fields.tag = tag;
    fields.text = {bytes, count};
    fields.target = m_id;
    int sent = m_server.SendDatagram(fields, m_peerIp);
    if (sent > 0)
        GetTraffic().Out(sent);
}

void LorNetConnection::LeaveSession(int index)
{
    // At gives null for an index out of range, which Leave ignores.
    Leave(m_sessions.At(index));
}

void LorNetConnection::Leave(LorNetSession* session)
{
    if (!session)
        return;
    // The id is read first because the session may be deleted before m_sessions is updated.
    uint32_t id = session->GetId();
    if (session->Leave(*this) && session->GetMemberCount() == 0)
        delete session;
    m_sessions.Remove(id);
}
