// The DirectInput key-code table and the mouse's 100 ms state cache, on an injected clock.
#include "input/DIKeyCodeTable.h"
#include "input/MouseStateCache.h"

#include <gtest/gtest.h>

namespace {

// Apart from 'A', results start at 0x1000, so 0x20 giving 0x1020 shows that this function was
// asked.
uint32_t FakeScanCode(uint32_t virtualKey)
{
    return virtualKey == 'A' ? 0x1E : virtualKey + 0x1000;
}

} // namespace

TEST(DIKeyCodeTable, PairsBeforeTheSystemsScanCode)
{
    const struct {
        uint32_t key, code;
    } cases[] = {
        {0x0D, 0x1C}, {0xA0, 0x2A}, {0xA1, 0x36}, {0xA3, 0x9D}, {0xA5, 0xB8}, {0x14, 0x3A},
        {0x6F, 0xB5}, {0x60, 0x52}, {0x69, 0x49}, {0x7A, 0x57}, {0x7E, 0x66}, {0x13, 0xC5},
        {0x24, 0xC7}, {0x22, 0xD1}, {0x2D, 0xD2}, {0x2E, 0xD3}, {0x5B, 0xDB}, {0x5D, 0xDD},
        {0x19, 0x94}, {'A', 0x1E}, {0x20, 0x1020},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DIKeyCode(c.key, FakeScanCode), c.code) << std::hex << c.key;
    // With no function to ask, a key outside the pairs gives 0.
    EXPECT_EQ(DIKeyCode('A', nullptr), 0u);
}

TEST(MouseStateCache, RepeatsForAtMost100Milliseconds)
{
    MouseStateCache cache;
    int reads = 0;
    int32_t next = 5;
    bool ok = true;
    // Fills the state even when it reports failure, so the test can see that the cache discards
    // it.
    auto read = [&](MouseState& s) {
        ++reads;
        s.x = next;
        s.buttons[1] = 0x80;
        return ok;
    };
    // A state lasts up to and including 100 ms: the one read at 1000 still answers at 1100, and
    // 1101 reads again. A failed read is kept just as long, so the zeros of 1250 answer at 1300.
    // Across the wrap, 0x20 is 48 ms after 0xFFFFFFF0 and 0x60 is 112 ms after it.
    const struct {
        uint32_t now;
        int32_t nextMove;
        bool readOk;
        int32_t x;
        int reads;
    } steps[] = {
        {1000, 5, true, 5, 1},    {1050, 7, true, 5, 1},  {1100, 7, true, 5, 1},
        {1101, 7, true, 7, 2},    {1250, 9, false, 0, 3}, {1300, 9, true, 0, 3},
        {1351, 9, true, 9, 4},
        // The clock wraps: 0xFFFFFFF0 + 100 lies past zero.
        {0xFFFFFFF0u, 1, true, 1, 5}, {0x20, 2, true, 1, 5}, {0x60, 3, true, 3, 6},
    };
    for (const auto& s : steps) {
        next = s.nextMove;
        ok = s.readOk;
        const MouseState& state = cache.Get(s.now, read);
        EXPECT_EQ(state.x, s.x) << s.now;
        EXPECT_EQ(state.buttons[1], s.x ? 0x80 : 0) << "a failed read clears the buttons too";
        EXPECT_EQ(reads, s.reads) << s.now;
    }
    // No time has passed since the last read, so only the clearing can cause another one.
    cache.Clear();
    EXPECT_EQ(cache.Get(0x60, read).x, 3) << "a cleared cache reads again";
    EXPECT_EQ(reads, 7);
}
