// The networking script classes, driven by scripts that host servers and connect players to
// them over the system's sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/InterpretorServices.h"
#include "net/CILor.h"
#include "net/LorNetLibrary.h"
#include "net/LorNetSocket.h"
#include "tests/core/ScriptRun.h"
#include "tests/net/NetRecorder.h"

namespace {

// The networking entries of the interpreter's services, as the player has them, with the
// statistics clock read from the platform, which a test can drive.

const InterpretorServices kNetServices = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    [](CInterpretor* interpretor) {
        auto* library = new LorNetLibrary(interpretor);
        // The platform is looked up at each reading, so the statistics follow whichever one is set
        // at that moment.
        library->SetClock([](void*) { return GetHostPlatform().Now(); }, nullptr);
        return library;
    },
    [](LorNetLibrary* library) { delete library; },
    ServiceNetworking,
    NetworkingNeedsPasses,
    nullptr, nullptr, nullptr,
};

// Shared ground of the script tests. SetUp makes the networking classes and services known to the
// interpreter, Run hosts a script on a free port, and TearDown takes the global settings back
// before the fixture's platform is destroyed.
class LorScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterLorClass();
        RegisterLorPlayerClass();
        RegisterLorChannelClass();
        RegisterLorUserClass();
        RegisterLorServerClass();
        RegisterLorConnectionClass();
        RegisterLorSessionClass();
        RegisterLorStatsClass();
        // Only the address is handed over, which stays good because the table is a constant of the
        // whole program.
        SetInterpretorServices(&kNetServices);
        // The scripts count their waits on the driven clock; each pass that waits for the
        // sockets also lets a little real time go by, so that a loaded machine still gets
        // the traffic through within a loop's count.
        const auto pause = [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); };
        platform.onYield = pause;
        // The pause is captured by value, since this function outlives the local it comes from. A
        // wait in a script thus costs 200 microseconds of real time however long it is on the
        // driven clock.
        platform.onWait = [pause](uint32_t, void*) { pause(); };
    }
    void TearDown() override
    {
        SetInterpretorServices(nullptr);
        // The platform is a member of the fixture and goes after TearDown, so the global pointer
        // to it has to be cleared here.
        SetHostPlatform(nullptr);
    }

    // Runs the script with $P replaced by a free port, after the helper L, which adds a line to
    // the global log. Events run inside Program.Wait; the script language gives && a low
    // precedence, hence the parentheses of the loops.
    ScriptRun Run(std::string text)
    {
        // A library of its own, needed just to reach the system's sockets for finding a port
        // before the script starts.
        LorNetLibrary starter(nullptr);
        std::string port = std::to_string(FreePortPair(starter.GetSockets()));
        // Searches from the start each time until no mark is left. This ends because the port's
        // digits can never form a new $P.
        for (size_t at; (at = text.find("$P")) != std::string::npos;)
            text.replace(at, 2, port);
        return RunScript(
            "log = \"\";\n"
            "Function L(t) { log = log + t + \";\"; }\n" +
            text,
            "", &platform);
    }

    // A member and not a local of Run, so the hooks put in by SetUp apply to the scripts that Run
    // starts.
    FakePlatform platform;
};

} // namespace

TEST_F(LorScript, APairOfPlayersTalkThroughAServerOfTheSameLor)
{
    // Handlers may be set after Connect, because events run inside Program.Wait and none has been
    // called by then. The last 300 waits give any surplus event time to show up in the log.
    ScriptRun run = Run(R"(
done = 0;
Function Conn(s, c) { L("new " + c.GetName() + " v" + c.GetVersion() + " " + c.GetClientIP()); }
Function Connected(p) { L("connected " + p.GetName() + " " + p.GetMOTD()); }
Function SignedOn(p, c) { L("on " + p.GetName() + " " + c.GetName() + " master " + c.IsMaster()); }
Function Msg(p, u, t, tag) { L(p.GetName() + " from " + u.GetName() + ": " + t + " " + tag); }
Function FromServer(p, t, tag) { L(p.GetName() + " server: " + t + " " + tag); }
Function FromClient(c, t, tag) { L("client " + c.GetName() + ": " + t + " " + tag); c.SendText("echo " + t, tag); }
net = New Lor();
server = net.HostServer($P);
server.OnNewConnection = Conn;
a = net.Connect("127.0.0.1", $P, "alice");
b = net.Connect("127.0.0.1", $P, "bob");
L("ip '" + a.GetIP() + "' '" + a.GetServerIP() + "' motd '" + a.GetMOTD() + "'");
a.OnConnected = Connected; b.OnConnected = Connected;
a.OnSignedOn = SignedOn; b.OnSignedOn = SignedOn;
a.OnMessage = Msg; b.OnMessage = Msg;
a.OnMsgFromServer = FromServer; b.OnMsgFromServer = FromServer;
for (w = 0; (w < 5000) && (a.GetId() == 0) || (b.GetId() == 0); w++) { Program.Wait(1); }
ca = a.SignOn("room");
for (w = 0; (w < 5000) && (ca.GetId() == 0); w++) { Program.Wait(1); }
cb = b.SignOn("room");
for (w = 0; (w < 5000) && (cb.GetUserCount() == 0); w++) { Program.Wait(1); }
server.GetConnection(0).OnMsgFromClient = FromClient;
ca.SendText("hi", -2);
a.SendText("up", 0x12345);
for (w = 0; (w < 5000) && (b.GetChannel(0).GetMaster() == 0); w++) { Program.Wait(1); }
for (w = 0; w < 300; w++) { Program.Wait(1); }
same = server.GetConnection(0) == server.GetConnection(0);
)");
    // A script that stopped early would leave its globals half done, so there is no point in
    // comparing them.
    ASSERT_EQ(run.code, 0) << run.message;
    // Before the first wait a player has no addresses and its message of the day is a single
    // space. Tags are cut to 16 bits: 0x12345 is 74565, and 74565 - 65536 = 9029, which the echo
    // then carries back, while -2 keeps its sign. Alice signs on first and is the master, so bob's
    // channel reports 0.
    EXPECT_EQ(run.Global("log"),
              "ip '' '' motd ' ';"
              "connected alice LorAPI Version 1.22;new alice v3 127.0.0.1;"
              "connected bob LorAPI Version 1.22;new bob v3 127.0.0.1;"
              "on alice room master 1;on bob room master 0;"
              "bob from alice: hi -2;client alice: up 9029;alice server: echo up 9029;");
    // Asking twice for the same connection must give the same script object, or handlers set
    // through one would be missing on the other.
    EXPECT_EQ(run.Global("same"), "1");
}

TEST_F(LorScript, EdgeCasesDeletionsAndDisconnect)
{
    // Walks from refused connects through the deletion of a channel to the server's Disconnect.
    // The loops in between wait until both joins to room have reached the server, since the
    // deletion is meant to leave bob behind in it.
    ScriptRun run = Run(R"(
Function Signed(p, c) { L("off " + p.GetName() + " " + c.GetName()); }
Function Gone(p) { L("disconnected " + p.GetName()); }
Function Left(c, s) { L("left " + c.GetName() + " " + s.GetName()); }
Function Dead(s, c) { L("dead " + c.GetName()); }
Function Destroyed(s, x) { L("destroyed " + x.GetName()); }
net = New Lor();
L("connect " + net.Connect("", $P) + net.Connect("127.0.0.1") + net.GetPlayerCount());
st = New LorStats();
L("stats " + st.GetInPacketCount() + " " + st.GetBiggestPacket() + " " + st.GetLowestThroughput());
net.SetPrivateData(2.5); L("private " + net.GetPrivateData());
server = net.HostServer($P);
server.OnDeadConnection = Dead;
server.OnSessionDestroyed = Destroyed;
L("session " + server.GetSession() + " ip " + server.GetServerIP());
a = net.Connect("127.0.0.1", $P, "alice");
b = net.Connect("127.0.0.1", $P, "bob");
a.OnSignedOff = Signed; a.OnDisconnected = Gone; b.OnDisconnected = Gone;
ca = a.SignOn("room"); a.SignOn("hall"); b.SignOn("room");
for (w = 0; (w < 5000) && (ca.GetId() == 0); w++) { Program.Wait(1); }
for (w = 0; (w < 5000) && ((server.GetSessionCount() < 2 || server.GetConnectionCount() < 2 || server.GetSession(0).GetConnectionCount() < 2)); w++) { Program.Wait(1); }
server.GetConnection(0).OnSessionLeft = Left; server.GetConnection(1).OnSessionLeft = Left;
Delete ca;
for (w = 0; (w < 5000) && (server.GetSession(0).GetConnectionCount() > 1); w++) { Program.Wait(1); }
for (w = 0; w < 20; w++) { Program.Wait(1); }
big = "x"; for (i = 0; i < 12; i++) { big = big + big; }
L("valid " + server.IsValid() + a.IsValid() + a.IsConnected());
server.Disconnect();
for (w = 0; w < 20; w++) { Program.Wait(1); }
L("after " + server.IsValid() + " '" + server.GetServerIP() + "' " + server.GetConnectionCount());
for (w = 0; (w < 5000) && (net.GetPlayerCount() > 0); w++) { Program.Wait(1); }
for (w = 0; w < 20; w++) { Program.Wait(1); }
L("players " + net.GetPlayerCount() + " " + a.IsValid() + " '" + a.GetName() + "'");
b2 = net.Connect("127.0.0.1", $P, "carol");
b2.BlastText(big);
)");
    // The last statement stops the script. Twelve doublings make big 2^12 = 4096 characters, more
    // than a datagram may carry. The log is complete by then and can still be checked.
    EXPECT_EQ(run.code, 14) << run.message;
    // The three zeros are a connect without a host, one without a port, and the number of players
    // after both. Statistics without a packet give 0 for the count and -1 for the biggest packet
    // and the lowest throughput. Later, alice's remaining channel accounts for the one "off"
    // between the two disconnects: bob has a channel too, but no OnSignedOff handler.
    EXPECT_EQ(run.Global("log"),
              "connect 000;stats 0 -1 -1;private 2.5;session 0 ip 0.0.0.0;"
              // The handlers run after the objects have gone: their names read "".
              "off alice ;left alice room;valid 111;"
              // Disconnect: per session its members leave, then it goes; then the connections.
              "left  ;destroyed ;left  ;destroyed ;dead ;dead ;"
              "disconnected ;off  ;disconnected ;after 0 '' 0;players 0 0 '';");
}

TEST_F(LorScript, DeletingEachKindOfObject)
{
    // Deletes a connection, a session, the server and the Lor in turn, with a heading in the log
    // before each. Settle runs thirty waits after each step, so that an event which should not
    // come would land under the heading that caused it.
    ScriptRun run = Run(R"(
Function Dead(s, c) { L("dead " + c.IsValid()); }
Function Left(c, s) { L("left " + c.GetName()); }
Function ULeft(ch, u) { L("user left " + ch.GetPlayer().GetName()); }
Function Destroyed(s, x) { L("destroyed"); }
Function Gone(p) { L("disconnected " + p.GetName()); }
Function Signed(p, c) { L("signed off"); }
Function Settle() { for (w = 0; w < 30; w++) { Program.Wait(1); } }
net = New Lor();
server = net.HostServer($P);
server.OnDeadConnection = Dead; server.OnSessionDestroyed = Destroyed;
a = net.Connect("127.0.0.1", $P, "alice"); b = net.Connect("127.0.0.1", $P, "bob");
c = net.Connect("127.0.0.1", $P, "carol");
a.OnDisconnected = Gone; b.OnDisconnected = Gone; c.OnDisconnected = Gone;
b.OnSignedOff = Signed;
ca = a.SignOn("room"); cb = b.SignOn("room"); cc = c.SignOn("room");
for (w = 0; (w < 5000) && ((server.GetSessionCount() == 0) || (cb.GetUserCount() < 2)); w++) { Program.Wait(1); }
for (w = 0; (w < 5000) && (server.GetSession(0).GetConnectionCount() < 3); w++) { Program.Wait(1); }
Settle();
cb.OnUserLeft = ULeft;
for (i = 0; i < 3; i++) { server.GetConnection(i).OnSessionLeft = Left; }
L("connection");
conn = server.GetConnection(0); Delete conn;
for (w = 0; (w < 5000) && (cb.GetUserCount() > 1); w++) { Program.Wait(1); }
Settle();
L("session");
session = server.GetSession(0); Delete session;
for (w = 0; (w < 5000) && (b.GetChannelCount() > 0) && (cb.GetUserCount() > 0); w++) { Program.Wait(1); }
Settle();
L("server " + server.GetSessionCount());
cb2 = b.SignOn("hall");
for (w = 0; (w < 5000) && (server.GetSessionCount() == 0); w++) { Program.Wait(1); }
Settle();
Delete server;
Settle();
L("lor");
e = net.Connect("127.0.0.1", $P, "eve"); e.OnDisconnected = Gone;
Delete net;
Settle();
L("valid " + e.IsValid());
)");
    ASSERT_EQ(run.code, 0) << run.message;
    // Handlers are set unevenly on purpose of the count: just bob's player has OnSignedOff and
    // just his channel has OnUserLeft, so one line stands for each although carol is affected as
    // well. At the server's turn bob is in hall again, which gives the single "left", and both he
    // and carol are cut off. Eve connects when no server is left, and still gets her
    // OnDisconnected.
    EXPECT_EQ(run.Global("log"),
              // A deleted connection: the server's OnDeadConnection with an object already
              // invalid, its client cut off, UserLeft for the others, not its own OnSessionLeft.
              "connection;dead 0;disconnected ;user left bob;"
              // A deleted session: each member's OnSessionLeft, no OnSessionDestroyed.
              "session;left bob;left carol;signed off;"
              // A deleted server: only the connections' OnSessionLeft; the clients cut off.
              "server 0;left ;disconnected ;signed off;disconnected ;"
              // A deleted Lor: its players go, with OnDisconnected.
              "lor;disconnected ;valid 0;");
}

TEST_F(LorScript, TagsHandlersAndTheInProcessHandOver)
{
    // The first message arrives while the connection has no handler. The thirty waits let it pass
    // before the handlers are set, so it would show in the log if it were kept for later.
    ScriptRun run = Run(R"(
Function FromClient(c, t, tag) { L("client " + t + " " + tag); }
Function FromServer(p, t, tag) { L("server " + t + " " + tag); }
net = New Lor();
server = net.HostServer($P);
a = net.Connect("127.0.0.1", $P, "alice");
for (w = 0; (w < 5000) && (server.GetConnectionCount() == 0); w++) { Program.Wait(1); }
conn = server.GetConnection(0);
a.SendText("unheard");
for (w = 0; w < 30; w++) { Program.Wait(1); }
conn.OnMsgFromClient = FromClient; a.OnMsgFromServer = FromServer;
a.BlastText("blast", -1); a.SendText("plain");
for (w = 0; w < 30; w++) { Program.Wait(1); }
conn.BlastText("down", 0x12345);
for (w = 0; w < 30; w++) { Program.Wait(1); }
)");
    ASSERT_EQ(run.code, 0) << run.message;
    // The text "unheard" is missing, as a message without a handler is dropped. A tag that is left
    // out counts as 0, and 0x12345 keeps its low 16 bits, 0x2345 or 9029, in a datagram just as on
    // the stream.
    EXPECT_EQ(run.Global("log"), "client blast -1;client plain 0;server down 9029;");
}

// Statements that set a member of a script object, and call its method, on one pass, and set a
// player's handler and call its method on the next: the player's member takes the assignment
// itself.
TEST_F(LorScript, StatementsThatServeAScriptObjectServeAPlayerToo)
{
    // The loop body runs the same statements first on a Box and then on the player. Order matters:
    // the Box comes first, so the statements have already served a plain script object when they
    // meet the player.
    ScriptRun run = Run(R"(
Function FromServer(p, t, tag) { L("server " + t); }
Function BoxName() { Return "box"; }
Function Box() { This.OnMsgFromServer = 0; This.GetName = BoxName; }
net = New Lor();
server = net.HostServer($P);
a = net.Connect("127.0.0.1", $P, "alice");
for (w = 0; (w < 5000) && (server.GetConnectionCount() == 0); w++) { Program.Wait(1); }
conn = server.GetConnection(0);
targets[0] = New Box();
targets[1] = a;
for (i = 0; i < 2; i++) { o = targets[i]; o.OnMsgFromServer = FromServer; L(o.GetName()); }
b = targets[0];
f = b.OnMsgFromServer;
f(0, "box", 0);
conn.SendText("down", 0);
for (w = 0; w < 30; w++) { Program.Wait(1); }
)");
    ASSERT_EQ(run.code, 0) << run.message;
    // "box" and "alice" show that the method call finds the right target on each pass. "server
    // box" comes from calling the function read back out of the Box, which has to hold it as an
    // ordinary member. "server down" comes from a real message, so the player took the same
    // assignment as its handler.
    EXPECT_EQ(run.Global("log"), "box;alice;server box;server down;");
}

// Clients that sign on as soon as they are connected: each connection's join waits for its
// OnNewConnection, where the server sets the connection's handlers, so that none is lost.
TEST_F(LorScript, JoinsOfClientsSigningOnAtOnceReachTheHandlersSetOnConnection)
{
    // Each client signs on inside its OnConnected, as early as a script can. Members returns 0
    // until a session exists, which keeps the wait from asking a missing session for its
    // connections. Fifty more waits leave time for a join reported twice.
    ScriptRun run = Run(R"(
joins = 0;
Function Conn(s, c) { c.OnSessionJoined = Joined; }
Function Joined(c, s) { joins = joins + 1; }
Function Connected(p) { p.SignOn("room"); }
Function Members() { if (server.GetSessionCount() == 0) { Return 0; } Return server.GetSession(0).GetConnectionCount(); }
net = New Lor();
server = net.HostServer($P);
server.OnNewConnection = Conn;
a = net.Connect("127.0.0.1", $P, "a"); a.OnConnected = Connected;
b = net.Connect("127.0.0.1", $P, "b"); b.OnConnected = Connected;
c = net.Connect("127.0.0.1", $P, "c"); c.OnConnected = Connected;
d = net.Connect("127.0.0.1", $P, "d"); d.OnConnected = Connected;
for (w = 0; (w < 5000) && (Members() < 4); w++) { Program.Wait(1); }
for (w = 0; w < 50; w++) { Program.Wait(1); }
members = Members();
)");
    ASSERT_EQ(run.code, 0) << run.message;
    // The members count what the server holds and the joins count what the handlers heard. Both
    // have to be 4: fewer joins than members would mean that a join ran before Conn had set its
    // handler.
    EXPECT_EQ(run.Global("members"), "4");
    EXPECT_EQ(run.Global("joins"), "4");
}

TEST_F(LorScript, AFloodOfMessagesArrivesWholeWithoutFillingTheQueue)
{
    // All 20000 sends are made in one loop without a wait, so nothing is handed to the handler
    // until the loop is over. Message i reads "m" and i, and the handler compares it with its own
    // count, so a lost, doubled or swapped message sets order to 0 for good.
    ScriptRun run = Run(R"(
n = 0; order = 1;
Function FromClient(c, t, tag) { if (t != ("m" + n)) { order = 0; } n = n + 1; }
net = New Lor();
server = net.HostServer($P);
a = net.Connect("127.0.0.1", $P, "alice");
for (w = 0; (w < 5000) && (server.GetConnectionCount() == 0); w++) { Program.Wait(1); }
server.GetConnection(0).OnMsgFromClient = FromClient;
for (i = 0; i < 20000; i++) { a.SendText("m" + i); }
for (w = 0; (w < 60000) && (n < 20000); w++) { Program.Wait(1); }
)");
    ASSERT_EQ(run.code, 0) << run.message;
    // Checks the end of the stream, where order alone would not notice that the last messages are
    // missing.
    EXPECT_EQ(run.Global("n"), "20000");
    EXPECT_EQ(run.Global("order"), "1");
}

TEST_F(LorScript, SnapshotsReadTheClockAtTheCall)
{
    // Hides the fixture's platform with a plain one. The script opens no connection, so it needs
    // none of the real pauses that SetUp puts on the other.
    FakePlatform platform;
    // Calls RunScript itself, as the script needs neither a port nor the helper L. The snapshot is
    // taken before the wait and read on both sides of it.
    ScriptRun run = RunScript(R"(
net = New Lor();
s = net.GetStats();
before = s.GetRuntime(); packets = s.GetPacketCount();
Program.Wait(5000);
after = s.GetRuntime();
)", "", &platform);
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("packets"), "0");
    // Waiting 5000 on the driven clock must move the runtime by 5, so the runtime counts in
    // seconds and is worked out when asked for, not when the snapshot was made. Comparing the
    // difference leaves the clock's starting point out of it.
    EXPECT_EQ(std::stoi(run.Global("after")) - std::stoi(run.Global("before")), 5);
}

TEST_F(LorScript, MotdSignOffAndPrivateDataOfEveryKind)
{
    // A single space is what GetMOTD gives before the welcome, so the first loop waits for that to
    // change as well as for the id. The sign-off is made from the server's side, on the first
    // session of alice's connection.
    ScriptRun run = Run(R"(
net = New Lor();
server = net.HostServer($P);
server.SetMOTD("welcome all");
a = net.Connect("127.0.0.1", $P, "alice");
for (w = 0; (w < 5000) && ((a.GetId() == 0) || (a.GetMOTD() == " ")); w++) { Program.Wait(1); }
L("motd " + a.GetMOTD());
a.SignOn("room"); a.SignOn("hall");
for (w = 0; (w < 5000) && ((server.GetConnectionCount() == 0) || (server.GetConnection(0).GetSessionCount() < 2)); w++) { Program.Wait(1); }
conn = server.GetConnection(0);
conn.SignOff(0);
for (w = 0; (w < 5000) && (conn.GetSessionCount() > 1); w++) { Program.Wait(1); }
L("sessions " + conn.GetSessionCount() + " " + conn.GetSession(0).GetName() + " " + server.GetSessionCount());
net.SetPrivateData("text"); L("private " + net.GetPrivateData());
net.SetPrivateData(7); L("private " + net.GetPrivateData());
a.SetPrivateData(server); L("private " + (a.GetPrivateData() == server));
server.Disconnect();
for (w = 0; (w < 5000) && (net.GetPlayerCount() > 0); w++) { Program.Wait(1); }
L("gone " + a.IsValid() + " " + a.SignOn("room"));
)");
    ASSERT_EQ(run.code, 0) << run.message;
    // Room was joined first, so SignOff(0) leaves hall. Alice was the only member of room, which
    // is why the server is down to one session too. Private data gives back a text, a number and
    // an object as they were put in. Once the player is gone, SignOn gives 0 instead of a channel.
    EXPECT_EQ(run.Global("log"),
              "motd welcome all;sessions 1 hall 1;private text;private 7;private 1;gone 0 0;");
}

TEST_F(LorScript, TextsOverTheReceiversLimitsAreRefused)
{
    // big is 2^20 bytes, the largest text a stream message may carry.
    const std::string setup = "net = New Lor(); server = net.HostServer($P);"
                              "a = net.Connect(\"127.0.0.1\", $P, \"alice\");"
                              "big = \"x\"; for (i = 0; i < 20; i++) { big = big + big; }";
    // The limit is inclusive: 2^20 = 1048576 bytes pass, and one byte more stops the script with
    // 14. The server's send is refused as well, although no wait has run and so no client can have
    // been welcomed yet.
    struct Case {
        const char* send;
        int32_t code;
    } cases[] = {
        {"a.SendText(big);", 0},
        {"a.SendText(big + \"x\");", 14},
        {"server.SendText(big + \"x\");", 14},
    };
    for (const Case& c : cases) {
        // Each case gets a script, a port and a server of its own, since a refused send ends the
        // script it is in.
        ScriptRun run = Run(setup + c.send);
        EXPECT_EQ(run.code, c.code) << c.send << ": " << run.message;
    }
}
