// The buffered sound stream: short reads and the fill byte, buffered seeks, skipping reads and
// the mirror stream, and detaching.
#include <gtest/gtest.h>

#include <cstring>

#include "core/MemoryInputStream.h"
#include "media/SoundInputAdapter.h"
#include "media/SoundReadStream.h"

namespace {

// A random-access stream over memory that counts its raw reads.
class CountingStream final : public SoundReadStream {
public:
  explicit CountingStream(std::vector<uint8_t> data) : m_data(std::move(data)) {
    // The length comes from m_data because the parameter has already been moved from.
    InitState(kModeReadable | kModeRandomAccess, 0, static_cast<int64_t>(m_data.size()));
  }
  // Detach runs here and not in the base destructor, where virtual calls would no longer reach
  // this class's overrides.
  ~CountingStream() override { Detach(); }
  int64_t ReadRaw(void* buffer, int64_t count) override {
    ++RawReads;
    // The count is cut to what is left and is 0 at the end: at position 96 of 100, a request for
    // 32 gives 4.
    int64_t n = std::clamp<int64_t>(static_cast<int64_t>(m_data.size()) - m_at, 0, count);
    std::memcpy(buffer, m_data.data() + m_at, static_cast<size_t>(n));
    m_at += n;
    return n;
  }
  int64_t SeekRaw(int64_t position) override {
    m_at = position;
    return position;
  }
  int RawReads = 0;

private:
  std::vector<uint8_t> m_data;
  int64_t m_at = 0;
};

// A writable stream that keeps what it is given.
class Sink final : public SoundReadStream {
public:
  Sink() { InitState(kModeWritable, 0, 0); }
  ~Sink() override { Detach(); }
  int64_t WriteRaw(const void* buffer, int64_t count) override {
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    Bytes.insert(Bytes.end(), p, p + count);
    return count;
  }
  std::vector<uint8_t> Bytes;
};

// Each byte holds its index modulo 256, so a value read back tells its position.
std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i);
  return v;
}

} // namespace

TEST(SoundReadStream, ShortReadSetsTheFlagAndFillsTheRest) {
  std::vector<uint8_t> data = Counting(10);
  MemoryInputStream input;
  input.SetData(data.data(), 10);
  SoundInputAdapter adapter;
  ASSERT_EQ(adapter.Attach(&input), 0);
  // From 6 only four of the ten bytes are left, so the read for ten comes up short.
  ASSERT_EQ(adapter.Seek(6), 6);
  EXPECT_EQ(adapter.Control(21, nullptr, 0x80), -1);
  uint8_t buffer[10];
  // A pattern unlike the data and the fill byte shows that the read wrote all ten bytes, though it
  // returns 4.
  std::memset(buffer, 0x11, sizeof buffer);
  EXPECT_EQ(adapter.Read(buffer, 10), 4);
  EXPECT_EQ(adapter.Control(9, nullptr, 0), 1);
  // Code 9 only reads the short-read flag, while code 10 reads and clears it, so the second call
  // gives 0.
  EXPECT_EQ(adapter.Control(10, nullptr, 0), 1);
  EXPECT_EQ(adapter.Control(10, nullptr, 0), 0);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{6, 7, 8, 9}));
  for (int i = 4; i < 10; ++i) EXPECT_EQ(buffer[i], 0x80) << i;
  EXPECT_EQ(adapter.Control(49, nullptr, 0), 1);
}

TEST(SoundReadStream, SeekInsideTheBufferCostsNoRawRead) {
  CountingStream s(Counting(100));
  ASSERT_EQ(s.Control(15, nullptr, 32), 1);
  uint8_t b[8];
  ASSERT_EQ(s.Read(b, 4), 4);
  // Counted after the first read, which has to fill the buffer. With a buffer of 32, positions 20
  // to 23 and then 2 are all served from it, forwards and backwards.
  int reads = s.RawReads;
  EXPECT_EQ(s.Seek(20), 20);
  EXPECT_EQ(s.Read(b, 4), 4);
  EXPECT_EQ(b[0], 20);
  EXPECT_EQ(s.Seek(2), 2);
  EXPECT_EQ(s.ReadByte(), 2);
  EXPECT_EQ(s.RawReads, reads);
  EXPECT_EQ(s.Seek(500), 100); // stops at the length
  EXPECT_EQ(s.Seek(-5), 0);
}

TEST(SoundReadStream, SkippingReadStillFeedsTheMirror) {
  CountingStream s(Counting(300));
  Sink mirror;
  s.Control(51, &mirror, 0);
  // A null buffer means the bytes are passed over, yet they must still be read so that the mirror
  // gets them. 260 goes past 256, so the last byte has wrapped to 3.
  EXPECT_EQ(s.Read(nullptr, 260), 260);
  ASSERT_EQ(mirror.Bytes.size(), 260u);
  EXPECT_EQ(mirror.Bytes[259], 259 & 0xFF);
  EXPECT_EQ(s.Control(0, nullptr, 0), 260);
}

// A stream that was never attached accepts Detach and Read, and both return 0 instead of failing.
TEST(SoundReadStream, DetachOnAClosedStreamDoesNothing) {
  SoundInputAdapter adapter;
  EXPECT_EQ(adapter.Detach(), 0);
  EXPECT_EQ(adapter.GetMode(), 0u);
  uint8_t b;
  EXPECT_EQ(adapter.Read(&b, 1), 0);
}
