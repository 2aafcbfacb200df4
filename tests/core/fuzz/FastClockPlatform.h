// Fuzz aid: a platform without messages whose clock runs fast, so that script loops that wait
// end soon; error boxes go nowhere.
#pragma once

#include "core/HostPlatform.h"

#include <cstdint>
#include <cstring>

class FastClockPlatform final : public IHostPlatform {
public:
    uint32_t now = 0;
    uint32_t Now() override { return now += 997; }
    bool IsMessageWaiting() override { return false; }
    bool TakeMessage(HostMessage&) override { return true; }
    void DeliverMessage(const HostMessage&) override {}
    void WaitForInput(uint32_t milliseconds, void*) override { now += milliseconds; }
    void GiveUpTimeSlice() override {}
    void ShowErrorBox(const char*, const char*) override {}
    bool GetSystemErrorText(uint32_t, char* buffer, size_t size) override
    {
        if (size)
            buffer[0] = 0;
        return false;
    }
    uint32_t GetLastSystemError() override { return 0; }
    void GetProgramFolder(char* buffer, size_t size) override { std::strncpy(buffer, "", size); }
    void* LoadModPlug() override { return nullptr; }
    void FreeModPlug(void*) override {}
    void DeleteTemporaryFile(const char*) override {}
};
