// The Windows communications ports of the Serial class. The line settings (byte size, parity,
// stop bits, speed) stay as Windows has them; only the speed can be changed.
#include "system/SerialPort.h"

#include <windows.h>

namespace {

// Wraps one open port handle in blocking reads and writes. OpenSystemSerialPort opens the handle
// and passes it over; the object closes it once, which is why copying is deleted.
class WindowsSerialPort final : public ISerialPort {
public:
    explicit WindowsSerialPort(HANDLE handle) : m_handle(handle) {}
    ~WindowsSerialPort() override { CloseHandle(m_handle); }
    WindowsSerialPort(const WindowsSerialPort&) = delete;
    WindowsSerialPort& operator=(const WindowsSerialPort&) = delete;

    bool SetTimeOut(uint32_t millisecondsPerByte) override
    {
        // The fields left at 0 add no fixed part, so the limit grows with the request: 10 ms per
        // byte gives 50 bytes 500 ms.
        COMMTIMEOUTS timeouts = {};
        timeouts.ReadTotalTimeoutMultiplier = millisecondsPerByte;
        timeouts.WriteTotalTimeoutMultiplier = millisecondsPerByte;
        return SetCommTimeouts(m_handle, &timeouts) != 0;
    }
    bool GetRate(uint32_t& rate) override
    {
        DCB state = {};
        state.DCBlength = sizeof state;
        if (!GetCommState(m_handle, &state))
            return false;
        rate = state.BaudRate;
        return true;
    }
    bool SetRate(uint32_t rate) override
    {
        DCB state = {};
        state.DCBlength = sizeof state;
        // The current state is read first so that setting the speed leaves the other line settings
        // alone.
        if (!GetCommState(m_handle, &state))
            return false;
        state.BaudRate = rate;
        return SetCommState(m_handle, &state) != 0;
    }
    size_t Write(const void* data, size_t size) override
    {
        DWORD written = 0;
        if (!WriteFile(m_handle, data, static_cast<DWORD>(size), &written, nullptr))
            return 0;
        return written;
    }
    size_t Read(void* data, size_t size) override
    {
        DWORD read = 0;
        // A timeout is not a failure: the call succeeds with fewer bytes, so 0 can mean either.
        if (!ReadFile(m_handle, data, static_cast<DWORD>(size), &read, nullptr))
            return 0;
        return read;
    }

private:
    HANDLE m_handle;  // owned
};

} // namespace

std::unique_ptr<ISerialPort> OpenSystemSerialPort(const char* name)
{
    // Ports require a share mode of 0 and OPEN_EXISTING; without the overlapped flag, Read and
    // Write may pass a null OVERLAPPED.
    HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::make_unique<WindowsSerialPort>(handle);
}
