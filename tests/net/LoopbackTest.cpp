// Servers and players of one process talking over real loopback sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "net/LorNetChannel.h"
#include "net/LorNetConnection.h"
#include "net/LorNetInstance.h"
#include "net/LorNetPlayer.h"
#include "net/LorNetServer.h"
#include "net/LorNetSession.h"
#include "tests/net/NetRecorder.h"

namespace {

// Goes with N, which gives the length without the terminating zero, so that texts travel as bare
// bytes.
const uint8_t* B(const char* text)
{
    return reinterpret_cast<const uint8_t*>(text);
}

uint32_t N(const char* text)
{
    return uint32_t(std::strlen(text));
}

// A loopback server with players that have been welcomed and announced.
struct Session : Loopback {
    // Connects a player and waits for the server's side of the handshake. Since each call waits
    // for its own player, ids follow the order of the calls: the first is 1, the second 2.
    LorNetPlayer* Welcomed(const char* name)
    {
        LorNetPlayer* player = instance->Connect("127.0.0.1", port, name);
        // Taken before any pass runs, so lines of earlier players that are still recorded cannot
        // end the wait.
        size_t announced = recorder.Count("OnNewConnection");
        EXPECT_TRUE(PumpUntil(root, [&] { return recorder.Count("OnNewConnection") > announced; }));
        return player;
    }
    // A channel's id is 0 until the server has answered the join. The wait covers just that
    // answer: notices to and about other members may still be on their way, and a test that needs
    // them has to await them.
    LorNetChannel* Joined(LorNetPlayer* player, const char* room)
    {
        LorNetChannel* channel = player->Join(room);
        EXPECT_TRUE(PumpUntil(root, [&] { return channel->GetId() != 0; }));
        return channel;
    }
    // Passes until a line that starts with prefix has been recorded.
    void Await(const std::string& prefix, size_t count = 1)
    {
        // The count covers all matching lines still in the recorder, older ones included, so a
        // test clears or takes those first when it waits for new ones.
        EXPECT_TRUE(PumpUntil(root, [&] { return recorder.Count(prefix) >= count; })) << prefix;
    }
};

} // namespace

TEST(NetLoopback, HandshakeGivesIdsFromOneAndTheWelcomeText)
{
    Session s;
    ASSERT_NE(s.server, nullptr);
    // Set before the player connects, so that the welcome carries it.
    s.server->SetMotd("hello there");
    LorNetPlayer* player = s.Welcomed("bob");
    EXPECT_EQ(s.recorder.Take(),
              (std::vector<std::string>{"OnConnected P1", "OnNewConnection S c1 bob"}));
    EXPECT_EQ(player->GetWelcomeText(), "hello there");
    EXPECT_TRUE(player->IsConnected());
    ASSERT_NE(player->GetServerAddress(), nullptr);
    EXPECT_STREQ(player->GetServerAddress(), "127.0.0.1");
    EXPECT_STREQ(s.server->GetConnection(0)->GetPeerAddress(), "127.0.0.1");
    EXPECT_EQ(s.server->GetConnection(0)->GetVersion(), 3);
    // The first session after the first connection takes id 2.
    LorNetChannel* channel = s.Joined(player, "room");
    EXPECT_EQ(channel->GetId(), 2u);
    // The first to join a session becomes its master.
    EXPECT_TRUE(channel->IsMaster());
}

TEST(NetLoopback, NamelessPlayerSaysHelloWithASpace)
{
    Session s;
    s.Welcomed("");
    // The line ends in two spaces, one that separates the fields and one that is the name.
    EXPECT_TRUE(s.recorder.Has("OnNewConnection S c1  "));
}

TEST(NetLoopback, SessionJoinsMessagesAndMasterHandOver)
{
    Session s;
    LorNetPlayer* al = s.Welcomed("al");
    LorNetPlayer* bo = s.Welcomed("bo");
    LorNetPlayer* cy = s.Welcomed("cy");
    LorNetChannel* alRoom = s.Joined(al, "room");
    LorNetChannel* boRoom = s.Joined(bo, "room");
    // The two sides learn of each other in different ways: the member already there gets
    // OnUserJoined for the newcomer, and the newcomer gets OnUserIsOn for each member it finds.
    // Joined has not waited for either.
    s.Await("OnUserJoined #room U2");
    s.Await("OnUserIsOn #room U1");
    // Two joins but one creation: the second join by the same name enters the existing session.
    EXPECT_EQ(s.recorder.TakeMatching("OnSessionCreated"),
              (std::vector<std::string>{"OnSessionCreated S sroom"}));
    EXPECT_EQ(s.recorder.TakeMatching("OnSessionJoined"),
              (std::vector<std::string>{"OnSessionJoined c1 sroom", "OnSessionJoined c2 sroom"}));
    EXPECT_TRUE(s.recorder.Has("OnUserJoined #room U2 bo 127.0.0.1"));
    EXPECT_TRUE(s.recorder.Has("OnUserIsOn #room U1 al 127.0.0.1"));
    EXPECT_TRUE(alRoom->IsMaster());
    EXPECT_FALSE(boRoom->IsMaster());
    ASSERT_NE(boRoom->GetMaster(), nullptr);
    EXPECT_EQ(boRoom->GetMaster()->GetId(), 1u);
    LorNetChannel* cyRoom = s.Joined(cy, "room");
    // Only cy can be told that user 2 is already on, as bo was itself the newcomer when it met al.
    // The line therefore shows that cy has heard of the earlier members.
    s.Await("OnUserIsOn #room U2", 1);
    s.recorder.Take();

    // Every kind of TCP message, each seen where it must arrive and nowhere else.
    alRoom->Send(B("to all"), N("to all"), 7);
    // Two lines for three members, because the sender does not get its own message back.
    s.Await("OnMessage", 2);
    EXPECT_EQ(s.recorder.TakeMatching("OnMessage"),
              (std::vector<std::string>{"OnMessage P2 U1 to all 7", "OnMessage P3 U1 to all 7"}));
    // Sending through a user of the channel reaches that user alone. The negative tag has to come
    // back with its sign.
    boRoom->FindUser(3)->Send(B("just cy"), N("just cy"), -3);
    s.Await("OnMessage");
    EXPECT_EQ(s.recorder.TakeMatching("OnMessage"),
              (std::vector<std::string>{"OnMessage P3 U2 just cy -3"}));
    cy->Send(B("up"), N("up"), 1);
    s.Await("OnMsgFromClient");
    EXPECT_EQ(s.recorder.TakeMatching("OnMsgFromClient"),
              (std::vector<std::string>{"OnMsgFromClient c3 up 1"}));
    s.server->SendToAll(B("all"), N("all"), 2);
    s.server->GetConnection(1)->Send(B("one"), N("one"), 3);
    s.server->GetSession(0)->Send(B("members"), N("members"), 4);
    // Seven lines are due: three from SendToAll, one to bo's connection at index 1, and three to
    // the members of the session.
    s.Await("OnMsgFromServer", 7);
    EXPECT_EQ(s.recorder.Count("OnMsgFromServer P2 all 2"), 1u);
    EXPECT_EQ(s.recorder.Count("OnMsgFromServer P2 one 3"), 1u);
    EXPECT_EQ(s.recorder.Count("OnMsgFromServer P1 members 4"), 1u);
    s.recorder.Take();

    // Datagrams between endpoints of one instance are handed over.
    alRoom->SendDatagram(B("dg"), N("dg"), 5);
    // No pass runs between the send and this Take, so the messages must have been delivered inside
    // the call itself.
    EXPECT_EQ(s.recorder.Take(),
              (std::vector<std::string>{"OnMessage P2 U1 dg 5", "OnMessage P3 U1 dg 5"}));
    cyRoom->FindUser(1)->SendDatagram(B("direct"), N("direct"), 6);
    EXPECT_EQ(s.recorder.Take(), (std::vector<std::string>{"OnMessage P1 U3 direct 6"}));
    bo->SendDatagram(B("dg up"), N("dg up"), 8);
    EXPECT_EQ(s.recorder.Take(), (std::vector<std::string>{"OnMsgFromClient c2 dg up 8"}));
    // Index 2 is cy's connection. This call gives one line and the next two give three each, and
    // with no pass in between the lines must stand in the order of the calls.
    s.server->GetConnection(2)->SendDatagram(B("dg down"), N("dg down"), 9);
    s.server->BlastToAll(B("blast"), N("blast"), 10);
    s.server->GetSession(0)->SendDatagram(B("dg s"), N("dg s"), 11);
    EXPECT_EQ(s.recorder.Take(),
              (std::vector<std::string>{"OnMsgFromServer P3 dg down 9", "OnMsgFromServer P1 blast 10",
                                        "OnMsgFromServer P2 blast 10", "OnMsgFromServer P3 blast 10",
                                        "OnMsgFromServer P1 dg s 11", "OnMsgFromServer P2 dg s 11",
                                        "OnMsgFromServer P3 dg s 11"}));

    // The master leaves: the next member in joining order becomes master.
    delete alRoom;
    // Both remaining members are told, each in its own channel, hence two equal lines.
    s.Await("OnUserLeft", 2);
    EXPECT_EQ(s.recorder.TakeMatching("OnUserLeft"),
              (std::vector<std::string>{"OnUserLeft #room U1", "OnUserLeft #room U1"}));
    EXPECT_TRUE(boRoom->IsMaster());
    EXPECT_EQ(cyRoom->GetMaster()->GetId(), 2u);
    EXPECT_EQ(s.server->GetSession(0)->GetMemberCount(), 2);
    // The last members leave: the session is destroyed.
    s.server->GetSession(0)->RemoveMember(0);
    s.Await("OnSignedOff P2 #room");
    s.server->GetSession(0)->RemoveMember(0);
    s.Await("OnSessionDestroyed S sroom");
    s.Await("OnSignedOff P3 #room");
    EXPECT_EQ(s.server->GetSessionCount(), 0);
    EXPECT_EQ(bo->GetChannelCount(), 0);
}

TEST(NetLoopback, RenameReachesEveryMemberOnceInEachChannel)
{
    Session s;
    LorNetPlayer* al = s.Welcomed("al");
    LorNetPlayer* bo = s.Welcomed("bo");
    s.Joined(al, "a");
    s.Joined(al, "b");
    s.Joined(bo, "a");
    s.Joined(bo, "b");
    // Bo finds al in both rooms, so two lines mean that both sides of the setup are complete.
    s.Await("OnUserIsOn", 2);
    s.recorder.Take();
    LorNetFields rename;
    rename.text = LorNetTextOf("bob");
    // No client operation renames; a request made by hand is handled.
    bo->Queue(LorNetEncodePayload(LorNetKind::RenameRequest, rename));
    // One Renamed per session reaches each member; each renames the user in both channels.
    s.Await("OnNameChanged", 8);
    auto lines = s.recorder.TakeMatching("OnNameChanged");
    // The lines of the two players may interleave in any order. Sorting makes them comparable, and
    // as a line does not name the player that got it, each text stands twice.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "OnNameChanged #a U2 bo bob", "OnNameChanged #a U2 bo bob",
                         "OnNameChanged #a U2 bob bob", "OnNameChanged #a U2 bob bob",
                         "OnNameChanged #b U2 bo bob", "OnNameChanged #b U2 bo bob",
                         "OnNameChanged #b U2 bob bob", "OnNameChanged #b U2 bob bob"}));
    EXPECT_EQ(s.server->GetConnection(1)->GetName(), "bob");
}

TEST(NetLoopback, DestroyingServerLeavesSessionsThenDropsConnections)
{
    Session s;
    LorNetPlayer* al = s.Welcomed("al");
    LorNetPlayer* bo = s.Welcomed("bo");
    s.Welcomed("cy");
    s.Joined(al, "a");
    s.Joined(bo, "a");
    s.Joined(bo, "b");
    s.recorder.Take();
    delete s.server;
    // Taken without a pass, so the whole teardown must be reported from inside the delete.
    // Sessions go in order of creation, each one's members leaving before it is destroyed, and the
    // connections follow.
    EXPECT_EQ(s.recorder.Take(),
              (std::vector<std::string>{"OnSessionLeft c1 sa", "OnSessionLeft c2 sa",
                                        "OnSessionDestroyed S sa", "OnSessionLeft c2 sb",
                                        "OnSessionDestroyed S sb", "OnDeadConnection S c1",
                                        "OnDeadConnection S c2", "OnDeadConnection S c3"}));
    // The players see their server go.
    s.Await("OnDisconnected", 3);
    EXPECT_EQ(s.instance->GetPlayerCount(), 0);
    // One for al in a and two for bo in a and b. Cy joined nothing and has none.
    EXPECT_EQ(s.recorder.Count("OnSignedOff"), 3u);
}

TEST(NetLoopback, DestroyingAnInstanceDestroysPlayersThenServers)
{
    Session s;
    LorNetPlayer* al = s.Welcomed("al");
    s.Joined(al, "a");
    s.recorder.Take();
    delete s.instance;
    // Both ends belong to the instance, so both are reported without a pass. The server still
    // knows connection 1 when its turn comes and takes it out of the session first.
    EXPECT_EQ(s.recorder.Take(),
              (std::vector<std::string>{"OnDisconnected P1", "OnSignedOff P1 #a",
                                        "OnSessionLeft c1 sa", "OnSessionDestroyed S sa",
                                        "OnDeadConnection S c1"}));
    EXPECT_FALSE(s.root.HasOpenInstance());
}
