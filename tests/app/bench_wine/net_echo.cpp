// Messages echoed per second through script handlers under Wine: one packed server player and
// four packed client players on loopback. Each client keeps WINDOW messages of 64 bytes in
// flight; the server's OnMsgFromClient sends each one back and its OnMsgFromServer on the
// client sends the next. The server counts the echoes of SECONDS seconds between telling the
// clients to start and to stop. Beside it, the same frames bounced by a plain non-blocking
// socket loop in one process (four client sockets, one message in flight each, as the
// library's own load benchmark does), and the two rates' ratio.
// Usage: bench_net_echo [SECONDS [WINDOW]] (defaults 5 and 1).
#include "tests/app/ScriptPlayers.h"
#include "tests/net/NetLoad.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kClients = 4;

// SECONDS and WINDOW are put in by the program. Tags: 1 an echoed message, 3 start, 4 stop.
const char* const kServerScript = R"(
port = Program.GetArgument(0); path = Program.GetArgument(1);
echoes = 0; clients = 0;
Function Echo(c, t, tag) { c.SendText(t, 1); echoes = echoes + 1; }
Function NewConn(s, c) { c.OnMsgFromClient = Echo; clients = clients + 1; }
net = New Lor();
server = net.HostServer(port);
r = New File(); r.Create(path + ".ready");
if (server == 0) { r.WriteLn("busy"); r.Close(); Program.End(); }
r.WriteLn("listening"); r.Close();
server.OnNewConnection = NewConn;
for (q = 0; (q < 3000) && (clients < CLIENTS); q++) { Program.Wait(10); }
Program.Wait(200);
server.SendText("start", 3);
echoes = 0; start = System.GetElapsedTime();
Program.Wait(SECONDS * 1000);
n = echoes; took = System.GetElapsedTime() - start;
server.SendText("stop", 4);
Program.Wait(300);
out = New File(); out.Create(path); out.WriteLn(n + " " + took); out.Close();
Program.End();
)";

const char* const kClientScript = R"(
port = Program.GetArgument(0);
message = "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm";
running = 0; stopped = 0;
Function FromServer(p, t, tag) {
  if (tag == 1) { if (running) { p.SendText(t, 1); } return; }
  if (tag == 3) { running = 1; for (i = 0; i < WINDOW; i++) { p.SendText(message, 1); } return; }
  if (tag == 4) { running = 0; stopped = 1; }
}
net = New Lor();
p = net.Connect("127.0.0.1", port, "echo");
p.OnMsgFromServer = FromServer;
for (q = 0; (q < 600) && (stopped == 0); q++) { Program.Wait(100); }
Program.End();
)";

std::string Replaced(std::string text, const std::string& name, const std::string& value)
{
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
        text.replace(at, name.size(), value);
    return text;
}

// The file's text, "" while it does not exist.
std::string ReadText(const std::string& path)
{
    try {
        std::vector<uint8_t> bytes = Pack::ReadFileBytes(path);
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        return "";
    }
}

void Finish(HANDLE process)
{
    if (WaitForSingleObject(process, 30000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "a player did not end by itself\n");
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
    }
    CloseHandle(process);
}

// Echoes per second through the players; 0 when the run failed.
double PlayerRate(double seconds, int window)
{
    const std::string serverExe = "echo-server.exe", clientExe = "echo-client.exe";
    PackScript(serverExe, Replaced(Replaced(kServerScript, "SECONDS", std::to_string(seconds)), "CLIENTS",
                                   std::to_string(kClients)));
    PackScript(clientExe, Replaced(kClientScript, "WINDOW", std::to_string(window)));
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string path = std::string(temp) + "net_echo_" + std::to_string(GetCurrentProcessId()) + ".txt";
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::mt19937 random(std::random_device{}());
    HANDLE server = nullptr;
    int port = 0;
    // A busy port makes HostServer answer 0: the server says so and another is tried.
    for (int attempt = 0; attempt < 10 && !server; ++attempt) {
        port = 20000 + int(random() % 20000) * 2;
        DeleteFileA((path + ".ready").c_str());
        server = StartPlayer(serverExe, std::to_string(port) + " " + path);
        std::string ready;
        for (int i = 0; i < 300 && ready.empty() && server; ++i) {
            Sleep(100);
            ready = ReadText(path + ".ready");
        }
        if (ready.rfind("listening", 0) != 0 && server) {
            Finish(server);
            server = nullptr;
        }
    }
    double rate = 0;
    if (server) {
        std::vector<HANDLE> clients;
        for (int i = 0; i < kClients; ++i)
            clients.push_back(StartPlayer(clientExe, std::to_string(port)));
        Finish(server);
        for (HANDLE c : clients)
            if (c)
                Finish(c);
        long echoes = 0, milliseconds = 0;
        if (std::sscanf(ReadText(path).c_str(), "%ld %ld", &echoes, &milliseconds) == 2 && milliseconds > 0)
            rate = echoes * 1000.0 / milliseconds;
    }
    for (const std::string& f : {path, path + ".ready", serverExe, clientExe})
        DeleteFileA(f.c_str());
    return rate;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5;
    const int window = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    const double players = PlayerRate(seconds, window);
    const netload::Result raw = netload::RunRaw(kClients, seconds, std::numeric_limits<long>::max());
    std::printf("players (%d clients, %d in flight each): %9.0f echoed messages/s\n", kClients, window, players);
    std::printf("plain socket loop (%d clients, 1 in flight each): %9.0f messages/s%s\n", kClients, raw.PerSecond(),
                raw.stalled ? " (stalled)" : "");
    if (players > 0)
        std::printf("plain socket loop / players: %.2f\n", raw.PerSecond() / players);
    return players > 0 ? 0 : 1;
}
