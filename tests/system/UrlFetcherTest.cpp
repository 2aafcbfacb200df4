// The URL fetcher over a scripted transport: blocks, lengths, failures at any block, the
// queue's rules, cancelling, and the blocking fetcher.
#include "core/FilePaths.h"
#include "system/UrlFetcher.h"
#include "system/UrlRules.h"
#include "tests/core/OwnTemporaryFolder.h"
#include "tests/system/FakeTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Drives the fetcher through a transport that serves prepared resources, so a transfer can be made
// to fail or stall at a chosen block. RecordingFetcher writes each report into a Reports object,
// and WaitFinal polls until the state and the last report agree on the end. Tests that need a
// transfer in progress wait until the script counts it as stalled, act, and then call Release or
// destroy the fetcher. The script and the reports have to outlive the fetcher that refers to them.
// The last two tests check the URL rules as plain functions, without a fetcher.
std::string ReadWhole(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so a missing file and an empty one
    // compare alike.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The reports of an asynchronous fetcher, with the bytes of its blocks.
struct Reports {
    // OnCompleted holds this while it writes the fields below, since a report can come from a
    // worker thread while the test polls.
    std::mutex lock;
    std::vector<std::string> log;  // "state total received"
    std::string data;
    std::string lastPath;
};

class RecordingFetcher final : public LUrlFetcher {
public:
    RecordingFetcher(FakeTransport::Script& script, Reports& reports)
        : LUrlFetcher(std::make_unique<FakeTransport>(script), nullptr), m_reports(reports) {}
    // Shutdown has to run here, while this class's OnCompleted and m_reports still exist; by the
    // time the base destructor runs, the derived part is gone and a late report could not reach
    // it.
    ~RecordingFetcher() override { Shutdown(); }
    void OnCompleted(void* cookie, FetchRequest* request, const uint8_t* data, uint32_t length) override
    {
        std::lock_guard<std::mutex> hold(m_reports.lock);
        // The state comes first and is a single digit, because WaitFinal compares only the first
        // character of the entry.
        m_reports.log.push_back(std::to_string(request->state.load()) + " " +
                                std::to_string(request->totalSize.load()) + " " +
                                std::to_string(request->received.load()));
        // Blocks are joined in the order they arrive, to be compared as a whole; a report with
        // null data adds to the log alone.
        if (data)
            m_reports.data.append(reinterpret_cast<const char*>(data), length);
        // Copied as text, because the test looks for the file after the fetcher and its requests
        // are gone.
        m_reports.lastPath = request->localPath.c_str();
        (void)cookie;
    }

private:
    Reports& m_reports;
};

// Waits until the request is done or failed and its last report came; its state.
int WaitFinal(LUrlFetcher& fetcher, const char* url, Reports* reports = nullptr)
{
    // 500 rounds of 10 ms: after about five seconds the answer is -1, which no test expects.
    for (int i = 0; i < 500; ++i) {
        int state = fetcher.QueryProgress(url, nullptr, nullptr);
        bool reported = true;
        if (reports) {
            std::lock_guard<std::mutex> hold(reports->lock);
            // A final state alone does not prove that its report has been logged, so the last
            // entry must begin with the same digit: state 2 waits for "2 ...".
            reported = !reports->log.empty() && reports->log.back()[0] == char('0' + state);
        }
        // 2 is done and 3 is failed; 1 is a request still running and 0 a URL without a request.
        if (state >= 2 && reported)
            return state;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// The bytes step by 7 and wrap at 256: seed 'a' gives 97, 104, 111. Blocks with different seeds
// differ from their first byte, so blocks in the wrong order would show.
std::string Bytes(size_t n, char seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char(seed + i * 7);
    return s;
}

} // namespace

TEST(UrlFetcher, TransfersAndTheirEnds)
{
    OwnTemporaryFolder temporaries;  // numbered names apart from the tests beside this one
    struct Case {
        const char* name;
        FakeResource resource;
        int state;
        const char* lastReport;  // the final report's "state total received"
        bool fileKept;           // the temporary file holds the bytes until the fetcher goes
    };
    std::string a = Bytes(8192, 'a'), b = Bytes(5000, 'b');
    // The second number of a resource is the length the transfer is held to, 0 for none, and the
    // third is the size shown in the reports: 100000 against 8192 + 5000 = 13192 delivered bytes
    // fails with a total of 0. The numbers after the blocks pick the block whose availability or
    // read fails, -1 for none, so `-1, 1` fails on reading the second block, with 8192 bytes
    // received.
    const Case cases[] = {
        {"with length", {200, 13192, 13192, {a, b}}, 2, "2 13192 13192", true},
        {"without length", {200, 0, 0, {a, b}}, 2, "2 0 13192", true},
        {"size 0xFFFFFFFF reads as 0", {200, 0, 0xFFFFFFFFu, {a}}, 2, "2 0 8192", true},
        {"broken transfer", {200, 100000, 0, {a, b}}, 3, "3 0 13192", false},
        {"failed availability", {200, 0, 0, {a, b}, 1}, 3, "3 0 8192", false},
        {"failed read", {200, 0, 0, {a, b}, -1, 1}, 3, "3 0 8192", false},
        {"404", {404, 0, 0, {a}}, 3, "3 0 0", false},
        {"status unreadable, data waiting", {-1, 0, 0, {a}}, 2, "2 0 8192", true},
        {"status unreadable, nothing waiting", {-1, 0, 0, {}}, 3, "3 0 0", false},
    };
    for (const Case& c : cases) {
        FakeTransport::Script script;
        script.resources["http://h/f.bin"] = c.resource;
        Reports reports;
        std::string path;
        {
            // The inner scope ends the fetcher before the last check, which needs it gone; the
            // script and the reports stand outside and outlive it.
            RecordingFetcher fetcher(script, reports);
            ASSERT_EQ(fetcher.Request("http://h/f.bin", nullptr), 0) << c.name;
            EXPECT_EQ(WaitFinal(fetcher, "http://h/f.bin", &reports), c.state) << c.name;
            // Declared after the fetcher, so it is released before the fetcher's destructor runs.
            // Held during Shutdown, it would block a report that waits for the same lock.
            std::lock_guard<std::mutex> hold(reports.lock);
            ASSERT_FALSE(reports.log.empty()) << c.name;
            EXPECT_EQ(reports.log.back(), c.lastReport) << c.name;
            path = reports.lastPath;
            // A failed request keeps no byte: its file is gone or still the empty reserved one.
            if (!c.fileKept) {
                EXPECT_EQ(ReadWhole(path), "") << c.name;
            }
            if (c.fileKept) {
                std::string expected;
                for (const std::string& block : c.resource.blocks)
                    expected += block;
                EXPECT_EQ(ReadWhole(path), expected) << c.name;
                EXPECT_EQ(reports.data, expected) << c.name;
            }
            // The body of an error answer is not passed on: the 404 resource has 8192 bytes
            // waiting, and none is reported.
            if (c.resource.status >= 400) {
                EXPECT_TRUE(reports.data.empty()) << c.name;
            }
        }
        EXPECT_FALSE(PathExists(path.c_str())) << c.name << ": the fetcher leaves no file";
    }
}

TEST(UrlFetcher, QueueRules)
{
    OwnTemporaryFolder temporaries;  // numbered names apart from the tests beside this one
    FakeTransport::Script script;
    std::string a = Bytes(100, 'x');
    // The last number is the block at which the transfer stalls until Release; 0 holds it before
    // its first byte.
    script.resources["http://h/a.gz"] = {200, 100, 0, {a}, -1, -1, 0};
    Reports reports;
    RecordingFetcher fetcher(script, reports);
    int first = 1, second = 2;
    ASSERT_EQ(fetcher.Request("http://h/a.gz", &first), 0);
    {
        std::unique_lock<std::mutex> hold(script.lock);
        // Waits for the stall itself and not for a time, so that the second Request surely meets a
        // request that is still running.
        script.changed.wait(hold, [&] { return script.stalled == 1; });
    }
    // Asked again while it runs: one request, the new cookie; URLs match in any case and
    // with either slash.
    ASSERT_EQ(fetcher.Request("HTTP:\\\\h\\A.GZ", &second), 0);
    EXPECT_EQ(fetcher.QueryProgress("http://H/a.gz", nullptr, nullptr), 1);
    script.Release();
    ASSERT_EQ(WaitFinal(fetcher, "http://h/a.gz", &reports), 2) << reports.log.back();
    // One open for two requests shows that the second joined the first.
    EXPECT_EQ(script.opens, 1);
    // The temporary file takes the URL's extension, which stays .gz although the second request
    // spelled it .GZ.
    EXPECT_EQ(reports.lastPath.substr(reports.lastPath.size() - 3), ".gz");
    // Once finished, asking again downloads again.
    ASSERT_EQ(fetcher.Request("http://h/a.gz", &first), 0);
    // Waits up to two seconds for the second open. The log already ends with a "2" entry from the
    // first download, so it could not tell the two apart, and WaitFinal is called without it
    // below.
    for (int i = 0; i < 200 && script.opens < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(WaitFinal(fetcher, "http://h/a.gz"), 2);
    EXPECT_EQ(script.opens, 2);
    // Both start above zero, so a sum of 0 shows that the query clears them for a URL it does not
    // know.
    uint32_t total = 7, received = 7;
    EXPECT_EQ(fetcher.QueryProgress("http://h/other", &total, &received), 0);
    EXPECT_EQ(total + received, 0u);
    // An unknown URL fails in the worker.
    ASSERT_EQ(fetcher.Request("http://h/none", nullptr), 0);
    EXPECT_EQ(WaitFinal(fetcher, "http://h/none"), 3);
}

TEST(UrlFetcher, CancelAbortsAfterTheBlock)
{
    OwnTemporaryFolder temporaries;  // numbered names apart from the tests beside this one
    FakeTransport::Script script;
    // Stalls at block 1, when the first 8192 bytes are already in.
    script.resources["http://h/big"] = {200, 0, 0, {Bytes(8192, 'a'), Bytes(8192, 'b'), Bytes(10, 'c')}, -1, -1, 1};
    Reports reports;
    RecordingFetcher fetcher(script, reports);
    ASSERT_EQ(fetcher.Request("http://h/big", nullptr), 0);
    {
        std::unique_lock<std::mutex> hold(script.lock);
        script.changed.wait(hold, [&] { return script.stalled == 1; });
    }
    fetcher.Cancel("http://h/big");
    {
        std::lock_guard<std::mutex> hold(reports.lock);
        // One report from before the cancel and one made by Cancel itself. The transfer is still
        // held, so the state in it remains 1.
        ASSERT_EQ(reports.log.size(), 2u);
        EXPECT_EQ(reports.log.back(), "1 0 8192");  // the immediate report
    }
    script.Release();
    EXPECT_EQ(WaitFinal(fetcher, "http://h/big", &reports), 3);
    std::lock_guard<std::mutex> hold(reports.lock);
    // The block that was held still arrives, 8192 + 8192 = 16384, but the last 10 bytes are not
    // taken.
    EXPECT_EQ(reports.log.back(), "3 0 16384");
}

TEST(UrlFetcher, DestroyingTheFetcherEndsAStalledTransfer)
{
    OwnTemporaryFolder temporaries;  // numbered names apart from the tests beside this one
    FakeTransport::Script script;
    script.resources["http://h/stall"] = {200, 0, 0, {Bytes(10, 'a'), Bytes(10, 'b')}, -1, -1, 1};
    auto started = std::chrono::steady_clock::now();
    {
        LUrlFetcherSync fetcher(std::make_unique<FakeTransport>(script));
        struct Poll {
            FakeTransport::Script* script;
            int calls = 0;
        } poll{&script};
        // The poll callback ends the wait by throwing, as a script error raised by the pump does.
        EXPECT_THROW(fetcher.FetchAndWait("http://h/stall", "/nonexistent/x",
                                          [](void* p) {
                                              auto* state = static_cast<Poll*>(p);
                                              // Throws on the third call only, so the exception
                                              // leaves a wait that has already gone round.
                                              if (++state->calls == 3)
                                                  throw 7;
                                          },
                                          20, &poll),
                     int);
    }
    // Nothing calls Release here, so the fetcher's destructor has to end the stall itself; the
    // limit tells that from a long wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // The script outlives the fetcher, and its count shows that no transfer is still held.
    EXPECT_EQ(script.stalled, 0);
}

TEST(UrlFetcher, FetchAndWait)
{
    OwnTemporaryFolder temporaries;  // numbered names apart from the tests beside this one
    char folder[260];
    ASSERT_TRUE(CreateTempFileName(nullptr, "fw", folder, "out", 0, 0));
    std::string destination = folder;
    FakeTransport::Script script;
    std::string bytes = Bytes(20000, 'q');
    script.resources["http://h/ok"] = {200, 20000, 0, {bytes.substr(0, 8192), bytes.substr(8192)}};
    script.resources["http://h/404"] = {404, 0, 0, {}};
    LUrlFetcherSync fetcher(std::make_unique<FakeTransport>(script));
    // 0 is success and 1 is failure, for a refused URL and for a failed copy alike.
    EXPECT_EQ(fetcher.FetchAndWait("http://h/ok", destination.c_str(), nullptr, 50, nullptr), 0);
    EXPECT_EQ(ReadWhole(destination), bytes);
    // Removed so that the check after the 404 shows that a failed fetch creates no destination.
    std::remove(destination.c_str());
    EXPECT_EQ(fetcher.FetchAndWait("http://h/404", destination.c_str(), nullptr, 50, nullptr), 1);
    EXPECT_FALSE(PathExists(destination.c_str()));
    // A copy that cannot be made is a failure, not a name without data.
    EXPECT_EQ(fetcher.FetchAndWait("http://h/ok", (destination + "/none/x").c_str(), nullptr, 50, nullptr), 1);
}

TEST(UrlRules, Texts)
{
    EXPECT_TRUE(CompareUrls("HTTP://A\\b", "http://a/B"));
    EXPECT_FALSE(CompareUrls("http://a/b", "http://a/bc"));
    struct Case {
        const char* url;
        const char* extension;
    };
    // An extension of four letters such as .html is kept, while .shtml, one letter longer, becomes
    // .tmp. So does a URL whose last dot belongs to the host name.
    const Case extensions[] = {
        {"http://h/x.tar.gz", ".gz"}, {"http://www.example.com/index", ".tmp"},
        {"http://h/p.html", ".html"}, {"http://h/p.shtml", ".tmp"}, {"http://h/p", ".tmp"},
    };
    for (const Case& c : extensions)
        EXPECT_EQ(FetchExtension(c.url), c.extension) << c.url;
    EXPECT_EQ(DownloadUrl("a b.txt", "C:\\w"), "file://C:\\w\\a b.txt");
    EXPECT_EQ(DownloadUrl("c:\\x", "C:\\w"), "c:\\x");
    const Case working[] = {
        {"www.x.org/a", "http://www.x.org/a"},
        {"ftp://user:pass@h/f", "ftp://h/f"},
        {"mailto:a@b.c", "mailto:a@b.c"},
        {"MAILTO:a@b.c", "http://b.c"},
        {"http://h/p", "http://h/p"},
    };
    for (const Case& c : working)
        EXPECT_EQ(WorkingUrl(c.url), c.extension) << c.url;
    EXPECT_STREQ(FallbackKey(1), ".htm");
    EXPECT_STREQ(FallbackKey(6), "news");
    EXPECT_STREQ(FallbackKey(7), "mailto");
    EXPECT_EQ(FallbackKey(3), nullptr);
    // The first field is the command template here. It is cut at %1, or at the quote before it,
    // and whatever follows is dropped; then a space and the quoted URL are added. `m.exe %1 -x` is
    // cut to `m.exe ` with its own space, hence the two spaces in the result, while plain `m.exe`
    // gets one.
    const Case commands[] = {
        {"\"C:\\m.exe\" /c \"%1\"", "\"C:\\m.exe\" /c  \"mailto:a\""},
        {"m.exe %1 -x", "m.exe  \"mailto:a\""},
        {"m.exe", "m.exe \"mailto:a\""},
    };
    char out[520];
    for (const Case& c : commands) {
        ASSERT_TRUE(BuildFallbackCommand(c.url, "mailto:a", out, sizeof out));
        EXPECT_STREQ(out, c.extension) << c.url;
    }
    // A quote inside the URL becomes %22, so that it cannot close the quoted argument early.
    ASSERT_TRUE(BuildFallbackCommand("m.exe", "mailto:a\" /evil", out, sizeof out));
    EXPECT_STREQ(out, "m.exe \"mailto:a%22 /evil\"");
    // 600 characters do not fit in the 520 bytes of out: the answer is false and not a shortened
    // command.
    EXPECT_FALSE(BuildFallbackCommand("m.exe", std::string(600, 'a').c_str(), out, sizeof out));
}

TEST(UrlRules, LocalPaths)
{
    // Stands in for the disk: exactly one path exists, so the answers do not depend on the
    // machine.
    auto exists = [](const char* p) { return std::string(p) == "C:\\d\\f.txt" ? 1 : 0; };
    struct Case {
        const char* url;
        int answer;
        const char* path;
        int exists;
    };
    // A file: URL is answered with 1 and a path even when nothing exists there. A bare path counts
    // as local only if it exists, so C:/d/none gives 0 and an empty path.
    const Case cases[] = {
        {"file:///C:/d/f.txt", 1, "C:\\d\\f.txt", 1},
        {"FILE://C:/d/f.txt", 1, "C:\\d\\f.txt", 1},
        {"file://localhost/C:/d/f.txt", 1, "C:\\d\\f.txt", 1},
        {"file://C:/d/none", 1, "C:\\d\\none", 0},
        {"file://server/share", 1, "server\\share", 0},
        {"C:/d/f.txt", 1, "C:\\d\\f.txt", 1},
        {"C:/d/none", 0, "", 0},
        {"http://h/f", 0, "", 0},
        {"ab", 0, "", 0},
    };
    for (const Case& c : cases) {
        RefString path;
        // Starts at -1, which no case expects, so the check below also shows that it is set when
        // the answer is 0.
        int found = -1;
        EXPECT_EQ(ResolveLocalUrl(c.url, path, found, exists), c.answer) << c.url;
        EXPECT_STREQ(path.c_str(), c.path) << c.url;
        EXPECT_EQ(found, c.exists) << c.url;
    }
}
