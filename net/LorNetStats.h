// Traffic counts of one endpoint or one level of the networking library: packets, bytes, sizes
// and the rates of one-second reading windows aligned to the record's creation. A packet is one
// successful receive or send call. The clock is read by the caller (milliseconds, wrapping
// modulo 2^32), so that a record can be driven by any clock; counters wrap modulo 2^32.
#pragma once

#include <cstdint>

class LorNetStats {
public:
    explicit LorNetStats(uint32_t now);

    void RecordIn(int32_t size);
    void RecordOut(int32_t size);
    // Closes the reading window when one is due.
    void Tick(uint32_t now);

    // Bytes per second, truncated; 0 over 0 seconds.
    static int32_t Rate(int32_t bytes, int32_t seconds);

    int32_t GetInPacketCount() const { return m_packetsIn; }
    int32_t GetOutPacketCount() const { return m_packetsOut; }
    int32_t GetPacketCount() const { return Sum(m_packetsIn, m_packetsOut); }
    int32_t GetInBytes() const { return m_bytesIn; }
    int32_t GetOutBytes() const { return m_bytesOut; }
    int32_t GetTotalBytes() const { return Sum(m_bytesIn, m_bytesOut); }
    int32_t GetLastInPacketSize() const { return m_lastInSize; }
    int32_t GetLastOutPacketSize() const { return m_lastOutSize; }
    int32_t GetLastPacketSize() const;
    int32_t GetBiggestInPacket() const { return m_biggestIn; }
    int32_t GetBiggestOutPacket() const { return m_biggestOut; }
    int32_t GetBiggestPacket() const;
    int32_t GetSmallestInPacket() const { return m_smallestIn; }
    int32_t GetSmallestOutPacket() const { return m_smallestOut; }
    int32_t GetSmallestPacket() const;
    int32_t GetInThroughput(uint32_t now) const;
    int32_t GetOutThroughput(uint32_t now) const;
    int32_t GetThroughput(uint32_t now) const;
    int32_t GetHighestInThroughput() const { return m_highestInRate; }
    int32_t GetHighestOutThroughput() const { return m_highestOutRate; }
    int32_t GetHighestThroughput() const { return m_highestRate; }
    int32_t GetLowestInThroughput() const { return m_lowestInRate; }
    int32_t GetLowestOutThroughput() const { return m_lowestOutRate; }
    int32_t GetLowestThroughput() const { return m_lowestRate; }
    int32_t GetLastInThroughputReading() const { return m_lastInRate; }
    int32_t GetLastOutThroughputReading() const { return m_lastOutRate; }
    int32_t GetLastThroughputReading() const { return Sum(m_lastInRate, m_lastOutRate); }
    int32_t GetCurrentInThroughputReading(uint32_t now) const;
    int32_t GetCurrentOutThroughputReading(uint32_t now) const;
    int32_t GetCurrentThroughputReading(uint32_t now) const;
    int32_t GetRuntime(uint32_t now) const;
    int32_t GetAverageInPacketSize() const { return Average(m_bytesIn, m_packetsIn); }
    int32_t GetAverageOutPacketSize() const { return Average(m_bytesOut, m_packetsOut); }
    int32_t GetAveragePacketSize() const;

private:
    // Sums as the 32-bit counters hold them, wrapping instead of overflowing.
    static int32_t Sum(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
    static int32_t Average(int32_t bytes, int32_t packets);
    static int32_t Seconds(uint32_t from, uint32_t now);
    static void Record(int32_t size, int32_t& window, int32_t& last, int32_t& packets,
                       int32_t& total, int32_t& biggest, int32_t& smallest);
    static void Extremes(int32_t rate, int32_t& highest, int32_t& lowest);

    uint32_t m_created;
    uint32_t m_windowStart;
    int32_t m_windowNumber = 1;
    int32_t m_windowBytesIn = 0;
    int32_t m_windowBytesOut = 0;
    int32_t m_lastInSize = 0;
    int32_t m_lastOutSize = 0;
    int32_t m_lastInRate = 0;
    int32_t m_lastOutRate = 0;
    int32_t m_packetsIn = 0;
    int32_t m_packetsOut = 0;
    int16_t m_lastDirection = -1;
    int32_t m_bytesIn = 0;
    int32_t m_bytesOut = 0;
    int32_t m_biggestIn = -1;
    int32_t m_smallestIn = -1;
    int32_t m_biggestOut = -1;
    int32_t m_smallestOut = -1;
    int32_t m_highestInRate = -1;
    int32_t m_lowestInRate = -1;
    int32_t m_highestOutRate = -1;
    int32_t m_lowestOutRate = -1;
    // The combined rate of one window, at its highest and lowest.
    int32_t m_highestRate = -1;
    int32_t m_lowestRate = -1;
};
