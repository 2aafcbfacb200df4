// The portable default platform and the redirectable error box.
#include "core/HostPlatform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <thread>

namespace {

// Provides a fallback platform without windows or messages, and holds the pointer through which
// the platform in use is reached. That pointer is never null, because clearing it puts the
// fallback back. Apart from this, one slot carries an exception from a system callback to the
// dispatch code: the callback holds it, and the dispatcher throws it again after the system call
// has returned.
class PortablePlatform final : public IHostPlatform {
public:
    uint32_t Now() override
    {
#ifdef CLOCK_MONOTONIC_COARSE
        // The clock of the last tick, which a millisecond reading needs no finer: it is read at
        // every housekeeping, a few hundred thousand times a second.
        timespec time;
        clock_gettime(CLOCK_MONOTONIC_COARSE, &time);
        // The seconds are cut to 32 bits before the multiplication, so the result wraps modulo
        // 2^32, after about 49.7 days. For example, 5 s and 250000000 ns give 5250.
        return static_cast<uint32_t>(time.tv_sec) * 1000u + static_cast<uint32_t>(time.tv_nsec / 1000000);
#else
        auto since = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
#endif
    }
    bool IsMessageWaiting() override { return false; }
    // Returns true because false would mean the quit message; msg is left as it was.
    bool TakeMessage(HostMessage&) override { return true; }
    void DeliverMessage(const HostMessage&) override {}
    void WaitForInput(uint32_t milliseconds, void*) override
    {
        // No input can arrive here and the signal is not looked at, so the full time passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    void GiveUpTimeSlice() override { std::this_thread::yield(); }
    void ShowErrorBox(const char* text, const char* title) override
    {
        std::fprintf(stderr, "%s: %s\n", title, text);
    }
    bool GetSystemErrorText(uint32_t, char* buffer, size_t size) override
    {
        if (size)
            buffer[0] = 0;
        return false;
    }
    uint32_t GetLastSystemError() override { return 0; }
    void GetProgramFolder(char* buffer, size_t size) override
    {
        // snprintf cuts the text to the buffer and ends it with a zero; a size of 0 writes
        // nothing.
        if (size)
            std::snprintf(buffer, size, ".\\");
    }
    void* LoadModPlug() override { return nullptr; }
    void FreeModPlug(void*) override {}
    void DeleteTemporaryFile(const char* path) override { std::remove(path); }
};

PortablePlatform portablePlatform;
IHostPlatform* currentPlatform = &portablePlatform;

}  // namespace

IHostPlatform& GetHostPlatform() { return *currentPlatform; }

IHostPlatform* SetHostPlatform(IHostPlatform* platform)
{
    // The result can be passed back later to restore the earlier platform, which must therefore
    // still exist then.
    IHostPlatform* previous = currentPlatform;
    currentPlatform = platform ? platform : &portablePlatform;
    return previous;
}

void ShowErrorBox(const char* text, const char* title)
{
    // The variable is read at each call, and only the exact value "stderr" bypasses the platform.
    const char* redirect = std::getenv("PLAYER_ERROR_BOX");
    if (redirect && std::strcmp(redirect, "stderr") == 0) {
        std::fprintf(stderr, "%s: %s\n", title, text);
        std::fflush(stderr);
        return;
    }
    GetHostPlatform().ShowErrorBox(text, title);
}

namespace {
// One slot for the whole program, empty while no exception waits. Filling it requires a call from
// inside a catch block, since std::current_exception is null elsewhere.
std::exception_ptr g_callbackException;
}

void HoldCallbackException()
{
    // The first failure is the one reported; a later one inside the same dispatch is dropped.
    if (!g_callbackException)
        g_callbackException = std::current_exception();
}

bool HasCallbackException() { return static_cast<bool>(g_callbackException); }

void RethrowCallbackException()
{
    if (g_callbackException) {
        // The slot is emptied before the throw, so the exception is raised once and the next
        // failure can be held.
        std::exception_ptr held = g_callbackException;
        g_callbackException = nullptr;
        std::rethrow_exception(held);
    }
}
