// A program that ends or restarts from a timer's handler while System.DownloadFile waits on a
// server of the test's own on 127.0.0.1 that stops sending: before its reply, after its
// headers, or in the middle of its body. The player ends at once and leaves none of the
// download's partial files in its temporary folder.
#include <winsock2.h>

#include "tests/app/PackedPlayer.h"
#include "tests/core/win32/LoopbackListener.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

enum class Stall { BeforeReply, AfterHeaders, InBody };

// Answers each connection's request as far as its stall, then holds it open until it goes.
class StallingServer {
public:
    explicit StallingServer(Stall stall) : m_stall(stall)
    {
        m_listener = ListenOnLoopback(&m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~StallingServer()
    {
        closesocket(m_listener);
        m_thread.join();
        for (SOCKET s : m_held)
            closesocket(s);
        WSACleanup();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/data"; }

private:
    void Serve()
    {
        for (;;) {
            SOCKET client = accept(m_listener, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                return;
            m_held.push_back(client);
            std::string request;
            char buffer[1024];
            int n;
            while (request.find("\r\n\r\n") == std::string::npos &&
                   (n = recv(client, buffer, sizeof buffer, 0)) > 0)
                request.append(buffer, size_t(n));
            std::string reply;
            if (m_stall != Stall::BeforeReply)
                reply = "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n";
            if (m_stall == Stall::InBody)
                reply += std::string(30000, 'x');
            for (size_t at = 0; at < reply.size();) {
                int sent = send(client, reply.data() + at, int(reply.size() - at), 0);
                if (sent <= 0)
                    break;
                at += size_t(sent);
            }
        }
    }

    Stall m_stall;
    SOCKET m_listener;
    int m_port = 0;
    std::thread m_thread;
    std::vector<SOCKET> m_held;  // by the server's thread until the listener closes
};

void UseFolderForTemporaries(const std::string& folder)
{
    SetEnvironmentVariableA("TMP", folder.c_str());
    SetEnvironmentVariableA("TEMP", folder.c_str());
}

// The download's partial files in the folder: the fetcher's and the download name.
std::vector<std::string> PartialFiles(const std::string& folder)
{
    std::vector<std::string> found;
    for (const char* pattern : {"\\cqz*", "\\plm*"}) {
        WIN32_FIND_DATAA entry;
        HANDLE search = FindFirstFileA((folder + pattern).c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do
            found.push_back(entry.cFileName);
        while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    return found;
}

} // namespace

TEST(StalledDownload, EndAndRestartFromAHandlerStopTheWait)
{
    SetEnvironmentVariableA("http_proxy", nullptr);
    char tmp[MAX_PATH] = {}, temp[MAX_PATH] = {};
    GetEnvironmentVariableA("TMP", tmp, sizeof tmp);
    GetEnvironmentVariableA("TEMP", temp, sizeof temp);
    struct Case {
        const char* name;
        Stall stall;
        const char* leave;   // what the timer's handler calls
        const char* result;  // what the program wrote
    };
    const Case cases[] = {
        {"end before the reply", Stall::BeforeReply, "Program.End();", ""},
        {"end after the headers", Stall::AfterHeaders, "Program.End();", ""},
        {"end in the body", Stall::InBody, "Program.End();", ""},
        {"restart before the reply", Stall::BeforeReply, "Program.Restart();", "again\r\n"},
        {"restart after the headers", Stall::AfterHeaders, "Program.Restart();", "again\r\n"},
        {"restart in the body", Stall::InBody, "Program.Restart();", "again\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StallingServer server(c.stall);
        // The restarted program ends at once, saying so.
        const std::string program =
            "if (Disk.Exist(D + '/left.txt')) {\n"
            "  r = New File(); r.Create(D + '/result.txt'); r.WriteLn('again'); r.Close(); Program.End();\n"
            "}\n"
            "Function Leave(t) { t.Stop(); f = New File(); f.Create(D + '/left.txt'); f.Close(); " +
            std::string(c.leave) +
            " }\n"
            "t = New Timer(300); t.OnTimeElapsed = Leave; t.Start();\n"
            "name = System.DownloadFile('" + server.Url() + "');\n"
            "r = New File(); r.Create(D + '/result.txt'); r.WriteLn('returned ' + name); r.Close();\n";
        const ULONGLONG start = GetTickCount64();
        PackedRun run("stalled_download", program, {}, Pack::Locator::OffsetWord, UseFolderForTemporaries);
        SetEnvironmentVariableA("TMP", tmp);
        SetEnvironmentVariableA("TEMP", temp);
        ASSERT_TRUE(run.Player().Started());
        EXPECT_EQ(run.Player().Finish(), "");
        EXPECT_LT(GetTickCount64() - start, 30000u);  // a hung player is ended at 60 s
        EXPECT_EQ(run.Player().ExitCode(), 0u);
        const bool wrote = GetFileAttributesA(run.Path("result.txt").c_str()) != INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(wrote ? run.Read("result.txt") : "", c.result);
        EXPECT_EQ(PartialFiles(run.Folder()), std::vector<std::string>{});
    }
}
