// The URL fetcher: downloads URLs (http, https, ftp, files) into temporary files on a worker
// thread of its own, one request at a time, and reports each block and the end to the
// fetcher that asked. LUrlFetcherSync blocks its caller until one download has finished.
#pragma once

#include "core/RefString.h"
#include "system/FetchTransport.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LUrlFetcher;

// A manual-reset event.
class FetchEvent {
public:
    void Set();
    void Reset();
    // True when the event was set before the time ran out.
    bool Wait(uint32_t milliseconds);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_set = false;
};

enum FetchState : uint32_t { FetchQueued = 0, FetchRunning = 1, FetchDone = 2, FetchFailed = 3 };

// One download. The worker writes the state, the counters and the flags outside the lock;
// other threads read them.
struct FetchRequest {
    FetchRequest(LUrlFetcher* requester, const char* url, const char* localPath, void* cookie);
    ~FetchRequest();

    // Opens the URL and the local file; false when the request failed (state 3).
    bool Open();
    // Moves one block of at most capacity bytes; false when the request failed.
    bool ReadBlock(uint8_t* buffer, uint32_t capacity);
    // Closes the file (deleting it unless the request is done) and the connection.
    void Close();
    void Abort();
    // Hands the block (or, without data, the end) to the requester while notify is set.
    void Report(const uint8_t* data, uint32_t length);

    std::atomic<uint32_t> notify{1};
    LUrlFetcher* requester;
    RefString url;
    RefString localPath;
    intptr_t file = -1;
    std::unique_ptr<IFetchConnection> connection;
    std::atomic<uint32_t> state{FetchQueued};
    std::atomic<void*> cookie;
    std::atomic<uint32_t> cancel{0};
    std::atomic<uint32_t> moved{0};
    std::atomic<uint32_t> totalSize{0};
    std::atomic<uint32_t> received{0};
    // The length the transfer must reach to be complete, 0 when none is known.
    uint32_t expected = 0;
    // Guards the connection pointer between the worker and InterruptCurrent.
    std::mutex connectionLock;
};

// The worker and the two request lists of one fetcher.
class FetchQueue {
public:
    FetchQueue() = default;
    ~FetchQueue();
    FetchQueue(const FetchQueue&) = delete;
    FetchQueue& operator=(const FetchQueue&) = delete;

    // True when accepted (or answered at once for a local file).
    bool Submit(LUrlFetcher* requester, const char* url, void* cookie);
    void Cancel(LUrlFetcher* requester, const char* url);
    // 0 unknown, 1 queued or running, 2 done, 3 failed; counters written when given.
    int GetProgress(LUrlFetcher* requester, const char* url, uint32_t* total, uint32_t* received);
    // Drops every request of the requester (the current one is aborted by the worker), then
    // stops the worker when nothing is left. Never from the worker thread.
    void CancelAllOf(LUrlFetcher* requester);
    // Closes the connection of the request being transferred, from another thread, so that a
    // transfer that hangs on its server fails at once.
    void InterruptCurrent();
    bool StartWorker();
    void StopWorker();

private:
    void Work();
    FetchRequest* FindIn(std::vector<FetchRequest*>& list, LUrlFetcher* requester, const char* url);

    std::thread m_worker;
    std::atomic<uint32_t> m_stop{0};
    FetchEvent m_wake;
    FetchRequest* m_current = nullptr;
    std::vector<FetchRequest*> m_active;
    std::vector<FetchRequest*> m_finished;
    std::mutex m_lock;
};

using FetchProgressCallback = void (*)(LUrlFetcher* fetcher, void* cookie, uint32_t total,
                                       uint32_t received, uint32_t state);

class LUrlFetcher {
public:
    // The transport is the fetcher's session, kept until the fetcher dies.
    LUrlFetcher(std::unique_ptr<IFetchTransport> transport, FetchProgressCallback progress);
    virtual ~LUrlFetcher();
    LUrlFetcher(const LUrlFetcher&) = delete;
    LUrlFetcher& operator=(const LUrlFetcher&) = delete;

    // 0 accepted (or answered at once), 2 not queued.
    virtual int Request(const char* url, void* cookie);
    virtual int Cancel(const char* url);
    virtual int QueryProgress(const char* url, uint32_t* total, uint32_t* received);
    // 1 with the local path when the URL names a local file (exists tells whether it does),
    // 0 when it is to be fetched.
    virtual int ResolveLocalPath(const char* url, RefString& path, int& exists);
    // Every report of a request: each block (state 1), then the end (no data, state 2 or 3).
    // The base copies a done request's file to the path the cookie points at, then calls the
    // progress callback.
    virtual void OnCompleted(void* cookie, FetchRequest* request, const uint8_t* data, uint32_t length);

    IFetchTransport& GetTransport() { return *m_transport; }
    void AddTempFile(const char* path);
    // Deletes the temporary files of the requests, retrying those that resist.
    void DeleteTempFiles();

protected:
    // Cancels every request, stops the worker and deletes the temporary files.
    void Shutdown();
    FetchQueue m_queue;

private:
    std::unique_ptr<IFetchTransport> m_transport;
    FetchProgressCallback m_progress;
    std::vector<RefString> m_tempFiles;
};

class LUrlFetcherSync : public LUrlFetcher {
public:
    explicit LUrlFetcherSync(std::unique_ptr<IFetchTransport> transport);
    ~LUrlFetcherSync() override;

    using PollCallback = void (*)(void* argument);
    // 0 the URL's data is in destination, 1 the download or the copy failed, 2 the request
    // was not queued. The wait runs in slices of pollMs, calling poll between them.
    int FetchAndWait(const char* url, const char* destination, PollCallback poll, uint32_t pollMs,
                     void* pollArgument);
    void OnCompleted(void* cookie, FetchRequest* request, const uint8_t* data, uint32_t length) override;

private:
    FetchEvent m_completed;
    std::mutex m_resultLock;
    std::string m_resultPath;  // set by the worker: a copy of its own, not a shared string
};
