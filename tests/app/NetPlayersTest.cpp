// Two packed players talk over 127.0.0.1: one hosts a server, the other runs two players,
// "alice" and "bob", in one Lor object. Each gets its port and result file on the command line,
// writes one line per observation and ends by itself.
#include "net/LorNetLibrary.h"
#include "net/LorNetSocket.h"
#include "net/LorNetWire.h"
#include "tests/app/ScriptPlayers.h"
#include "tools/pack/ContainerWriter.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <cstring>
#include <exception>
#include <random>
#include <string>
#include <vector>

namespace {

// Works on its own copy of the path and changes it in place, so "C:\Temp\" comes back as
// "C:/Temp/" and the caller's string stays as it was.
std::string ForwardSlashes(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// Declared ahead because ReadLines calls it before its definition.
std::string ReadText(const std::string& path);

// The file's lines without the carriage returns, and without the datagram counts, which are
// written but not compared: between two processes sharing port P + 1 a datagram lands where the
// system puts it.
std::string ReadLines(const std::string& path)
{
    std::string text = ReadText(path), out;
    // Each round handles one line and moves past it, so an empty text gives an empty result.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        // The end lies one past the newline, so a kept line keeps its newline; a last line without
        // one runs to the end of the text.
        end = end == std::string::npos ? text.size() : end + 1;
        // The comparison starts at the line's first character, so "udp from clients 37" is dropped
        // while a "udp " further along a line would stay.
        if (text.compare(at, 4, "udp ") != 0)
            out += text.substr(at, end - at);
        at = end;
    }
    return out;
}

// The text of a file without its carriage returns; "" while it does not exist.
std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // The tests poll for files the players have yet to create, so a failed read must not end the
    // test. A file that exists but is still empty also gives "", which the polling loops take as
    // "not yet".
    try {
        bytes = Pack::ReadFileBytes(path);
    } catch (const std::exception&) {
        return "";
    }
    std::string text(bytes.begin(), bytes.end());
    std::string out;
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

// Waits for the process to end by itself, killing it past the deadline.
void Finish(HANDLE process, DWORD milliseconds)
{
    // Takes over the handle: it is closed on both paths and the caller must not use it again. A
    // late player counts as a failure but does not stop the test, so the caller still gets to wait
    // for the other process.
    if (WaitForSingleObject(process, milliseconds) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "a player did not end by itself";
        TerminateProcess(process, 1);
        // TerminateProcess only starts the ending; the second wait gives the process up to 5 s to
        // be really gone before its files are read or deleted.
        WaitForSingleObject(process, 5000);
    }
    CloseHandle(process);
}

// Handlers only note what came; the main line waits for each step and writes its lines, so
// that the file's order does not hang on how the two players' packets interleave.
const char* const kServerScript = R"(
port = Program.GetArgument(0); path = Program.GetArgument(1); port2 = Program.GetArgument(2);
out = New File(); out.Create(path);
Function W(t) { out.WriteLn(t); }
Function Ready(t) { r = New File(); r.Create(path + ".ready"); r.WriteLn(t); r.Close(); }
Function Pump(n) { for (q = 0; q < n; q++) { Program.Wait(1); } }
quit = 0; leaves = 0; sessions = 0; joined = 0; destroyed = 0; burst = 0; order = 1; blasts = 0; left = "";
Function NewConn(s, c) {
  W("new " + c.GetName() + " " + c.GetVersion() + " " + c.GetClientIP());
  c.OnMsgFromClient = FromClient; c.OnSessionJoined = HJoined; c.OnSessionLeft = HLeft;
}
Function HCreated(s, x) { sessions = sessions + 1; }
Function HJoined(c, x) { joined = joined + 1; }
Function HLeft(c, x) { left = left + " " + c.GetName(); leaves = leaves + 1; }
Function HDestroyed(s, x) { destroyed = destroyed + 1; }
Function FromClient(c, t, tag) {
  if (tag == 7) {
    if (t != ("n" + burst)) { order = 0; }
    burst = burst + 1;
    return;
  }
  if (tag == 9) { blasts = blasts + 1; return; }
  if (t == "all") {
    server.SendText("to all", 3); server.GetSession(0).SendText("to room", 4);
    for (i = 0; i < 50; i++) { server.BlastText("u", 5); }
    return;
  }
  if (t == "quit") { quit = 1; return; }
  W("client " + c.GetName() + ": " + t + " " + tag);
  c.SendText("echo " + t, tag);
}
net = New Lor();
server = net.HostServer(port);
if (server == 0) { Ready("busy"); out.Close(); Program.End(); }
server.SetMOTD("welcome to the room");
server.OnNewConnection = NewConn; server.OnSessionCreated = HCreated; server.OnSessionDestroyed = HDestroyed;
Ready("listening");
for (q = 0; (q < 15000) && ((quit == 0) || (burst < 1000) || (leaves < 2)); q++) { Program.Wait(1); }
W("sessions " + sessions + " joined " + joined + " left" + left + " destroyed " + destroyed);
W("burst " + burst + " in order " + order);
W("in " + server.GetConnection(0).GetName() + " " + server.GetConnection(0).GetStats().GetInBytes());
W("in " + server.GetConnection(1).GetName() + " " + server.GetConnection(1).GetStats().GetInBytes());
W("udp from clients " + blasts);
server.Disconnect();
W("after disconnect " + server.IsValid() + " " + net.GetServerCount());
Pump(200);
got = ""; gets = 0;
Function Own(p, t, tag) { got = got + "player " + t + " " + tag + ";"; gets = gets + 1; }
Function OwnConn(c, t, tag) { got = got + "server " + t + " " + tag + ";"; gets = gets + 1; c.BlastText("back", 6); }
second = net.HostServer(port2);
me = net.Connect("127.0.0.1", port2, "me");
me.OnMsgFromServer = Own;
for (q = 0; (q < 5000) && (me.GetId() == 0); q++) { Program.Wait(1); }
second.GetConnection(0).OnMsgFromClient = OwnConn;
me.BlastText("hello", 5);
for (q = 0; (q < 5000) && (gets < 2); q++) { Program.Wait(1); }
Pump(100);
W("hand-over " + got);
out.Close();
Program.End();
)";

// Each handler adds its event to the text of the player it concerns and raises flags; Until(n)
// waits for n events and Step writes both texts and clears them. Keeping alice and bob apart makes
// the line independent of whose packet came first. The numbers are exact event counts: Until(3)
// after bob signs on covers alice's "user joined bob" and bob's "signed on" and "user is on
// alice", and Until(4) covers two texts for each of two players. Datagrams with tag 5 raise only
// their own count, since some may not arrive.
const char* const kClientScript = R"(
port = Program.GetArgument(0); path = Program.GetArgument(1);
out = New File(); out.Create(path);
Function W(t) { out.WriteLn(t); }
Function Until(n) { for (q = 0; (q < 5000) && (flags < n); q++) { Program.Wait(1); } }
flags = 0; seenA = ""; seenB = ""; udp = 0; gone = 0;
Function Note(p, t) {
  if (p.GetName() == "alice") { seenA = seenA + t + ";"; } else { seenB = seenB + t + ";"; }
  flags = flags + 1;
}
Function Step(t) {
  W(t + " | alice: " + seenA + " | bob: " + seenB);
  seenA = ""; seenB = ""; flags = 0;
}
Function Connected(p) { Note(p, "connected"); }
Function SignedOn(p, c) { Note(p, "signed on " + c.GetName()); }
Function SignedOff(p, c) { Note(p, "signed off"); }
Function IsOn(c, u) { Note(c.GetPlayer(), "user is on " + u.GetName()); }
Function UJoined(c, u) { Note(c.GetPlayer(), "user joined " + u.GetName()); }
Function ULeft(c, u) { Note(c.GetPlayer(), "user left " + u.GetName()); }
Function Msg(p, u, t, tag) { Note(p, "from " + u.GetName() + ": " + t + " " + tag); }
Function FromServer(p, t, tag) {
  if (tag == 5) { udp = udp + 1; return; }
  Note(p, "server: " + t + " " + tag);
}
Function HGone(p) { gone = gone + 1; }
Function Handlers(p) {
  p.OnConnected = Connected; p.OnSignedOn = SignedOn; p.OnSignedOff = SignedOff; p.OnMessage = Msg;
  p.OnMsgFromServer = FromServer; p.OnDisconnected = HGone;
}
net = New Lor();
a = net.Connect("127.0.0.1", port, "alice"); Handlers(a); Until(1);
b = net.Connect("127.0.0.1", port, "bob"); Handlers(b); Until(2);
Step("motd " + a.GetMOTD() + " ids " + (a.GetId() != 0) + (b.GetId() != 0));
ca = a.SignOn("room"); ca.OnUserIsOn = IsOn; ca.OnUserJoined = UJoined; ca.OnUserLeft = ULeft;
Until(1); Step("alice signs on");
cb = b.SignOn("room"); cb.OnUserIsOn = IsOn; cb.OnUserJoined = UJoined; cb.OnUserLeft = ULeft;
Until(3); Step("bob signs on, master " + ca.IsMaster() + cb.IsMaster());
ca.SendText("hi", -2); Until(1); Step("channel text");
cb.GetMaster().SendText("psst", 1); Until(1); Step("user text");
a.SendText("ping", 2); Until(1); Step("player text");
a.SendText("all"); Until(4); Step("server and session texts");
for (i = 0; i < 1000; i++) { a.SendText("n" + i, 7); }
for (i = 0; i < 50; i++) { a.BlastText("u", 9); }
Delete ca; Until(2); Step("alice leaves, bob master " + cb.IsMaster());
Delete cb; Until(1); Step("bob leaves");
b.SendText("quit");
for (q = 0; (q < 10000) && (gone < 2); q++) { Program.Wait(1); }
W("disconnected " + gone + " players " + net.GetPlayerCount());
W("udp from server " + udp);
out.Close();
Program.End();
)";

// A server whose first message keeps its handler busy for 300 ms while more come, then waits
// idle with the connection open until "bye" comes.
const char* const kIdleServerScript = R"(
port = Program.GetArgument(0); path = Program.GetArgument(1);
Function Ready(t) { r = New File(); r.Create(path + t); r.WriteLn(t); r.Close(); }
got = ""; n = 0; bye = 0;
Function FromClient(c, t, tag) {
  if (t == "slow") { s = System.GetElapsedTime(); for (k = 0; (System.GetElapsedTime() - s) < 300; k++) { } return; }
  if (t == "bye") { bye = 1; return; }
  got = got + t + ";"; n = n + 1;
}
Function NewConn(s, c) { c.OnMsgFromClient = FromClient; }
net = New Lor();
server = net.HostServer(port);
if (server == 0) { Ready(".busy"); Program.End(); }
server.OnNewConnection = NewConn;
Ready(".ready");
for (q = 0; (q < 20000) && (n < 20); q++) { Program.Wait(1); }
Ready(".idle");
for (q = 0; (q < 200) && (bye == 0); q++) { Program.Wait(100); }
out = New File(); out.Create(path); out.WriteLn(got); out.WriteLn("bye " + bye); out.Close();
Program.End();
)";

// Processor time the threads of the process have used, in milliseconds (the sum of the thread
// times, which Wine reads from the system for another process's threads).
double ProcessorMilliseconds(HANDLE process)
{
    const DWORD id = GetProcessId(process);
    // A thread snapshot covers the whole system whatever process id is passed, so the loop below
    // has to pick out the threads by their owner.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    // A FILETIME is two 32-bit halves counting units of 100 ns. The high half is widened before
    // the shift, because shifting a 32-bit value by 32 is undefined.
    auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    uint64_t total = 0;
    THREADENTRY32 entry = {};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != id)
            continue;
        // A thread can end between the snapshot and this call; it then fails to open and is left
        // out of the sum.
        if (HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID)) {
            FILETIME created, exited, kernel, user;
            if (GetThreadTimes(thread, &created, &exited, &kernel, &user))
                total += ticks(kernel) + ticks(user);
            CloseHandle(thread);
        }
    }
    CloseHandle(snapshot);
    // 10000 units of 100 ns make a millisecond, so a total of 1500000 gives 150.
    return double(total) / 10000.0;
}

// Sends the whole payload on a non-blocking socket.
void SendAll(LorNetSocket& socket, const LorNetPayload& payload)
{
    // Send may take only part of the bytes: if it accepts 12 of 30, the next round offers the 18
    // from offset 12. A round that sends nothing sleeps 1 ms before trying again, and the limit on
    // tries keeps a dead connection from hanging the test.
    for (uint32_t done = 0, tries = 0; done < payload.length && tries < 10000; ++tries) {
        int sent = socket.Send(payload.bytes.get() + done, int32_t(payload.length - done));
        if (sent > 0)
            done += uint32_t(sent);
        else
            Sleep(1);
    }
}

LorNetPayload ServerMessage(const char* text)
{
    // Only the text is set; the other fields keep their defaults. In the idle server's script the
    // text arrives as t in FromClient, which branches on it.
    LorNetFields f;
    f.text = LorNetTextOf(text);
    return LorNetEncodePayload(LorNetKind::ServerMessage, f);
}

// Bytes of a client's message, from the message catalogue.
uint64_t Frame(LorNetKind kind, const std::string& text = "")
{
    LorNetFields f;
    // One argument fills both fields, so the same helper serves a player name, a message text and
    // the session name "room".
    f.text = f.sessionName = LorNetTextOf(text);
    return LorNetSizeOf(kind, f);
}

} // namespace

TEST(NetPlayers, AServerAndTwoPlayersInTwoProcesses)
{
    // Set before any player starts, since a child process gets its environment when it is created.
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps the result files of two test processes running at once apart.
    std::string base = ForwardSlashes(std::string(temp)) + "netplayers_" +
                       std::to_string(GetCurrentProcessId());
    const std::string serverExe = "net-server.exe", clientExe = "net-client.exe";
    PackScript(serverExe, kServerScript);
    PackScript(clientExe, kClientScript);
    std::mt19937 random(std::random_device{}());
    std::string serverFile = base + "_server.txt", clientFile = base + "_client.txt";
    int port = 0;
    HANDLE server = nullptr;
    // A busy port makes HostServer answer 0: the server says so and the test tries another.
    for (int attempt = 0; attempt < 10 && !server; ++attempt) {
        port = 20000 + int(random() % 20000) * 4;
        // A "busy" answer left by the previous attempt would otherwise be read as this server's
        // answer.
        DeleteFileA((serverFile + ".ready").c_str());
        // The third argument is the port of the second server, which the script hosts for its
        // hand-over part. It is two above the first because the port in between carries the first
        // server's datagrams.
        server = StartPlayer(serverExe, std::to_string(port) + " " + serverFile + " " + std::to_string(port + 2));
        ASSERT_TRUE(server);
        std::string ready;
        // Polls for up to 30 s; a file that is created but not yet written reads as empty and
        // keeps the loop going.
        for (int i = 0; i < 300 && ready.empty(); ++i) {
            Sleep(100);
            ready = ReadText(serverFile + ".ready");
        }
        // The newline belongs to the comparison, as ReadText drops carriage returns only. After
        // "busy" the script ends by itself, so Finish just collects it, and the null handle lets
        // the loop try another port.
        if (ready != "listening\n") {
            Finish(server, 20000);
            server = nullptr;
        }
    }
    ASSERT_TRUE(server) << "no server started";
    HANDLE client = StartPlayer(clientExe, std::to_string(port) + " " + clientFile);
    ASSERT_TRUE(client);
    // The client ends once the server has disconnected both players, while the server goes on with
    // its hand-over part, so the client is waited for first. Both files are read only after both
    // processes have ended.
    Finish(client, 60000);
    Finish(server, 30000);

    // Each line holds what came since the step before it. Adjacent digits are separate results:
    // "master 10" means that alice's session says 1 and bob's says 0, and after alice has left
    // bob's says 1.
    EXPECT_EQ(ReadLines(clientFile),
              "motd welcome to the room ids 11 | alice: connected; | bob: connected;\n"
              "alice signs on | alice: signed on room; | bob: \n"
              "bob signs on, master 10 | alice: user joined bob; | bob: signed on room;user is on alice;\n"
              "channel text | alice:  | bob: from alice: hi -2;\n"
              "user text | alice: from bob: psst 1; | bob: \n"
              "player text | alice: server: echo ping 2; | bob: \n"
              "server and session texts | alice: server: to all 3;server: to room 4; | "
              "bob: server: to all 3;server: to room 4;\n"
              // The user record is gone by the time the handler runs: its name reads "".
              "alice leaves, bob master 1 | alice: signed off; | bob: user left ;\n"
              "bob leaves | alice:  | bob: signed off;\n"
              "disconnected 2 players 0\n");
    // The server's incoming byte count must equal the sum of the messages the client script sends
    // for this player, so a message added to the script needs a term here. The 50 datagrams are
    // not part of it.
    uint64_t alice = Frame(LorNetKind::Hello, "alice") + Frame(LorNetKind::JoinRequest, "room") +
                     Frame(LorNetKind::SessionMessage, "hi") +
                     Frame(LorNetKind::ServerMessage, "ping") +
                     Frame(LorNetKind::ServerMessage, "all") + Frame(LorNetKind::LeaveRequest);
    // The texts grow with the number, so each size is computed by itself: 10 texts of 2
    // characters, 90 of 3 and 900 of 4 make 3890 characters.
    for (int i = 0; i < 1000; ++i)
        alice += Frame(LorNetKind::ServerMessage, "n" + std::to_string(i));
    uint64_t bob = Frame(LorNetKind::Hello, "bob") + Frame(LorNetKind::JoinRequest, "room") +
                   Frame(LorNetKind::UserMessage, "psst") + Frame(LorNetKind::LeaveRequest) +
                   Frame(LorNetKind::ServerMessage, "quit");
    // Only "ping" gets a "client" line, because the handler returns early for "all", "quit" and
    // the tags 7 and 9. In the last line the second server's handler notes "hello" and sends
    // "back", which the player then notes, so the order is fixed.
    EXPECT_EQ(ReadLines(serverFile),
              "new alice 3 127.0.0.1\n"
              "new bob 3 127.0.0.1\n"
              "client alice: ping 2\n"
              "sessions 1 joined 2 left alice bob destroyed 1\n"
              "burst 1000 in order 1\n"
              "in alice " + std::to_string(alice) + "\n"
              "in bob " + std::to_string(bob) + "\n"
              "after disconnect 0 0\n"
              "hand-over server hello 5;player back 6;\n");
    for (const std::string& f : {serverFile, clientFile, serverFile + ".ready"})
        DeleteFileA(f.c_str());
    // Windows does not delete the executable of a running process, so this comes after both calls
    // of Finish.
    DeleteFileA(serverExe.c_str());
    DeleteFileA(clientExe.c_str());
}

// Here the test itself plays the client over a bare socket, so it controls exactly when each
// message goes out and when the line stays quiet.
TEST(NetPlayers, AnIdleServerSleepsAndMessagesThatCameDuringAHandlerAreHandledInOrder)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string path = ForwardSlashes(std::string(temp)) + "netidle_" + std::to_string(GetCurrentProcessId());
    const std::string serverExe = "net-idle-server.exe";
    PackScript(serverExe, kIdleServerScript);
    // Declared before the client socket, which uses its socket functions, so that it is destroyed
    // after it.
    LorNetLibrary sockets(nullptr);
    std::mt19937 random(std::random_device{}());
    int port = 0;
    HANDLE server = nullptr;
    for (int attempt = 0; attempt < 10 && !server; ++attempt) {
        // Gives even ports from 20000 to 59998, so two different draws are at least two apart.
        port = 20000 + int(random() % 20000) * 2;
        for (const char* end : {".ready", ".busy"})
            DeleteFileA((path + end).c_str());
        server = StartPlayer(serverExe, std::to_string(port) + " " + path);
        ASSERT_TRUE(server);
        // Stops at whichever marker appears first, or after 30 s. No ".ready" then means a busy
        // port or no answer, and both lead to another attempt.
        for (int i = 0; i < 300 && ReadText(path + ".ready").empty() && ReadText(path + ".busy").empty(); ++i)
            Sleep(100);
        if (ReadText(path + ".ready").empty()) {
            Finish(server, 20000);
            server = nullptr;
        }
    }
    ASSERT_TRUE(server) << "no server started";
    LorNetSocket client(sockets.GetSockets());
    client.Connect("127.0.0.1", port);
    LorNetFields hello;
    hello.version = 3;
    hello.text = LorNetTextOf("t");
    // The greeting goes first and carries version 3, the same number the server reports for real
    // players in the test above.
    SendAll(client, LorNetEncodePayload(LorNetKind::Hello, hello));
    // The handler spins for 300 ms on this text, so the messages sent right after it arrive while
    // it is still running.
    SendAll(client, ServerMessage("slow"));
    std::string expected;
    // Twenty matches the count the script waits for before it writes ".idle". The expected text is
    // "m0;m1;" and so on up to "m19;", in sending order.
    for (int i = 0; i < 20; ++i) {
        const std::string text = "m" + std::to_string(i);
        SendAll(client, ServerMessage(text.c_str()));
        expected += text + ";";
    }
    // The script also writes ".idle" when its own wait runs out, so the marker alone does not
    // prove that all messages came; the comparison of the result file does.
    for (int i = 0; i < 600 && ReadText(path + ".idle").empty(); ++i)
        Sleep(50);
    EXPECT_FALSE(ReadText(path + ".idle").empty()) << "the messages did not all come";
    // Waiting with nothing to do, the player sleeps: a wait that kept polling its sockets
    // would take about half a processor.
    const double before = ProcessorMilliseconds(server);
    // The script waits for "bye" for 200 rounds of 100 ms, about 20 s, so this measurement must
    // stay well below that.
    Sleep(1000);
    const double idle = ProcessorMilliseconds(server) - before;
    // The limit is 15 percent of one processor, against about 500 ms for a polling wait.
    EXPECT_LT(idle, 150.0) << "processor milliseconds in one idle second";
    SendAll(client, ServerMessage("bye"));
    Finish(server, 30000);
    // The first newline ends the line of collected texts; "bye 1" shows that the message sent
    // after the idle second still woke the server.
    EXPECT_EQ(ReadText(path), expected + "\nbye 1\n");
    // The empty suffix stands for the result file itself. No ".busy" is left, as it is deleted
    // before each attempt and the successful one writes none.
    for (const char* end : {"", ".ready", ".idle"})
        DeleteFileA((path + end).c_str());
    DeleteFileA(serverExe.c_str());
}
