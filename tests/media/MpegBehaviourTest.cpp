// MPEG audio decoder behaviour: tags, Layer I units, channel options, clipping, inputs that
// cannot seek, variable bit rates and seeking.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "core/MemoryInputStream.h"
#include "media/MpegAudioDecoder.h"
#include "media/SoundInputAdapter.h"
#include "tests/media/MediaFixtures.h"

namespace {

// Each frame gets its own index, so the tone runs on over the joins. The file is frames * 128
// bytes long.
std::vector<uint8_t> LayerIFile(int frames, int scaleIndex) {
  std::vector<uint8_t> file;
  for (int i = 0; i < frames; ++i) {
    std::vector<uint8_t> frame = MakeLayerIFrame(i, scaleIndex);
    file.insert(file.end(), frame.begin(), frame.end());
  }
  return file;
}

// A readable stream over memory that cannot seek.
class SequentialStream final : public SoundReadStream {
public:
  // Keeps a reference, so the vector must outlive the stream. The mode is readable without random
  // access, which is what makes the decoder treat the input as one that cannot seek.
  explicit SequentialStream(const std::vector<uint8_t>& data) : m_data(data) { InitState(kModeReadable, 0, 0); }
  ~SequentialStream() override { Detach(); }
  int64_t ReadRaw(void* buffer, int64_t count) override {
    // At the end of the data n is 0, and a return of 0 tells the reader so.
    int64_t n = std::min<int64_t>(count, static_cast<int64_t>(m_data.size() - m_at));
    std::memcpy(buffer, m_data.data() + m_at, static_cast<size_t>(n));
    m_at += static_cast<size_t>(n);
    return n;
  }
  // Leaves m_at alone, so the next read gets the same bytes again.
  int64_t PeekRaw(void* buffer, int64_t count) override {
    int64_t n = std::min<int64_t>(count, static_cast<int64_t>(m_data.size() - m_at));
    std::memcpy(buffer, m_data.data() + m_at, static_cast<size_t>(n));
    return n;
  }

private:
  const std::vector<uint8_t>& m_data;
  size_t m_at = 0;
};

// An ID3v2 tag of the given body size (with a 0xFF 0xFB pair inside, which must not be taken
// for a frame), with or without the footer.
std::vector<uint8_t> Id3Tag(uint32_t body, bool footer) {
  // The size is stored seven bits to a byte, so that no size byte has its top bit set: 300 becomes
  // 0, 0, 2, 44. It counts the body without the 10-byte header or footer; flag 0x10 announces the
  // footer.
  std::vector<uint8_t> tag = {'I', 'D', '3', 4, 0, static_cast<uint8_t>(footer ? 0x10 : 0),
                              static_cast<uint8_t>(body >> 21 & 0x7F), static_cast<uint8_t>(body >> 14 & 0x7F),
                              static_cast<uint8_t>(body >> 7 & 0x7F), static_cast<uint8_t>(body & 0x7F)};
  tag.resize(10 + body, 'x');
  // The pair sits inside the body, which therefore must be at least 12 bytes long.
  tag[20] = 0xFF;
  tag[21] = 0xFB;
  if (footer) tag.insert(tag.end(), {'3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, 0});
  return tag;
}

// The '|' in soxArgs is required. What stands before it goes in front of the output name as format
// options, and what follows goes after it as effects: "-r 44100 -c 1|synth 1" gives "-r 44100 -c 1
// in.wav synth 1". The result is empty if either tool fails. lame's -t leaves out its info tag, so
// the file starts with sound.
std::vector<uint8_t> MakeMp3(const std::string& soxArgs, const std::string& lameArgs) {
  std::string dir = FixtureDir();
  std::string in = dir + "/in.wav", out = dir + "/out.mp3";
  if (!RunCommand("sox -n -b 16 " + soxArgs.substr(0, soxArgs.find('|')) + " " + in + " " +
                  soxArgs.substr(soxArgs.find('|') + 1)) ||
      !RunCommand("lame -t --quiet " + lameArgs + " " + in + " " + out))
    return {};
  return ReadWholeFile(out);
}

bool HaveLame() { return HaveTool("sox") && HaveTool("lame"); }

} // namespace

TEST(MpegLayerI, WriterFramesDecodeLikeTheReference) {
  if (!HaveTool("mpg123")) GTEST_SKIP() << "mpg123 missing";
  std::vector<uint8_t> file = LayerIFile(9, 20);
  std::string path = FixtureDir() + "/l1.mp1";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  // --no-gapless stops mpg123 from trimming samples, which would shift the reference against our
  // output.
  ASSERT_TRUE(RunCommand("mpg123 -q --no-gapless -e s16 -s " + path + " > " + path + ".raw"));
  std::vector<int16_t> reference = ReadPcm16(path + ".raw"), ours;
  int32_t rate = 0;
  ASSERT_TRUE(DecodeMpeg(file, &ours, &rate));
  EXPECT_EQ(rate, 48000);
  EXPECT_EQ(reference.size(), 9u * 384);
  EXPECT_EQ(ours.size(), 4u * 1152); // three units of three frames, then the silent last unit
  PcmDifference d = ComparePcm(ours, reference);
  // The allowed error is one step plus a quarter of a percent of the signal's level.
  EXPECT_LE(d.Rms, 1.0 + 0.0025 * d.SignalRms);
  EXPECT_LE(d.Max, 8);
}

TEST(MpegLayerI, FileCutAfterItsFirstFrameGivesTwelveRowsOfSound) {
  std::vector<uint8_t> file = LayerIFile(1, 20);
  std::vector<int16_t> pcm;
  ASSERT_TRUE(DecodeMpeg(file, &pcm));
  ASSERT_EQ(pcm.size(), 2u * 1152); // the cut unit, then the silent last unit
  std::vector<int16_t> longer;
  ASSERT_TRUE(DecodeMpeg(LayerIFile(3, 20), &longer));
  // Output depends on the current and earlier frames only, so the first 384 samples must match
  // those of a longer file exactly.
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + 384, longer.begin()));
  // Compared with silence, Max is the peak. This rules out that the equality above held because
  // both outputs were silent.
  EXPECT_GT(ComparePcm(pcm, std::vector<int16_t>(pcm.size())).Max, 1000);
  // The silent rows leave only the filter's tail of the first frame.
  for (size_t i = 384 + 512; i < pcm.size(); ++i) ASSERT_EQ(pcm[i], 0) << "sample " << i;
}

TEST(MpegOutput, ClipsSixteenBitOutputAndNotFloatOutput) {
  std::vector<uint8_t> file = LayerIFile(3, 0); // scale factor 2.0: overdriven
  std::vector<int16_t> pcm;
  ASSERT_TRUE(DecodeMpeg(file, &pcm));
  // Both limits must be reached, which shows that overdriven samples stop at the ends of the range
  // and don't wrap round.
  EXPECT_NE(std::find(pcm.begin(), pcm.end(), int16_t{32767}), pcm.end());
  EXPECT_NE(std::find(pcm.begin(), pcm.end(), int16_t{-32768}), pcm.end());

  // The second argument, 0, asks for float output: one mono unit is 1152 samples of 4 bytes. The
  // values keep the 16-bit scale, so a peak above 32768 shows that nothing was clipped.
  OpenedMpeg opened(file, 0);
  ASSERT_EQ(opened.Result, 0);
  MpegAudioDecoder& decoder = opened.Decoder;
  std::vector<float> samples(1152);
  ASSERT_EQ(decoder.Read(samples.data(), 1152 * 4), 1152 * 4);
  float peak = 0;
  for (float v : samples) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 32768.0f);
}

TEST(MpegOutput, MonoToStereoAndStereoToMono) {
  if (!HaveLame()) GTEST_SKIP() << "sox or lame missing";
  std::vector<uint8_t> mono = MakeMp3("-r 44100 -c 1|synth 1 sine 440 vol 0.3", "-b 96 -m m");
  ASSERT_FALSE(mono.empty());
  std::vector<int16_t> pcm;
  int32_t stereo = 0;
  // Two output channels are asked for from a mono file: stereo reports the output, not the source,
  // and both channels must be equal.
  ASSERT_TRUE(DecodeMpeg(mono, &pcm, nullptr, &stereo, 2));
  EXPECT_EQ(stereo, 1);
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) ASSERT_EQ(pcm[i], pcm[i + 1]) << "frame " << i / 2;

  // The channels carry different tones, so copying one of them instead of averaging would fail.
  // The tolerance of 1.5 leaves room for rounding.
  std::vector<uint8_t> two = MakeMp3("-r 44100 -c 2|synth 1 sine 440 sine 1000 vol 0.3", "-b 160 -m s");
  std::vector<int16_t> both, mixed;
  ASSERT_TRUE(DecodeMpeg(two, &both, nullptr, nullptr, 2));
  ASSERT_TRUE(DecodeMpeg(two, &mixed, nullptr, &stereo, 1));
  EXPECT_EQ(stereo, 0);
  ASSERT_EQ(mixed.size() * 2, both.size());
  for (size_t i = 0; i < mixed.size(); ++i)
    ASSERT_NEAR(mixed[i], (both[2 * i] + both[2 * i + 1]) / 2.0, 1.5) << "frame " << i;
}

TEST(MpegStream, TaggedFilesOpenOnTheirFirstFrame) {
  if (!HaveLame()) GTEST_SKIP() << "sox or lame missing";
  std::vector<uint8_t> plain = MakeMp3("-r 44100 -c 2|synth 1 sine 440 sine 660 vol 0.3", "-b 128");
  ASSERT_FALSE(plain.empty());
  std::vector<int16_t> expected;
  ASSERT_TRUE(DecodeMpeg(plain, &expected));
  for (bool footer : {false, true}) {
    std::vector<uint8_t> tagged = Id3Tag(300, footer);
    tagged.insert(tagged.end(), plain.begin(), plain.end());
    std::vector<int16_t> pcm;
    ASSERT_TRUE(DecodeMpeg(tagged, &pcm)) << "footer " << footer;
    EXPECT_EQ(pcm, expected) << "footer " << footer;

    // A seek lands on the same samples as in the untagged file.
    std::vector<int16_t> seekPlain(2304), seekTagged(2304);
    for (auto* pair : {&plain, &tagged}) {
      OpenedMpeg opened(*pair);
      ASSERT_EQ(opened.Result, 0);
      MpegAudioDecoder& decoder = opened.Decoder;
      // Positions count bytes of decoded output. A stereo unit is 1152 * 2 * 2 = 4608 bytes, so
      // this lands 100 bytes, or 25 sample pairs, into the twenty-first unit.
      EXPECT_EQ(decoder.Seek(20 * 4608 + 100), 20 * 4608 + 100);
      decoder.Read((pair == &plain ? seekPlain : seekTagged).data(), 4608);
    }
    EXPECT_EQ(seekTagged, seekPlain) << "footer " << footer;
  }
}

// An MPEG-2 Layer III frame holds 576 samples per channel, so two of them fill a unit of 1152.
TEST(MpegStream, Mpeg2FileReportsItsRateAndTwoFramesPerUnit) {
  if (!HaveLame()) GTEST_SKIP() << "sox or lame missing";
  std::vector<uint8_t> file = MakeMp3("-r 22050 -c 2|synth 1 sine 440 vol 0.3", "-b 64");
  OpenedMpeg opened(file, 1);
  ASSERT_EQ(opened.Result, 0);
  MpegAudioDecoder& decoder = opened.Decoder;
  EXPECT_EQ(opened.Rate, 22050);
  EXPECT_EQ(opened.Stereo, 1);
  EXPECT_EQ(decoder.Control(4, nullptr, 0) % (1152 * 4), 0);
  // 8192 bytes are asked for but 4608 come back: Peek gives what is buffered and does not decode a
  // further unit.
  EXPECT_EQ(decoder.Peek(std::vector<uint8_t>(8192).data(), 8192), 1152 * 4); // one unit buffered
}

TEST(MpegStream, VariableRateFileIsReadToItsRealEnd) {
  if (!HaveLame() || !HaveTool("mpg123")) GTEST_SKIP() << "sox, lame or mpg123 missing";
  // Silence, then noise: the first frames' bit rate underestimates the rest.
  std::vector<uint8_t> file = MakeMp3("-r 44100 -c 2|synth 3 whitenoise vol 0.5 pad 2 0", "-V 0");
  ASSERT_FALSE(file.empty());
  OpenedMpeg opened(file, 1);
  ASSERT_EQ(opened.Result, 0);
  MpegAudioDecoder& decoder = opened.Decoder;
  int64_t estimate = decoder.Control(4, nullptr, 0);
  // 65536 is not a multiple of 4608, so the reads also cross unit borders.
  std::vector<uint8_t> buffer(65536);
  int64_t total = 0, got;
  while ((got = decoder.Read(buffer.data(), static_cast<int64_t>(buffer.size()))) > 0) total += got;
  EXPECT_NE(total, estimate);
  // 5 s of stereo frames of 1152 samples, the encoder's padding, and the last unit.
  EXPECT_EQ(total % 4608, 0);
  // 3 s of noise and 2 s of padding make 882000 bytes, a little over 191 units.
  EXPECT_GE(total, 5 * 44100 * 4);
  EXPECT_EQ(decoder.Control(49, nullptr, 0), 1);
}

// On a seekable input a Layer I or II header opens a stream only when the next header follows
// at its frame's size (or the data ends there): one header-like word among other bytes does not.
TEST(MpegStream, LoneLayerIAndIIHeadersAreNoSound) {
  // Puts 32-bit header words, highest byte first, at the given offsets; each offset needs four
  // bytes left in the data.
  auto with = [](std::vector<uint8_t> bytes, std::initializer_list<std::pair<size_t, uint32_t>> words) {
    for (auto [at, word] : words)
      for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(word >> (24 - 8 * i));
    return bytes;
  };
  // Long enough that a 104-byte frame at offset 100 ends at 204, well inside the data. The missing
  // next header, and not the end of the data, is then what decides. In the case with offset 105
  // the next header was due at 104.
  const std::vector<uint8_t> zeros(300, 0);
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    bool Opens;
  };
  // Layer I at 32 kbit/s and 44.1 kHz spans 32 bytes; Layer II at 32 kbit/s 104 bytes.
  const Case cases[] = {
      {"Layer I word between zeros", with(std::vector<uint8_t>(204, 0), {{100, 0xFFFF1000}}), false},
      {"Layer II word between zeros", with(zeros, {{100, 0xFFFD10C0}}), false},
      {"Layer II word, another one byte off", with(zeros, {{0, 0xFFFD10C0}, {105, 0xFFFD10C0}}), false},
      {"two Layer I frames", with(std::vector<uint8_t>(64, 0), {{0, 0xFFFF10C0}, {32, 0xFFFF10C0}}), true},
      {"two Layer II frames", with(std::vector<uint8_t>(208, 0), {{0, 0xFFFD10C0}, {104, 0xFFFD10C0}}), true},
      {"one Layer II frame ending the data", with(std::vector<uint8_t>(104, 0), {{0, 0xFFFD10C0}}), true},
      {"Layer I frames", LayerIFile(3, 20), true},
  };
  for (const Case& c : cases) {
    OpenedMpeg opened(c.Bytes);
    EXPECT_EQ(opened.Result == 0, c.Opens) << c.Name;
  }
}

TEST(MpegStream, InputThatCannotSeekHasLengthZero) {
  std::vector<uint8_t> file = LayerIFile(6, 20);
  // Declared before the decoder, so it is still there when the decoder is destroyed.
  SequentialStream input(file);
  MpegAudioDecoder decoder;
  int32_t rate, stereo;
  ASSERT_EQ(decoder.Open(&input, &rate, &stereo, 1, 0, 0), 0);
  EXPECT_EQ(decoder.Control(4, nullptr, 0), 0);
  EXPECT_EQ(decoder.GetMode() & SoundReadStream::kModeRandomAccess, 0u);
  // The seek is refused and the position stays at 0.
  EXPECT_EQ(decoder.Seek(5000), 0);
  std::vector<uint8_t> buffer(65536);
  // Six mono frames make two units of 2304 bytes, and the silent last unit makes three. Getting
  // all of them shows that the refused seek lost nothing.
  EXPECT_EQ(decoder.Read(buffer.data(), 65536), 3 * 2304);
}

TEST(MpegStream, SeekingMatchesReadingThrough) {
  if (!HaveLame()) GTEST_SKIP() << "sox or lame missing";
  std::vector<uint8_t> file = MakeMp3("-r 44100 -c 2|synth 2 sine 300-3000 vol 0.3", "-b 128");
  std::vector<int16_t> all;
  ASSERT_TRUE(DecodeMpeg(file, &all));
  OpenedMpeg opened(file, 1);
  ASSERT_EQ(opened.Result, 0);
  MpegAudioDecoder& decoder = opened.Decoder;
  struct Case {
    int64_t Position;
    int MaxDifference;
  };
  // Inside the buffered unit, at the start (synthesis reset), and in the middle after warm-up.
  for (Case c : {Case{1000, 0}, Case{0, 0}, Case{30 * 4608 + 8, 2}, Case{12 * 4608, 2}}) {
    ASSERT_EQ(decoder.Seek(c.Position), c.Position);
    std::vector<int16_t> pcm(2000);
    ASSERT_EQ(decoder.Read(pcm.data(), 4000), 4000);
    // Byte positions are halved to get sample indexes: 1000 starts at sample 500.
    std::vector<int16_t> expected(all.begin() + c.Position / 2, all.begin() + c.Position / 2 + 2000);
    EXPECT_LE(ComparePcm(pcm, expected).Max, c.MaxDifference) << "position " << c.Position;
  }
}

TEST(MpegOutput, HalfRateKeepsTheFrequency) {
  if (!HaveLame()) GTEST_SKIP() << "sox or lame missing";
  std::vector<uint8_t> file = MakeMp3("-r 44100 -c 1|synth 1 sine 1000 vol 0.9", "-b 128 -m m");
  std::vector<int16_t> pcm;
  int32_t rate = 0;
  // The last argument halves the rate, and with it the unit, to 576 samples.
  ASSERT_TRUE(DecodeMpeg(file, &pcm, &rate, nullptr, 0, 1));
  EXPECT_EQ(rate, 22050);
  EXPECT_EQ(pcm.size() % 576, 0u);
  // Two sign changes per period of 1000 Hz over 16000 samples at 22050 Hz.
  ASSERT_GT(pcm.size(), 20000u);
  int crossings = 0;
  // The first 2000 samples are skipped to stay clear of the start. A 1000 Hz tone changes sign
  // about 1451 times in 16000 samples, and 1451 * 22050 / 32000 is 999.8. The size check above
  // keeps i + 1 in range.
  for (size_t i = 2000; i < 18000; ++i) crossings += (pcm[i] < 0) != (pcm[i + 1] < 0);
  EXPECT_NEAR(crossings * 22050.0 / (2 * 16000), 1000.0, 10.0);
}

TEST(MpegOutput, IdentityMixMatrixSwitchesTheMatrixOff) {
  std::vector<uint8_t> file = LayerIFile(12, 20);
  auto decodeWith = [&](const float* matrix) {
    OpenedMpeg opened(file, 1, 0, -2);
    EXPECT_EQ(opened.Result, 0);
    std::vector<int16_t> pcm(3 * 2304);
    // Open decoded this unit before a matrix could be set, so it is read and then overwritten.
    // Twelve frames make four units, which leaves three for the comparison.
    opened.Decoder.Read(pcm.data(), 2304 * 2); // the unit decoded by Open
    opened.Decoder.Control(MpegAudioDecoder::kControlMixMatrix, const_cast<float*>(matrix), 0);
    EXPECT_EQ(opened.Decoder.Read(pcm.data(), 3 * 2304 * 2), 3 * 2304 * 2);
    return pcm;
  };
  // halfLeft differs from identity in the third number alone, which scales the left output. The
  // right channel must therefore stay exactly the same, while the left is halved to within
  // rounding.
  const float identity[9] = {1, 0, 1, 0, 1, 1, 0.5f, 0.5f, 1};
  const float halfLeft[9] = {1, 0, 0.5f, 0, 1, 1, 0.5f, 0.5f, 1};
  std::vector<int16_t> plain = decodeWith(nullptr), same = decodeWith(identity), half = decodeWith(halfLeft);
  EXPECT_EQ(same, plain);
  for (size_t i = 0; i < half.size(); i += 2) {
    ASSERT_EQ(half[i + 1], plain[i + 1]) << "frame " << i / 2;
    ASSERT_NEAR(half[i], plain[i] / 2.0, 1.0) << "frame " << i / 2;
  }
}
