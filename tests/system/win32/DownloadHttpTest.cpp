// DownloadFile and the URL fetcher over WinInet against an HTTP server of the test's own on
// 127.0.0.1: whole transfers with and without a length, a redirect, a missing resource, a
// transfer the server breaks and one it holds until the test releases it; and 64 MB moved by
// the fetcher beside a plain loop of WinInet calls, whose figures are printed.
#include <winsock2.h>

#include "system/CIFile.h"
#include "system/CISystem.h"
#include "system/CITimer.h"
#include "system/UrlFetcher.h"
#include "tests/core/OwnTemporaryFolder.h"
#include "tests/core/win32/LoopbackListener.h"
#include "tests/core/win32/RecordingPlatform.h"
#include "tests/core/win32/TempFolder.h"
#include "tests/system/SystemScript.h"

#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Bytes that differ from one position to the next, so that a shifted block shows.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xFF);
    return bytes;
}

// The 64 MB body of "/big", made once.
const std::string& BigBody()
{
    static const std::string body = Pattern(64 << 20);
    return body;
}

// Serves a fixed number of connections, one request each, then ends. "/stall" sends 20000
// of its 100000 bytes, then the rest once the test releases it (or after 30 s).
class LoopbackServer {
public:
    explicit LoopbackServer(int connections) : m_release(CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
        m_listener = ListenOnLoopback(&m_port);
        m_thread = std::thread([this, connections] {
            for (int i = 0; i < connections; ++i) {
                SOCKET client = accept(m_listener, nullptr, nullptr);
                if (client == INVALID_SOCKET)
                    return;
                Serve(client);
                closesocket(client);
            }
        });
    }
    ~LoopbackServer()
    {
        Release();
        closesocket(m_listener);
        m_thread.join();
        CloseHandle(m_release);
        WSACleanup();
    }
    void Release() { SetEvent(m_release); }
    std::string Url(const char* path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    static void SendAll(SOCKET s, const std::string& bytes)
    {
        for (size_t at = 0; at < bytes.size();) {
            int n = send(s, bytes.data() + at, int(std::min<size_t>(bytes.size() - at, 65536)), 0);
            if (n <= 0)
                return;
            at += size_t(n);
        }
    }
    void Serve(SOCKET client)
    {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            int n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, size_t(n));
        }
        std::string path = request.substr(4, request.find(' ', 4) - 4);
        if (path == "/ok") {
            std::string body = Pattern(3 << 20);
            SendAll(client, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\nConnection: close\r\n\r\n" + body);
        } else if (path == "/big") {
            const std::string& body = BigBody();
            SendAll(client, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\nConnection: close\r\n\r\n");
            SendAll(client, body);
        } else if (path == "/nolength") {
            SendAll(client, "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n" + Pattern(50000));
        } else if (path == "/redirect") {
            SendAll(client, "HTTP/1.0 302 Found\r\nLocation: " + Url("/nolength") +
                                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else if (path == "/stall") {
            std::string body = Pattern(100000);
            SendAll(client, "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" +
                                body.substr(0, 20000));
            WaitForSingleObject(m_release, 30000);
            SendAll(client, body.substr(20000));
        } else if (path == "/broken") {
            SendAll(client, "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" +
                                Pattern(30000));
        } else {
            SendAll(client, "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
        }
        shutdown(client, SD_SEND);
    }

    HANDLE m_release;
    SOCKET m_listener;
    int m_port = 0;
    std::thread m_thread;
};

// A fetcher over WinInet that records the state of every end report and the request's file.
class RecordingFetcher : public LUrlFetcher {
public:
    RecordingFetcher() : LUrlFetcher(MakeWinInetTransport("test"), nullptr) {}
    // The worker may be inside OnCompleted of this object: stop it before the members go.
    ~RecordingFetcher() override { Shutdown(); }

    void OnCompleted(void* cookie, FetchRequest* request, const uint8_t* data, uint32_t length) override
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (!data)
                m_ends.push_back(request->state);
            m_file = request->localPath.c_str();
        }
        LUrlFetcher::OnCompleted(cookie, request, data, length);
    }
    std::vector<uint32_t> Ends()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_ends;
    }
    std::string File()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_file;
    }
    uint32_t Received(const std::string& url)
    {
        uint32_t total = 0;
        uint32_t received = 0;
        QueryProgress(url.c_str(), &total, &received);
        return received;
    }

private:
    std::mutex m_lock;
    std::vector<uint32_t> m_ends;
    std::string m_file;
};

// True once the condition holds, false when it still fails after that many seconds.
bool WaitUntil(const std::function<bool()>& condition, int seconds = 20)
{
    for (int i = 0; i < seconds * 100; ++i) {
        if (condition())
            return true;
        Sleep(10);
    }
    return false;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadWhole(const std::string& path)
{
    std::string bytes;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return "<none>";
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0)
        bytes.append(buffer, n);
    CloseHandle(f);
    return bytes;
}

} // namespace

TEST(DownloadHttp, TransfersFromALoopbackServer)
{
    SetEnvironmentVariableA("http_proxy", nullptr);
    OwnTemporaryFolder temporaries;  // the fetcher's numbered names, apart from tests beside it
    struct Case {
        const char* path;
        size_t size;  // of the pattern the file must hold; 0: the download fails
    };
    const Case cases[] = {
        {"/ok", 3 << 20}, {"/nolength", 50000}, {"/redirect", 50000}, {"/missing", 0}, {"/broken", 0}};
    LoopbackServer server(6);
    static RecordingPlatform platform;
    RegisterSystemClass();
    RegisterFileClass();
    RegisterSystemClasses();
    for (const Case& c : cases) {
        ScriptRun run = RunScript("n = System.DownloadFile('" + server.Url(c.path) + "');", "", &platform);
        ASSERT_EQ(run.code, 0) << c.path << ": " << run.message;
        std::string name = run.Global("n");
        if (c.size == 0) {
            EXPECT_EQ(name, "") << c.path;
            continue;
        }
        ASSERT_NE(name, "") << c.path;
        std::string bytes = ReadWhole(name);
        EXPECT_EQ(bytes.size(), c.size) << c.path;
        EXPECT_TRUE(bytes == Pattern(c.size)) << c.path;
        DeleteFileA(name.c_str());
    }
}

// A timer's handler that downloads while an outer DownloadFile waits on the server (held until
// a thread of the test releases it, so that the wait pumps): each call answers its own name
// with its own bytes, and neither deletes the other's file.
TEST(DownloadHttp, ADownloadInsideAWaitingOneKeepsItsOwnName)
{
    SetEnvironmentVariableA("http_proxy", nullptr);
    OwnTemporaryFolder temporaries;  // the fetcher's numbered names, apart from tests beside it
    TempFolder folder("nested");
    folder.File("inner.txt", "inner bytes");
    std::string local = folder.Path("inner.txt");
    for (char& c : local)
        if (c == '\\')
            c = '/';
    LoopbackServer server(1);
    std::thread releaser([&server] {
        Sleep(1500);
        server.Release();
    });
    static RecordingPlatform platform;
    RegisterSystemClass();
    RegisterTimerClass();
    RegisterFileClass();
    RegisterSystemClasses();
    ScriptRun run = RunScript(
        "inner = 'none'; Function Tick(t) { t.Stop(); inner = System.DownloadFile('" + local + "'); }\n"
        "t = New Timer(10); t.OnTimeElapsed = Tick; t.Start();\n"
        "outer = System.DownloadFile('" + server.Url("/stall") + "');",
        "", &platform);
    releaser.join();
    ASSERT_EQ(run.code, 0) << run.message;
    const std::string inner = run.Global("inner"), outer = run.Global("outer");
    ASSERT_NE(inner, "none") << "the timer did not fire during the wait";
    ASSERT_NE(inner, "");
    ASSERT_NE(outer, "");
    EXPECT_NE(inner, outer);
    EXPECT_EQ(ReadWhole(inner), "inner bytes");
    EXPECT_TRUE(ReadWhole(outer) == Pattern(100000));
    DeleteFileA(inner.c_str());
    DeleteFileA(outer.c_str());
}

// A cancel while the server holds the transfer is reported at once; the worker, held by the
// server, aborts after the block that the release lets through and deletes the partial file.
TEST(DownloadHttp, CancelledStallEndsWhenReleased)
{
    SetEnvironmentVariableA("http_proxy", nullptr);
    OwnTemporaryFolder temporaries;  // the fetcher's numbered names, apart from tests beside it
    LoopbackServer server(1);
    const std::string url = server.Url("/stall");
    RecordingFetcher fetcher;
    ASSERT_EQ(fetcher.Request(url.c_str(), nullptr), 0);
    ASSERT_TRUE(WaitUntil([&] { return fetcher.Received(url) == 20000; })) << fetcher.Received(url);
    fetcher.Cancel(url.c_str());
    EXPECT_EQ(fetcher.Ends(), std::vector<uint32_t>{FetchRunning});
    EXPECT_EQ(fetcher.QueryProgress(url.c_str(), nullptr, nullptr), 1);
    server.Release();
    ASSERT_TRUE(WaitUntil([&] { return fetcher.Ends().size() == 2; }));
    EXPECT_EQ(fetcher.Ends(), (std::vector<uint32_t>{FetchRunning, FetchFailed}));
    EXPECT_EQ(fetcher.QueryProgress(url.c_str(), nullptr, nullptr), 3);
    EXPECT_LT(fetcher.Received(url), 100000u);
    EXPECT_FALSE(Exists(fetcher.File())) << fetcher.File();
}

namespace {

// The same WinInet calls as the fetcher's worker (open, status, length, availability, reads of
// 8192 bytes) writing the same file; answers the bytes written.
uint64_t PlainWinInetCopy(const std::string& url, const std::string& file)
{
    uint64_t total = 0;
    HINTERNET session = InternetOpenA("test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET request = session ? InternetOpenUrlA(session, url.c_str(), nullptr, 0, 0, 0) : nullptr;
    HANDLE out = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (request && out != INVALID_HANDLE_VALUE) {
        DWORD number = 0, size = sizeof number, index = 0;
        HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &number, &size, &index);
        size = sizeof number;
        index = 0;
        HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &number, &size, &index);
        char block[8192];
        for (DWORD available = 0; InternetQueryDataAvailable(request, &available, 0, 0) && available > 0;) {
            DWORD read = 0, written = 0;
            if (!InternetReadFile(request, block, std::min<DWORD>(available, sizeof block), &read) || read == 0)
                break;
            WriteFile(out, block, read, &written, nullptr);
            total += written;
        }
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (request)
        InternetCloseHandle(request);
    if (session)
        InternetCloseHandle(session);
    return total;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// 64 MB from the loopback server through the fetcher and through the plain loop, in one run;
// the figures and their ratio are printed, the bytes checked.
TEST(DownloadHttp, SixtyFourMegabytesThroughTheFetcherAndAPlainLoop)
{
    SetEnvironmentVariableA("http_proxy", nullptr);
    OwnTemporaryFolder temporaries;  // the fetcher's numbered names, apart from tests beside it
    const std::string& body = BigBody();
    LoopbackServer server(2);
    const std::string url = server.Url("/big");
    TempFolder folder("big");
    const std::string plainFile = folder.Path("plain.bin");

    auto start = std::chrono::steady_clock::now();
    const uint64_t plainBytes = PlainWinInetCopy(url, plainFile);
    const double plain = SecondsSince(start);
    EXPECT_EQ(plainBytes, body.size());

    double fetched = 0;
    {
        RecordingFetcher fetcher;
        start = std::chrono::steady_clock::now();
        ASSERT_EQ(fetcher.Request(url.c_str(), nullptr), 0);
        // About 2 s alone; a machine busy with other tests can take several times as long.
        ASSERT_TRUE(WaitUntil([&] { return !fetcher.Ends().empty(); }, 90));
        fetched = SecondsSince(start);
        EXPECT_EQ(fetcher.Ends(), std::vector<uint32_t>{FetchDone});
        EXPECT_TRUE(ReadWhole(fetcher.File()) == body);
    }
    EXPECT_TRUE(ReadWhole(plainFile) == body);
    const double mb = double(body.size()) / (1 << 20);
    std::printf("plain loop: %.3f s, %.1f MB/s\n", plain, mb / plain);
    std::printf("fetcher:    %.3f s, %.1f MB/s\n", fetched, mb / fetched);
    std::printf("fetcher / plain loop: %.2f\n", fetched / plain);
}
