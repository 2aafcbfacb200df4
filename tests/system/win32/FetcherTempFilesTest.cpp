// The fetcher's temporary files under Wine: a file that another handle keeps from being deleted
// is tried again every 250 ms, 10 passes in all, and then forgotten.
#include "system/UrlFetcher.h"
#include "tests/core/win32/TempFolder.h"
#include "tests/system/FakeTransport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

class TempFileFetcher final : public LUrlFetcher {
public:
    explicit TempFileFetcher(FakeTransport::Script& script)
        : LUrlFetcher(std::make_unique<FakeTransport>(script), nullptr) {}
    ~TempFileFetcher() override { Shutdown(); }
};

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A handle that shares nothing: the file cannot be deleted while it is open.
HANDLE Hold(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

long long MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(FetcherTempFiles, AFileHeldOpenIsDeletedAtALaterPass)
{
    TempFolder folder("fetcher_temp");
    folder.File("free.tmp", "a");
    folder.File("held.tmp", "b");
    FakeTransport::Script script;
    TempFileFetcher fetcher(script);
    fetcher.AddTempFile(folder.Path("free.tmp").c_str());
    fetcher.AddTempFile(folder.Path("held.tmp").c_str());
    HANDLE held = Hold(folder.Path("held.tmp"));
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_FALSE(DeleteFileA(folder.Path("held.tmp").c_str()));
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        CloseHandle(held);
    });
    const auto start = std::chrono::steady_clock::now();
    fetcher.DeleteTempFiles();
    const long long elapsed = MillisecondsSince(start);
    release.join();
    EXPECT_FALSE(Exists(folder.Path("free.tmp")));
    EXPECT_FALSE(Exists(folder.Path("held.tmp")));
    // Passes at 0, 250, 500 and 750 ms: the one after the release deletes it.
    EXPECT_GE(elapsed, 600);
    EXPECT_LT(elapsed, 2000);
}

TEST(FetcherTempFiles, AFileHeldThroughoutIsForgottenAfterTenPasses)
{
    TempFolder folder("fetcher_kept");
    folder.File("held.tmp", "b");
    FakeTransport::Script script;
    TempFileFetcher fetcher(script);
    fetcher.AddTempFile(folder.Path("held.tmp").c_str());
    HANDLE held = Hold(folder.Path("held.tmp"));
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto start = std::chrono::steady_clock::now();
    fetcher.DeleteTempFiles();
    const long long elapsed = MillisecondsSince(start);
    // Nine pauses of 250 ms between the ten passes.
    EXPECT_GE(elapsed, 2200);
    EXPECT_LT(elapsed, 4000);
    EXPECT_TRUE(Exists(folder.Path("held.tmp")));
    // The list is empty now: a second call returns at once and leaves the file alone.
    CloseHandle(held);
    start = std::chrono::steady_clock::now();
    fetcher.DeleteTempFiles();
    EXPECT_LT(MillisecondsSince(start), 200);
    EXPECT_TRUE(Exists(folder.Path("held.tmp")));
}
