/*
 * Counts traffic by direction and turns it into rates. Each recorded packet goes into the lifetime
 * totals and into the open reading window at once; Tick closes that window, derives the last,
 * highest and lowest rates from it and opens the next. Recording never closes a window, so Tick
 * has to be called regularly. Sizes and rates that start at -1 have no value yet.
 */
#include "net/LorNetStats.h"

LorNetStats::LorNetStats(uint32_t now) : m_created(now), m_windowStart(now) {}

void LorNetStats::Record(int32_t size, int32_t& window, int32_t& last, int32_t& packets,
                         int32_t& total, int32_t& biggest, int32_t& smallest)
{
    window = Sum(window, size);
    last = size;
    packets = Sum(packets, 1);
    total = Sum(total, size);
    if (size > biggest || biggest == -1)
        biggest = size;
    // Real sizes lie above -1, so without the second test the smallest would stay at -1 for good.
    if (size < smallest || smallest == -1)
        smallest = size;
}

void LorNetStats::RecordIn(int32_t size)
{
    Record(size, m_windowBytesIn, m_lastInSize, m_packetsIn, m_bytesIn, m_biggestIn, m_smallestIn);
    // 1 marks a receive and 2 a send; GetLastPacketSize chooses by it and answers 0 while neither
    // has happened.
    m_lastDirection = 1;
}

void LorNetStats::RecordOut(int32_t size)
{
    Record(size, m_windowBytesOut, m_lastOutSize, m_packetsOut, m_bytesOut, m_biggestOut,
           m_smallestOut);
    m_lastDirection = 2;
}

void LorNetStats::Extremes(int32_t rate, int32_t& highest, int32_t& lowest)
{
    if (rate > highest || highest == -1)
        highest = rate;
    if (rate < lowest || lowest == -1)
        lowest = rate;
}

void LorNetStats::Tick(uint32_t now)
{
    // Window n is due once more than n * 1000 ms have passed since creation: the first is still
    // open at 1000 and closes at 1001. The unsigned difference stays right when the clock wraps.
    // One call closes one window at most.
    if (int64_t(uint32_t(now - m_created)) <= int64_t(m_windowNumber) * 1000)
        return;
    // Divides by the window's real length in whole seconds: 3000 bytes in a window closed after
    // 2500 ms count as 1500 per second.
    int32_t seconds = Seconds(m_windowStart, now);
    int32_t inRate = Rate(m_windowBytesIn, seconds);
    int32_t outRate = Rate(m_windowBytesOut, seconds);
    // Taken from the summed bytes, not the two truncated rates: 3 bytes each way over 2 seconds
    // give 1 and 1, but 3 together.
    int32_t rate = Rate(Sum(m_windowBytesIn, m_windowBytesOut), seconds);
    m_windowBytesIn = 0;
    m_windowBytesOut = 0;
    m_lastInRate = inRate;
    m_lastOutRate = outRate;
    Extremes(inRate, m_highestInRate, m_lowestInRate);
    Extremes(outRate, m_highestOutRate, m_lowestOutRate);
    Extremes(rate, m_highestRate, m_lowestRate);
    m_windowNumber = Sum(m_windowNumber, 1);
    m_windowStart = now;
}

int32_t LorNetStats::Rate(int32_t bytes, int32_t seconds)
{
    if (seconds == 0)
        return 0;
    return int32_t(int64_t(bytes) / seconds);
}

int32_t LorNetStats::Seconds(uint32_t from, uint32_t now)
{
    return int32_t(uint32_t(now - from) / 1000);
}

int32_t LorNetStats::Average(int32_t bytes, int32_t packets)
{
    return packets == 0 ? 0 : int32_t(int64_t(bytes) / packets);
}

int32_t LorNetStats::GetLastPacketSize() const
{
    if (m_lastDirection == 1)
        return m_lastInSize;
    if (m_lastDirection == 2)
        return m_lastOutSize;
    return 0;
}

int32_t LorNetStats::GetBiggestPacket() const
{
    // A direction without packets holds -1 and loses to any real size.
    return m_biggestIn > m_biggestOut ? m_biggestIn : m_biggestOut;
}

int32_t LorNetStats::GetSmallestPacket() const
{
    return m_smallestOut < m_smallestIn ? m_smallestOut : m_smallestIn;
}

int32_t LorNetStats::GetInThroughput(uint32_t now) const
{
    return Rate(m_bytesIn, Seconds(m_created, now));
}

int32_t LorNetStats::GetOutThroughput(uint32_t now) const
{
    return Rate(m_bytesOut, Seconds(m_created, now));
}

int32_t LorNetStats::GetThroughput(uint32_t now) const
{
    return Rate(GetTotalBytes(), Seconds(m_created, now));
}

int32_t LorNetStats::GetCurrentInThroughputReading(uint32_t now) const
{
    return Rate(m_windowBytesIn, Seconds(m_windowStart, now));
}

int32_t LorNetStats::GetCurrentOutThroughputReading(uint32_t now) const
{
    return Rate(m_windowBytesOut, Seconds(m_windowStart, now));
}

int32_t LorNetStats::GetCurrentThroughputReading(uint32_t now) const
{
    return Rate(Sum(m_windowBytesIn, m_windowBytesOut), Seconds(m_windowStart, now));
}

int32_t LorNetStats::GetRuntime(uint32_t now) const
{
    return Seconds(m_created, now);
}

int32_t LorNetStats::GetAveragePacketSize() const
{
    return Average(GetTotalBytes(), GetPacketCount());
}
