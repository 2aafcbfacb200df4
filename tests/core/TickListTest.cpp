// The tick lists: interrupts, movement controllers, animated objects and the batched
// animations, ticked by the housekeeping at most every 50 ms, tolerant of entries that leave or
// join while they are ticked.
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Refresh.h"
#include "tests/core/ScriptRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

namespace {

// A batched entry: what it does when the batch steps it is the test's.
struct BatchEntry final : CAnimationTick {
    void Advance(uint32_t) override {}
    int id = 0;
    uint32_t handle = 0;
    std::function<void()> onStep;
};

// Every slot the last steps saw: an entry's id, -1 for a hole.
std::vector<int> g_slots;

void StepBatch(CBatchedAnimation* records, size_t count, uint32_t)
{
    for (size_t i = 0; i < count; ++i) {
        auto* entry = static_cast<BatchEntry*>(records[i].entry);
        g_slots.push_back(entry ? entry->id : -1);
        if (entry && entry->onStep)
            entry->onStep();
    }
}

// The entries each step saw whose record's state was not 100 plus their id, -1 for a hole
// whose state was not zeroed.
std::vector<int> g_strays;

void StepBatchState(CBatchedAnimation* records, size_t count, uint32_t now)
{
    StepBatch(records, count, now);
    for (size_t i = 0; i < count; ++i) {
        const auto* entry = static_cast<BatchEntry*>(records[i].entry);
        if (records[i].StateAs<int>() != (entry ? 100 + entry->id : 0))
            g_strays.push_back(entry ? entry->id : -1);
    }
}

}  // namespace

TEST_F(TickListFixture, BatchedEntriesStepInOneCallAndLeaveOrJoinSafely)
{
    BatchEntry e[6];
    for (int i = 0; i < 6; ++i)
        e[i].id = i;
    auto add = [&](int i) { e[i].handle = in.AddBatchedAnimation(&e[i], StepBatch); };
    for (int i = 0; i < 4; ++i)
        add(i);
    EXPECT_EQ(e[3].m_stepTime, platform.now);
    EXPECT_EQ(in.GetTickEntryCount(), 4u);
    // While the batch steps: an entry removed after its step, one removed before its step (a
    // hole), one added (stepped from the next tick on), and one added and removed again.
    e[0].onStep = [&] {
        in.RemoveBatchedAnimation(e[2].handle);
        in.RemoveBatchedAnimation(e[0].handle);
        add(4);
    };
    e[1].onStep = [&] {
        add(5);
        in.RemoveBatchedAnimation(e[5].handle);
    };
    g_slots.clear();
    in.TickLists(2000);
    EXPECT_EQ(g_slots, (std::vector<int>{0, 1, -1, 3}));
    EXPECT_EQ(in.GetTickEntryCount(), 3u);

    e[1].onStep = nullptr;
    g_slots.clear();
    in.TickLists(2020);
    EXPECT_EQ(g_slots, (std::vector<int>{1, 3, 4}));

    // Between steps an entry leaves without a hole.
    in.RemoveBatchedAnimation(e[1].handle);
    EXPECT_EQ(in.GetTickEntryCount(), 2u);
    g_slots.clear();
    in.TickLists(2040);
    std::sort(g_slots.begin(), g_slots.end());
    EXPECT_EQ(g_slots, (std::vector<int>{3, 4}));
    in.RemoveBatchedAnimation(e[3].handle);
    in.RemoveBatchedAnimation(e[4].handle);
    EXPECT_EQ(in.GetTickEntryCount(), 0u);
    g_slots.clear();
    in.TickLists(2060);
    EXPECT_TRUE(g_slots.empty());
}

// A record's state goes with its entry wherever the batch moves it: the last entry into a
// removed one's slot, the entries after a hole closing it, an entry added while the batch
// steps (its state given meanwhile) entered at the end. A hole's state is zeroed.
TEST_F(TickListFixture, BatchedStateMovesWithItsEntry)
{
    BatchEntry e[6];
    auto add = [&](int i) {
        e[i].id = i;
        e[i].handle = in.AddBatchedAnimation(&e[i], StepBatchState);
        in.BatchedRecord(&e[i])->StateAs<int>() = 100 + i;
    };
    for (int i = 0; i < 5; ++i)
        add(i);
    in.RemoveBatchedAnimation(e[0].handle);
    EXPECT_EQ(in.BatchedRecord(&e[0]), nullptr);
    e[4].onStep = [&] {
        in.RemoveBatchedAnimation(e[1].handle);
        add(5);
    };
    g_slots.clear();
    g_strays.clear();
    in.TickLists(2000);
    EXPECT_EQ(g_slots, (std::vector<int>{4, -1, 2, 3}));
    e[4].onStep = nullptr;
    g_slots.clear();
    in.TickLists(2020);
    EXPECT_EQ(g_slots, (std::vector<int>{4, 2, 3, 5}));
    EXPECT_TRUE(g_strays.empty());
    for (int i : {2, 3, 4, 5})
        in.RemoveBatchedAnimation(e[i].handle);
}
