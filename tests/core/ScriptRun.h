// Test aid: compiles and runs a whole script in a fresh interpreter with the fake platform
// installed, and keeps the interpreter so that its globals can be read after the run.
#pragma once

#include "core/CTokenInfos.h"
#include "core/HostPlatform.h"
#include "core/Interpretor.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A platform whose clock the test drives: every call of Now advances it by a step, waits
// advance it by their time, and every call is logged.
class FakePlatform final : public IHostPlatform {
public:
    uint32_t now = 1000;
    uint32_t step = 1;
    std::vector<HostMessage> queue;
    std::vector<std::string> log;
    std::vector<uint32_t> waits;
    std::vector<void*> signals;
    std::vector<uint32_t> dispatched;
    int peeks = 0;

    int nowCalls = 0;

    uint32_t Now() override
    {
        ++nowCalls;
        now += step;
        return now;
    }
    // Called at every look at the queue (it may add messages), for every message delivered and
    // at every time slice given up, when set.
    std::function<void(FakePlatform&)> onPeek;
    std::function<void(const HostMessage&)> onDeliver;
    std::function<void()> onYield;
    // Called at every wait, with its time and signal, when set.
    std::function<void(uint32_t, void*)> onWait;

    bool IsMessageWaiting() override
    {
        ++peeks;
        if (onPeek)
            onPeek(*this);
        return !queue.empty();
    }
    bool TakeMessage(HostMessage& msg) override
    {
        msg = queue.front();
        queue.erase(queue.begin());
        return msg.message != 0x0012;  // WM_QUIT
    }
    void DeliverMessage(const HostMessage& msg) override
    {
        dispatched.push_back(msg.message);
        if (onDeliver)
            onDeliver(msg);
    }
    // A wait on a signal (the sockets' of a networking library) lasts a millisecond, as if the
    // signal rose at once: the traffic of real sockets goes on while the clock is driven.
    void WaitForInput(uint32_t milliseconds, void* signal) override
    {
        waits.push_back(milliseconds);
        signals.push_back(signal);
        now += signal && milliseconds > 1 ? 1 : milliseconds;
        if (onWait)
            onWait(milliseconds, signal);
    }
    void GiveUpTimeSlice() override
    {
        if (onYield)
            onYield();
    }
    void ShowErrorBox(const char* text, const char* title) override
    {
        log.push_back(std::string(title) + "|" + text);
    }
    bool GetSystemErrorText(uint32_t code, char* buffer, size_t size) override
    {
        if (code != 5)
            return false;
        std::snprintf(buffer, size, "Access is denied.\r\n");
        return true;
    }
    uint32_t GetLastSystemError() override { return 5; }
    void GetProgramFolder(char* buffer, size_t size) override { std::snprintf(buffer, size, "C:\\app\\"); }
    void* LoadModPlug() override { return nullptr; }
    void FreeModPlug(void*) override {}
    void DeleteTemporaryFile(const char*) override {}
    bool screenSized = false;
    bool IsScreenSized(void*) override { return screenSized; }
};

struct ScriptRun {
    std::unique_ptr<CInterpretor> interpretor;
    std::unique_ptr<CTokenInfos> program;
    int result = 0;       // what LoadSources answered
    int32_t code = 0;     // the error that ended the run, 0 for a normal end
    int32_t line = -1;
    std::string message;  // the error box text, empty without an error
    std::string title;

    // The global's value as text ("<none>" when it does not exist, "<object>", "<array>").
    std::string Global(const char* name) const;
    // Every global as "name=value" lines in name order.
    std::string Globals() const;
};

// Runs the script as the main source "Demo://Sources/Main" of section 1. With a platform,
// it is installed for the run and stays in use until the next run.
// setup runs after the interpreter is initialised, before the program is loaded.
ScriptRun RunScript(const std::string& text, const char* commandLine = "",
                    IHostPlatform* platform = nullptr,
                    const std::function<void(CInterpretor&)>& setup = {},
                    CAppRunner* runner = nullptr);
