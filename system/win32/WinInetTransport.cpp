// The fetcher's transport over WinInet: one internet session per fetcher, InternetOpenUrlA
// per request. FtpGetFileSize is looked up at run time, so a fetcher works without it.
#include "system/FetchTransport.h"

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <mutex>
#include <string>

namespace {

using FtpSizeEntry = DWORD(WINAPI*)(HINTERNET, LPDWORD);

// Takes the handle out of the slot and closes it; nothing when it was taken already.
void CloseSlot(std::atomic<HINTERNET>& slot)
{
    if (HINTERNET handle = slot.exchange(nullptr))
        InternetCloseHandle(handle);
}

class WinInetConnection final : public IFetchConnection {
public:
    WinInetConnection(HINTERNET handle, FtpSizeEntry ftpSize) : m_handle(handle), m_ftpSize(ftpSize) {}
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
        if (ftp) {
            DWORD high = 0;
            return m_ftpSize && handle ? m_ftpSize(handle, &high) : 0;
        }
        DWORD end = InternetSetFilePointer(handle, 0, nullptr, FILE_END, 0);
        InternetSetFilePointer(handle, 0, nullptr, FILE_BEGIN, 0);
        return end;
    }
    bool QueryAvailable(uint32_t& bytes) override
    {
        DWORD n = 0;
        HINTERNET handle = m_handle.load();
        if (!handle || !InternetQueryDataAvailable(handle, &n, 0, 0))
            return false;
        bytes = n;
        return true;
    }
    bool Read(void* buffer, uint32_t size, uint32_t& read) override
    {
        DWORD n = 0;
        HINTERNET handle = m_handle.load();
        if (!handle || !InternetReadFile(handle, buffer, size, &n))
            return false;
        read = n;
        return true;
    }
    void Interrupt() override { CloseSlot(m_handle); }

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
        HINTERNET handle = InternetOpenUrlA(session, url, nullptr, 0, 0, 0);
        if (!handle)
            return nullptr;
        return std::make_unique<WinInetConnection>(handle, m_ftpSize);
    }
    void Interrupt() override
    {
        m_interrupted = true;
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
};

} // namespace

std::unique_ptr<IFetchTransport> MakeWinInetTransport(const char* userAgent)
{
    return std::make_unique<WinInetTransport>(userAgent);
}
