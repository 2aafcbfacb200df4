// The write side of the buffered sound stream: random-access writes into the read buffer and
// their write-back against a byte-array model, sequential writes through the write buffer,
// failing raw writes, and bit access.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "media/SoundReadStream.h"

namespace {

// A stream over memory whose raw side takes at most Budget bytes of writes.
class MemoryStream final : public SoundReadStream {
public:
  // A negative budget means unlimited writes. Only a random-access stream is told the size of its
  // initial data; a sequential one starts with a length of 0.
  MemoryStream(std::vector<uint8_t> data, bool randomAccess, int64_t budget = -1)
      : Data(std::move(data)), Budget(budget) {
    InitState(kModeReadable | kModeWritable | (randomAccess ? kModeRandomAccess : 0), 0,
              randomAccess ? static_cast<int64_t>(Data.size()) : 0);
  }
  // Detaching happens here because the raw overrides of this class can no longer be reached once
  // its destructor has finished.
  ~MemoryStream() override { Detach(); }
  int32_t Close() override {
    Reset();
    return 0;
  }
  int64_t ReadRaw(void* buffer, int64_t count) override {
    // The count is cut to what is left, giving 0 at the end. The seek and write below keep m_at
    // within Data, so the difference does not go negative.
    int64_t n = std::clamp<int64_t>(static_cast<int64_t>(Data.size()) - m_at, 0, count);
    std::memcpy(buffer, Data.data() + m_at, static_cast<size_t>(n));
    m_at += n;
    return n;
  }
  // Reads as ReadRaw does and then puts the raw position back.
  int64_t PeekRaw(void* buffer, int64_t count) override {
    int64_t at = m_at;
    int64_t n = ReadRaw(buffer, count);
    m_at = at;
    return n;
  }
  int64_t WriteRaw(const void* buffer, int64_t count) override {
    // Takes what the budget still allows, so a write can be partial: with 5 left, a write of 8
    // stores 5 bytes and later ones store none. A negative budget is never reduced.
    int64_t n = Budget < 0 ? count : std::min(count, Budget);
    if (Budget >= 0) Budget -= n;
    if (m_at + n > static_cast<int64_t>(Data.size())) Data.resize(static_cast<size_t>(m_at + n));
    std::memcpy(Data.data() + m_at, buffer, static_cast<size_t>(n));
    m_at += n;
    return n;
  }
  int64_t SeekRaw(int64_t position) override {
    // A position past the end stops at the end, so a later write leaves no gap.
    m_at = std::min<int64_t>(position, static_cast<int64_t>(Data.size()));
    return m_at;
  }

  std::vector<uint8_t> Data;
  int64_t Budget;

private:
  // Position of the raw side. It can differ from the stream's own position while data sits in a
  // buffer.
  int64_t m_at = 0;
};

} // namespace

// Applies the same random operations to the stream and to a plain vector with a position. Seeds
// are fixed and traced, so a failure can be repeated. Lengths of up to 40 bytes run within, across
// and far beyond the smaller buffers, and size 0 is included.
TEST(SoundStreamWrite, RandomAccessAgainstAModel) {
  for (int64_t bufferSize : {0, 3, 8, 16, 64}) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(testing::Message() << "buffer " << bufferSize << " seed " << seed);
      std::mt19937 random(seed);
      std::vector<uint8_t> model(static_cast<size_t>(random() % 100));
      for (uint8_t& b : model) b = static_cast<uint8_t>(random());
      MemoryStream stream(model, true);
      ASSERT_EQ(stream.Control(18, nullptr, bufferSize), 1);
      size_t at = 0;
      for (int op = 0; op < 200; ++op) {
        size_t n = random() % 40 + 1;
        switch (random() % 5) {
        case 0: { // read
          std::vector<uint8_t> got(n);
          // Reads and peeks come up short at the end; at never exceeds the model's size, so the
          // subtraction cannot wrap.
          size_t expected = std::min(n, model.size() - at);
          ASSERT_EQ(stream.Read(got.data(), static_cast<int64_t>(n)), static_cast<int64_t>(expected));
          ASSERT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(expected),
                                 model.begin() + static_cast<std::ptrdiff_t>(at)));
          at += expected;
          break;
        }
        case 1: { // write
          std::vector<uint8_t> bytes(n);
          for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
          ASSERT_EQ(stream.Write(bytes.data(), static_cast<int64_t>(n)), static_cast<int64_t>(n));
          if (at + n > model.size()) model.resize(at + n);
          std::copy(bytes.begin(), bytes.end(), model.begin() + static_cast<std::ptrdiff_t>(at));
          at += n;
          break;
        }
        case 2: { // seek
          // Targets reach up to 9 bytes past the end, where the stream must stop at its length.
          size_t target = random() % (model.size() + 10);
          at = std::min(target, model.size());
          ASSERT_EQ(stream.Seek(static_cast<int64_t>(target)), static_cast<int64_t>(at));
          break;
        }
        case 3: // write-back
          // Any of the three write-back codes may come up. None may change the contents, the
          // length or the position, so the model is left alone.
          ASSERT_EQ(stream.Control(29 + static_cast<int>(random() % 3), nullptr, 0), 1);
          break;
        case 4: { // peek
          std::vector<uint8_t> got(n);
          size_t expected = std::min(n, model.size() - at);
          ASSERT_EQ(stream.Peek(got.data(), static_cast<int64_t>(n)), static_cast<int64_t>(expected));
          ASSERT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(expected),
                                 model.begin() + static_cast<std::ptrdiff_t>(at)));
          break;
        }
        }
        // Position (0) and length (4) are compared after each operation, so they must already
        // count bytes that are still only in the buffer.
        ASSERT_EQ(stream.Control(0, nullptr, 0), static_cast<int64_t>(at));
        ASSERT_EQ(stream.Control(4, nullptr, 0), static_cast<int64_t>(model.size()));
      }
      // Buffered changes may not have reached Data yet; the reset writes them out before the
      // comparison.
      stream.Reset();
      EXPECT_EQ(stream.Data, model);
      EXPECT_EQ(stream.Control(11, nullptr, 0), 0);
    }
  }
}

TEST(SoundStreamWrite, SequentialWritesGatherInTheWriteBuffer) {
  MemoryStream stream({}, false);
  ASSERT_EQ(stream.Control(18, nullptr, 16), 1);
  EXPECT_EQ(stream.Control(19, nullptr, 0), 16);
  std::vector<uint8_t> expected;
  for (int i = 0; i < 10; ++i) {
    // Pieces grow from 1 to 28 bytes, so some fit into the 16-byte buffer and later ones are
    // larger than it.
    std::vector<uint8_t> piece(static_cast<size_t>(i * 3 + 1), static_cast<uint8_t>(i));
    ASSERT_EQ(stream.Write(piece.data(), static_cast<int64_t>(piece.size())), static_cast<int64_t>(piece.size()));
    expected.insert(expected.end(), piece.begin(), piece.end());
    EXPECT_LE(expected.size() - stream.Data.size(), 16u) << "at most a buffer is held back";
  }
  // Code 1 counts the bytes accepted, including those held back. Code 44 then has to bring them
  // out before Data is complete.
  EXPECT_EQ(stream.Control(1, nullptr, 0), static_cast<int64_t>(expected.size()));
  EXPECT_EQ(stream.Control(44, nullptr, 0), 1);
  EXPECT_EQ(stream.Data, expected);
  EXPECT_EQ(stream.Control(3, nullptr, 0), 0);
  EXPECT_EQ(stream.Control(43, nullptr, 0), 1);
  EXPECT_EQ(stream.Write("x", 1), 0) << "the write side is closed";
  EXPECT_EQ(stream.Control(3, nullptr, 0), 1);
}

TEST(SoundStreamWrite, FailingRawWritesSetTheFlagAndCutTheLength) {
  {
    MemoryStream stream({}, false, 20);
    ASSERT_EQ(stream.Control(18, nullptr, 16), 1);
    std::vector<uint8_t> bytes(50, 7);
    int64_t accepted = 0;
    // The buffer takes bytes until it has to be written out; once the 20 bytes of budget are used
    // up, writes come back short.
    for (int i = 0; i < 5; ++i) accepted += stream.Write(bytes.data() + i * 10, 10);
    EXPECT_LT(accepted, 50);
    EXPECT_EQ(stream.Control(11, nullptr, 0), 1);
    EXPECT_EQ(stream.Control(34, nullptr, 0), 1) << "dropped without writing";
    EXPECT_EQ(stream.Data.size(), 20u);
    // The failure flag stays set through the drop and is cleared only by this call.
    EXPECT_EQ(stream.Control(12, nullptr, 0), 1);
    EXPECT_EQ(stream.Control(11, nullptr, 0), 0);
  }
  {
    MemoryStream stream({}, false, 5);
    ASSERT_EQ(stream.Control(18, nullptr, 16), 1);
    // Ten bytes fit into the buffer of 16, so the write succeeds in full although the raw side
    // would take only five.
    ASSERT_EQ(stream.Write("abcdefghij", 10), 10);
    EXPECT_EQ(stream.Control(32, nullptr, 0), 0) << "kept";
    EXPECT_EQ(stream.Control(1, nullptr, 0), 10);
    // "abcde" went out with the first attempt. This budget lets "fg" follow, after which code 33
    // gives up "hij" and the length falls from 10 to 7.
    stream.Budget = 2;
    EXPECT_EQ(stream.Control(33, nullptr, 0), 0) << "dropped";
    EXPECT_EQ(stream.Control(1, nullptr, 0), 7) << "cut to what was written";
    EXPECT_EQ(std::string(stream.Data.begin(), stream.Data.end()), "abcdefg");
  }
  {
    MemoryStream stream({}, true, 5);
    ASSERT_EQ(stream.Control(18, nullptr, 8), 1);
    ASSERT_EQ(stream.Write("abcdefgh", 8), 8);
    EXPECT_EQ(stream.Control(4, nullptr, 0), 8);
    // The write-back stores five of the eight bytes. The length is then cut to 5, and the
    // position, which was at 8, moves back with it.
    EXPECT_EQ(stream.Control(30, nullptr, 0), 0);
    EXPECT_EQ(stream.Control(4, nullptr, 0), 5);
    EXPECT_EQ(stream.Control(0, nullptr, 0), 5);
    EXPECT_EQ(stream.Control(11, nullptr, 0), 1);
  }
}

TEST(SoundStreamWrite, WriteBitsInBothOrders) {
  // With the low bit first, 101 fills bits 0 to 2 and 11 bits 3 and 4, giving 0x1D. With the high
  // bit first the same bits read 10111 from the top, giving 0xB8. Padding with ones sets the three
  // unused bits instead: 0xFD and 0xBF.
  struct Case {
    bool msbFirst, padOnes;
    std::vector<std::pair<uint32_t, int>> bits;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {false, false, {{0b101, 3}, {0b11, 2}}, {0x1D}},
      {true, false, {{0b101, 3}, {0b11, 2}}, {0xB8}},
      {true, true, {{0b101, 3}, {0b11, 2}}, {0xBF}},
      {false, true, {{0b101, 3}, {0b11, 2}}, {0xFD}},
      {true, false, {{0xABC, 12}}, {0xAB, 0xC0}},
      {false, false, {{0xABC, 12}}, {0xBC, 0x0A}},
      {true, false, {{0x12345678, 32}}, {0x12, 0x34, 0x56, 0x78}},
      {false, false, {{0x12345678, 32}}, {0x78, 0x56, 0x34, 0x12}},
  };
  for (const Case& c : cases) {
    MemoryStream stream({}, false);
    EXPECT_EQ(stream.Control(25, nullptr, c.msbFirst), 0);
    EXPECT_EQ(stream.Control(26, nullptr, 0), c.msbFirst);
    stream.Control(27, nullptr, c.padOnes);
    for (auto [value, n] : c.bits) stream.WriteBits(value, n);
    // Completes the last byte with the padding and passes it on, as Data is compared without a
    // reset.
    EXPECT_EQ(stream.FlushBits(), 1);
    EXPECT_EQ(stream.Data, c.bytes) << c.msbFirst << c.padOnes << c.bits.size();
  }
}

TEST(SoundStreamWrite, RandomAccessBitsMergeIntoTheBytes) {
  {
    MemoryStream stream({0xFF, 0xFF}, true);
    EXPECT_EQ(stream.Control(23, nullptr, 1), 0);
    EXPECT_EQ(stream.Control(24, nullptr, 0), 1);
    // The three bits replace only the top of 0xFF, which becomes 0x5F; the other five keep their
    // old values.
    stream.WriteBits(0b010, 3);
    EXPECT_EQ(stream.Control(0, nullptr, 0), 0) << "inside the first byte";
    // In random access the flush moves on to the next byte without padding, so the single 0 bit
    // that follows clears the top of the second byte: 0x7F.
    stream.FlushBits();
    stream.WriteBits(0, 1);
    stream.Reset();
    EXPECT_EQ(stream.Data, (std::vector<uint8_t>{0x5F, 0x7F}));
  }
  {
    MemoryStream stream({0, 0}, true);
    ASSERT_EQ(stream.Control(18, nullptr, 4), 1);
    stream.WriteBits(0b11, 2);
    stream.WriteBits(0b1, 1);
    // Without a call for the order, bits fill from the low end, so the first byte becomes 0x07.
    // Skipping 6 more leads to bit 9, which is bit 1 of the second byte, hence 0x02.
    stream.SkipBits(6);
    stream.WriteBits(1, 1);
    stream.AlignToByte();
    EXPECT_EQ(stream.Control(0, nullptr, 0), 2);
    stream.Reset();
    EXPECT_EQ(stream.Data, (std::vector<uint8_t>{0x07, 0x02}));
  }
}

TEST(SoundStreamWrite, SequentialBitsSkipWholeBytesByReading) {
  MemoryStream stream({0xAA, 0xBB, 0xCC, 0xDD}, false);
  // Twelve bits are one whole byte and half of the next. Aligning drops the other half, so the
  // next byte read is the third.
  stream.SkipBits(12);
  stream.AlignToByte();
  EXPECT_EQ(stream.ReadByte(), 0xCC);
  EXPECT_EQ(stream.Control(42, nullptr, 0), 1);
  uint8_t byte = 0;
  EXPECT_EQ(stream.Read(&byte, 1), 0) << "the read side is closed";
}
