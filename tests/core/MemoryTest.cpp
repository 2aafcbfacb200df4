// The small-block classes, one for every size up to the largest and each the smallest that
// holds it; the allocation wrappers and operator new: bytes kept across every change of size between the
// small-block classes, the C heap and the kept large blocks, zeroed blocks, and blocks taken and
// given back by several threads at once without two of them ever sharing a block.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/Memory.h"
#include "core/SmallBlocks.h"

namespace {

void Fill(uint8_t* p, size_t n, uint8_t seed)
{
    for (size_t i = 0; i < n; ++i)
        p[i] = uint8_t(seed + i * 7);
}

bool Holds(const uint8_t* p, size_t n, uint8_t seed)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != uint8_t(seed + i * 7))
            return false;
    return true;
}

}  // namespace

TEST(SmallBlocks, EverySizeTakesTheSmallestClassThatHoldsIt)
{
    EXPECT_EQ(SmallBlocks::ClassSize(SmallBlocks::ClassCount), SmallBlocks::Largest);
    if (SmallBlocks::ClassOf(1) == 0)
        GTEST_SKIP() << "the sanitizer's heap serves every block";
    for (size_t size = 1; size <= SmallBlocks::Largest + 64; ++size) {
        const unsigned c = SmallBlocks::ClassOf(size);
        if (size > SmallBlocks::Largest) {
            ASSERT_EQ(c, 0u) << size;
            continue;
        }
        ASSERT_GE(c, 1u) << size;
        ASSERT_LE(c, SmallBlocks::ClassCount) << size;
        ASSERT_GE(SmallBlocks::ClassSize(c), size);
        ASSERT_EQ(SmallBlocks::ClassSize(c) % SmallBlocks::Granule, 0u) << c;
        if (c > 1) {
            ASSERT_LT(SmallBlocks::ClassSize(c - 1), size);
        }
    }
}

TEST(Memory, ResizesKeepTheBytesUpToTheSmallerSize)
{
    // Within a class, to a larger class, from a class to the C heap and back, and shrinking
    // to a much smaller class.
    const struct {
        size_t from, to;
    } cases[] = {{1, 8}, {10, 200}, {200, 100000}, {100000, 40}, {240, 241}, {241, 240},
                 {4000, 5000}, {230, 3}, {0, 17}, {300000, 700000}, {700000, 260000},
                 {400000, 100}, {300, 1000}, {16000, 16400}, {16400, 16000}, {700, 650}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        uint8_t* p = nullptr;
        ASSERT_TRUE(AllocMem(c.from, &p));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        Fill(p, c.from, 3);
        ASSERT_TRUE(ReallocMem(c.to, &p));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_TRUE(Holds(p, std::min(c.from, c.to), 3));
        Fill(p, c.to, 5);  // the whole new size is the caller's
        FreeMem(&p);
        EXPECT_EQ(p, nullptr);
    }
    uint8_t* fresh = nullptr;
    ASSERT_TRUE(ReallocMem(24, &fresh));  // from no block at all
    FreeMem(&fresh);
}

TEST(Memory, ZeroedBlocksAreZeroAlsoWhenTheirClassWasUsedBefore)
{
    // Large blocks given back are kept and handed out again for sizes near theirs.
    for (const size_t size : {size_t(16), size_t(100), size_t(240), size_t(5000), size_t(300000),
                              size_t(290000)}) {
        uint8_t* dirty = nullptr;
        ASSERT_TRUE(AllocMem(size, &dirty));
        std::memset(dirty, 0xAB, size);
        FreeMem(&dirty);
        uint8_t* zeroed = nullptr;
        ASSERT_TRUE(AllocZeroed(size, &zeroed));
        for (size_t i = 0; i < size; ++i)
            ASSERT_EQ(zeroed[i], 0) << size << " at " << i;
        FreeMem(&zeroed);
    }
}

TEST(Memory, ThreadsTakeAndGiveBlocksWithoutSharingOne)
{
    // Each thread keeps a window of live blocks, from the wrappers and from new[], each filled
    // with its own pattern, of sizes across the classes and beyond; a block handed to two
    // owners at once would lose a pattern.
    constexpr int Threads = 4, Rounds = 20000, Window = 64;
    struct Live {
        uint8_t* p = nullptr;
        size_t n = 0;
        uint8_t seed = 0;
        bool wrapped = false;
    };
    auto release = [](Live& slot) {
        if (slot.wrapped)
            FreeMem(&slot.p);
        else
            delete[] slot.p;
        slot.p = nullptr;
    };
    std::vector<std::thread> threads;
    std::vector<int> faults(Threads, 0);
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([t, &faults, &release] {
            Live live[Window];
            uint32_t random = 12345u + uint32_t(t);
            for (int r = 0; r < Rounds; ++r) {
                random = random * 1103515245u + 12345u;
                Live& slot = live[(random >> 8) % Window];
                if (slot.p) {
                    faults[t] += !Holds(slot.p, slot.n, slot.seed);
                    release(slot);
                    continue;
                }
                // Now and then a block large enough to be kept after its release.
                slot.n = (random & 0x3F00) == 0x3F00 ? 256 * 1024 + (random >> 20) : 1 + (random >> 16) % 20000;
                slot.seed = uint8_t(random >> 3);
                slot.wrapped = (random >> 12) & 1;
                if (slot.wrapped) {
                    if (!AllocMem(slot.n, &slot.p))
                        continue;
                } else {
                    slot.p = new uint8_t[slot.n];
                }
                Fill(slot.p, slot.n, slot.seed);
            }
            for (Live& slot : live)
                if (slot.p) {
                    faults[t] += !Holds(slot.p, slot.n, slot.seed);
                    release(slot);
                }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(faults[t], 0) << "thread " << t;
}
