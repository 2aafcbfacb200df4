// Test aid: the Windows platform, with a record of every message the pump takes from the
// thread's queue.
#pragma once

#include "core/HostPlatform.h"
#include "core/win32/Win32Platform.h"

#include <vector>

// Forwards the calls to m_inner; TakeMessage is the one that also keeps something.
class RecordingPlatform final : public IHostPlatform {
public:
    RecordingPlatform()
    {
        // The Windows platform has to be installed before its address is taken. This object does
        // not install itself: that is left to its user, and m_inner goes on pointing at the
        // Windows platform, so forwarded calls do not come back here.
        InstallWin32Platform();
        m_inner = &GetHostPlatform();
    }
    // Copies in the order taken. Nothing here empties the list.
    std::vector<HostMessage> taken;

    uint32_t Now() override { return m_inner->Now(); }
    bool IsMessageWaiting() override { return m_inner->IsMessageWaiting(); }
    bool TakeMessage(HostMessage& msg) override
    {
        // The inner call fills msg first, so the copy holds what the pump receives. A message is
        // recorded even when the answer is false, which keeps the one that ends the pump.
        bool more = m_inner->TakeMessage(msg);
        taken.push_back(msg);
        return more;
    }
    void DeliverMessage(const HostMessage& msg) override { m_inner->DeliverMessage(msg); }
    void WaitForInput(uint32_t milliseconds, void* signal) override { m_inner->WaitForInput(milliseconds, signal); }
    void GiveUpTimeSlice() override { m_inner->GiveUpTimeSlice(); }
    void ShowErrorBox(const char* text, const char* title) override
    {
        m_inner->ShowErrorBox(text, title);
    }
    bool GetSystemErrorText(uint32_t code, char* buffer, size_t size) override
    {
        return m_inner->GetSystemErrorText(code, buffer, size);
    }
    uint32_t GetLastSystemError() override { return m_inner->GetLastSystemError(); }
    void GetProgramFolder(char* buffer, size_t size) override
    {
        m_inner->GetProgramFolder(buffer, size);
    }
    void* LoadModPlug() override { return m_inner->LoadModPlug(); }
    void FreeModPlug(void* library) override { m_inner->FreeModPlug(library); }
    void DeleteTemporaryFile(const char* path) override { m_inner->DeleteTemporaryFile(path); }
    int GetScreenColourDepth() override { return m_inner->GetScreenColourDepth(); }
    void* GetActiveWindow() override { return m_inner->GetActiveWindow(); }
    bool WindowsShareThread(void* a, void* b) override { return m_inner->WindowsShareThread(a, b); }
    bool IsScreenSized(void* window) override { return m_inner->IsScreenSized(window); }

private:
    // Borrowed, not owned: this class does not delete it.
    IHostPlatform* m_inner;
};
