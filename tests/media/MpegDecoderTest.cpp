// MPEG audio decoder: its tables, and decoding compared with mpg123 on files that sox, lame and
// twolame make at test time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/MemoryInputStream.h"
#include "media/MpegAudioDecoder.h"
#include "media/MpegDecoderState.h"
#include "media/MpegHuffmanTables.h"
#include "media/MpegTables.h"
#include "media/SoundInputAdapter.h"
#include "tests/media/MediaFixtures.h"

namespace {

// Decodes one code word of a table through its lookup decoder.
uint32_t DecodeOne(const MpegHuffmanDecoder* d, uint32_t code, int length) {
  // Only the first four bytes carry the code word; the zeros behind them give the reader bits to
  // peek at once pos has moved forward.
  uint8_t bytes[12] = {};
  // Left-aligns the code so that its first bit is bit 31: code 5 of length 3 (binary 101) becomes
  // 0xA0000000. The length must be 1 to 32, since a shift by 32 is undefined.
  uint32_t left = code << (32 - length);
  // Stores the most significant byte first, because the code is read from its top bit down.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(left >> (24 - 8 * i));
  uint32_t pos = 0;
  MpegBitReader r{bytes, &pos, 4};
  uint32_t width = d->RootBits;
  uint32_t e = d->Entries[r.Peek32() >> (32 - width)];
  // An entry without the leaf flag links to a further table: its top byte is the number of bits
  // that index it, its low 24 bits are where it starts. pos has to move by the old width before
  // width is replaced.
  while (!(e & kHuffLeaf)) {
    pos += width;
    width = e >> 24;
    e = d->Entries[(e & 0xFFFFFF) + (r.Peek32() >> (32 - width))];
  }
  // Bits 16 to 23 of a leaf count the bits used at this last level alone, so pos ends at the full
  // code length even when the walk went through links.
  pos += (e >> 16) & 0xFF;
  EXPECT_EQ(pos, static_cast<uint32_t>(length)) << "code " << code;
  return e & 0xFF;
}

} // namespace

TEST(MpegTables, EveryHuffmanTableDecodesItsWholeCodeSet) {
  // Index 32 is one past the select array and stands for count1 table A, which has its own getter.
  for (int t = 0; t <= 32; ++t) {
    const MpegHuffmanCodeTable* table = t < 32 ? kMpegHuffmanSelect[t].Table : &kMpegCount1TableA;
    if (!table) continue;
    const MpegHuffmanDecoder* d = t < 32 ? GetMpegHuffmanDecoder(t) : GetMpegCount1DecoderA();
    double kraft = 0;
    for (int i = 0; i < table->Count; ++i) {
      // Sums 2^-length over the codes: lengths 1, 2, 2 give 0.5 + 0.25 + 0.25 = 1. Powers of two
      // add up exactly here, so the comparison with 1.0 needs no tolerance.
      kraft += std::ldexp(1.0, -table->Lengths[i]);
      // Codes are stored row by row, while the decoder packs the row into the high four bits and
      // the column into the low four. With XSize 3, entry 5 is row 1, column 2, so 18 is expected.
      uint32_t expected = (i / table->XSize) * 16 + i % table->XSize;
      EXPECT_EQ(DecodeOne(d, table->Codes[i], table->Lengths[i]), expected) << "table " << t << " entry " << i;
    }
    EXPECT_DOUBLE_EQ(kraft, 1.0) << "table " << t << " is not a complete prefix code";
  }
}

TEST(MpegTables, BandBoundariesCoverTheGranule) {
  for (int slot = 0; slot < 9; ++slot) {
    const MpegBandTable& b = kMpegBands[slot];
    EXPECT_EQ(b.Long[0], 0);
    EXPECT_EQ(b.Long[22], 576) << "slot " << slot;
    EXPECT_EQ(b.Short[13], 192) << "slot " << slot;
    // Strict growth between the fixed first and last boundary rules out empty and overlapping
    // bands.
    for (int i = 0; i < 22; ++i) EXPECT_LT(b.Long[i], b.Long[i + 1]) << "slot " << slot << " band " << i;
    for (int i = 0; i < 13; ++i) EXPECT_LT(b.Short[i], b.Short[i + 1]) << "slot " << slot << " band " << i;
  }
  for (int t = 0; t < 6; ++t) {
    // Looks at the first row of each partition table; its four partitions have to share out 21
    // bands.
    const uint8_t* p = kMpegLsfPartitions[t][0];
    EXPECT_EQ(p[0] + p[1] + p[2] + p[3], 21) << "partition table " << t;
  }
}

TEST(MpegTables, AllocationTablesUseValidClasses) {
  for (const MpegAllocTable& t : kMpegAllocTables)
    for (int sb = 0; sb < t.SubbandLimit; ++sb)
      for (int code = 1; code < (1 << t.AllocBits[sb]); ++code) {
        // Code 0 is left out because in Layer II it means that the subband has no samples. With 4
        // allocation bits, codes 1 to 15 are looked up.
        int c = t.Classes[sb][code];
        EXPECT_GE(c, 1) << "subband " << sb << " code " << code;
        EXPECT_LE(c, 17);
      }
}

namespace {

// One encoder run and what the decoder must report for it. Rate and Channels shape the sox input
// and are also the expected results.
struct Fixture {
  // Becomes the suffix of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* Name;
  const char* Make; // shell command from in.wav to out.mp3 ({in}, {out} replaced)
  int Rate;
  int Channels;
  // The encoder that Make calls; the test is skipped where it is not installed.
  const char* Tool;
};

// The sample rates matter as much as the modes: 22050, 24000 and 16000 Hz give MPEG-2 frames,
// 11025 and 8000 Hz MPEG-2.5 frames.
const Fixture kFixtures[] = {
    {"l3_44k_stereo_192", "lame -t --quiet -b 192 -m s {in} {out}", 44100, 2, "lame"},
    {"l3_44k_joint_128", "lame -t --quiet -b 128 -m j {in} {out}", 44100, 2, "lame"},
    {"l3_48k_mono_64", "lame -t --quiet -b 64 -m m {in} {out}", 48000, 1, "lame"},
    {"l3_32k_joint_96", "lame -t --quiet -b 96 -m j {in} {out}", 32000, 2, "lame"},
    {"l3_44k_vbr", "lame -t --quiet -V 2 {in} {out}", 44100, 2, "lame"},
    {"l3_22k_joint", "lame -t --quiet -b 64 -m j {in} {out}", 22050, 2, "lame"},
    {"l3_24k_stereo", "lame -t --quiet -b 80 -m s {in} {out}", 24000, 2, "lame"},
    {"l3_16k_mono", "lame -t --quiet -b 32 -m m {in} {out}", 16000, 1, "lame"},
    {"l3_11k_joint", "lame -t --quiet -b 32 -m j {in} {out}", 11025, 2, "lame"},
    {"l3_8k_mono", "lame -t --quiet -b 16 -m m {in} {out}", 8000, 1, "lame"},
    {"l2_48k_stereo_192", "twolame --quiet -b 192 -m s {in} {out}", 48000, 2, "twolame"},
    {"l2_44k_joint_256", "twolame --quiet -b 256 -m j {in} {out}", 44100, 2, "twolame"},
    {"l2_44k_stereo_64", "twolame --quiet -b 64 -m s {in} {out}", 44100, 2, "twolame"},
    {"l2_32k_mono_48", "twolame --quiet -b 48 -m m {in} {out}", 32000, 1, "twolame"},
    {"l2_24k_stereo_64", "twolame --quiet -b 64 -m s {in} {out}", 24000, 2, "twolame"},
};

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the pattern is not
  // replaced again. The pattern must not be empty, or the loop would not end.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// Makes the fixture's file from a two-second test signal and its mpg123 reference.
bool MakeFixture(const Fixture& f, std::vector<uint8_t>* file, std::vector<int16_t>* reference) {
  std::string dir = FixtureDir();
  std::string in = dir + "/in.wav", out = dir + "/out.mpa", ref = dir + "/ref.raw";
  std::string sox = "sox -n -r " + std::to_string(f.Rate) + " -c " + std::to_string(f.Channels) + " -b 16 " + in +
                    " synth 2 sine 220-6000 brownnoise vol 0.1";
  std::string encode = Replace(Replace(f.Make, "{in}", in), "{out}", out);
  // Each command reads the file the one before it wrote, so the chain stops at the first failure.
  // With --no-gapless mpg123 keeps the encoder's delay and padding, which keeps the samples
  // aligned with ours.
  if (!RunCommand(sox) || !RunCommand(encode) ||
      !RunCommand("mpg123 -q --no-gapless -e s16 -s " + out + " > " + ref))
    return false;
  *file = ReadWholeFile(out);
  *reference = ReadPcm16(ref);
  // An empty file or reference counts as failure, since there would be nothing to compare.
  return !file->empty() && !reference->empty();
}

bool ToolsPresent(const char* encoder) { return HaveTool("sox") && HaveTool(encoder) && HaveTool("mpg123"); }

} // namespace

class MpegReference : public ::testing::TestWithParam<Fixture> {};

TEST_P(MpegReference, DecodesLikeTheReferenceDecoder) {
  const Fixture& f = GetParam();
  // Missing tools skip the test, but a command that fails although its tool is present fails it
  // below.
  if (!ToolsPresent(f.Tool)) GTEST_SKIP() << "sox, " << f.Tool << " or mpg123 missing";
  std::vector<uint8_t> file;
  std::vector<int16_t> reference, ours;
  ASSERT_TRUE(MakeFixture(f, &file, &reference));
  int32_t rate = 0, stereo = 0;
  ASSERT_TRUE(DecodeMpeg(file, &ours, &rate, &stereo));
  EXPECT_EQ(rate, f.Rate);
  EXPECT_EQ(stereo, f.Channels == 2 ? 1 : 0);
  // Whole units of 1152 samples (a last MPEG-2 frame without its pair ends with the overlap
  // tail), then one last unit (silence, or the Layer III overlap tail).
  size_t frames = reference.size() / f.Channels;
  // For 89000 reference frames: (89000 + 1151) / 1152 = 78 units, plus one makes 79, so 91008
  // samples per channel are expected.
  EXPECT_EQ(ours.size(), ((frames + 1151) / 1152 + 1) * 1152 * f.Channels);
  // The RMS limit grows with the signal: a signal RMS of 2000 allows 1.0 + 5.0 = 6.0.
  PcmDifference d = ComparePcm(ours, reference);
  // The synthesis window is a closed-form approximation of the standard's table: the
  // difference grows with the signal, about 0.1 % of it, on top of 1 LSB of truncation.
  EXPECT_LE(d.Rms, 1.0 + 0.0025 * d.SignalRms) << f.Name << " signal rms " << d.SignalRms;
  // The peak limit is fixed, to catch a single wrong sample that the RMS would average away.
  EXPECT_LE(d.Max, 8) << f.Name;
  // Recorded for passing runs too, so the test report shows how much margin is left.
  RecordProperty("rms", std::to_string(d.Rms));
  RecordProperty("max", d.Max);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MpegReference, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& p) { return std::string(p.param.Name); });
