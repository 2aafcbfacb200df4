// Servers and players over the in-memory socket layer: stream cutting, the handshake's limit,
// hostile bytes and forged datagrams, with the clock driven by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/LorNetChannel.h"
#include "net/LorNetConnection.h"
#include "net/LorNetInstance.h"
#include "net/LorNetLimits.h"
#include "net/LorNetPlayer.h"
#include "net/LorNetServer.h"
#include "net/LorNetSession.h"
#include "net/LorNetWire.h"
#include "tests/net/FakeSockets.h"
#include "tests/net/NetRecorder.h"

namespace {

using Lines = std::vector<std::string>;

// Copies the encoded bytes out of the payload, so a test can cut them, join them or compare them
// with a socket's output.
std::vector<uint8_t> Msg(LorNetKind kind, LorNetFields fields)
{
    LorNetPayload payload = LorNetEncodePayload(kind, fields);
    return std::vector<uint8_t>(payload.bytes.get(), payload.bytes.get() + payload.length);
}

LorNetFields Text(const char* text, uint16_t tag = 0)
{
    LorNetFields f;
    f.tag = tag;
    f.text = LorNetTextOf(text);
    return f;
}

// Joined messages arrive as one chunk, so the receiver has to find the borders between them
// itself.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

uint32_t Ip(const char* text)
{
    uint32_t ip = 0;
    LorNetSocket::ParseDotted(text, &ip);
    return ip;
}

// The opaque pointer is FakeRoot::now, in milliseconds; time stands still until a test assigns it.
uint32_t ReadClock(void* now)
{
    return *static_cast<uint32_t*>(now);
}

struct FakeRoot {
    explicit FakeRoot(bool signal = false) : sockets(signal), root(nullptr, sockets), recorder(root)
    {
        root.SetClock(ReadClock, &now);
        instance = root.CreateInstance();
    }
    // The recorder is declared after root and so is destroyed before it. Clearing the callbacks
    // first keeps events raised while root is torn down from reaching a recorder that is gone.
    ~FakeRoot() { root.SetCallbacks(LorNetCallbacks()); }

    void Pass(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            root.Service();
    }

    // The order of these members matters: root takes the sockets by reference and the recorder
    // takes root, so each must be built before its user and outlive it.
    FakeSockets sockets;
    uint32_t now = 0;
    LorNetLibrary root;
    NetRecorder recorder;
    LorNetInstance* instance;
};

struct FakeServer : FakeRoot {
    explicit FakeServer(bool signal = false) : FakeRoot(signal)
    {
        server = instance->HostServer(5000);
        // Looked up right after hosting, so HostServer must already have put its socket into
        // listening.
        listener = sockets.Listener();
    }
    // A client accepted and welcomed in one pass.
    LorNetHandle Client(const char* ip = "127.0.0.1")
    {
        LorNetHandle peer = sockets.AddPeer(listener, Ip(ip));
        Pass();
        // Drops what the server sent as its welcome, so that tests see only the output that
        // follows.
        sockets.Get(peer).out.clear();
        return peer;
    }
    void Feed(LorNetHandle peer, const std::vector<uint8_t>& bytes)
    {
        FakeSockets::Feed(sockets.Get(peer), bytes);
    }
    void Datagram(const std::vector<uint8_t>& bytes, const char* from)
    {
        // Goes to the first datagram socket that was opened. The sender's port is fixed at 5001,
        // so forged senders differ only in their address.
        sockets.Get(sockets.DatagramSocket()).datagrams.push_back({bytes, Ip(from), 5001});
    }

    LorNetServer* server;
    LorNetHandle listener;
};

} // namespace

TEST(NetFakeServer, OneMessagePerPassAndSplitMessagesAtTheirLastByte)
{
    FakeServer s;
    LorNetHandle peer = s.Client();
    s.Feed(peer, Cat({Msg(LorNetKind::ServerMessage, Text("one")),
                      Msg(LorNetKind::ServerMessage, Text("two"))}));
    s.Pass();
    EXPECT_EQ(s.recorder.Take(), Lines{"OnMsgFromClient c1 one 0"});
    s.Pass();
    EXPECT_EQ(s.recorder.Take(), Lines{"OnMsgFromClient c1 two 0"});
    std::vector<uint8_t> split = Msg(LorNetKind::ServerMessage, Text("split", 4));
    // Cut after two bytes and again before the last one, so the message is incomplete on two
    // passes and nothing may be reported until the final byte arrives.
    s.Feed(peer, std::vector<uint8_t>(split.begin(), split.begin() + 2));
    s.Pass();
    s.Feed(peer, std::vector<uint8_t>(split.begin() + 2, split.end() - 1));
    s.Pass();
    EXPECT_TRUE(s.recorder.Take().empty());
    s.Feed(peer, std::vector<uint8_t>(split.end() - 1, split.end()));
    s.Pass();
    EXPECT_EQ(s.recorder.Take(), Lines{"OnMsgFromClient c1 split 4"});
}

TEST(NetFakeServer, WithASignalQuietSocketsWaitForItBufferedWorkKeepsPassesGoingAndAFlushOnlySends)
{
    FakeServer s(true);
    LorNetHandle peer = s.Client();
    // Lets the work left over from the welcome settle. GetIdleSignal gives a signal to sleep on
    // only when nothing is pending, and null while there is still something to do.
    s.Pass(2);
    ASSERT_NE(s.root.GetIdleSignal(), nullptr);
    // Idle: a pass asks no socket, and bytes that come without the signal are not read.
    s.sockets.asked = 0;
    s.Feed(peer, Cat({Msg(LorNetKind::ServerMessage, Text("one")),
                      Msg(LorNetKind::ServerMessage, Text("two"))}));
    s.Pass(3);
    EXPECT_EQ(s.sockets.asked, 0);
    EXPECT_TRUE(s.recorder.Take().empty());
    // A pass told not to seek news (its caller has events to run first) leaves the signal up.
    s.sockets.Raise();
    s.root.Service(false);
    EXPECT_EQ(s.sockets.asked, 0);
    EXPECT_TRUE(s.recorder.Take().empty());
    // Taken: still one message a pass, and the second keeps the passes going.
    s.Pass();
    EXPECT_EQ(s.recorder.Take(), Lines{"OnMsgFromClient c1 one 0"});
    EXPECT_EQ(s.root.GetIdleSignal(), nullptr);
    s.Pass();
    EXPECT_EQ(s.recorder.Take(), Lines{"OnMsgFromClient c1 two 0"});
    s.Pass();
    EXPECT_NE(s.root.GetIdleSignal(), nullptr);
    // A reply queued between passes keeps the wait from sleeping; a flush sends it and
    // receives nothing.
    s.server->GetConnection(0)->Send(reinterpret_cast<const uint8_t*>("r"), 1, 0);
    EXPECT_EQ(s.root.GetIdleSignal(), nullptr);
    s.Feed(peer, Msg(LorNetKind::ServerMessage, Text("three")));
    s.sockets.Raise();
    s.sockets.asked = 0;
    s.root.Flush();
    // The single call counted is the send; the waiting bytes were not asked for although the
    // signal was up. The flush leaves the signal raised, and so the next pass reads "three".
    EXPECT_EQ(s.sockets.asked, 1);
    EXPECT_FALSE(s.sockets.Get(peer).out.empty());
    EXPECT_TRUE(s.recorder.Take().empty());
    s.Pass();
    EXPECT_EQ(s.recorder.Take(), Lines{"OnMsgFromClient c1 three 0"});
}

TEST(NetFakeServer, HostileStreamBytes)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        Lines lines;
    };
    LorNetFields leaveNone;
    // In the raw rows the counts are little-endian: 0, 0, 0, 0x80 is 0x80000000. 0xFFFFFFF5 lies
    // 11 below 2^32, so adding 11 or more to it in 32 bits wraps round to a small number that
    // could pass a length check.
    const Case cases[] = {
        {"empty Hello keeps the name", Msg(LorNetKind::Hello, Text("")),
         {"OnNewConnection S c1  ", "OnMsgFromClient c1 after 0"}},
        {"LeaveRequest {0} is harmless", Msg(LorNetKind::LeaveRequest, leaveNone),
         {"OnMsgFromClient c1 after 0"}},
        {"empty JoinRequest is ignored", Msg(LorNetKind::JoinRequest, Text("")),
         {"OnMsgFromClient c1 after 0"}},
        {"empty RenameRequest is ignored", Msg(LorNetKind::RenameRequest, Text("")),
         {"OnMsgFromClient c1 after 0"}},
        {"unknown type", {9, 1, 2, 3}, {"OnDeadConnection S c1"}},
        {"count of 2^31", {4, 0, 0, 0, 0x80}, {"OnDeadConnection S c1"}},
        {"count of 0xFFFFFFF5", {12, 3, 0, 0xF5, 0xFF, 0xFF, 0xFF}, {"OnDeadConnection S c1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer s;
        LorNetHandle peer = s.Client();
        // The good message behind the bad one is the probe. If it arrives, the connection lived
        // and the parser stopped at the right byte; if it does not, the rest of the buffer went
        // with the connection.
        s.Feed(peer, Cat({c.bytes, Msg(LorNetKind::ServerMessage, Text("after"))}));
        s.Pass(4);
        EXPECT_EQ(s.recorder.Take(), c.lines);
    }
}

TEST(NetFakeServer, PartialSendsDeliverEveryByteOnce)
{
    FakeServer s;
    LorNetHandle peer = s.Client();
    LorNetConnection* connection = s.server->GetConnection(0);
    // 985 characters and 15 bytes of framing make a message of exactly 1000 bytes.
    std::string text(985, 'q');
    FakeSockets::Socket& socket = s.sockets.Get(peer);
    // Motd and Welcome went out in one call, counted as two packets.
    EXPECT_EQ(connection->GetStats().GetOutPacketCount(), 2);
    // Taken after the welcome, whose bytes are already counted and must be left out of the
    // difference.
    int32_t before = connection->GetStats().GetOutBytes();
    socket.sendLimit = 100;
    connection->Send(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()), 1);
    s.Pass();
    EXPECT_EQ(socket.out.size(), 100u);
    // A send that takes nothing must neither lose the queued rest nor count as a packet.
    socket.sendLimit = 0;
    s.Pass();
    socket.sendLimit = 400;
    s.Pass();
    socket.sendLimit = -1;
    s.Pass(2);
    LorNetFields delivery = Text(text.c_str(), 1);
    EXPECT_EQ(socket.out, Msg(LorNetKind::Delivery, delivery));
    // Three sends took bytes, 100, 400 and the last 500; the blocked one adds nothing.
    EXPECT_EQ(connection->GetStats().GetOutPacketCount(), 2 + 3);
    EXPECT_EQ(connection->GetStats().GetOutBytes() - before, 1000);
    // With one connection the totals of the server and of the instance must equal its own.
    EXPECT_EQ(s.server->GetStats().GetOutBytes(), connection->GetStats().GetOutBytes());
    EXPECT_EQ(s.instance->GetStats().GetOutBytes(), connection->GetStats().GetOutBytes());
}

TEST(NetFakeServer, AnUnwritableConnectionIsDroppedAfterSixtyWholeSeconds)
{
    FakeServer s;
    s.now = 1000;
    LorNetHandle peer = s.sockets.AddPeer(s.listener, Ip("127.0.0.1"));
    // Set before the first pass, so the connection has not been writable since it was accepted.
    // Client() would not do here, as it lets the welcome out.
    s.sockets.Get(peer).writable = false;
    s.Pass();
    // Accepted at 1000, the connection is 60999 ms old here, which is 60 whole seconds, and it
    // stays. At 62000 it is 61 whole seconds old and goes, so the limit has to be exceeded, not
    // just reached.
    s.now = 61999;
    s.Pass();
    EXPECT_EQ(s.server->GetConnectionCount(), 1);
    s.now = 62000;
    s.Pass();
    EXPECT_EQ(s.recorder.Take(), Lines{"OnDeadConnection S c1"});
}

TEST(NetFakeServer, AcceptsOnePerPassAndNoneWhenAcceptFails)
{
    FakeServer s;
    s.sockets.AddPeer(s.listener, Ip("127.0.0.1"));
    s.sockets.AddPeer(s.listener, Ip("127.0.0.1"));
    s.Pass();
    EXPECT_EQ(s.server->GetConnectionCount(), 1);
    s.Pass();
    EXPECT_EQ(s.server->GetConnectionCount(), 2);
    // The third peer stays in the queue over three passes, and the two accepted connections are
    // not disturbed.
    s.sockets.failAccept = true;
    s.sockets.AddPeer(s.listener, Ip("127.0.0.1"));
    s.Pass(3);
    EXPECT_EQ(s.server->GetConnectionCount(), 2);

    // A root without a server is needed, because FakeServer hosts in its constructor, before a
    // test could set failBind. A failed bind must leave no half-made server in the instance.
    FakeRoot failing;
    failing.sockets.failBind = true;
    EXPECT_EQ(failing.instance->HostServer(5000), nullptr);
    EXPECT_EQ(failing.instance->GetServerCount(), 0);
}

TEST(NetFakeServer, ForgedDatagramSendersAreDropped)
{
    FakeServer s;
    LorNetHandle al = s.Client("10.0.0.1");
    s.Client("10.0.0.2");
    s.Feed(al, Msg(LorNetKind::JoinRequest, Text("room")));
    s.Pass();
    s.recorder.Take();
    // Names user 1, who is at 10.0.0.1. The same bytes are sent from both addresses, and only the
    // copy from user 1's own address may be reported.
    LorNetFields up = Text("up");
    up.sender = 1;
    LorNetFields relay = Text("relay");
    relay.sender = 1;
    relay.session = 3;
    // User 2 gives its true id and address but never joined the session, so it must not be able to
    // send into it.
    LorNetFields outsider = relay;
    outsider.sender = 2;
    s.Datagram(Msg(LorNetKind::ServerMessageDatagram, up), "10.0.0.2");
    s.Datagram(Msg(LorNetKind::ServerMessageDatagram, up), "10.0.0.1");
    s.Datagram(Msg(LorNetKind::DeliveryDatagram, outsider), "10.0.0.2");
    s.Pass();
    EXPECT_EQ(s.recorder.Take(), Lines{"OnMsgFromClient c1 up 0"});
    // A member alone in the session: nobody to relay to.
    s.Datagram(Msg(LorNetKind::DeliveryDatagram, relay), "10.0.0.1");
    s.Pass();
    // Nothing has cleared the list since the server started, so this also shows that the
    // outsider's datagram was not relayed.
    EXPECT_TRUE(s.sockets.Get(s.sockets.DatagramSocket()).sent.empty());
}

TEST(NetFakeServer, DatagramsArePacedAndAnOversizeOneDropsOnlyItself)
{
    FakeServer s;
    s.Client("10.0.0.1");
    LorNetFields up = Text("up");
    up.sender = 1;
    // Too long for the receiver's buffer, so the read fails with message-too-long. The valid
    // datagram right behind it must still be handled in the same pass.
    s.Datagram(std::vector<uint8_t>(5000, 2), "10.0.0.1");
    s.Datagram(Msg(LorNetKind::ServerMessageDatagram, up), "10.0.0.1");
    for (int i = 0; i < 1000; ++i)
        s.Datagram({7}, "10.0.0.1");
    s.Pass();
    EXPECT_EQ(s.recorder.Take(), Lines{"OnMsgFromClient c1 up 0"});
    // One pass takes 256 datagrams at most, and the oversize one uses up a turn as well: 1002 -
    // 256 = 746 are left.
    EXPECT_EQ(s.sockets.Get(s.sockets.DatagramSocket()).datagrams.size(), 1002u - 256u);
}

TEST(NetFakeServer, HeldEventsWaitWhileSendsGoOn)
{
    FakeServer s;
    LorNetHandle peer = s.Client();
    s.recorder.hold = true;
    s.Feed(peer, Msg(LorNetKind::ServerMessage, Text("wait")));
    // Queued while events are held, to show that the hold stops only the handling of requests and
    // not the output.
    s.server->GetConnection(0)->Send(reinterpret_cast<const uint8_t*>("x"), 1, 0);
    s.Pass(3);
    EXPECT_TRUE(s.recorder.Take().empty());
    EXPECT_FALSE(s.sockets.Get(peer).out.empty());
    s.recorder.hold = false;
    s.Pass();
    EXPECT_EQ(s.recorder.Take(), Lines{"OnMsgFromClient c1 wait 0"});
}

// After its Hello a connection's requests wait while the script layer holds it, though its
// sends go on; once let go it is not asked again.
TEST(NetFakeServer, RequestsAfterTheHelloWaitWhileTheConnectionIsHeld)
{
    FakeServer s;
    LorNetHandle peer = s.Client();
    // Set after the client was welcomed, so the hold takes effect at the Hello. That message is
    // still reported, and the JoinRequest behind it is the first to wait.
    s.recorder.holdConnections = true;
    s.Feed(peer, Cat({Msg(LorNetKind::Hello, Text("ann")), Msg(LorNetKind::JoinRequest, Text("room")),
                      Msg(LorNetKind::ServerMessage, Text("one"))}));
    s.Pass(4);
    EXPECT_EQ(s.recorder.Take(), Lines{"OnNewConnection S c1 ann"});
    s.server->GetConnection(0)->Send(reinterpret_cast<const uint8_t*>("x"), 1, 0);
    s.Pass();
    EXPECT_FALSE(s.sockets.Get(peer).out.empty());
    s.recorder.holdConnections = false;
    s.Pass();
    EXPECT_EQ(s.recorder.Take(), (Lines{"OnSessionCreated S sroom", "OnSessionJoined c1 sroom"}));
    // Holding again must change nothing for a connection that was already let go, so the last
    // buffered message comes through.
    s.recorder.holdConnections = true;
    s.Pass();
    EXPECT_EQ(s.recorder.Take(), Lines{"OnMsgFromClient c1 one 0"});
}

TEST(NetFakeServer, BufferedMessagesAreHandledAfterThePeerWent)
{
    for (FakeSockets::Chunk end : {FakeSockets::Chunk::Close, FakeSockets::Chunk::Reset}) {
        FakeServer s;
        LorNetHandle peer = s.Client();
        std::vector<uint8_t> third = Msg(LorNetKind::ServerMessage, Text("three"));
        // Two whole messages and the first five bytes of a third. The whole ones must be reported
        // before the connection's death, and the fragment must vanish without an event.
        s.Feed(peer, Cat({Msg(LorNetKind::ServerMessage, Text("one")),
                          Msg(LorNetKind::ServerMessage, Text("two")),
                          std::vector<uint8_t>(third.begin(), third.begin() + 5)}));
        // Pushed by hand, as Feed makes only Data chunks.
        s.sockets.Get(peer).in.push_back({end, {}});
        s.Pass(6);
        EXPECT_EQ(s.recorder.Take(), (Lines{"OnMsgFromClient c1 one 0", "OnMsgFromClient c1 two 0",
                                            "OnDeadConnection S c1"}));
    }
}

TEST(NetFakeServer, ConnectionInTooManySessionsJoinsNoMore)
{
    FakeServer s;
    LorNetHandle peer = s.Client();
    std::vector<uint8_t> joins;
    // The bound is inclusive, so there is one request more than the limit and the last one must be
    // refused.
    for (uint32_t i = 0; i <= kLorNetMaxSessionsPerConnection; ++i) {
        std::string name = "s" + std::to_string(i);
        auto one = Msg(LorNetKind::JoinRequest, Text(name.c_str()));
        joins.insert(joins.end(), one.begin(), one.end());
    }
    s.Feed(peer, joins);
    // The answers to the joins cannot leave, so the requests have to be handled while output piles
    // up.
    s.sockets.Get(peer).sendLimit = 0;
    // One request is handled a pass: the limit plus one for the requests, and two passes to spare.
    s.Pass(int(kLorNetMaxSessionsPerConnection) + 3);
    EXPECT_EQ(s.server->GetConnection(0)->GetSessionCount(), int(kLorNetMaxSessionsPerConnection));
    // The refused request must not leave an empty session behind either.
    EXPECT_EQ(s.server->GetSessionCount(), int(kLorNetMaxSessionsPerConnection));
}

namespace {

struct FakePlayer : FakeRoot {
    FakePlayer()
    {
        player = instance->Connect("10.0.0.5", 5000, "me");
        // Relies on Connect opening the datagram socket before the stream socket. If that order
        // changed, the two handles would be swapped and tests would feed the wrong socket.
        udp = sockets.Opened()[0];
        tcp = sockets.Opened()[1];
    }
    void Feed(const std::vector<uint8_t>& bytes) { FakeSockets::Feed(sockets.Get(tcp), bytes); }
    // Welcomed with an id and joined to "room" with id 2, whose master is user 1.
    LorNetChannel* Joined(uint32_t id)
    {
        LorNetFields welcome;
        welcome.version = 3;
        welcome.user = id;
        Feed(Msg(LorNetKind::Welcome, welcome));
        // Joining before the welcome has been read is allowed: the channel exists at once with id
        // 0 and gets its id when the Joined message with its name arrives.
        LorNetChannel* channel = player->Join("room");
        LorNetFields joined = Text("me");
        joined.user = id;
        joined.session = 2;
        joined.master = 1;
        joined.address = LorNetTextOf("10.0.0.9");
        joined.sessionName = LorNetTextOf("room");
        Feed(Msg(LorNetKind::Joined, joined));
        // Enough passes for the connection to come up and for both messages to be handled. The
        // events of this setup are then thrown away, so tests start with an empty record.
        Pass(3);
        recorder.Take();
        return channel;
    }
    void Announce(LorNetKind kind, uint32_t id, const char* name, const char* address)
    {
        LorNetFields f = Text(name);
        f.user = id;
        // Session 2 and master 1 have to match what Joined() set up, or the announcement would not
        // concern that channel.
        f.session = 2;
        f.master = 1;
        f.address = LorNetTextOf(address);
        Feed(Msg(kind, f));
        Pass();
    }
    void Datagram(LorNetFields fields, const char* from)
    {
        sockets.Get(udp).datagrams.push_back(
            {Msg(LorNetKind::DeliveryDatagram, fields), Ip(from), 5001});
        Pass();
    }

    LorNetPlayer* player;
    LorNetHandle udp;
    LorNetHandle tcp;
};

} // namespace

TEST(NetFakePlayer, ConnectsWhenWritableAndIgnoresWelcomeZero)
{
    FakePlayer p;
    // The connect was answered with would-block, so the player may not count as connected until
    // the socket turns writable.
    p.sockets.Get(p.tcp).writable = false;
    p.Pass(2);
    EXPECT_FALSE(p.player->IsConnected());
    EXPECT_EQ(p.player->GetServerAddress(), nullptr);
    p.sockets.Get(p.tcp).writable = true;
    // A welcome whose user id is 0 gives the player no identity and must be passed over. The one
    // with id 4 is the one that raises OnConnected.
    LorNetFields zero;
    zero.version = 3;
    LorNetFields four = zero;
    four.user = 4;
    p.Feed(Cat({Msg(LorNetKind::Welcome, zero), Msg(LorNetKind::Motd, Text("hi")),
                Msg(LorNetKind::Welcome, four)}));
    p.Pass(4);
    EXPECT_EQ(p.recorder.Take(), Lines{"OnConnected P4"});
    EXPECT_EQ(p.player->GetWelcomeText(), "hi");
    EXPECT_STREQ(p.player->GetServerAddress(), "10.0.0.5");
    LorNetFields hello = Text("me");
    hello.version = 3;
    // Compares the whole output, so the Hello must have gone out exactly once and nothing else
    // with it.
    EXPECT_EQ(p.sockets.Get(p.tcp).out, Msg(LorNetKind::Hello, hello));
}

TEST(NetFakePlayer, UsersAreAnnouncedOnceAndLocalMembersTakeTheServerAddress)
{
    FakePlayer p;
    LorNetChannel* channel = p.Joined(3);
    EXPECT_EQ(channel->GetId(), 2u);
    EXPECT_FALSE(channel->IsMaster());
    p.Announce(LorNetKind::UserIsOn, 1, "al", "127.0.0.1");
    p.Announce(LorNetKind::UserJoined, 1, "al2", "127.0.0.1");
    EXPECT_EQ(p.recorder.Take(), (Lines{"OnUserIsOn #room U1 al 10.0.0.5",
                                        "OnUserJoined #room U1 al2 10.0.0.5"}));
    // The player itself and user 1: the second announcement of id 1 renames the known user to
    // "al2" and does not add another.
    EXPECT_EQ(channel->GetUserCount(), 2);
    EXPECT_EQ(channel->GetMaster()->GetId(), 1u);
    LorNetFields left;
    left.user = 1;
    left.session = 2;
    // The message about a leaving user also names the new master, here the player itself.
    left.master = 3;
    p.Feed(Msg(LorNetKind::UserLeft, left));
    p.Pass();
    EXPECT_EQ(p.recorder.Take(), Lines{"OnUserLeft #room U1"});
    EXPECT_EQ(channel->GetUserCount(), 1);
    EXPECT_TRUE(channel->IsMaster());
    // When the id that leaves is the player's own, it is reported as signed off and the channel is
    // removed.
    left.user = 3;
    left.master = 0;
    p.Feed(Msg(LorNetKind::UserLeft, left));
    p.Pass();
    EXPECT_EQ(p.recorder.Take(), Lines{"OnSignedOff P3 #room"});
    EXPECT_EQ(p.player->GetChannelCount(), 0);
}

TEST(NetFakePlayer, JoinedGoesToTheFirstChannelOfThatName)
{
    FakePlayer p;
    LorNetChannel* first = p.Joined(3);
    LorNetChannel* second = p.player->Join("room");
    EXPECT_EQ(first->GetId(), 2u);
    // The Joined message was used up before this channel was made, so it keeps id 0 although the
    // names are equal.
    EXPECT_EQ(second->GetId(), 0u);
}

TEST(NetFakePlayer, DatagramsOnlyFromTheServerOrTheNamedMember)
{
    FakePlayer p;
    p.Joined(3);
    p.Announce(LorNetKind::UserIsOn, 1, "al", "10.0.0.7");
    // This address is a name and not dotted numbers, so it can match no datagram's source.
    p.Announce(LorNetKind::UserIsOn, 6, "evil", "evil.example");
    p.recorder.Take();
    struct Case {
        uint32_t sender;
        const char* from;
        bool taken;
    };
    // Sender 0 is the server and is believed only from 10.0.0.5. A member is believed from its own
    // address or from the server, which relays for it. An unknown id such as 9 is refused even
    // from the server.
    const Case cases[] = {
        {0, "10.0.0.5", true},  {0, "10.0.0.7", false}, {1, "10.0.0.7", true},
        {1, "10.0.0.5", true},  {1, "10.0.0.8", false}, {9, "10.0.0.5", false},
        {6, "10.0.0.8", false},
    };
    for (const Case& c : cases) {
        LorNetFields f = Text("x");
        f.session = 2;
        f.sender = c.sender;
        f.target = 3;
        p.Datagram(f, c.from);
        EXPECT_EQ(p.recorder.Take().size(), c.taken ? 1u : 0u) << c.sender << " " << c.from;
    }
    // A user whose address is not dotted is never looked up nor sent to.
    LorNetUser* evil = p.player->GetChannel(0)->FindUser(6);
    evil->SendDatagram(reinterpret_cast<const uint8_t*>("x"), 1, 0);
    EXPECT_EQ(p.sockets.lookUps, 0);
    // Datagrams go to port P + 1 of their destination.
    p.player->GetChannel(0)->FindUser(1)->SendDatagram(reinterpret_cast<const uint8_t*>("x"), 1, 0);
    const auto& sent = p.sockets.Get(p.udp).sent;
    // Exactly one datagram, so the send to user 6 before it left nothing on the socket.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].ip, Ip("10.0.0.7"));
    EXPECT_EQ(sent[0].port, 5001);
}

TEST(NetFakePlayer, PlayerWithoutAnIdTakesNoDatagram)
{
    FakePlayer p;
    p.Pass();
    LorNetFields f = Text("x");
    // Sender 0 from the server's address would pass the source check, but no Welcome was fed, so
    // the player has no id yet and must drop it.
    p.Datagram(f, "10.0.0.5");
    EXPECT_TRUE(p.recorder.Take().empty());
}

TEST(NetFakePlayer, ServerGoneMidMessage)
{
    FakePlayer p;
    p.Joined(3);
    std::vector<uint8_t> delivery = Msg(LorNetKind::Delivery, Text("cut"));
    // All but the last byte, so the message never completes and no delivery may be reported once
    // the server closes.
    p.Feed(std::vector<uint8_t>(delivery.begin(), delivery.end() - 1));
    p.sockets.Get(p.tcp).in.push_back({FakeSockets::Chunk::Close, {}});
    p.Pass(3);
    EXPECT_EQ(p.recorder.Take(), (Lines{"OnDisconnected P3", "OnSignedOff P3 #room"}));
    // The instance has let the player go by now, so p.player is not used after this.
    EXPECT_EQ(p.instance->GetPlayerCount(), 0);
}

TEST(NetSocket, ResolveHost)
{
    // The real system sockets and not the fake, so the host's own resolver answers here.
    LorNetSocketApi& sockets = LorNetSystemSockets();
    EXPECT_EQ(LorNetSocket::ResolveHost(sockets, ""), 0u);
    // All ones is a valid result here, while 0 stands for failure.
    EXPECT_EQ(LorNetSocket::ResolveHost(sockets, "255.255.255.255"), 0xFFFFFFFFu);
    EXPECT_EQ(LorNetSocket::ResolveHost(sockets, "127.0.0.1"), Ip("127.0.0.1"));
    // The .invalid domain is reserved never to resolve, so this holds on any network.
    EXPECT_EQ(LorNetSocket::ResolveHost(sockets, "no-such-host.invalid"), 0u);
    uint32_t ip = 0;
    // Too few and too many parts, a part above 255, a trailing space, letters, nothing at all and
    // an empty part: the whole text has to be an address.
    for (const char* bad : {"1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 ", "a.b.c.d", "", "1..2.3"})
        EXPECT_FALSE(LorNetSocket::ParseDotted(bad, &ip)) << bad;
}
