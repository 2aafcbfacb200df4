// The program's memcpy: every byte of every length copied, and none outside, across the length
// from which it moves long blocks in one string move, at every alignment of either end; and
// blocks that overlap moved as memmove moves them, as the C runtime's copy always did.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

TEST(ByteCopy, CopiesEveryByteAndNoneOutside)
{
    // Through a pointer, so that the compiler neither inlines nor folds the copy.
    void* (*volatile copy)(void*, const void*, size_t) = &memcpy;
    const size_t lengths[] = {0, 1, 15, 16, 17, 2047, 2048, 2049, 4096, 65536 + 3, 1 << 20};
    for (const size_t length : lengths) {
        for (const size_t fromOffset : {0, 1, 7}) {
            for (const size_t toOffset : {0, 3, 15}) {
                SCOPED_TRACE(testing::Message() << length << " bytes from +" << fromOffset << " to +" << toOffset);
                std::vector<uint8_t> from(length + 32), to(length + 32, 0xEE);
                for (size_t i = 0; i < from.size(); ++i)
                    from[i] = uint8_t(i * 13 + 5);
                ASSERT_EQ(copy(to.data() + toOffset, from.data() + fromOffset, length), to.data() + toOffset);
                ASSERT_EQ(std::memcmp(to.data() + toOffset, from.data() + fromOffset, length), 0);
                for (size_t i = 0; i < toOffset; ++i)
                    ASSERT_EQ(to[i], 0xEE) << i;
                for (size_t i = toOffset + length; i < to.size(); ++i)
                    ASSERT_EQ(to[i], 0xEE) << i;
            }
        }
    }
}

TEST(ByteCopy, MovesOverlappingBlocksAsMemmove)
{
    void* (*volatile copy)(void*, const void*, size_t) = &memcpy;
    for (const size_t length : {size_t(100), size_t(5000)}) {
        for (const long shift : {-3L, 3L, 1L}) {
            SCOPED_TRACE(testing::Message() << length << " bytes shifted by " << shift);
            std::vector<uint8_t> block(length + 8), expected;
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = uint8_t(i * 31 + 1);
            expected = block;
            std::memmove(expected.data() + 4 + shift, expected.data() + 4, length);
            copy(block.data() + 4 + shift, block.data() + 4, length);
            EXPECT_EQ(block, expected);
        }
    }
}
