// zlib stream codecs between memory and file streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "core/MemoryInputStream.h"
#include "core/MemoryOutputStream.h"
#include "core/StreamCodecs.h"
#include "tests/core/ScratchFiles.h"

// Runs the inflating and deflating codecs between memory streams, and from an open file into a
// buffer, and checks both status and bytes. The reference data comes from zlib's own compress2, so
// a mistake made alike in both codecs cannot cancel itself out. Generated inputs, either regular
// or noisy, set how many chunks the compressed and the plain side span. The count given to a codec
// limits its source, and the tests vary it apart from the real size of the data.
static std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, int level)
{
    // compressBound is the worst case, so compress2 cannot run out of room; it then overwrites
    // size with the real length, to which the vector is cut.
    uLongf size = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), uLong(data.size()), level), Z_OK);
    out.resize(size);
    return out;
}

// Bytes that do not compress, so that the compressed run spans several chunks too.
static std::vector<uint8_t> NoiseBytes(size_t n)
{
    std::vector<uint8_t> bytes(n);
    uint32_t seed = 1;
    for (uint8_t& b : bytes) {
        // The product wraps in 32 bits and the fixed seed makes the bytes the same in each run.
        // The top byte is taken because the low bits of such a generator repeat quickly; the first
        // seed, 1015568748, gives 60.
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return bytes;
}

// The count goes through unchanged and may differ from the packed size: the tests pass 0,
// 0xFFFFFFFF and a number beyond the end.
static uint32_t Inflate(const std::vector<uint8_t>& packed, uint32_t count, MemoryOutputStream& sink)
{
    MemoryInputStream source;
    source.SetData(packed.data(), uint32_t(packed.size()));
    return InflateStream(&sink, &source, count);
}

TEST(InflateStream, RestoresTheDataWhateverItsSize)
{
    // Data that ends exactly on a chunk border is the case where a full output chunk and the end
    // of the stream can coincide.
    const struct {
        const char* name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"one byte", {42}},
        {"exact multiple of the chunk, compressible", CountingBytes(3 * 8192)},
        {"exact multiple of the chunk, noise", NoiseBytes(2 * 8192)},
        {"noise over many chunks", NoiseBytes(100000)},
        {"long run", std::vector<uint8_t>(1000000, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> packed = Compress(c.data, 6);
        MemoryOutputStream sink;
        EXPECT_EQ(Inflate(packed, uint32_t(packed.size()), sink), StreamOk);
        ASSERT_EQ(sink.GetSize(), c.data.size());
        EXPECT_EQ(std::vector<uint8_t>(sink.GetData(), sink.GetData() + sink.GetSize()), c.data);
    }
}

TEST(InflateStream, CountZeroWritesNothingAndWholeSourceCount)
{
    std::vector<uint8_t> data = CountingBytes(5000);
    std::vector<uint8_t> packed = Compress(data, 6);
    MemoryOutputStream sink;
    // With count 0 nothing is asked of the source, so not even a zlib header is needed.
    EXPECT_EQ(Inflate(packed, 0, sink), StreamOk);
    EXPECT_EQ(sink.GetSize(), 0u);
    // 0xFFFFFFFF means up to the end of the source, so running out is no error here, while a plain
    // count that is too large fails. Inflate makes a new source, so packed is read from its start
    // again.
    EXPECT_EQ(Inflate(packed, 0xFFFFFFFFu, sink), StreamOk);
    EXPECT_EQ(sink.GetSize(), data.size());
}

TEST(InflateStream, BrokenInputIsAnError)
{
    std::vector<uint8_t> data = NoiseBytes(30000);
    std::vector<uint8_t> packed = Compress(data, 6);
    std::vector<uint8_t> garbage = CountingBytes(100);
    // The low four bits of the first byte name the method, and zlib accepts just 8 there; 0x12 has
    // 2.
    garbage[0] = 0x12;  // not a zlib header
    std::vector<uint8_t> corrupt = packed;
    // The checksum is the last four bytes, so the data itself still inflates and the error appears
    // at the very end.
    corrupt[corrupt.size() - 2] ^= 0xFF;  // the checksum
    std::vector<uint8_t> truncated(packed.begin(), packed.begin() + long(packed.size() / 2));
    // A zlib header is two bytes long, so no compressed block follows it.
    std::vector<uint8_t> headerOnly(packed.begin(), packed.begin() + 2);
    const struct {
        const char* name;
        // A reference, so the vectors above have to outlive the table.
        const std::vector<uint8_t>& bytes;
        uint32_t count;
        uint32_t status;
    } cases[] = {
        {"not zlib data", garbage, 100, StreamCodecError},
        {"bad checksum", corrupt, uint32_t(corrupt.size()), StreamCodecError},
        {"stream cut short", truncated, uint32_t(truncated.size()), StreamEndOfData},
        {"header only", headerOnly, 2, StreamEndOfData},
        {"source shorter than the count", packed, uint32_t(packed.size()) + 10, StreamEndOfData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryOutputStream sink;
        // A plain count must be met in full: in the last case the zlib stream is complete, but the
        // source holds 10 bytes fewer than asked for, and that is an error.
        EXPECT_EQ(Inflate(c.bytes, c.count, sink), c.status);
        EXPECT_LE(sink.GetSize(), data.size());
    }
    // What was decoded before the data ended stays written.
    MemoryOutputStream sink;
    Inflate(truncated, uint32_t(truncated.size()), sink);
    EXPECT_GT(sink.GetSize(), 0u);
    // Compares just the decoded part, which has to be a true prefix of the data.
    EXPECT_EQ(std::memcmp(sink.GetData(), data.data(), sink.GetSize()), 0);
}

TEST(InflateStream, BytesBehindTheStreamAreIgnored)
{
    std::vector<uint8_t> data = CountingBytes(1000);
    std::vector<uint8_t> packed = Compress(data, 6);
    packed.insert(packed.end(), 50, 0xEE);
    MemoryOutputStream sink;
    // The size is taken after the insert, so the 50 extra bytes lie within the count and the
    // decoder has to stop at the end of the zlib stream by itself.
    EXPECT_EQ(Inflate(packed, uint32_t(packed.size()), sink), StreamOk);
    EXPECT_EQ(sink.GetSize(), data.size());
}

TEST(InflateStream, OutputBeyondAFixedBufferStops)
{
    std::vector<uint8_t> data = CountingBytes(20000);
    std::vector<uint8_t> packed = Compress(data, 6);
    // One byte less than the 20000 that the data inflates to.
    std::vector<uint8_t> buffer(19999);
    MemoryOutputStream sink;
    sink.SetBuffer(buffer.data(), uint32_t(buffer.size()));
    EXPECT_EQ(Inflate(packed, uint32_t(packed.size()), sink), StreamBufferFull);
}

TEST(DeflateStream, LevelsAreClampedAndTheOutputRoundTrips)
{
    std::vector<uint8_t> data = CountingBytes(50000);
    const struct {
        int level;
        // The level that should reach zlib after clamping: 12 becomes 9 and -5 becomes 0, but -1
        // passes as it is because it is zlib's own mark for the default level.
        int zlibLevel;
    } cases[] = {{12, 9}, {-5, 0}, {-1, Z_DEFAULT_COMPRESSION}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        MemoryInputStream source;
        source.SetData(data.data(), uint32_t(data.size()));
        MemoryOutputStream sink;
        ASSERT_EQ(DeflateStream(&sink, &source, 0xFFFFFFFFu, c.level), StreamOk);
        std::vector<uint8_t> packed(sink.GetData(), sink.GetData() + sink.GetSize());
        if (c.zlibLevel == 0) {
            // Stored blocks: no smaller than the data.
            EXPECT_GT(packed.size(), data.size());
        } else {
            // compress2 sets nothing but the level, so equal bytes show that the codec leaves
            // zlib's other settings at their defaults.
            EXPECT_EQ(packed, Compress(data, c.zlibLevel));
        }
        MemoryOutputStream back;
        EXPECT_EQ(Inflate(packed, uint32_t(packed.size()), back), StreamOk);
        EXPECT_EQ(std::vector<uint8_t>(back.GetData(), back.GetData() + back.GetSize()), data);
    }
}

TEST(DeflateStream, ErrorsOfSourceAndSink)
{
    // Noise hardly shrinks, so the output is sure to exceed the 1000 bytes of the sink.
    std::vector<uint8_t> data = NoiseBytes(20000);
    MemoryInputStream source;
    source.SetData(data.data(), uint32_t(data.size()));
    std::vector<uint8_t> small(1000);
    MemoryOutputStream sink;
    sink.SetBuffer(small.data(), uint32_t(small.size()));
    EXPECT_EQ(DeflateStream(&sink, &source, uint32_t(data.size()), 6), StreamBufferFull);

    // The source now has 100 bytes while 200 are asked for.
    source.SetData(data.data(), 100);
    MemoryOutputStream grown;
    EXPECT_EQ(DeflateStream(&grown, &source, 200, 6), StreamEndOfData);
}

TEST(InflateFileToBuffer, InflatesAnEntryAndLeavesTheFileOpen)
{
    std::vector<uint8_t> data = NoiseBytes(40000);
    std::vector<uint8_t> packed = Compress(data, 6);
    // Ten filler bytes come before the packed data, so the entry starts at offset 10.
    std::vector<uint8_t> file(10 + packed.size(), 0xAB);
    std::copy(packed.begin(), packed.end(), file.begin() + 10);
    const std::string path = WriteScratchFile("entry.bin", file);
    FileHandle handle = OpenExistingFile(path.c_str(), kOpenRead);
    ASSERT_NE(handle, kNoFile);

    std::vector<uint8_t> out(data.size());
    // Inflating starts at the handle's current position, so the seek has to come first.
    SeekFileFromStart(handle, 10);
    EXPECT_EQ(InflateFileToBuffer(out.data(), uint32_t(out.size()), handle, uint32_t(packed.size())),
              StreamOk);
    EXPECT_EQ(out, data);

    std::vector<uint8_t> small(data.size() - 1);
    // The first call moved the position, so the entry has to be found again.
    SeekFileFromStart(handle, 10);
    EXPECT_EQ(InflateFileToBuffer(small.data(), uint32_t(small.size()), handle,
                                  uint32_t(packed.size())),
              StreamBufferFull);
    // Still open: it can be read again.
    SeekFileFromStart(handle, 0);
    uint8_t first = 0;
    EXPECT_EQ(ReadExact(handle, &first, 1), StreamOk);
    EXPECT_EQ(first, 0xAB);
    CloseFile(handle);
}
