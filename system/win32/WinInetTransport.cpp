// The fetcher's transport over WinInet: one internet session per fetcher, InternetOpenUrlA
// per request. FtpGetFileSize is looked up at run time, so a fetcher works without it.
//
// Closing a handle does not make every WinInet implementation return from a call that waits on
// its server, so the calls that wait (opening a URL, waiting for data, sizes) run on a thread
// of the transport's own: an interrupted caller returns at once, failing, and leaves the call
// behind. The thread touches nothing but the state it shares with the transport, and closes a
// handle that a call left behind opens.
#include "system/FetchTransport.h"

#include "core/win32/SystemLock.h"

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using FtpSizeEntry = DWORD(WINAPI*)(HINTERNET, LPDWORD);

// Takes the handle out of the slot and closes it; nothing when it was taken already.
void CloseSlot(std::atomic<HINTERNET>& slot)
{
    if (HINTERNET handle = slot.exchange(nullptr))
        InternetCloseHandle(handle);
}

// One call at a time, handed to the call thread: its arguments and results, the call posted
// (null when none) and whether it is done or given up.
struct WaitingCall {
    SystemLock lock;
    SystemCondition changed;
    void (*call)(WaitingCall&) = nullptr;
    bool done = false;
    bool interrupted = false;
    bool ending = false;  // the transport is gone: the thread ends

    HINTERNET handle = nullptr;
    std::string url;
    FtpSizeEntry ftpSize = nullptr;
    HINTERNET opened = nullptr;
    DWORD number = 0;
    BOOL ok = FALSE;
};

void ServeCalls(std::shared_ptr<WaitingCall> w)
{
    std::unique_lock<SystemLock> hold(w->lock);
    for (;;) {
        w->changed.Wait(w->lock, [&] { return w->call || w->interrupted || w->ending; });
        if (!w->call)
            return;
        void (*call)(WaitingCall&) = w->call;
        hold.unlock();
        call(*w);
        hold.lock();
        w->call = nullptr;
        w->done = true;
        if (w->interrupted) {
            if (w->opened)
                InternetCloseHandle(w->opened);
            w->opened = nullptr;
            return;
        }
        w->changed.NotifyAll();
    }
}

void CallOpenUrl(WaitingCall& w) { w.opened = InternetOpenUrlA(w.handle, w.url.c_str(), nullptr, 0, 0, 0); }

void CallQueryAvailable(WaitingCall& w) { w.ok = InternetQueryDataAvailable(w.handle, &w.number, 0, 0); }

void CallFtpSize(WaitingCall& w)
{
    DWORD high = 0;
    w.number = w.ftpSize(w.handle, &high);
}

void CallHttpSize(WaitingCall& w)
{
    w.number = InternetSetFilePointer(w.handle, 0, nullptr, FILE_END, 0);
    InternetSetFilePointer(w.handle, 0, nullptr, FILE_BEGIN, 0);
}

// The transport's side of the call thread, shared with its connections; the thread starts
// with the first call.
class CallThread {
public:
    CallThread() : m_call(std::make_shared<WaitingCall>()) {}
    ~CallThread()
    {
        std::lock_guard<SystemLock> hold(m_call->lock);
        m_call->ending = true;
        m_call->changed.NotifyAll();
    }
    CallThread(const CallThread&) = delete;
    CallThread& operator=(const CallThread&) = delete;

    // Sets the arguments and runs the call; its results, or null when interrupted before or
    // during the call. One caller at a time: the fetcher's worker.
    template <typename Setup>
    const WaitingCall* Run(void (*call)(WaitingCall&), Setup setup)
    {
        std::unique_lock<SystemLock> hold(m_call->lock);
        if (!m_started) {
            m_started = true;
            try {
                std::thread(ServeCalls, m_call).detach();
            } catch (...) {
                m_call->interrupted = true;
            }
        }
        if (m_call->interrupted)
            return nullptr;
        setup(*m_call);
        m_call->done = false;
        m_call->call = call;
        m_call->changed.NotifyAll();
        m_call->changed.Wait(m_call->lock, [&] { return m_call->done || m_call->interrupted; });
        return m_call->done ? m_call.get() : nullptr;
    }
    void Interrupt()
    {
        std::lock_guard<SystemLock> hold(m_call->lock);
        m_call->interrupted = true;
        m_call->changed.NotifyAll();
    }

private:
    std::shared_ptr<WaitingCall> m_call;
    bool m_started = false;
};

class WinInetConnection final : public IFetchConnection {
public:
    WinInetConnection(HINTERNET handle, FtpSizeEntry ftpSize, std::shared_ptr<CallThread> calls)
        : m_handle(handle), m_ftpSize(ftpSize), m_calls(std::move(calls))
    {
    }
    ~WinInetConnection() override { CloseSlot(m_handle); }

    bool QueryStatus(uint32_t& status) override { return QueryNumber(HTTP_QUERY_STATUS_CODE, status); }
    uint32_t AnnouncedLength() override
    {
        uint32_t length = 0;
        return QueryNumber(HTTP_QUERY_CONTENT_LENGTH, length) ? length : 0;
    }
    uint32_t QuerySize(bool ftp) override
    {
        HINTERNET handle = m_handle.load();
        if (!handle || (ftp && !m_ftpSize))
            return 0;
        const WaitingCall* done = m_calls->Run(ftp ? CallFtpSize : CallHttpSize, [&](WaitingCall& w) {
            w.handle = handle;
            w.ftpSize = m_ftpSize;
        });
        return done ? done->number : 0;
    }
    bool QueryAvailable(uint32_t& bytes) override
    {
        HINTERNET handle = m_handle.load();
        if (!handle)
            return false;
        const WaitingCall* done = m_calls->Run(CallQueryAvailable, [&](WaitingCall& w) { w.handle = handle; });
        if (!done || !done->ok)
            return false;
        bytes = done->number;
        return true;
    }
    // Reads no more than QueryAvailable announced, which WinInet holds already: no wait.
    bool Read(void* buffer, uint32_t size, uint32_t& read) override
    {
        DWORD n = 0;
        HINTERNET handle = m_handle.load();
        if (!handle || !InternetReadFile(handle, buffer, size, &n))
            return false;
        read = n;
        return true;
    }
    void Interrupt() override
    {
        m_calls->Interrupt();
        CloseSlot(m_handle);
    }

private:
    bool QueryNumber(DWORD what, uint32_t& value)
    {
        DWORD number = 0;
        DWORD size = sizeof number;
        DWORD index = 0;
        HINTERNET handle = m_handle.load();
        if (!handle || !HttpQueryInfoA(handle, what | HTTP_QUERY_FLAG_NUMBER, &number, &size, &index))
            return false;
        value = number;
        return true;
    }

    std::atomic<HINTERNET> m_handle;
    FtpSizeEntry m_ftpSize;
    std::shared_ptr<CallThread> m_calls;
};

class WinInetTransport final : public IFetchTransport {
public:
    explicit WinInetTransport(const char* userAgent) : m_agent(userAgent)
    {
        m_module = LoadLibraryA("wininet.dll");
        if (m_module)
            m_ftpSize = reinterpret_cast<FtpSizeEntry>(
                reinterpret_cast<void*>(GetProcAddress(m_module, "FtpGetFileSize")));
    }
    ~WinInetTransport() override
    {
        CloseSlot(m_session);
        if (m_module)
            FreeLibrary(m_module);
    }

    std::unique_ptr<IFetchConnection> Open(const char* url) override
    {
        HINTERNET session = Session();
        if (!session)
            return nullptr;
        const WaitingCall* done = m_calls->Run(CallOpenUrl, [&](WaitingCall& w) {
            w.handle = session;
            w.url = url;
            w.opened = nullptr;
        });
        HINTERNET handle = done ? done->opened : nullptr;
        if (!handle)
            return nullptr;
        return std::make_unique<WinInetConnection>(handle, m_ftpSize, m_calls);
    }
    void Interrupt() override
    {
        m_interrupted = true;
        m_calls->Interrupt();
        CloseSlot(m_session);
    }

private:
    // The session, opened on first use; none once interrupted.
    HINTERNET Session()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_session.load() && !m_interrupted)
            m_session = InternetOpenA(m_agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        return m_session.load();
    }

    std::string m_agent;
    HMODULE m_module = nullptr;
    FtpSizeEntry m_ftpSize = nullptr;
    std::mutex m_lock;
    std::atomic<HINTERNET> m_session{nullptr};
    std::atomic<bool> m_interrupted{false};
    std::shared_ptr<CallThread> m_calls = std::make_shared<CallThread>();
};

} // namespace

std::unique_ptr<IFetchTransport> MakeWinInetTransport(const char* userAgent)
{
    return std::make_unique<WinInetTransport>(userAgent);
}
