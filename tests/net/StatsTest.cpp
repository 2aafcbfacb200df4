// Traffic statistics: counts, extremes and one-second windows under a driven clock.
#include <gtest/gtest.h>

#include <cstdint>

#include "net/LorNetStats.h"

TEST(NetStats, FreshRecordReadsZeroCountsAndUnsetExtremes)
{
    LorNetStats stats(1000);
    EXPECT_EQ(stats.GetPacketCount(), 0);
    EXPECT_EQ(stats.GetTotalBytes(), 0);
    EXPECT_EQ(stats.GetLastPacketSize(), 0);
    EXPECT_EQ(stats.GetBiggestPacket(), -1);
    EXPECT_EQ(stats.GetSmallestPacket(), -1);
    EXPECT_EQ(stats.GetHighestThroughput(), -1);
    EXPECT_EQ(stats.GetLowestInThroughput(), -1);
    EXPECT_EQ(stats.GetAveragePacketSize(), 0);
    // 1999 is 999 ms after creation, so no whole second has passed. Both values that depend on the
    // elapsed seconds must read 0 rather than divide by zero.
    EXPECT_EQ(stats.GetThroughput(1999), 0);
    EXPECT_EQ(stats.GetRuntime(1999), 0);
}

TEST(NetStats, PacketsSizesAndDirection)
{
    LorNetStats stats(0);
    stats.RecordIn(10);
    stats.RecordIn(30);
    EXPECT_EQ(stats.GetLastPacketSize(), 30);
    // Nothing sent yet: the smaller of the two smallest is the unset -1.
    EXPECT_EQ(stats.GetSmallestPacket(), -1);
    // With a packet recorded in both directions the extremes join up: smallest is min(10, 5) = 5
    // and biggest is max(30, 5) = 30. The averages are 40 / 2 = 20 for input alone and 45 / 3 = 15
    // over both directions.
    stats.RecordOut(5);
    EXPECT_EQ(stats.GetLastPacketSize(), 5);
    EXPECT_EQ(stats.GetSmallestPacket(), 5);
    EXPECT_EQ(stats.GetBiggestPacket(), 30);
    EXPECT_EQ(stats.GetPacketCount(), 3);
    EXPECT_EQ(stats.GetTotalBytes(), 45);
    EXPECT_EQ(stats.GetAverageInPacketSize(), 20);
    EXPECT_EQ(stats.GetAveragePacketSize(), 15);
}

TEST(NetStats, WindowsCloseAlignedToCreationAndCatchUpWindowsReadZero)
{
    LorNetStats stats(0);
    stats.RecordIn(900);
    stats.RecordOut(300);
    struct Tick {
        uint32_t at;
        int32_t windows;
        int32_t lastIn, lastOut, highest, lowest;
    };
    // Windows closed so far is told by the last readings changing.
    const Tick ticks[] = {
        {900, 0, 0, 0, -1, -1},
        {3400, 1, 300, 100, 400, 400},
        {3450, 2, 0, 0, 400, 0},
        {3500, 3, 0, 0, 400, 0},
        {4000, 3, 0, 0, 400, 0},
    };
    // At 3400 the expected readings are the bytes spread over three whole seconds: 900 / 3 = 300
    // in and 300 / 3 = 100 out, whose sum 400 starts both extremes. The ticks at 3450 and 3500
    // carry no new bytes, so the lowest falls to 0 while the highest stays.
    for (const Tick& t : ticks) {
        stats.Tick(t.at);
        EXPECT_EQ(stats.GetLastInThroughputReading(), t.lastIn) << t.at;
        EXPECT_EQ(stats.GetLastOutThroughputReading(), t.lastOut) << t.at;
        EXPECT_EQ(stats.GetHighestThroughput(), t.highest) << t.at;
        EXPECT_EQ(stats.GetLowestThroughput(), t.lowest) << t.at;
    }
    EXPECT_EQ(stats.GetHighestInThroughput(), 300);
    EXPECT_EQ(stats.GetLowestOutThroughput(), 0);
    // The fourth window closes at the first tick after 4 s.
    stats.RecordIn(50);
    stats.Tick(4001);
    EXPECT_EQ(stats.GetLastInThroughputReading(), 0);
    stats.RecordIn(2000);
    // At 4900 the window that began at 4000 has no whole second yet and reads 0; at 5001 it has
    // one, giving 2000 / 1.
    EXPECT_EQ(stats.GetCurrentInThroughputReading(4900), 0);
    EXPECT_EQ(stats.GetCurrentInThroughputReading(5001), 2000);
    stats.Tick(5001);
    EXPECT_EQ(stats.GetLastInThroughputReading(), 2000);
    // Bytes in are 900 + 50 + 2000 = 2950 over the whole run.
    EXPECT_EQ(stats.GetThroughput(5001), (2950 + 300) / 5);
    EXPECT_EQ(stats.GetRuntime(5001), 5);
}

TEST(NetStats, CountersAndTheClockWrapWithoutOverflow)
{
    LorNetStats stats(0xFFFFFF00u);
    stats.RecordIn(INT32_MAX);
    stats.RecordIn(INT32_MAX);
    EXPECT_EQ(stats.GetInBytes(), -2);
    EXPECT_EQ(stats.GetTotalBytes(), -2);
    // Unsigned subtraction carries the clock across zero: 0x300 - 0xFFFFFF00 is 0x400, or 1024 ms,
    // which is one whole second.
    EXPECT_EQ(stats.GetRuntime(0x00000300u), 1);
    stats.Tick(0x00000300u);
    // -2 is below the unset mark -1, so a plain maximum would keep -1. The mark has to be
    // recognised as unset and replaced by the first reading.
    EXPECT_EQ(stats.GetHighestInThroughput(), -2);
}
