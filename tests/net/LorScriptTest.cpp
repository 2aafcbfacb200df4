// The networking script classes, driven by scripts that host servers and connect players to
// them over the system's sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>

#include "core/InterpretorServices.h"
#include "net/CILor.h"
#include "net/LorNetLibrary.h"
#include "net/LorNetSocket.h"
#include "tests/core/ScriptRun.h"
#include "tests/net/NetRecorder.h"

namespace {

// The networking entries of the interpreter's services, as the player has them, with the
// statistics clock the test drives.
uint32_t g_clock = 0;

const InterpretorServices kNetServices = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    [](CInterpretor* interpretor) {
        auto* library = new LorNetLibrary(interpretor);
        library->SetClock([](void*) { return g_clock; }, nullptr);
        return library;
    },
    [](LorNetLibrary* library) { delete library; },
    ServiceNetworking,
    IsNetworkingOpen,
    nullptr, nullptr, nullptr,
};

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
        SetInterpretorServices(&kNetServices);
        g_clock = 0;
    }
    void TearDown() override { SetInterpretorServices(nullptr); }

    // Runs the script with $P replaced by a free port, after the helper L, which adds a line to
    // the global log. Events run inside Program.Wait; the script language gives && a low
    // precedence, hence the parentheses of the loops.
    ScriptRun Run(std::string text)
    {
        LorNetLibrary starter(nullptr);
        std::string port = std::to_string(FreePortPair(starter.GetSockets()));
        for (size_t at; (at = text.find("$P")) != std::string::npos;)
            text.replace(at, 2, port);
        return RunScript(
            "log = \"\";\n"
            "Function L(t) { log = log + t + \";\"; }\n" +
            text);
    }
};

} // namespace

TEST_F(LorScript, APairOfPlayersTalkThroughAServerOfTheSameLor)
{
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
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("log"),
              "ip '' '' motd ' ';"
              "connected alice LorAPI Version 1.22;new alice v3 127.0.0.1;"
              "connected bob LorAPI Version 1.22;new bob v3 127.0.0.1;"
              "on alice room master 1;on bob room master 0;"
              "bob from alice: hi -2;client alice: up 9029;alice server: echo up 9029;");
    EXPECT_EQ(run.Global("same"), "1");
}

TEST_F(LorScript, EdgeCasesDeletionsAndDisconnect)
{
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
    EXPECT_EQ(run.code, 14) << run.message;
    EXPECT_EQ(run.Global("log"),
              "connect 000;stats 0 -1 -1;private 2.5;session 0 ip 0.0.0.0;"
              // The handlers run after the objects have gone: their names read "".
              "off alice ;left alice room;valid 111;"
              // Disconnect: per session its members leave, then it goes; then the connections.
              "left  ;destroyed ;left  ;destroyed ;dead ;dead ;"
              "disconnected ;off  ;disconnected ;after 0 '' 0;players 0 0 '';");
}
