// WAVE, AIFF and MS-ADPCM files, the WAVE writer and the sound sources with their conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "core/MemoryInputStream.h"
#include "core/MemoryOutputStream.h"
#include "core/StreamStatus.h"
#include "media/AiffFile.h"
#include "media/SoundSource.h"
#include "media/WaveFile.h"
#include "tests/media/MediaFixtures.h"

namespace {

// Stores the low byte first and drops whatever lies above 16 bits, so 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& v, uint32_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)}); }
void Put32(std::vector<uint8_t>& v, uint32_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)}); }
// AIFF stores its numbers with the high byte first, so sizes, counts and offsets of those files go
// through here.
void Put32BE(std::vector<uint8_t>& v, uint32_t x) { v.insert(v.end(), {uint8_t(x >> 24), uint8_t(x >> 16), uint8_t(x >> 8), uint8_t(x)}); }
// Copies exactly four characters and no terminator, so a shorter id needs its blanks written out,
// as in "fmt ".
void PutId(std::vector<uint8_t>& v, const char* id) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(id[i]));
}

// A chunk with its pad byte after an odd size.
void Chunk(std::vector<uint8_t>& v, const char* id, const std::vector<uint8_t>& data, bool bigEndian = false) {
  PutId(v, id);
  // The size field holds the unpadded size: a LIST of 7 bytes states 7 although 8 bytes follow it.
  // Put32BE is for AIFF chunks.
  bigEndian ? Put32BE(v, static_cast<uint32_t>(data.size())) : Put32(v, static_cast<uint32_t>(data.size()));
  v.insert(v.end(), data.begin(), data.end());
  if (data.size() & 1) v.push_back(0);
}

// Builds the 16-byte format record without an extra-size field. Byte rate and block size are
// derived from the other values: 8000 Hz stereo at 16 bits gives 32000 bytes per second and blocks
// of 4 bytes.
std::vector<uint8_t> FmtPcm(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  std::vector<uint8_t> f;
  Put16(f, tag);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * channels * bits / 8);
  Put16(f, static_cast<uint16_t>(channels * bits / 8));
  Put16(f, bits);
  return f;
}

std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks) {
  std::vector<uint8_t> v;
  PutId(v, "RIFF");
  // The RIFF size leaves out its own id and size field but counts the "WAVE" id, hence the 4 on
  // top of the chunks.
  Put32(v, static_cast<uint32_t>(chunks.size() + 4));
  PutId(v, "WAVE");
  v.insert(v.end(), chunks.begin(), chunks.end());
  return v;
}

std::vector<uint8_t> Samples16(std::initializer_list<int> values) {
  std::vector<uint8_t> v;
  // The cast keeps the two's complement pattern, so -2 is stored as FE FF.
  for (int x : values) Put16(v, static_cast<uint16_t>(x));
  return v;
}

// MS-ADPCM format chunk: mono or stereo, with the standard seven coefficient pairs.
std::vector<uint8_t> FmtAdpcm(uint16_t channels, uint16_t blockAlign, uint16_t samplesPerBlock, uint16_t pairs = 7) {
  static const int kCoef[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  std::vector<uint8_t> f;
  Put16(f, 2);
  Put16(f, channels);
  Put32(f, 8000);
  Put32(f, 4096);
  Put16(f, blockAlign);
  Put16(f, 4);
  // The extra size covers the two 16-bit fields that follow and 4 bytes for each pair, 32 for
  // seven pairs. It follows the pairs argument, so a record claiming more pairs than it holds has
  // to be patched afterwards.
  Put16(f, static_cast<uint16_t>(4 + 4 * pairs));
  Put16(f, samplesPerBlock);
  Put16(f, pairs);
  for (int i = 0; i < pairs; ++i) {
    Put16(f, static_cast<uint16_t>(kCoef[i % 7][0]));
    Put16(f, static_cast<uint16_t>(kCoef[i % 7][1]));
  }
  return f;
}

// One mono MS-ADPCM block: predictor, delta 16, samples 100 and 50, then codes.
std::vector<uint8_t> AdpcmBlock(uint16_t size, uint8_t predictor) {
  // The predictor byte and the three 16-bit values make a 7-byte header. A mono block of 256 bytes
  // then has 249 code bytes of two 4-bit codes each, which with the two header samples gives 500
  // samples.
  std::vector<uint8_t> b = {predictor};
  Put16(b, 16);
  Put16(b, 100);
  Put16(b, 50);
  // Varied code bytes, wrapping at 8 bits, let a block decoded from the wrong place show up as
  // different samples.
  for (size_t i = 0; b.size() < size; ++i) b.push_back(static_cast<uint8_t>(0x17 + i * 13));
  return b;
}

// Opens a file image held in memory. The order of the members matters: Input is given a pointer
// into Bytes and Ref a pointer to Input, and as members are destroyed in reverse order, Ref goes
// first. For the same reason an object should not be copied, since the copy's pointers could still
// lead into the first one.
struct OpenedSource {
  std::vector<uint8_t> Bytes;
  MemoryInputStream Input;
  SoundSourceRef Ref;
  int Code;
  explicit OpenedSource(std::vector<uint8_t> bytes) : Bytes(std::move(bytes)) {
    Input.SetData(Bytes.data(), static_cast<uint32_t>(Bytes.size()));
    Code = Ref.Open(&Input);
  }
  // Reads from the current position with a single call and trims the buffer to the count
  // delivered. Sounds here must stay within 1 MiB, or the result is cut. The status is dropped, so
  // callers judge by the bytes alone.
  std::vector<uint8_t> ReadAll() {
    std::vector<uint8_t> out(1 << 20);
    uint32_t got = 0;
    Ref.Read(out.data(), static_cast<uint32_t>(out.size()), &got);
    out.resize(got);
    return out;
  }
};

} // namespace

TEST(WaveFile, WriterProducesTheFortyFourByteHeader) {
  std::vector<uint8_t> data = Samples16({1, -2, 3, -4, 5, -6});
  std::vector<uint8_t> chunks;
  Chunk(chunks, "fmt ", FmtPcm(1, 2, 8000, 16));
  Chunk(chunks, "data", data);
  OpenedSource s(Riff(chunks));
  ASSERT_EQ(s.Code, 0);
  EXPECT_EQ(s.Ref.GetWaveFileSize(), data.size() + 44);
  // The source is put back to its start so that the writer copies all the samples.
  s.Ref.Rewind();
  MemoryOutputStream out;
  ASSERT_EQ(WriteWaveFile(&out, &s.Ref), 1);
  ASSERT_EQ(out.GetSize(), data.size() + 44);
  std::vector<uint8_t> expected;
  PutId(expected, "RIFF");
  // 36 is the "WAVE" id (4), the whole format chunk (8 + 16) and the header of the data chunk (8).
  // With the RIFF id and size before it, that makes the 44 bytes checked above.
  Put32(expected, static_cast<uint32_t>(data.size() + 36));
  PutId(expected, "WAVE");
  Chunk(expected, "fmt ", FmtPcm(1, 2, 8000, 16));
  Chunk(expected, "data", data);
  EXPECT_EQ(std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize()), expected);
}

TEST(WaveFile, ChunksAreWalkedWithTheirPadBytes) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Leading; // chunk bytes before "fmt "
    size_t FmtSize;
  };
  std::vector<uint8_t> oddList, evenList;
  // Seven bytes of data are followed by a pad byte. A walk that moves on by the stated size alone
  // would land on the pad and miss "fmt ".
  Chunk(oddList, "LIST", std::vector<uint8_t>(7, 'a'));
  Chunk(evenList, "LIST", std::vector<uint8_t>(8, 'a'));
  for (const Case& c : {Case{"odd LIST", oddList, 16}, Case{"even LIST", evenList, 16}, Case{"fmt of 18", {}, 18}}) {
    std::vector<uint8_t> chunks = c.Leading;
    std::vector<uint8_t> fmt = FmtPcm(1, 1, 11025, 16);
    // Growing the record to 18 bytes appends an extra-size field of 0. The 16-byte record has no
    // such field, and the source must still report an extra size of 0 for it.
    fmt.resize(c.FmtSize, 0);
    Chunk(chunks, "fmt ", fmt);
    Chunk(chunks, "data", Samples16({7, 8, 9}));
    OpenedSource s(Riff(chunks));
    ASSERT_EQ(s.Code, 0) << c.Name;
    EXPECT_EQ(s.Ref.GetFormat().SamplesPerSec, 11025u) << c.Name;
    EXPECT_EQ(s.Ref.GetFormat().ExtraSize, 0u) << c.Name;
    EXPECT_EQ(s.ReadAll(), Samples16({7, 8, 9})) << c.Name;
  }
}

TEST(WaveFile, MsAdpcmBlockDecodesToItsSamples) {
  std::vector<uint8_t> record;
  std::vector<uint8_t> fmt = FmtAdpcm(1, 256, 500);
  record.assign(fmt.begin(), fmt.end());
  MsAdpcmFormat format;
  ASSERT_TRUE(GetMsAdpcmFormat(record, &format));
  std::vector<uint8_t> block = AdpcmBlock(256, 1);
  std::vector<uint8_t> out(4096);
  // The 500 samples of the block take two bytes each at 16 bits, hence 1000 bytes.
  ASSERT_EQ(DecodeMsAdpcm(format, block.data(), 256, 16, out.data(), 4096), 1000u);
  EXPECT_EQ(out[0] | out[1] << 8, 50); // the second sample comes first
  EXPECT_EQ(out[2] | out[3] << 8, 100);
  // Predictor index 7 with 7 coefficient pairs stops decoding.
  EXPECT_EQ(DecodeMsAdpcm(format, AdpcmBlock(256, 7).data(), 256, 16, out.data(), 4096), 0u);
  // 8-bit output: one byte per sample.
  EXPECT_EQ(DecodeMsAdpcm(format, block.data(), 256, 8, out.data(), 4096), 500u);
}

TEST(WaveFile, MsAdpcmHeaderFieldsThatDoNotFitAreRefused) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Fmt;
  };
  std::vector<uint8_t> fewPairs = FmtAdpcm(1, 256, 500);
  // Byte 20 is the low byte of the pair count, after 16 bytes of common fields, the extra size and
  // the samples per block. The extra size keeps its value for seven pairs, so the record
  // contradicts itself.
  fewPairs[20] = 40; // claims 40 pairs, holds 7
  // Each case breaks one rule. A mono block of 256 bytes holds at most 500 samples, so 600 cannot
  // fit. The 100 samples asked for with three channels would fit, which leaves the channel count
  // as the reason for refusal.
  for (const Case& c : {Case{"samples per block beyond the block", FmtAdpcm(1, 256, 600)},
                        Case{"no coefficient pairs", FmtAdpcm(1, 256, 500, 0)},
                        Case{"pairs beyond the record", fewPairs},
                        Case{"three channels", FmtAdpcm(3, 256, 100)}}) {
    std::vector<uint8_t> chunks;
    Chunk(chunks, "fmt ", c.Fmt);
    Chunk(chunks, "data", AdpcmBlock(256, 0));
    OpenedSource s(Riff(chunks));
    // The refusal comes from opening the file, before a block is decoded.
    EXPECT_EQ(s.Code, 7) << c.Name;
  }
}

TEST(WaveFile, MsAdpcmSourceCountsDecodedBytesAndSeeksToBlocks) {
  // The blocks use different predictors, so mixing them up changes the decoded samples.
  std::vector<uint8_t> data = AdpcmBlock(256, 0), second = AdpcmBlock(256, 3);
  data.insert(data.end(), second.begin(), second.end());
  std::vector<uint8_t> partialBlock = AdpcmBlock(100, 2);
  data.insert(data.end(), partialBlock.begin(), partialBlock.end()); // a partial third block
  std::vector<uint8_t> chunks;
  Chunk(chunks, "fmt ", FmtAdpcm(1, 256, 500));
  Chunk(chunks, "data", data);
  OpenedSource s(Riff(chunks));
  ASSERT_EQ(s.Code, 0);
  SoundWaveFormat f = s.Ref.GetFormat();
  // The format reported is that of the decoded PCM, not the file's own tag 2 with 4 bits, and the
  // lengths and positions below count decoded bytes too.
  EXPECT_EQ(f.FormatTag, 1);
  EXPECT_EQ(f.BitsPerSample, 16);
  EXPECT_EQ(f.BlockAlign, 2);
  // The 100-byte block has 93 code bytes after its header: 2 + 186 = 188 samples, or 376 bytes,
  // for a total of 2376.
  uint32_t partial = (2 + (100 - 7) * 2) * 2;
  EXPECT_EQ(s.Ref.GetLength(), 2000u + partial);
  std::vector<uint8_t> all = s.ReadAll();
  ASSERT_EQ(all.size(), 2000u + partial);
  // The positions lie ten bytes into the second block, one sample into the first and at the start
  // of the partial third. As ADPCM codes build on the samples before them, a position inside a
  // block is reached by decoding from the block's start.
  for (uint32_t position : {1010u, 2u, 2000u}) {
    s.Ref.Seek(position);
    EXPECT_EQ(s.Ref.GetPosition(), position);
    std::vector<uint8_t> rest = s.ReadAll();
    EXPECT_EQ(rest, std::vector<uint8_t>(all.begin() + position, all.end())) << "position " << position;
  }
}

TEST(AiffFile, SamplesReadInWaveForm) {
  // Builds a mono file, so the frame count in COMM equals the number of samples. Without a
  // compression id COMM ends after the rate, as plain AIFF has it.
  auto aiff = [](const char* kind, uint16_t bits, const char* compression, uint32_t offset,
                 const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> comm = {0, 1};
    Put32BE(comm, static_cast<uint32_t>(samples.size() / (bits / 8)));
    comm.insert(comm.end(), {uint8_t(bits >> 8), uint8_t(bits)});
    // The rate is an 80-bit extended float: exponent 0x400D less the bias 16383 is 14, and the
    // mantissa 0xAC44 (44100) scaled by 2^14 / 2^15 gives 22050.
    comm.insert(comm.end(), {0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}); // 22050.0
    for (int i = 0; compression && i < 4; ++i) comm.push_back(static_cast<uint8_t>(compression[i]));
    std::vector<uint8_t> ssnd;
    Put32BE(ssnd, offset);
    Put32BE(ssnd, 0);
    // The filler between the SSND fields and the first sample is non-zero, so an offset that is
    // ignored shows up in the samples.
    ssnd.resize(ssnd.size() + offset, 0x55);
    ssnd.insert(ssnd.end(), samples.begin(), samples.end());
    std::vector<uint8_t> body;
    PutId(body, kind);
    Chunk(body, "COMM", comm, true);
    Chunk(body, "SSND", ssnd, true);
    std::vector<uint8_t> v;
    PutId(v, "FORM");
    // The body already begins with the form kind, so nothing is added to its size here, unlike in
    // Riff.
    Put32BE(v, static_cast<uint32_t>(body.size()));
    v.insert(v.end(), body.begin(), body.end());
    return v;
  };
  {
    // AIFF's 8-bit samples are signed and WAVE's are unsigned, so each moves by 0x80: 0x80 becomes
    // 0x00 and 0x7F becomes 0xFF. Three samples also make the chunk odd, and its pad byte must not
    // be read as a fourth.
    OpenedSource s(aiff("AIFF", 8, nullptr, 0, {0x80, 0x7F, 0x00}));
    ASSERT_EQ(s.Code, 0);
    EXPECT_EQ(s.Ref.GetFormat().SamplesPerSec, 22050u);
    EXPECT_EQ(s.ReadAll(), (std::vector<uint8_t>{0x00, 0xFF, 0x80}));
    uint8_t byte;
    // A starting value other than 0 proves that the read at the end stores its count.
    uint32_t got = 5;
    EXPECT_EQ(s.Ref.Read(&byte, 1, &got), StreamEndOfData);
    EXPECT_EQ(got, 0u);
  }
  {
    // 16-bit samples have their bytes swapped, after the six filler bytes are skipped.
    OpenedSource s(aiff("AIFC", 16, "NONE", 6, {0x12, 0x34, 0x80, 0x01}));
    ASSERT_EQ(s.Code, 0);
    EXPECT_EQ(s.ReadAll(), (std::vector<uint8_t>{0x34, 0x12, 0x01, 0x80}));
  }
  {
    std::vector<uint8_t> bytes = aiff("AIFC", 16, "ACE2", 0, {1, 2});
    MemoryInputStream input;
    input.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The probe accepts the file as AIFF whatever its compression; the parser is what refuses the
    // unknown one, with 9. It runs on the same stream with no seek in between.
    EXPECT_EQ(ProbeAiff(&input), 0);
    uint32_t offset, length;
    SoundWaveFormat format;
    EXPECT_EQ(ParseAiff(&input, &offset, &length, &format), 9);
  }
}

TEST(SoundSourceRef, FormatTagThreeFallsThroughToTheMpegProbe) {
  std::vector<uint8_t> chunks;
  Chunk(chunks, "fmt ", FmtPcm(3, 1, 48000, 32));
  Chunk(chunks, "data", std::vector<uint8_t>(64, 0));
  std::vector<uint8_t> plain = Riff(chunks);
  EXPECT_EQ(OpenedSource(plain).Code, -1);
  // The frames go after the end of the RIFF data, whose stated size stays as it was. The zero
  // samples contain no frame sync, so the plain file gives the probe nothing to find.
  std::vector<uint8_t> withFrames = plain;
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t> frame = MakeLayerIFrame(i, 20);
    withFrames.insert(withFrames.end(), frame.begin(), frame.end());
  }
  OpenedSource s(withFrames);
  ASSERT_EQ(s.Code, 0);
  EXPECT_NE(dynamic_cast<SoundSource_Mpeg*>(s.Ref.Get()), nullptr);
  EXPECT_EQ(s.Ref.GetFormat().SamplesPerSec, 48000u);
  // The format chunk also says 48000 Hz but 32 bits, so it is the 16 that shows the format comes
  // from the MPEG source.
  EXPECT_EQ(s.Ref.GetFormat().BitsPerSample, 16u);
}

namespace {

// Silent MPEG-1 Layer III frames, 44.1 kHz single channel, at the given bit rates (kbit/s): a
// header, zero side information and zero main data.
std::vector<uint8_t> LayerIIIFrames(std::initializer_list<std::pair<int, uint32_t>> runs) {
  static const uint32_t kRates[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  std::vector<uint8_t> file;
  for (auto [count, rate] : runs) {
    // The position in the table is the bit rate index of the frame header. A rate that is not
    // listed would give 15, which is no valid index, so callers must use listed ones.
    const uint8_t index = static_cast<uint8_t>(std::find(kRates, kRates + 15, rate) - kRates);
    for (int i = 0; i < count; ++i) {
      size_t at = file.size();
      // Frame length without padding, rounded down: 104 bytes at 32 kbit/s and 1044 at 320. The
      // resize zero-fills the side information and main data.
      file.resize(at + 144 * rate * 1000 / 44100);
      file[at] = 0xFF;
      file[at + 1] = 0xFB;
      file[at + 2] = static_cast<uint8_t>(index << 4);
      file[at + 3] = 0xC0;
    }
  }
  return file;
}

} // namespace

// An MPEG source reads on to the real end of the data, and its length follows what was
// decoded: past a low estimate, down to a short end, and unchanged for a constant rate.
TEST(SoundSourceRef, MpegLengthFollowsTheDecodedFrames) {
  // One unit is the output of one frame: 1152 samples of a single channel at 16 bits, 2304 bytes.
  constexpr uint32_t kUnit = 1152 * 2;
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    uint32_t Estimate, Read; // units
  };
  const Case cases[] = {
      // The estimate from the first frames' rate; the unit after the last frame counts only
      // within it.
      {"8 frames at 320 then 100 at 32", LayerIIIFrames({{8, 320}, {100, 32}}), 18, 108},
      {"8 frames at 32 then 100 at 320", LayerIIIFrames({{8, 32}, {100, 320}}), 1007, 109},
      {"100 frames at 32", LayerIIIFrames({{100, 32}}), 100, 100},
  };
  for (const Case& c : cases) {
    OpenedSource s(c.Bytes);
    ASSERT_EQ(s.Code, 0) << c.Name;
    // The length is asked for before and after reading because decoding corrects it. In the first
    // case it grows from 18 units to 108.
    EXPECT_EQ(s.Ref.GetLength(), c.Estimate * kUnit) << c.Name;
    EXPECT_EQ(s.ReadAll().size(), c.Read * kUnit) << c.Name;
    EXPECT_EQ(s.Ref.GetLength(), c.Read * kUnit) << c.Name;

    // A sound short enough to be held whole is read through for its exact length.
    OpenedSource again(c.Bytes);
    // Finding the exact length decodes the sound, so the source must afterwards be back at its
    // start and deliver everything again.
    EXPECT_EQ(again.Ref.GetLengthWithin(UINT32_MAX), c.Read * kUnit) << c.Name;
    EXPECT_EQ(again.Ref.GetPosition(), 0u) << c.Name;
    EXPECT_EQ(again.ReadAll().size(), c.Read * kUnit) << c.Name;
    OpenedSource limited(c.Bytes);
    // With a limit only a lower bound is promised. The first case has an estimate of 18 units, yet
    // the answer must reach 20.
    EXPECT_GE(limited.Ref.GetLengthWithin(20 * kUnit), std::min(c.Read, 20u) * kUnit) << c.Name;
  }
}

TEST(SoundSourceRef, ConvertsToOtherPcmFormats) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Fmt;
    std::vector<uint8_t> Data;
    SoundWaveFormat Output;
    std::vector<uint8_t> Expected;
    uint32_t LengthFactor; // output length over data length, times 2
  };
  // In the first case 0xFF becomes (0xFF - 0x80) * 256 = 0x7F00 and is written four times, twice
  // for the channels and twice for the doubled rate. At half rate every second sample is dropped,
  // and 0x1234 becomes 0x12 + 0x80 = 0x92.
  const Case cases[] = {
      {"8-bit mono 22050 to 16-bit stereo 44100", FmtPcm(1, 1, 22050, 8), {0x80, 0xFF, 0x00},
       MakePcmFormat(2, 44100, 16), Samples16({0, 0, 0, 0, 0x7F00, 0x7F00, 0x7F00, 0x7F00, -32768, -32768, -32768, -32768}),
       16},
      {"16-bit stereo -1/+1 to mono", FmtPcm(1, 2, 8000, 16), Samples16({-1, 1, 300, 100}), MakePcmFormat(1, 8000, 16),
       Samples16({0, 200}), 1},
      {"16-bit mono to 8-bit mono at half rate", FmtPcm(1, 1, 16000, 16), Samples16({0x1234, 5, -256, 9}),
       MakePcmFormat(1, 8000, 8), {0x92, 0x7F}, 0},
      {"8-bit mono to 8-bit stereo", FmtPcm(1, 1, 8000, 8), {0x80, 0xFE}, MakePcmFormat(2, 8000, 8),
       {0x40, 0x40, 0x7F, 0x7F}, 4},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> chunks;
    Chunk(chunks, "fmt ", c.Fmt);
    Chunk(chunks, "data", c.Data);
    OpenedSource s(Riff(chunks));
    ASSERT_EQ(s.Code, 0) << c.Name;
    s.Ref.SetOutputFormat(c.Output);
    // A factor of 0 skips the check: the half-rate case turns 8 bytes into 2, and twice that ratio
    // is not a whole number.
    if (c.LengthFactor) {
      EXPECT_EQ(s.Ref.GetLength() * 2, c.Data.size() * c.LengthFactor) << c.Name;
    }
    EXPECT_EQ(s.ReadAll(), c.Expected) << c.Name;
  }
}

TEST(SoundSourceRef, WithoutASourceReadAnswersMinusOne) {
  SoundSourceRef ref;
  // The count starts at 9 to show that a read without a source still sets it to 0.
  uint32_t got = 9;
  uint8_t byte;
  EXPECT_EQ(ref.Read(&byte, 1, &got), 0xFFFFFFFFu);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(ref.GetLength(), 0u);
  EXPECT_EQ(ref.GetFormat().Channels, 0u);
}
