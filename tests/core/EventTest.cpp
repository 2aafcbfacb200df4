// Events, OnError routing, object deletion and collection, and the housekeeping schedule.
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/InterpretorServices.h"
#include "tests/core/ScriptRun.h"

#include <gtest/gtest.h>

namespace {

// A test class in the place of Timer: posts its argument to a handler, merged or not.
class CITestPoster : public CIBaseClassImpl {
public:
    explicit CITestPoster(CInterpretor* in) : CIBaseClassImpl(in, in->GetClassInfo(CLASS_Timer), true) {}
    void Execute(int id) override
    {
        uint32_t function = m_interpretor->GetArg(0)->GetFunction();
        if (id == 1)
            m_interpretor->PostEventMerged(function, this, m_interpretor->GetArg(1));
        else
            m_interpretor->PostEvent(function, m_interpretor->GetArg(1));
    }
};

// A test class in the place of Window: always referenced.
class CITestKept : public CIBaseClassImpl {
public:
    explicit CITestKept(CInterpretor* in) : CIBaseClassImpl(in, in->GetClassInfo(CLASS_Window), true) {}
    bool IsReferenced() override { return true; }
};

// A test class in the place of Sound, kept like a window: New raises its argument as an error
// (0 constructs it). Counts the objects destroyed.
class CITestFailing : public CIBaseClassImpl {
public:
    static int destroyed;
    explicit CITestFailing(CInterpretor* in) : CIBaseClassImpl(in, in->GetClassInfo(CLASS_Sound), true) {}
    bool IsReferenced() override { return true; }
    void Construct() override
    {
        if (const int32_t code = m_interpretor->GetArgInt(0))
            m_interpretor->RaiseError(code);
        OnConstructed();
    }
    void Destroy(int flag) override
    {
        ++destroyed;
        CIBaseClassImpl::Destroy(flag);
    }
};
int CITestFailing::destroyed = 0;

const MemberRecord PosterMembers[] = {
    {CLASS_Timer, "Timer", 0, 0}, {1, "PostMerged", 0, 0}, {2, "Post", 0, 0}, {0, nullptr, 0, 0}};
const MemberRecord KeptMembers[] = {{CLASS_Window, "Window", 0, 0}, {0, nullptr, 0, 0}};
const MemberRecord FailingMembers[] = {{CLASS_Sound, "Sound", 0, 0}, {0, nullptr, 0, 0}};

class EventTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterClassTable(PosterMembers);
        RegisterClassTable(KeptMembers);
        RegisterClassTable(FailingMembers);
        RegisterClassMaker(CLASS_Timer, [](CInterpretor* in) -> CIBaseClassImpl* { return new CITestPoster(in); });
        RegisterClassMaker(CLASS_Window, [](CInterpretor* in) -> CIBaseClassImpl* { return new CITestKept(in); });
        RegisterClassMaker(CLASS_Sound, [](CInterpretor* in) -> CIBaseClassImpl* { return new CITestFailing(in); });
    }
    void TearDown() override
    {
        RegisterClassMaker(CLASS_Timer, nullptr);
        RegisterClassMaker(CLASS_Window, nullptr);
        RegisterClassMaker(CLASS_Sound, nullptr);
    }
};

int LiveObjects(CInterpretor& in, int classId)
{
    int n = 0;
    for (CIBaseClassImpl* o = in.FirstObjectOfClass(classId); o; o = o->m_liveNext)
        ++n;
    return n;
}

struct EventCase {
    const char* name;
    const char* script;
    const char* expected;  // r
};

const EventCase EventCases[] = {
    {"three merged posts run once with the last arguments",
     "Function H(a) { calls = calls + 1; last = a; } calls = 0; last = 0; t = New Timer();"
     "Program.DisableEvents(); t.PostMerged(H, 1); t.PostMerged(H, 2); t.PostMerged(H, 3);"
     "Program.EnableEvents(); x = 0; r = calls * 10 + last;",
     "13"},
    {"plain posts run one by one",
     "Function H(a) { calls = calls + 1; last = a; } calls = 0; last = 0; t = New Timer();"
     "Program.DisableEvents(); t.Post(H, 1); t.Post(H, 2); Program.EnableEvents(); x = 0; x = 0;"
     "r = calls * 10 + last;",
     "22"},
    {"events wait while disabled",
     "Function H(a) { calls = calls + 1; } calls = 0; t = New Timer(); Program.DisableEvents();"
     "t.Post(H, 1); x = 0; x = 0; r = calls;",
     "0"},
    {"Wait runs events while disabled",
     "Function H(a) { calls = calls + 1; } calls = 0; t = New Timer(); Program.DisableEvents();"
     "t.Post(H, 1); Program.Wait(5); r = calls;",
     "1"},
    {"missing handler arguments are omitted",
     "Function H(a, b) { got = Program.IsDefaultValue(b); } got = 0; t = New Timer();"
     "t.Post(H, 1); x = 0; r = got;",
     "1"},
    {"OnError receives code, message, source, column and line",
     "Function E(code, message, text, column, line) { r = code + \"|\" + message + \"|\" + text + \"|\" + column + \"|\" + line; }\n"
     "r = 0; Program.OnError = E;\n  x = Program.GetChar(300);\ny = 1;",
     "14|Erreur #14.|Demo://Sources/Main|26|2"},
    {"GetLastError answers once",
     "Function E(code) { } Program.OnError = E; x = Program.GetChar(-1); a = Program.GetLastError();"
     "b = Program.GetLastError(); r = a * 100 + b;",
     "1400"},
    {"Restart is not routed to OnError",
     "Function E(code) { routed = 1; } if (Program.IsDefaultValue(0)) { } Program.OnError = E; n = 1;",
     "<none>"},
    {"deleting an object nulls its variables",
     "t = New Timer(); u = t; Delete t; r = (u == 0) * 10 + (t == 0);", "11"},
};

TEST_F(EventTest, ScriptsSeeTheirEvents)
{
    for (const EventCase& c : EventCases) {
        ScriptRun run = RunScript(c.script);
        EXPECT_EQ(run.code, 0) << c.name << ": " << run.message;
        EXPECT_EQ(run.Global("r"), c.expected) << c.name;
    }
}

TEST_F(EventTest, HandlerGlobalsDieWithTheHandler)
{
    ScriptRun run = RunScript("Function H(a) { made = a; } t = New Timer(); t.Post(H, 1); x = 0;");
    EXPECT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("made"), "<none>");
}

TEST_F(EventTest, CollectionSparesAlwaysReferencedObjects)
{
    ScriptRun run = RunScript(
        "for (i = 0; i < 1100; i++) { o = New Timer(); w = New Window(); } x = 0;");
    EXPECT_EQ(run.code, 0) << run.message;
    EXPECT_LT(LiveObjects(*run.interpretor, CLASS_Timer), 200);
    EXPECT_EQ(LiveObjects(*run.interpretor, CLASS_Window), 1100);
}

// An object whose construction raises is destroyed at once, even one the collection keeps,
// whether the error goes to a handler or not.
TEST_F(EventTest, AFailedConstructionLeavesNoObject)
{
    const struct {
        const char* script;
        int32_t code;
        const char* r;
        int live, destroyed;
    } cases[] = {
        {"r = 0; a = New Sound(14);", 14, "0", 0, 1},
        // The handler takes the error; the object is not constructed: error 38.
        {"Function E(code) { r = code; } r = 0; Program.OnError = E; a = New Sound(14);", 38, "0", 0, 1},
        {"r = 0; a = New Sound(0); b = New Sound(21);", 21, "0", 1, 1},
    };
    for (const auto& c : cases) {
        CITestFailing::destroyed = 0;
        ScriptRun run = RunScript(c.script);
        EXPECT_EQ(run.code, c.code) << c.script << ": " << run.message;
        EXPECT_EQ(run.Global("r"), c.r) << c.script;
        EXPECT_EQ(LiveObjects(*run.interpretor, CLASS_Sound), c.live) << c.script;
        EXPECT_EQ(CITestFailing::destroyed, c.destroyed) << c.script;
    }
}

TEST_F(EventTest, QueueLimitIsError61)
{
    ScriptRun run = RunScript(
        "Function H(a) { } t = New Timer(); Program.DisableEvents();"
        "for (i = 0; i < 10005; i++) t.Post(H, i);");
    EXPECT_EQ(run.code, 61) << run.message;
}

TEST(Housekeeping, RunsOnTheFirstStatementThenEveryEleventh)
{
    for (int n = 0; n <= 30; ++n) {
        std::string script;
        for (int i = 0; i < n; ++i)
            script += "x = 1;";
        FakePlatform platform;
        platform.step = 0;
        RunScript(script, "", &platform);
        // The section marker is statement 1; the run itself reads the clock once.
        int statements = n + 1;
        int passes = 0;
        for (int s = 1; s <= statements; ++s)
            passes += (s % 11) == 1;
        EXPECT_EQ(platform.nowCalls, 1 + passes) << n << " statements";
    }
}

TEST(Housekeeping, IdleWaitFollowsTheIdleFactor)
{
    struct Case {
        int idle;
        uint32_t wait;
    } cases[] = {{0, 50}, {50, 25}, {99, 0}};
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.step = 60;  // every pass is past the 50 ms throttle
        std::string script;
        for (int i = 0; i < 22; ++i)
            script += "x = 1;";
        RunScript(script, "", &platform, [&](CInterpretor& in) { in.SetIdleFactor(c.idle); });
        ASSERT_FALSE(platform.waits.empty()) << c.idle;
        for (uint32_t w : platform.waits)
            EXPECT_EQ(w, c.wait) << c.idle;
    }
    FakePlatform busy;
    busy.step = 60;
    busy.queue.push_back(HostMessage{nullptr, 0x0100, 0, 0, 0, 0, 0});
    busy.queue.push_back(HostMessage{nullptr, 0x0012, 0, 0, 0, 0, 0});  // WM_QUIT: dropped
    RunScript("x = 1; x = 1; x = 1;", "", &busy);
    EXPECT_TRUE(busy.waits.empty());
    EXPECT_EQ(busy.dispatched, std::vector<uint32_t>{0x0100});
}

}  // namespace

namespace {

TEST(Housekeeping, WaitBlocksUntilItsTimeInsteadOfSpinning)
{
    FakePlatform platform;
    platform.step = 0;
    RunScript("Program.Wait(100);", "", &platform);
    uint32_t slept = 0;
    for (uint32_t w : platform.waits)
        slept += w;
    EXPECT_GE(slept, 100u);
    EXPECT_LE(platform.waits.size(), 3u);
}

// The networking pass of the services below: it handles a message in the first `handling`
// passes and none after, and writes H or n into the trace.
struct NetPasses {
    static inline std::string trace;
    static inline int passes = 0, handling = 0;
    static inline bool open = false;
    // What the network's sockets raise; null when they raise nothing.
    static inline void* signal = nullptr;
};

InterpretorServices NetPassServices()
{
    InterpretorServices s = {};
    s.serviceNetworking = [](CInterpretor*, bool sendOnly) {
        if (sendOnly) {
            NetPasses::trace += 's';
            return false;
        }
        const bool handled = NetPasses::passes++ < NetPasses::handling;
        NetPasses::trace += handled ? 'H' : 'n';
        return handled;
    };
    s.networkingNeedsPasses = [](CInterpretor*, void** signal) {
        *signal = NetPasses::signal;
        return NetPasses::open && !NetPasses::signal;
    };
    return s;
}

TEST(Housekeeping, WaitPassesFollowAtOnceWhileTheNetworkHasTraffic)
{
    // Each pass reads the clock twice, one step each: a wait of 10 ms is six passes. Trace: P a
    // look at the message queue, H or n a networking pass that handled a message or none, s the
    // sending of what the pass's handlers queued, Y the time slice given up. With a signal, an idle network's wait sleeps on it (the fake's
    // sleeps on a signal last a millisecond).
    int socketSignal = 0;
    struct Case {
        const char* name;
        bool open;
        void* signal;
        int handling;
        const char* trace;
        size_t waits;
    } cases[] = {
        {"no networking: one look before sleeping", false, nullptr, 0, "PnsPPns", 1},
        {"open and idle: the slice is given up", true, nullptr, 0, "PnsYPnsYPnsYPnsYPnsYPns", 0},
        {"traffic: no slice given up behind it", true, nullptr, 3, "PHsPHsPHsPnsYPnsYPns", 0},
        {"traffic all along", true, nullptr, 99, "PHsPHsPHsPHsPHsPHs", 0},
        {"open and idle with a signal: sleeps on it", true, &socketSignal, 0, "PnsPPnsPPnsPPns", 3},
        {"traffic, then sleeps on the signal", true, &socketSignal, 3, "PHsPHsPHsPnsPPns", 1},
    };
    const InterpretorServices services = NetPassServices();
    for (const Case& c : cases) {
        NetPasses::trace.clear();
        NetPasses::passes = 0;
        NetPasses::handling = c.handling;
        NetPasses::open = c.open;
        NetPasses::signal = c.signal;
        FakePlatform platform;
        platform.onPeek = [](FakePlatform&) { NetPasses::trace += 'P'; };
        platform.onYield = [] { NetPasses::trace += 'Y'; };
        SetInterpretorServices(&services);
        RunScript("Program.Wait(10);", "", &platform);
        SetInterpretorServices(nullptr);
        EXPECT_EQ(NetPasses::trace, c.trace) << c.name;
        EXPECT_EQ(platform.waits.size(), c.waits) << c.name;
        for (void* signal : platform.signals)
            EXPECT_EQ(signal, c.open ? c.signal : nullptr) << c.name;
    }
    NetPasses::signal = nullptr;
}

}  // namespace
