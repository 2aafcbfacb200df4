/*
 * Keeps a named group of connections in joining order and turns each change of it into messages
 * and callbacks. Joining and leaving follow one pattern: the member list changes first, then
 * notices go into the members' queues, and the application's callback runs last. That callback may
 * unregister the session, so both report whether it is still registered, and Create and
 * RemoveMember go no further with it after false.
 */
#include "net/LorNetSession.h"

#include "net/LorNetConnection.h"
#include "net/LorNetInstance.h"
#include "net/LorNetLibrary.h"
#include "net/LorNetLimits.h"
#include "net/LorNetServer.h"

LorNetSession::LorNetSession(LorNetServer& server, const LorNetText& name)
    : m_server(server), m_id(server.GetInstance().NextId()),
      m_name(name.ToString())
{
    m_server.Add(this);
    m_server.GetRoot().Enlist(this);
}

LorNetSession* LorNetSession::Create(LorNetServer& server, const LorNetText& name,
                                     LorNetConnection& creator)
{
    auto* session = new LorNetSession(server, name);
    LorNetLibrary& root = server.GetRoot();
    root.Notify(&LorNetCallbacks::onSessionCreated, &server, session);
    // The check stands before Join because the creation callback may already have unregistered the
    // session, and Join would then work on an object that is gone.
    if (!root.IsRegistered(session) || !session->Join(creator))
        return nullptr;
    return session;
}

LorNetSession::~LorNetSession()
{
    LorNetLibrary& root = m_server.GetRoot();
    // Each Leave takes out index 0 and the next member moves up: with members A, B and C, the
    // first notice names B as master and the second names C.
    while (!m_members.IsEmpty()) {
        if (!Leave(*m_members.At(0)))
            break;
    }
    root.Notify(&LorNetCallbacks::onSessionDestroyed, &m_server, this);
    // The server's list, the id and the registry entry are given up only while the session is
    // still registered, so a callback that unregistered it does not cause a second release.
    if (root.IsRegistered(this)) {
        m_server.Remove(this);
        m_server.GetInstance().ReleaseId(m_id);
        root.Delist(this);
    }
}

bool LorNetSession::Join(LorNetConnection& joiner)
{
    m_members.Add(&joiner, joiner.GetId());
    // Read after Add, so the first to join an empty session is named as its own master.
    uint32_t master = m_members.IdAt(0);
    LorNetFields fields;
    fields.user = joiner.GetId();
    fields.session = m_id;
    fields.master = master;
    fields.text = LorNetTextOf(joiner.GetName());
    fields.address = LorNetTextOf(joiner.GetPeerAddress());
    fields.sessionName = LorNetTextOf(m_name);
    joiner.Queue(LorNetEncodePayload(LorNetKind::Joined, fields));
    // When a third member joins, it gets Joined and then two UserIsOn messages, while the two
    // others get one UserJoined each.
    if (m_members.GetCount() > 1) {
        LorNetPayload joined = LorNetEncodePayload(LorNetKind::UserJoined, fields);
        for (size_t i = 0; i < m_members.GetCount(); ++i) {
            LorNetConnection* member = m_members.At(int(i));
            if (member != &joiner)
                member->Queue(joined);
        }
        for (size_t i = 0; i < m_members.GetCount(); ++i) {
            LorNetConnection* member = m_members.At(int(i));
            if (member == &joiner)
                continue;
            LorNetFields on;
            on.user = member->GetId();
            on.session = m_id;
            on.master = master;
            on.text = LorNetTextOf(member->GetName());
            on.address = LorNetTextOf(member->GetPeerAddress());
            joiner.Queue(LorNetEncodePayload(LorNetKind::UserIsOn, on));
        }
    }
    LorNetLibrary& root = m_server.GetRoot();
    root.Notify(&LorNetCallbacks::onSessionJoined, &joiner, this);
    return root.IsRegistered(this);
}

bool LorNetSession::Leave(LorNetConnection& leaver)
{
    m_members.Remove(leaver.GetId());
    leaver.GetSessions().Remove(m_id);
    LorNetFields fields;
    fields.user = leaver.GetId();
    fields.session = m_id;
    // The leaver is already off the list, so a departing master's notice names the successor; for
    // the same reason the leaver needs its own copy after the loop.
    fields.master = m_members.IdAt(0);
    LorNetPayload left = LorNetEncodePayload(LorNetKind::UserLeft, fields);
    for (size_t i = 0; i < m_members.GetCount(); ++i)
        m_members.At(int(i))->Queue(left);
    leaver.Queue(left);
    LorNetLibrary& root = m_server.GetRoot();
    root.Notify(&LorNetCallbacks::onSessionLeft, &leaver, this);
    return root.IsRegistered(this);
}

void LorNetSession::RemoveMember(int index)
{
    LorNetConnection* member = m_members.At(index);
    // Leave has to return true before the list is read again, as false means the session is no
    // longer registered. After the delete, callers must not use the session.
    if (member && Leave(*member) && m_members.IsEmpty())
        delete this;
}

void LorNetSession::Send(const uint8_t* bytes, uint32_t count, uint16_t tag)
{
    if (count == 0 || count > kLorNetMaxTextCount)
        return;
    LorNetFields fields;
    fields.tag = tag;
    fields.session = m_id;
    fields.text = {bytes, count};
    // One encoding serves all members because nothing in it differs between them; SendDatagram has
    // to set a target for each.
    LorNetPayload delivery = LorNetEncodePayload(LorNetKind::Delivery, fields);
    for (size_t i = 0; i < m_members.GetCount(); ++i)
        m_members.At(int(i))->Queue(delivery);
}

void LorNetSession::SendDatagram(const uint8_t* bytes, uint32_t count, uint16_t tag)
{
    LorNetFields fields;
    fields.tag = tag;
    fields.session = m_id;
    fields.text = {bytes, count};
    for (size_t i = 0; i < m_members.GetCount(); ++i) {
        LorNetConnection* member = m_members.At(int(i));
        fields.target = member->GetId();
        int sent = m_server.SendDatagram(fields, member->GetPeerIp());
        // Only bytes that went out count as traffic: 0 is a hand-over within the process and -1 a
        // failure.
        if (sent > 0)
            member->GetTraffic().Out(sent);
    }
}
