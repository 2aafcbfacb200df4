// The tick lists: interrupts, movement controllers and animated objects, ticked by the
// housekeeping at most every 50 ms, tolerant of entries that leave while they are ticked.
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Refresh.h"
#include "tests/core/ScriptRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> g_tickTimes;

// A test class in the place of Timer: an interrupt entered in the tick list when made.
class CITestTicker : public CIBaseClassImpl, public CInterrupt {
public:
    explicit CITestTicker(CInterpretor* in) : CIBaseClassImpl(in, in->GetClassInfo(CLASS_Timer), true)
    {
        m_handle = in->AddInterrupt(this);
    }
    ~CITestTicker() override { m_interpretor->RemoveInterrupt(m_handle); }
    void Tick(uint32_t now) override { g_tickTimes.push_back(now); }
    bool IsReferenced() override { return true; }

private:
    uint32_t m_handle;
};

const MemberRecord TickerMembers[] = {{CLASS_Timer, "Timer", 0, 0}, {0, nullptr, 0, 0}};

TEST(TickLists, HousekeepingTicksAtMostEvery50Milliseconds)
{
    RegisterClassTable(TickerMembers);
    RegisterClassMaker(CLASS_Timer, [](CInterpretor* in) -> CIBaseClassImpl* { return new CITestTicker(in); });
    g_tickTimes.clear();
    FakePlatform platform;
    platform.step = 3;
    ScriptRun run = RunScript("t = New Timer(); i = 0; While (i < 3000) { i = i + 1; }", "", &platform);
    RegisterClassMaker(CLASS_Timer, nullptr);
    EXPECT_EQ(run.code, 0);
    ASSERT_GE(g_tickTimes.size(), 3u);
    for (size_t i = 1; i < g_tickTimes.size(); ++i)
        EXPECT_GE(g_tickTimes[i] - g_tickTimes[i - 1], 50u) << i;
}

// A movement controller that records its ticks and knows its owner.
class TestMovement : public CMovementTick {
public:
    TestMovement(CInterpretor* in, const void* owner, std::vector<int>* log, int id)
        : CMovementTick(in), m_owner(owner), m_log(log), m_id(id)
    {
        StartTicking();
    }
    void Tick(uint32_t) override { m_log->push_back(m_id); }
    bool IsTargetOrOwner(const void* object) const override { return object == m_owner; }

private:
    const void* m_owner;
    std::vector<int>* m_log;
    int m_id;
};

// A sequencer that ends its sequence on its first advance and leaves the list from inside.
class TestSequencer : public CAnimationTick {
public:
    TestSequencer(CInterpretor* in, std::vector<int>* log, int id) : m_in(in), m_log(log), m_id(id)
    {
        m_handle = in->AddAnimatedObject(this);
    }
    void Advance(uint32_t) override
    {
        m_log->push_back(m_id);
        m_in->RemoveAnimatedObject(m_handle);
    }

private:
    CInterpretor* m_in;
    std::vector<int>* m_log;
    int m_id;
    uint32_t m_handle;
};

class TickListFixture : public testing::Test {
protected:
    void SetUp() override
    {
        SetHostPlatform(&platform);
        in.InitCore("", nullptr, 0);
    }
    void TearDown() override { SetHostPlatform(nullptr); }

    FakePlatform platform;
    CInterpretor in{nullptr};
    std::vector<int> log;
};

TEST_F(TickListFixture, EntriesTickNewestFirstAndLeaveSafely)
{
    int ownerA = 0;
    int ownerB = 0;
    new TestMovement(&in, &ownerA, &log, 1);
    new TestMovement(&in, &ownerB, &log, 2);
    TestSequencer first(&in, &log, 10);
    TestSequencer second(&in, &log, 11);
    EXPECT_EQ(first.m_stepTime, platform.now - platform.step);
    EXPECT_EQ(in.GetTickEntryCount(), 4u);

    in.TickLists(2000);
    EXPECT_EQ(log, (std::vector<int>{2, 1, 11, 10}));
    // Both sequencers left their list while they were advanced.
    EXPECT_EQ(in.GetTickEntryCount(), 2u);

    in.RemoveMovementsOf(&ownerB);
    EXPECT_EQ(in.GetTickEntryCount(), 1u);
    log.clear();
    in.TickLists(2050);
    EXPECT_EQ(log, (std::vector<int>{1}));

    in.RemoveMovementsOf(&ownerA);
    EXPECT_EQ(in.GetTickEntryCount(), 0u);
}

TEST_F(TickListFixture, AResetEmptiesTheListsAndAStaleHandleRemovesNothing)
{
    int owner = 0;
    auto* kept = new TestMovement(&in, &owner, &log, 1);
    in.ResetRuntime(nullptr);
    EXPECT_EQ(in.GetTickEntryCount(), 0u);
    auto* fresh = new TestMovement(&in, &owner, &log, 2);
    // The first controller's handle now names the second one's entry: it must stay.
    delete kept;
    EXPECT_EQ(in.GetTickEntryCount(), 1u);
    in.TickLists(3000);
    EXPECT_EQ(log, (std::vector<int>{2}));
    delete fresh;
    EXPECT_EQ(in.GetTickEntryCount(), 0u);
}

}  // namespace
