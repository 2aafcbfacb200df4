// The Timer class over simulated system timers: ticks reach the shared procedure through the
// message dispatch, as WM_TIMER messages without a window do.
#include "system/CITimer.h"
#include "tests/system/SystemScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WmTimer = 0x0113;

// System timers on the fake platform's clock: a due timer queues one WM_TIMER (never two for
// the same timer, as Windows), whose delivery calls the shared procedure.
class FakeTimers final : public ITimerService {
public:
    struct Entry {
        uint32_t interval;
        uint32_t due;
    };
    std::map<uintptr_t, Entry> running;
    std::vector<std::string> log;
    bool refuse = false;
    FakePlatform platform;

    FakeTimers()
    {
        previous = SetTimerService(this);
        platform.onPeek = [this](FakePlatform& p) { QueueDue(p); };
        platform.onDeliver = [](const HostMessage& m) {
            if (m.message == WmTimer && !m.window)
                TimerElapsed(m.wParam);
        };
    }
    ~FakeTimers() override { SetTimerService(previous); }

    uintptr_t Start(uint32_t interval) override
    {
        log.push_back("start " + std::to_string(interval));
        if (refuse)
            return 0;
        running[++lastId] = {interval, platform.now + interval};
        return lastId;
    }
    void Stop(uintptr_t id) override
    {
        log.push_back("stop");
        running.erase(id);
    }

    ScriptRun Run(const std::string& text)
    {
        RegisterTimerClass();
        RegisterSystemClasses();
        return RunScript(text, "", &platform);
    }

private:
    void QueueDue(FakePlatform& p)
    {
        for (auto& [id, entry] : running) {
            if (static_cast<int32_t>(p.now - entry.due) < 0)
                continue;
            entry.due = p.now + entry.interval;
            bool queued = false;
            for (const HostMessage& m : p.queue)
                queued |= m.message == WmTimer && m.wParam == id;
            if (!queued)
                p.queue.push_back({nullptr, WmTimer, id, 0, p.now, 0, 0});
        }
    }

    ITimerService* previous;
    uintptr_t lastId = 0;
};

} // namespace

TEST(Timer, TicksWhileTheHandlerRunsAreMerged)
{
    FakeTimers timers;
    // The first tick's handler spins about 400 ms of the clock, so that three or four more
    // ticks come while it runs: they are merged into its own record, which is still queued
    // while it runs, so no run follows for them.
    ScriptRun run = timers.Run(
        "n = 0; Function H(t) { n = n + 1; if (n == 1) { for (i = 0; i < 4000; i++) {} } }\n"
        "t = New Timer(100); t.OnTimeElapsed = H; t.Start();\n"
        "Program.Wait(150); t.Stop(); Program.Wait(1000);");
    
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("n"), "1");
    EXPECT_GE(std::count(timers.platform.dispatched.begin(), timers.platform.dispatched.end(), WmTimer), 4);
    EXPECT_EQ(GetStartedTimerCount(), 0u);
}

TEST(Timer, StartStopAndIntervals)
{
    struct Case {
        const char* script;
        const char* expected;  // x, then the system calls
    };
    const Case cases[] = {
        // The new interval shows at once, the period changes at the next start.
        {"t = New Timer(100); t.Start(); t.SetInterval(50); x = t.GetInterval(); t.Stop(); t.Start();",
         "50|start 100|stop|start 50"},
        {"t = New Timer(100); t.Start(); t.Start(); x = t.IsStarted(); t.Stop(); t.Stop();",
         "1|start 100|stop"},
        {"t = New Timer(); t.Start(); x = t.IsStarted();", "0"},
        {"t = New Timer(0); t.Start(); x = t.GetInterval();", "0"},
        {"t = New Timer(2.7); x = t.GetInterval();", "2"},
        {"t = New Timer(10); t.SetPrivateData('p'); x = t.GetPrivateData();", "p"},
    };
    for (const Case& c : cases) {
        FakeTimers timers;
        ScriptRun run = timers.Run(c.script);
        ASSERT_EQ(run.code, 0) << c.script << ": " << run.message;
        std::string actual = run.Global("x");
        for (const std::string& call : timers.log)
            actual += "|" + call;
        EXPECT_EQ(actual, c.expected) << c.script;
        run.interpretor.reset();
        EXPECT_EQ(GetStartedTimerCount(), 0u) << c.script;
    }
}

TEST(Timer, ArgumentErrors)
{
    RegisterTimerClass();
    const ExpressionCase cases[] = {
        {"New Timer('x')", "error 14"},
        {"New Timer(1, 2)", "error 21"},
        {"t = New Timer(1); t.SetInterval()", "error 21"},
        {"t = New Timer(1); t.SetInterval(1, 2)", "error 21"},
        {"t = New Timer(1); t.SetInterval('a')", "error 14"},
        {"t = New Timer(1); t.GetPrivateData()", "error 41"},
    };
    CheckExpressions(cases);
}

TEST(Timer, ARefusedSystemTimerLeavesItStopped)
{
    FakeTimers timers;
    timers.refuse = true;
    ScriptRun run = timers.Run("t = New Timer(100); t.Start(); x = t.IsStarted();");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("x"), "0");
    EXPECT_EQ(GetStartedTimerCount(), 0u);
}

TEST(Timer, DeletingARunningTimerLeavesTheOthersTicking)
{
    FakeTimers timers;
    ScriptRun run = timers.Run(
        "na = 0; nb = 0; Function TickA(t) { na = na + 1; } Function TickB(t) { nb = nb + 1; }\n"
        "ta = New Timer(60); ta.OnTimeElapsed = TickA; tb = New Timer(60); tb.OnTimeElapsed = TickB;\n"
        "ta.Start(); tb.Start(); Program.Wait(200); Delete ta; k = na; kb = nb; Program.Wait(300);\n"
        "kept = nb;");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("na"), run.Global("k"));
    EXPECT_GE(std::stoi(run.Global("k")), 1) << run.Global("k");
    EXPECT_GT(std::stoi(run.Global("kept")), std::stoi(run.Global("kb"))) << run.Global("kb");
    EXPECT_EQ(GetStartedTimerCount(), 1u);
    run.interpretor.reset();
    EXPECT_EQ(GetStartedTimerCount(), 0u);
}
