// Binary streams: memory and file input, typed and text-line reads, memory and file output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/FileInputStream.h"
#include "core/FileOutputStream.h"
#include "core/MemoryInputStream.h"
#include "core/MemoryOutputStream.h"
#include "tests/core/ScratchFiles.h"

// Drives the four stream classes through small known byte patterns and compares status codes,
// positions and delivered bytes. The typed and text-line reads are exercised through a memory
// stream, whose array has to outlive its use because the stream reads from the caller's storage.
// The file cases first put known bytes in a scratch file, then open it by path or attach a handle.
// An attached handle stays the test's to close, and that happens after the stream has been
// detached, closed or destroyed.
TEST(MemoryInputStream, ShortReadDeliversWhatIsThereAndEndsTheData)
{
    const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    MemoryInputStream s;
    s.SetData(data, 10);
    uint8_t out[12] = {};
    // Asking for more than is left is not refused. The ten remaining bytes are copied, the
    // position moves to 10, and only the status tells the caller that the last two bytes of the
    // request were not delivered.
    EXPECT_EQ(s.ReadBlock(out, 12), StreamEndOfData);
    EXPECT_EQ(std::memcmp(out, data, 10), 0);
    EXPECT_EQ(s.Tell(), 10u);
    // The marker value occurs nowhere in the data, so a store made by the failing read would show.
    uint8_t b = 0xEE;
    EXPECT_EQ(s.ReadByte(&b), StreamEndOfData);
    EXPECT_EQ(b, 0xEE);
}

TEST(MemoryInputStream, SeekClampsToTheData)
{
    const uint8_t data[8] = {};
    MemoryInputStream s;
    s.SetData(data, 8);
    // The second argument selects the origin: 0 is the start, 1 the current position, 2 the end.
    // Seek returns the position it reached, so 8 - 3 gives 5, 5 + 100 is cut to 8, and -20 from
    // the start is cut to 0.
    EXPECT_EQ(s.Seek(-3, 2), 5u);
    EXPECT_EQ(s.Seek(100, 1), 8u);
    EXPECT_EQ(s.Seek(-20, 0), 0u);
    EXPECT_EQ(s.GetSize(), 8u);
}

TEST(MemoryInputStream, AllocAndReadLendsTheDataWithoutCopy)
{
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    MemoryInputStream s;
    s.SetData(data, 6);
    void* block = s.AllocAndRead(4);
    // The block is the address of the caller's own array, so it is valid only as long as that
    // array, and FreeBlock must accept such a pointer without releasing it to the heap.
    EXPECT_EQ(block, data);
    EXPECT_EQ(s.Tell(), 4u);
    // Two bytes are left, and a request for three yields null instead of a shorter block, unlike
    // ReadBlock. A request for zero bytes yields null as well.
    EXPECT_EQ(s.AllocAndRead(3), nullptr);
    EXPECT_EQ(s.AllocAndRead(0), nullptr);
    s.FreeBlock(block);
    EXPECT_EQ(s.Detach(), kNoFile);
}

TEST(InputStream, TypedReadsInBothByteOrders)
{
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    MemoryInputStream s;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    // SetData also rewinds, which is why each read below starts again at the byte 1.
    s.SetData(data, 2);
    EXPECT_EQ(s.ReadU16LE(&u16), StreamOk);
    EXPECT_EQ(u16, 0x0201);
    s.SetData(data, 2);
    EXPECT_EQ(s.ReadU16BE(&u16), StreamOk);
    EXPECT_EQ(u16, 0x0102);
    s.SetData(data, 4);
    EXPECT_EQ(s.ReadU32BE(&u32), StreamOk);
    EXPECT_EQ(u32, 0x01020304u);
    s.SetData(data, 4);
    EXPECT_EQ(s.ReadU32LE(&u32), StreamOk);
    EXPECT_EQ(u32, 0x04030201u);

    uint32_t values[2] = {};
    s.SetData(data, 8);
    // The count is in elements, not bytes: two 32-bit values use up all eight bytes.
    EXPECT_EQ(s.ReadU32ArrayBE(values, 2), StreamOk);
    EXPECT_EQ(values[0], 0x01020304u);
    EXPECT_EQ(values[1], 0x05060708u);
    uint16_t halves[2] = {};
    s.SetData(data, 4);
    EXPECT_EQ(s.ReadU16ArrayLE(halves, 2), StreamOk);
    EXPECT_EQ(halves[0], 0x0201);
    EXPECT_EQ(halves[1], 0x0403);

    // 0x3F800000 is the IEEE 754 single-precision pattern of 1.0, which is exact, so comparing
    // with equality is sound.
    const uint8_t one[4] = {0x3F, 0x80, 0, 0};
    float f = 0;
    s.SetData(one, 4);
    EXPECT_EQ(s.ReadFloatBE(&f), StreamOk);
    EXPECT_EQ(f, 1.0f);
}

TEST(InputStream, FailedTypedReadsLeaveTheirOutputAlone)
{
    const uint8_t data[3] = {1, 2, 3};
    MemoryInputStream s;
    s.SetData(data, 3);
    uint32_t u32 = 0xDEADBEEF;
    // The output keeps its old value, but the three bytes are consumed all the same. A caller that
    // wants to retry with a smaller type has to seek back first.
    EXPECT_EQ(s.ReadU32LE(&u32), StreamEndOfData);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(s.Tell(), 3u);

    // Arrays behave differently from single values on a short read: the bytes land directly in the
    // caller's array, and the byte order is converted only after the whole read succeeded. The
    // value expected below is what bytes 1, 2, 3, 4 mean on a little-endian host.
    uint32_t values[2] = {0xDEADBEEF, 0xDEADBEEF};
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    s.SetData(six, 6);
    EXPECT_EQ(s.ReadU32ArrayBE(values, 2), StreamEndOfData);
    // The bytes came in file order and were not converted.
    EXPECT_EQ(values[0], 0x04030201u);

    uint32_t count = 0;
    s.SetData(six, 6);
    uint8_t out[8];
    EXPECT_EQ(s.Read(out, 8, &count), StreamEndOfData);
    EXPECT_EQ(count, 6u);
}

TEST(InputStream, ReadTextLineCases)
{
    struct Case {
        const char* name;
        std::string data;
        int max;
        std::vector<std::string> lines;  // then null
    };
    // The limit includes the terminating zero, so a limit of 3 takes "ab" and then "cd" from
    // "abcd". A line break is kept as a single LF, except when it is the last thing in the data.
    const Case cases[] = {
        {"CR LF is one LF", "ab\r\ncd", 64, {"ab\n", "cd"}},
        {"LF CR is one LF", "ab\n\rcd", 64, {"ab\n", "cd"}},
        {"lone CR stays in the line", "ab\rcd\nef", 64, {"ab\rcd\n", "ef"}},
        {"final CR is dropped", "ab\r", 64, {"ab"}},
        {"final LF is dropped", "ab\n", 64, {"ab"}},
        {"max bounds the line", "abcd", 3, {"ab", "cd"}},
        {"LF LF are two lines", "a\n\nb", 64, {"a\n", "\n", "b"}},
        {"CR CR stay in the line", "a\r\rb", 64, {"a\r\rb"}},
        {"max 1 stores an empty line", "abc", 1, {"", "", ""}},
        {"empty data", "", 64, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryInputStream s;
        s.SetData(c.data.data(), uint32_t(c.data.size()));
        char buffer[64];
        for (const std::string& expected : c.lines) {
            ASSERT_EQ(s.ReadTextLine(buffer, c.max), buffer);
            EXPECT_EQ(std::string(buffer), expected);
        }
        // With a limit of 1 there is room only for the terminator and calls keep giving empty
        // lines, so the null that marks the end is expected only for larger limits.
        if (c.max > 1) {
            EXPECT_EQ(s.ReadTextLine(buffer, c.max), nullptr);
        }
    }
    MemoryInputStream s;
    char buffer[4];
    // A limit of 0 leaves no room even for the terminator, so null is the answer.
    EXPECT_EQ(s.ReadTextLine(buffer, 0), nullptr);
}

TEST(MemoryOutputStream, FixedBufferRefusesAWriteThatDoesNotFit)
{
    uint8_t buffer[8];
    MemoryOutputStream s;
    s.SetBuffer(buffer, 8);
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(s.Write(data, 6), StreamOk);
    // 6 + 4 exceeds the 8 bytes of the buffer, and the write is refused as a whole: the two bytes
    // that would still fit are not stored, and size and position stay at 6.
    EXPECT_EQ(s.Write(data, 4), StreamBufferFull);
    EXPECT_EQ(s.GetSize(), 6u);
    EXPECT_EQ(s.Tell(), 6u);
}

TEST(MemoryOutputStream, GrowsInStepsOf512AndOverwritesAfterSeek)
{
    MemoryOutputStream s;
    std::vector<uint8_t> data = CountingBytes(513);
    EXPECT_EQ(s.Write(data.data(), 1), StreamOk);
    EXPECT_EQ(s.GetCapacity(), 512u);
    // The 513th byte no longer fits in 512, so the capacity moves on to the next step.
    EXPECT_EQ(s.Write(data.data() + 1, 512), StreamOk);
    EXPECT_EQ(s.GetCapacity(), 1024u);
    EXPECT_EQ(s.Seek(0, 0), 0u);
    const uint8_t two[2] = {0xAA, 0xBB};
    EXPECT_EQ(s.Write(two, 2), StreamOk);
    // Overwriting inside the data leaves the size alone; only writing past the end extends it.
    EXPECT_EQ(s.GetSize(), 513u);
    EXPECT_EQ(s.GetData()[0], 0xAA);
    EXPECT_EQ(s.GetData()[2], data[2]);
    // A seek past the end stops at the end, so no gap can form and the next write appends at 513.
    // WriteU32 stores the lowest byte first.
    EXPECT_EQ(s.Seek(10, 2), 513u);
    EXPECT_EQ(s.WriteU32(0x04030201), StreamOk);
    EXPECT_EQ(std::memcmp(s.GetData() + 513, "\x01\x02\x03\x04", 4), 0);
}

TEST(MemoryOutputStream, GrowthAtLeastDoublesSoThatAMegabyteByBytesCopiesRarely)
{
    MemoryOutputStream s;
    uint32_t growths = 0, capacity = 0;
    for (uint32_t i = 0; i < (1u << 20); ++i) {
        // Multiplying by 7 modulo 256 runs through all byte values before repeating, so misplaced
        // data is likely to differ from what is expected.
        const uint8_t b = uint8_t(i * 7);
        ASSERT_EQ(s.Write(&b, 1), StreamOk);
        if (s.GetCapacity() != capacity) {
            ++growths;
            capacity = s.GetCapacity();
            ASSERT_EQ(capacity % 512, 0u);
            // Bounds the spare room: the size is i + 1 here, so the capacity may be at most twice
            // that plus one step. At 513 bytes the limit is 1538, and 1024 passes.
            ASSERT_LE(capacity, 2 * (i + 1) + 512);
        }
    }
    // One first allocation of 512 and eleven doublings reach 1048576, which makes twelve changes
    // of capacity.
    EXPECT_LE(growths, 12u);
    EXPECT_EQ(s.GetSize(), 1u << 20);
    for (uint32_t i = 0; i < (1u << 20); i += 4099)
        ASSERT_EQ(s.GetData()[i], uint8_t(i * 7)) << i;
}

// Each test gets a new fixture, so the 200-byte input file is written again before every one, and
// the bytes member holds the expected contents to compare with.
class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes = CountingBytes(200);
        path = WriteScratchFile("input200.bin", bytes);
    }
    std::vector<uint8_t> bytes;
    std::string path;
};

TEST_F(FileStreamTest, OpenMissingFileCannotOpenForReading)
{
    FileInputStream s;
    EXPECT_EQ(s.Open(ScratchPath("missing.bin").c_str()), StreamCannotOpenRead);
    // A failed Open leaves the stream holding no handle.
    EXPECT_EQ(s.Detach(), kNoFile);
}

TEST_F(FileStreamTest, RegionBoundsPositionSeekAndReads)
{
    FileHandle file = OpenExistingFile(path.c_str(), kOpenRead);
    ASSERT_NE(file, kNoFile);
    {
        FileInputStream s;
        // The region covers file offsets 100 to 149, and the stream counts its positions from the
        // region's start.
        ASSERT_EQ(s.AttachRegion(file, 100, 50), StreamOk);
        EXPECT_EQ(s.Tell(), 0u);
        EXPECT_EQ(s.GetSize(), 50u);
        EXPECT_EQ(s.Seek(0, 2), 50u);
        EXPECT_EQ(s.Seek(-10, 0), 0u);
        uint8_t out[60] = {};
        // The file itself goes on for another 50 bytes after the region, so it is the region's end
        // that has to stop this read.
        EXPECT_EQ(s.ReadBlock(out, 60), StreamEndOfData);
        EXPECT_EQ(std::memcmp(out, bytes.data() + 100, 50), 0);
        EXPECT_EQ(s.Tell(), 50u);
        uint8_t b;
        EXPECT_EQ(s.ReadByte(&b), StreamEndOfData);

        EXPECT_EQ(s.Seek(10, 0), 10u);
        ASSERT_EQ(s.ReadByte(&b), StreamOk);
        EXPECT_EQ(b, bytes[110]);
        // Ten bytes in, twenty back: served by the file and clamped at the region start.
        EXPECT_EQ(s.Seek(-20, 1), 0u);
        ASSERT_EQ(s.ReadByte(&b), StreamOk);
        EXPECT_EQ(b, bytes[100]);
        // Detach leaves the file at the logical position.
        EXPECT_EQ(s.Detach(), file);
        // One byte was read after the seek to 0, so the handle has to stand at 100 + 1, however
        // far the stream had read ahead.
        EXPECT_EQ(TellFile(file), 101u);
    }
    // The stream did not own the handle.
    uint8_t b;
    EXPECT_EQ(ReadExact(file, &b, 1), StreamOk);
    EXPECT_EQ(b, bytes[101]);
    CloseFile(file);
}

TEST_F(FileStreamTest, AttachReadsFromTheCurrentPositionToTheEnd)
{
    FileHandle file = OpenExistingFile(path.c_str(), kOpenRead);
    ASSERT_NE(file, kNoFile);
    // The handle's position at the time of Attach becomes position 0 of the stream, which leaves
    // 200 - 150 = 50 bytes.
    SeekFileFromStart(file, 150);
    FileInputStream s;
    ASSERT_EQ(s.Attach(file), StreamOk);
    EXPECT_EQ(s.Tell(), 0u);
    EXPECT_EQ(s.GetSize(), 50u);
    uint8_t b;
    ASSERT_EQ(s.ReadByte(&b), StreamOk);
    EXPECT_EQ(b, bytes[150]);
    EXPECT_EQ(s.Seek(0, 2), 50u);
    // The stream lives until the end of the test, so it has to let go of the handle before the
    // handle is closed.
    s.Detach();
    CloseFile(file);
}

TEST_F(FileStreamTest, SmallSeeksAreServedInTheBuffer)
{
    FileInputStream s;
    ASSERT_EQ(s.Open(path.c_str()), StreamOk);
    uint8_t b;
    ASSERT_EQ(s.ReadByte(&b), StreamOk);
    EXPECT_EQ(s.Seek(-1, 1), 0u);
    ASSERT_EQ(s.ReadByte(&b), StreamOk);
    EXPECT_EQ(b, bytes[0]);
    // One byte has been read, so five further on is 6.
    EXPECT_EQ(s.Seek(5, 1), 6u);
    ASSERT_EQ(s.ReadByte(&b), StreamOk);
    EXPECT_EQ(b, bytes[6]);
    // The position is 7 here; the next seeks go beyond both ends and are cut to 0 and 200.
    EXPECT_EQ(s.Seek(-300, 1), 0u);
    EXPECT_EQ(s.Seek(300, 0), 200u);
    EXPECT_EQ(s.Seek(-1, 2), 199u);
    ASSERT_EQ(s.ReadByte(&b), StreamOk);
    EXPECT_EQ(b, bytes[199]);
}

TEST(FileInputStream, LargeReadsDeliverTheDataInOrderWhateverWasBuffered)
{
    const std::vector<uint8_t> bytes = CountingBytes(100000);
    const std::string path = WriteScratchFile("input100k.bin", bytes);
    // Reads of assorted sizes, starting at assorted offsets into the buffer.
    const uint32_t sizes[] = {1, 3, 40000, 16384, 16383, 16385, 7, 32768, 100};
    for (uint32_t first : {0u, 1u, 16000u, 16383u}) {
        SCOPED_TRACE(first);
        FileInputStream s;
        ASSERT_EQ(s.Open(path.c_str()), StreamOk);
        std::vector<uint8_t> out(first);
        // With first equal to 0 this is also an empty read, which has to succeed.
        ASSERT_EQ(s.ReadBlock(out.data(), first), StreamOk);
        uint32_t at = first;
        for (uint32_t n : sizes) {
            // The sizes add up to more than the file, so each round runs into the end. Starting at
            // 0, the read of 32768 finds only 10837 bytes left, and the read of 100 after it finds
            // none and must still report the end.
            uint32_t want = std::min<uint32_t>(n, uint32_t(bytes.size()) - at);
            std::vector<uint8_t> got(n);
            uint32_t status = s.ReadBlock(got.data(), n);
            EXPECT_EQ(status, want == n ? StreamOk : StreamEndOfData) << "read of " << n;
            ASSERT_EQ(std::memcmp(got.data(), bytes.data() + at, want), 0) << "read of " << n;
            at += want;
            EXPECT_EQ(s.Tell(), at);
        }
    }
}

TEST(FileInputStream, AllocAndReadCopiesAndFailsPastTheEnd)
{
    const std::vector<uint8_t> bytes = CountingBytes(64);
    const std::string path = WriteScratchFile("input64.bin", bytes);
    FileInputStream s;
    ASSERT_EQ(s.Open(path.c_str()), StreamOk);
    // For a file the block is a copy, so it is compared by content and goes back through FreeBlock
    // of the same stream. Four bytes then remain, too few for the request for ten.
    void* block = s.AllocAndRead(60);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, bytes.data(), 60), 0);
    s.FreeBlock(block);
    EXPECT_EQ(s.AllocAndRead(10), nullptr);
}

TEST(FileOutputStream, BufferedWritesAndSeekBeforeTheEnd)
{
    // Shared for reading, so that the test can look at the file meanwhile.
    const std::string path = WriteScratchFile("output.bin", {});
    FileHandle file = OpenExistingFile(path.c_str(), kOpenReadWrite | kShareReadWrite);
    ASSERT_NE(file, kNoFile);
    FileOutputStream s;
    // The second argument is the buffer size in bytes, kept tiny so that ten bytes fill it more
    // than once.
    ASSERT_EQ(s.AttachHandle(file, 4), StreamOk);
    const std::vector<uint8_t> data = CountingBytes(10);
    EXPECT_EQ(s.Write(data.data(), 10), StreamOk);
    // Two whole buffers went to the file, two bytes wait.
    EXPECT_EQ(ReadScratchFile(path).size(), 8u);
    // Position and size include the two bytes still waiting in the buffer.
    EXPECT_EQ(s.Tell(), 10u);
    EXPECT_EQ(s.GetSize(), 10u);
    // Seeking before the end writes the buffer out first; later writes go to the file.
    EXPECT_EQ(s.Seek(0, 0), 0u);
    EXPECT_EQ(ReadScratchFile(path).size(), 10u);
    const uint8_t head[2] = {0xAA, 0xBB};
    EXPECT_EQ(s.Write(head, 2), StreamOk);
    EXPECT_EQ(ReadScratchFile(path)[1], 0xBB);
    EXPECT_EQ(s.Tell(), 2u);
    // Back at the end the buffer is used again.
    EXPECT_EQ(s.Seek(0, 2), 10u);
    EXPECT_EQ(s.Write(head, 2), StreamOk);
    // These two bytes wait in the buffer until Close, so the file still has its ten.
    EXPECT_EQ(ReadScratchFile(path).size(), 10u);
    EXPECT_EQ(s.Close(), StreamOk);
    CloseFile(file);
    std::vector<uint8_t> expected = data;
    expected[0] = 0xAA;
    expected[1] = 0xBB;
    expected.push_back(0xAA);
    expected.push_back(0xBB);
    EXPECT_EQ(ReadScratchFile(path), expected);
}

TEST(FileOutputStream, UnbufferedStreamWritesThrough)
{
    const std::string path = ScratchPath("output0.bin");
    FileOutputStream s;
    ASSERT_EQ(s.Create(path.c_str(), 0), StreamOk);
    EXPECT_EQ(s.WriteU32(0x04030201), StreamOk);
    EXPECT_EQ(s.GetSize(), 4u);
    EXPECT_EQ(s.Close(), StreamOk);
    // The extra parentheses keep the preprocessor from taking the commas in the braces as
    // separators of macro arguments.
    EXPECT_EQ(ReadScratchFile(path), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(FileOutputStream, CloseReportsTheFailureOfTheLastFlush)
{
    // A handle opened for reading refuses writes: the buffered bytes fail at Close.
    const std::string path = WriteScratchFile("readonly.bin", {1, 2, 3});
    FileHandle file = OpenExistingFile(path.c_str(), kOpenRead);
    ASSERT_NE(file, kNoFile);
    {
        FileOutputStream s;
        ASSERT_EQ(s.AttachHandle(file, 16), StreamOk);
        // Three bytes fit in the buffer of 16, so Write succeeds without touching the file. A
        // caller that ignores the status of Close would miss the loss.
        EXPECT_EQ(s.Write("abc", 3), StreamOk);
        EXPECT_EQ(s.Close(), StreamWriteError);
    }
    {
        // A failed flush forced by Seek leaves the stream in place and is reported later.
        FileOutputStream s;
        ASSERT_EQ(s.AttachHandle(file, 16), StreamOk);
        EXPECT_EQ(s.Write("abc", 3), StreamOk);
        // Seek returns a position and no status, so the caller learns of the failure only from a
        // later call such as Flush.
        EXPECT_EQ(s.Seek(0, 0), s.Tell());
        EXPECT_NE(s.Flush(), StreamOk);
    }
    CloseFile(file);
    EXPECT_EQ(ReadScratchFile(path), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(FileOutputStream, CreateInAMissingFolderCannotOpenForWriting)
{
    FileOutputStream s;
    EXPECT_EQ(s.Create(ScratchPath("no/such/folder.bin").c_str(), 16), StreamCannotOpenWrite);
    // Without a file even a single byte is refused, although it would fit in the requested buffer.
    // Close then has nothing to write out and succeeds.
    EXPECT_EQ(s.Write("a", 1), StreamWriteError);
    EXPECT_EQ(s.Close(), StreamOk);
}

#if !defined(_WIN32)
TEST(FileOutputStream, FullDiskIsReportedAsDiskFull)
{
    FileOutputStream s;
    // On Linux this device can be opened, but writes to it fail for lack of space. With a buffer
    // size of 0 the bytes go out at once, so Write itself returns the error instead of leaving it
    // to Close.
    if (s.Create("/dev/full", 0) != StreamOk)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(s.Write("abcd", 4), StreamDiskFull);
}
#endif
