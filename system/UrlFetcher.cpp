// The URL fetcher: its requests, its queue and worker, and the blocking form.
#include "system/UrlFetcher.h"

#include "core/FileHandle.h"
#include "core/FilePaths.h"
#include "core/StreamStatus.h"
#include "system/UrlRules.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace {

// Downloads run on one worker thread per queue. Submit places a request in m_active and wakes the
// worker; Work opens the front request, moves one block per turn, and shifts a finished request to
// m_finished, where it stays for progress queries or for being asked again. Results go back
// through the requester's OnCompleted, usually on the worker thread, but on the caller's thread
// for local files and for Cancel. m_lock guards both lists, while the atomic fields of a request
// are read without it. Shutdown must interrupt a hanging transfer before it waits for the worker.
constexpr uint32_t BlockSize = 8192;
// The longest the worker sleeps without a signal before it looks at its state again.
constexpr uint32_t IdleWaitMs = 1000;
// The first pass runs at once and the other nine each wait 250 ms first, so files that resist hold
// the caller for about 2.25 seconds.
constexpr int DeletePasses = 10;
constexpr auto DeleteRetryPause = std::chrono::milliseconds(250);
constexpr auto MovedPollPause = std::chrono::milliseconds(5);

bool IsFinal(uint32_t state)
{
    return state == FetchDone || state == FetchFailed;
}

} // namespace

// ---- event ---------------------------------------------------------------------------------

void FetchEvent::Set()
{
    // The flag stays up until Reset, so a Set that comes before the Wait is not lost.
    std::lock_guard<std::mutex> hold(m_lock);
    m_set = true;
    m_changed.notify_all();
}

void FetchEvent::Reset()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_set = false;
}

bool FetchEvent::Wait(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> hold(m_lock);
    // The predicate filters out spurious wake-ups and makes an event that is already set return
    // without sleeping.
    return m_changed.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return m_set; });
}

// ---- request -------------------------------------------------------------------------------

FetchRequest::FetchRequest(LUrlFetcher* r, const char* u, const char* path, void* c)
    : requester(r), url(u), localPath(path), cookie(c)
{
}

FetchRequest::~FetchRequest()
{
    // Close must see the last real state, because that decides whether a file still open is kept
    // or deleted; only then is the state overwritten.
    Close();
    state = FetchFailed;
}

bool FetchRequest::Open()
{
    // The state stays queued while the connection opens: a request asked again while it runs
    // starts over and must not read as failed in between.
    totalSize = 0;
    // A finished request that is asked again comes through here a second time, so the counters of
    // its earlier run are cleared.
    received = 0;
    expected = 0;
    std::unique_ptr<IFetchConnection> opened = requester->GetTransport().Open(url.c_str());
    if (!opened) {
        state = FetchFailed;
        return false;
    }
    const char* u = url.c_str();
    bool http = StartsWithNoCase(u, "http://") || StartsWithNoCase(u, "https://");
    bool usable = true;
    // An HTTP server can answer with an error page, so the status decides: 200 passes, 404 fails.
    // Without a readable status, the request goes on only if some bytes are waiting.
    if (http) {
        uint32_t status = 0;
        uint32_t available = 0;
        if (opened->QueryStatus(status))
            usable = status < 400;
        else
            usable = opened->QueryAvailable(available) && available > 0;
    }
    if (usable) {
        uint32_t size = 0;
        if (http || StartsWithNoCase(u, "www."))
            size = opened->QuerySize(false);
        else if (StartsWithNoCase(u, "ftp://"))
            size = opened->QuerySize(true);
        // All bits set means that no size is known; it becomes 0, which turns off the completeness
        // check in ReadBlock unless a length was announced.
        if (size == 0xFFFFFFFFu)
            size = 0;
        totalSize = size;
        // A transfer is complete when it reaches the announced length, or else a known size.
        expected = http ? opened->AnnouncedLength() : 0;
        if (!expected)
            expected = size;
        // The file is created only once the server's answer is usable. If that fails, file holds
        // kNoFile and Close has nothing to delete.
        file = CreateFileForWrite(localPath.c_str());
        usable = file != kNoFile;
    }
    if (!usable) {
        state = FetchFailed;
        return false;
    }
    {
        // Until this point the connection belongs to a local variable that InterruptCurrent cannot
        // see; an open that hangs is reached only through the transport's Interrupt.
        std::lock_guard<std::mutex> hold(connectionLock);
        connection = std::move(opened);
    }
    state = FetchRunning;
    return true;
}

// Runs on the worker, once per turn of Work. On every way out the state is settled before Report,
// since the receiver reads it from the request.
bool FetchRequest::ReadBlock(uint8_t* buffer, uint32_t capacity)
{
    uint32_t available = 0;
    if (!connection || !connection->QueryAvailable(available)) {
        Abort();
        Report(nullptr, 0);
        return false;
    }
    if (available == 0) {
        // The server has nothing more: done, unless fewer bytes came than it announced.
        bool complete = !expected || received == expected;
        // With 1000 bytes expected and 600 received the request fails. The state is set before
        // Close, which deletes the file unless it is done, and Close comes before Report so that
        // the receiver copies a closed file.
        state = complete ? FetchDone : FetchFailed;
        Close();
        Report(nullptr, 0);
        return complete;
    }
    uint32_t got = 0;
    // With 20000 bytes available and a buffer of 8192, this asks for 8192 and leaves the rest for
    // later turns. A failed write to the local file ends the request like a failed read.
    if (!connection->Read(buffer, std::min(available, capacity), got) ||
        WriteExact(file, buffer, got) != StreamOk) {
        Abort();
        Report(nullptr, 0);
        return false;
    }
    received += got;
    Report(buffer, got);
    return true;
}

// Can be called again: the second call finds kNoFile and a null connection, and does nothing.
void FetchRequest::Close()
{
    if (file != kNoFile) {
        CloseFile(file);
        file = kNoFile;
        if (state != FetchDone)
            DeletePath(localPath.c_str());
    }
    // Declared outside the inner block so that the connection is destroyed after connectionLock is
    // released; InterruptCurrent then never waits for a connection to close.
    std::unique_ptr<IFetchConnection> closing;
    {
        std::lock_guard<std::mutex> hold(connectionLock);
        closing = std::move(connection);
    }
}

void FetchRequest::Abort()
{
    // Set before Close, so that the partial file is deleted.
    state = FetchFailed;
    Close();
}

void FetchRequest::Report(const uint8_t* data, uint32_t length)
{
    if (notify)
        requester->OnCompleted(cookie, this, data, length);
}

// ---- queue ---------------------------------------------------------------------------------

FetchQueue::~FetchQueue()
{
    // The interrupt ends a blocked read, so the join in StopWorker can finish. With the worker
    // gone, the lists are deleted without the lock.
    InterruptCurrent();
    StopWorker();
    for (FetchRequest* r : m_active)
        delete r;
    for (FetchRequest* r : m_finished)
        delete r;
}

// The caller holds m_lock. Two spellings of a URL that differ in case or in slash direction find
// the same request.
FetchRequest* FetchQueue::FindIn(std::vector<FetchRequest*>& list, LUrlFetcher* requester,
                                 const char* url)
{
    for (FetchRequest* r : list)
        if (r->requester == requester && CompareUrls(r->url.c_str(), url))
            return r;
    return nullptr;
}

bool FetchQueue::Submit(LUrlFetcher* requester, const char* url, void* cookie)
{
    RefString path;
    int exists = 0;
    // A local file needs no worker. The stand-alone request is already done when it is destroyed,
    // so its Close does not delete the caller's file. A local name that does not exist is refused.
    if (requester->ResolveLocalPath(url, path, exists)) {
        if (exists && cookie) {
            FetchRequest local(requester, url, path.c_str(), cookie);
            local.state = FetchDone;
            requester->OnCompleted(cookie, &local, nullptr, 0);
        }
        return exists != 0;
    }
    if (!StartWorker())
        return false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Reuses the object with its temporary file name, which is already in the list of files to
        // delete. moved must go back to 0, because CancelAllOf waits for it to become 1.
        if (FetchRequest* again = FindIn(m_finished, requester, url)) {
            m_finished.erase(std::find(m_finished.begin(), m_finished.end(), again));
            again->cookie = cookie;
            again->moved = 0;
            again->cancel = 0;
            again->state = FetchQueued;
            m_active.push_back(again);
            m_wake.Set();
            return true;
        }
        // A URL still in the active list is not fetched twice; the newest cookie replaces the
        // earlier one and gets the reports.
        if (FetchRequest* queued = FindIn(m_active, requester, url)) {
            queued->cookie = cookie;
            return true;
        }
    }
    char name[520];
    if (!CreateTempFileName(nullptr, "cqz", name, FetchExtension(url).c_str(), 1, 0))
        return false;
    auto* request = new (std::nothrow) FetchRequest(requester, url, name, cookie);
    if (!request) {
        // The name enters the requester's list only after queueing, so this way out has to delete
        // the file itself.
        DeletePath(name);
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_active.push_back(request);
        m_wake.Set();
    }
    requester->AddTempFile(name);
    return true;
}

void FetchQueue::Cancel(LUrlFetcher* requester, const char* url)
{
    FetchRequest* found;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        found = FindIn(m_active, requester, url);
        // Only a flag is set: the worker may be using the request, and Work aborts it after the
        // block in hand.
        if (found && found == m_current && !IsFinal(found->state))
            found->cancel = 1;
    }
    // Reported after the lock is released, because m_lock is not recursive and the receiver may
    // call the queue again.
    if (found)
        found->Report(nullptr, 0);
}

int FetchQueue::GetProgress(LUrlFetcher* requester, const char* url, uint32_t* total,
                            uint32_t* received)
{
    std::lock_guard<std::mutex> hold(m_lock);
    FetchRequest* found = FindIn(m_finished, requester, url);
    if (!found)
        found = FindIn(m_active, requester, url);
    if (total)
        *total = found ? found->totalSize.load() : 0;
    if (received)
        *received = found ? found->received.load() : 0;
    if (!found)
        return 0;
    uint32_t state = found->state;
    // Queued (0) and running (1) both answer 1, which leaves 0 free for an unknown URL.
    return state == FetchDone ? 2 : state == FetchFailed ? 3 : 1;
}

void FetchQueue::CancelAllOf(LUrlFetcher* requester)
{
    // Without a worker nobody would move the current request, so it is then deleted here like the
    // others.
    bool running = m_worker.joinable();
    FetchRequest* current = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto it = m_active.begin(); it != m_active.end();) {
            FetchRequest* r = *it;
            if (r->requester != requester) {
                ++it;
            } else if (!running || r != m_current) {
                it = m_active.erase(it);
                delete r;
            } else {
                if (!IsFinal(r->state)) {
                    // Cleared before cancel is set, so that the abort that follows is not reported
                    // to a requester that is going away.
                    r->notify = 0;
                    r->cancel = 1;
                }
                current = r;
                ++it;
            }
        }
    }
    if (running && current) {
        m_wake.Set();
        // Polled without m_lock, since Work needs that lock to move the request to m_finished. On
        // the worker thread this loop would never end.
        while (!current->moved)
            std::this_thread::sleep_for(MovedPollPause);
    }
    bool idle;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto it = m_finished.begin(); it != m_finished.end();) {
            if ((*it)->requester == requester) {
                delete *it;
                it = m_finished.erase(it);
            } else {
                ++it;
            }
        }
        idle = m_active.empty();
    }
    // Requests of another requester keep the worker alive.
    if (running && idle)
        StopWorker();
    // Comes last, when this requester's requests have been deleted and their files closed.
    requester->DeleteTempFiles();
}

void FetchQueue::InterruptCurrent()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_current)
        return;
    // m_lock keeps the request from being moved or deleted, and connectionLock keeps its
    // connection from being destroyed during the call. Code that needs both must take them in this
    // order.
    std::lock_guard<std::mutex> holdConnection(m_current->connectionLock);
    if (m_current->connection)
        m_current->connection->Interrupt();
}

bool FetchQueue::StartWorker()
{
    if (m_worker.joinable())
        return true;
    m_stop = 0;
    // Cleared before the thread starts; a Reset after that could swallow the signal of a new
    // request.
    m_wake.Reset();
    try {
        m_worker = std::thread([this] { Work(); });
    } catch (...) {
        return false;
    }
    return true;
}

void FetchQueue::StopWorker()
{
    if (!m_worker.joinable())
        return;
    // Set before the wake-up, or the worker could wake, see no stop and sleep again. The caller
    // must not hold m_lock, which Work may need before it can return.
    m_stop = 1;
    m_wake.Set();
    m_worker.join();
    m_stop = 0;
}

void FetchQueue::Work()
{
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[BlockSize]);
    if (!buffer)
        return;
    for (;;) {
        m_wake.Wait(IdleWaitMs);
        // Reset right after the wait, so a signal that arrives during this turn is kept for the
        // next one.
        m_wake.Reset();
        if (m_stop)
            return;
        if (FetchRequest* current = m_current) {
            current->ReadBlock(buffer.get(), BlockSize);
            // Cancelling takes effect between blocks; a request that has just finished keeps its
            // result.
            if (!IsFinal(current->state) && current->cancel) {
                current->Abort();
                current->Report(nullptr, 0);
            }
            if (m_stop)
                return;
        }
        // Goes on until a request is running or none is left. One that fails to open is final, so
        // the next pass files it under m_finished and tries the one behind it.
        while (!m_current || IsFinal(m_current->state)) {
            {
                std::lock_guard<std::mutex> hold(m_lock);
                if (FetchRequest* done = m_current) {
                    m_active.erase(std::find(m_active.begin(), m_active.end(), done));
                    m_finished.push_back(done);
                    // Set inside the lock: CancelAllOf takes m_lock after seeing it, so it deletes
                    // the request only once m_current has moved on.
                    done->moved = 1;
                }
                m_current = m_active.empty() ? nullptr : m_active.front();
            }
            if (m_stop)
                return;
            FetchRequest* next = m_current;
            if (next) {
                uint32_t notify = next->notify;
                void* cookie = next->cookie;
                // Open reports nothing itself, so its failure is announced here.
                if (!next->Open() && notify)
                    next->requester->OnCompleted(cookie, next, nullptr, 0);
            }
            if (m_stop)
                return;
            if (!next || next->state == FetchRunning)
                break;
        }
        // The worker signals itself, so the next block follows at once instead of after the idle
        // wait.
        if (m_current)
            m_wake.Set();
    }
}

// ---- fetchers ------------------------------------------------------------------------------

LUrlFetcher::LUrlFetcher(std::unique_ptr<IFetchTransport> transport, FetchProgressCallback progress)
    : m_transport(std::move(transport)), m_progress(progress)
{
}

LUrlFetcher::~LUrlFetcher()
{
    Shutdown();
}

// Runs twice for an LUrlFetcherSync, from its own destructor and from the base's; the second time
// the lists are empty and no worker exists.
void LUrlFetcher::Shutdown()
{
    // A server that stalls would hold the worker without end: the session and the current
    // connection are closed first, which makes a blocked open or read fail.
    m_transport->Interrupt();
    m_queue.InterruptCurrent();
    m_queue.CancelAllOf(this);
    m_queue.StopWorker();
}

int LUrlFetcher::Request(const char* url, void* cookie)
{
    return m_queue.Submit(this, url, cookie) ? 0 : 2;
}

int LUrlFetcher::Cancel(const char* url)
{
    m_queue.Cancel(this, url);
    return 0;
}

int LUrlFetcher::QueryProgress(const char* url, uint32_t* total, uint32_t* received)
{
    return m_queue.GetProgress(this, url, total, received);
}

int LUrlFetcher::ResolveLocalPath(const char* url, RefString& path, int& exists)
{
    return ResolveLocalUrl(url, path, exists, PathExists);
}

void LUrlFetcher::OnCompleted(void* cookie, FetchRequest* request, const uint8_t*, uint32_t)
{
    // The cookie is read as the destination path, so that text must stay valid until the end is
    // reported. Block reports arrive in the running state and copy nothing.
    if (request->state == FetchDone && cookie)
        CopyFileTo(request->localPath.c_str(), static_cast<const char*>(cookie), 0);
    if (m_progress)
        m_progress(this, cookie, request->totalSize, request->received, request->state);
}

void LUrlFetcher::AddTempFile(const char* path)
{
    m_tempFiles.emplace_back(path);
}

void LUrlFetcher::DeleteTempFiles()
{
    for (int pass = 0; pass < DeletePasses && !m_tempFiles.empty(); ++pass) {
        if (pass)
            std::this_thread::sleep_for(DeleteRetryPause);
        for (auto it = m_tempFiles.begin(); it != m_tempFiles.end();) {
            DeletePath(it->c_str());
            // Success is judged by the file being gone, so one that never existed also counts as
            // deleted.
            if (PathExists(it->c_str()))
                ++it;
            else
                it = m_tempFiles.erase(it);
        }
    }
    // Names that outlasted all passes are dropped, and their files stay on the disk.
    m_tempFiles.clear();
}

LUrlFetcherSync::LUrlFetcherSync(std::unique_ptr<IFetchTransport> transport)
    : LUrlFetcher(std::move(transport), nullptr)
{
}

LUrlFetcherSync::~LUrlFetcherSync()
{
    // The worker may be inside OnCompleted of this object: stop it before the event goes.
    Shutdown();
}

int LUrlFetcherSync::FetchAndWait(const char* url, const char* destination, PollCallback poll,
                                  uint32_t pollMs, void* pollArgument)
{
    // Must come before Submit, which answers a local file at once by setting the event; a later
    // Reset would lose that signal.
    m_completed.Reset();
    {
        std::lock_guard<std::mutex> hold(m_resultLock);
        m_resultPath.clear();
    }
    // The cookie is not null, so that Submit reports a local file; OnCompleted of this class
    // ignores its value.
    if (!m_queue.Submit(this, url, this))
        return 2;
    while (!m_completed.Wait(pollMs))
        if (poll)
            poll(pollArgument);
    std::string result;
    {
        std::lock_guard<std::mutex> hold(m_resultLock);
        result = m_resultPath;
    }
    // The event is also set for a failed download, and then the path is still empty.
    if (result.empty())
        return 1;
    // A copy that fails leaves no usable download.
    return CopyFileTo(result.c_str(), destination, 0) == 0 ? 0 : 1;
}

void LUrlFetcherSync::OnCompleted(void*, FetchRequest* request, const uint8_t*, uint32_t)
{
    uint32_t state = request->state;
    // The path is stored before the event is set, so the waiting thread finds it. Block reports,
    // in the running state, pass without effect.
    if (state == FetchDone) {
        std::lock_guard<std::mutex> hold(m_resultLock);
        m_resultPath = request->localPath.c_str();
    }
    if (state == FetchDone || state == FetchFailed)
        m_completed.Set();
}
