// Sound buffers and the refill of their ring, over the fake platform: what the play cursor
// passes is recorded, so the tests see the sound as it would be heard.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/media/SoundFixture.h"

namespace {

// 8 kHz 16-bit mono: 16000 bytes a second, a ring of 19200 bytes, 800 bytes a tick.
constexpr uint32_t kRate = 8000;
// 800 bytes are 50 ms of sound, so the ring holds 24 ticks or 1.2 seconds.
constexpr uint32_t kTick = 800;

// Seconds(0.3) gives 2400 samples, which are 4800 bytes of data behind the header.
std::vector<uint8_t> Seconds(double s) { return MakeWave(1, kRate, 16, static_cast<uint32_t>(s * kRate)); }

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& data, int times) {
  std::vector<uint8_t> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), data.begin(), data.end());
  return out;
}

bool AllZero(const std::vector<uint8_t>& v, size_t from) {
  // A start beyond the end is cut to the end, and an empty range counts as zero. Callers check the
  // size first where that matters.
  return std::all_of(v.begin() + static_cast<std::ptrdiff_t>(std::min(from, v.size())), v.end(),
                     [](uint8_t b) { return b == 0; });
}

// Plays ticks of the given size until the buffer completes (or a limit); answers the ticks.
int PlayToEnd(SoundFixture& f, SoundBuffer_DirectSound* buffer, uint32_t step, int limit = 2000) {
  int ticks = 0;
  // The limit keeps a buffer that does not complete from hanging the test, so callers check
  // IsCompleted afterwards.
  while (!buffer->IsCompleted() && ticks < limit) {
    f.PlayOn(buffer, step);
    ++ticks;
  }
  return ticks;
}

} // namespace

TEST(SoundBuffer, VolumeAndPanConversions) {
  // The volumes follow 10000 / 3 * log10(value / 1000), cut towards zero: 500 gives -1003.4, so
  // -1003. The pan is that figure plus 10000, cut after adding: 8996.6 becomes 8996. Negative pans
  // mirror the positive ones, while negative volumes are silent.
  struct Case {
    int32_t value, volume, pan;
  } cases[] = {
      {500, -1003, 8996}, {100, -3333, 6666}, {10, -6666, 3333}, {1, -10000, 0},  {0, -10000, 0},
      {-500, -10000, -8996}, {1000, 0, 10000}, {2000, 0, 10000},  {-1000, -10000, -10000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToDirectSoundVolume(c.value), c.volume) << c.value;
    EXPECT_EQ(ToDirectSoundPan(c.value), c.pan) << c.value;
  }
}

TEST(SoundBuffer, SettersClampStoreAndApply) {
  SoundFixture f;
  auto* buffer = f.Make(Seconds(0.5));
  // The hardware buffer is created by Play, so there is none to inspect before it.
  ASSERT_TRUE(buffer->Play());
  FakeHardwareBuffer* hardware = SoundFixture::Hardware(buffer);
  // The value set, what the getter answers after clamping, and what reaches the hardware.
  struct Case {
    int32_t value, stored, applied;
  } volumes[] = {{500, 500, -1003}, {2000, 1000, 0}, {-5, 0, -10000}}, pans[] = {{500, 500, 8996}, {-3000, -1000, -10000}},
    frequencies[] = {{50, 100, 100}, {44100, 44100, 44100}, {200000, 100000, 100000}, {0, 0, 0}};
  for (const Case& c : volumes) {
    EXPECT_EQ(buffer->SetVolume(c.value), 1);
    EXPECT_EQ(buffer->GetVolume(), c.stored);
    EXPECT_EQ(hardware->Volume, c.applied);
  }
  for (const Case& c : pans) {
    buffer->SetPan(c.value);
    EXPECT_EQ(buffer->GetPan(), c.stored);
    EXPECT_EQ(hardware->Pan, c.applied);
  }
  for (const Case& c : frequencies) {
    buffer->SetFrequency(c.value);
    // Frequency 0 is not clamped to 100 but stands for the sound's own rate: the hardware gets 0
    // and the getter answers 8000.
    EXPECT_EQ(buffer->GetFrequency(), c.stored ? static_cast<uint32_t>(c.stored) : kRate);
    EXPECT_EQ(hardware->Frequency, static_cast<uint32_t>(c.applied));
  }
  // Settings made before the buffer exists reach it when it is made.
  auto* later = f.Make(Seconds(0.5));
  later->SetVolume(100);
  // Pan -10 is the mirror of pan 10, which converts to 3333; that it equals the figure for volume
  // 100 is a coincidence.
  later->SetPan(-10);
  ASSERT_TRUE(later->Play());
  EXPECT_EQ(SoundFixture::Hardware(later)->Volume, -3333);
  EXPECT_EQ(SoundFixture::Hardware(later)->Pan, -3333);
}

TEST(SoundBuffer, CapabilityFlags) {
  // The 3D flags need both the fixture's 3D setting and the wish of the sound; either one alone
  // gives the plain flags. The one-second sounds are static and carry the additional bit 2.
  struct Case {
    int use3D, want3D;
    double seconds;
    uint32_t flags;
  } cases[] = {
      {0, 0, 3, 0x180E0}, {0, 1, 3, 0x180E0}, {1, 1, 3, 0x180B0}, {1, 0, 3, 0x180E0},
      {0, 0, 1, 0x180E2}, {1, 1, 1, 0x180B2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    SoundFixture f(c.use3D);
    auto* buffer = f.Make(Seconds(c.seconds), c.want3D);
    ASSERT_TRUE(buffer->Play());
    EXPECT_EQ(SoundFixture::Hardware(buffer)->Flags, c.flags);
    // Answers what took effect, so a wish for 3D without the fixture's setting reads 0.
    EXPECT_EQ(buffer->Wants3D(), c.flags == 0x180B0 || c.flags == 0x180B2 ? 1 : 0);
  }
}

TEST(SoundBuffer, ShortSoundIsStaticUntilItLoopsEndlessly) {
  SoundFixture f;
  auto* buffer = f.Make(Seconds(2));
  ASSERT_TRUE(buffer->IsStatic());
  // A static buffer holds the whole sound, 2 * 16000 bytes, so nothing has to be refilled and the
  // timer stays off.
  EXPECT_EQ(buffer->GetBufferSize(), 32000u);
  ASSERT_TRUE(buffer->Play());
  EXPECT_FALSE(f.Manager.IsTimerRunning());
  // Changing to an endless loop turns the sound into a streamed one. That stops it and releases
  // the hardware buffer, so the sound has to be played again.
  buffer->SetLoop(1, 0);
  EXPECT_FALSE(buffer->IsStatic());
  EXPECT_FALSE(buffer->IsPlaying());
  EXPECT_EQ(buffer->GetHardwareBuffer(), nullptr);
  ASSERT_TRUE(buffer->Play());
  EXPECT_EQ(SoundFixture::Hardware(buffer)->Flags, 0x180E0u);
  EXPECT_EQ(buffer->GetBufferSize(), 19200u);
  EXPECT_TRUE(f.Manager.IsTimerRunning());
  // It loops without end.
  for (int i = 0; i < 200; ++i) f.PlayOn(buffer, kTick);
  EXPECT_TRUE(buffer->IsPlaying());
  std::vector<uint8_t> data = WaveData(f.Files[0]);
  // 200 ticks of 800 bytes are 160000 bytes, exactly five passes of 32000.
  EXPECT_EQ(SoundFixture::Hardware(buffer)->Played, Repeat(data, 5));
}

TEST(SoundBuffer, StaticSoundPlaysOnceAndCompletes) {
  SoundFixture f;
  auto* buffer = f.Make(Seconds(1));
  ASSERT_TRUE(buffer->Play());
  EXPECT_TRUE(buffer->IsPlaying());
  EXPECT_FALSE(buffer->IsCompleted());
  // Goes far past the 16000 bytes without running a timer tick: a static sound completes without
  // the refill.
  SoundFixture::Hardware(buffer)->Advance(100000);
  EXPECT_FALSE(buffer->IsPlaying());
  EXPECT_TRUE(buffer->IsCompleted());
  EXPECT_EQ(SoundFixture::Hardware(buffer)->Played, WaveData(f.Files[0]));
}

TEST(SoundBuffer, CountedLoopPlaysItsPassesAndCounts) {
  SoundFixture f;
  auto* buffer = f.Make(Seconds(2));
  buffer->SetLoop(1, 3);
  ASSERT_TRUE(buffer->Play());
  EXPECT_FALSE(buffer->IsStatic());
  // Sampled 0.5 s into each pass: the count drops when the write side, 1.2 s ahead, passes
  // the end.
  struct Sample {
    // A pass lasts 40 ticks and the write side is 19200 bytes ahead. After 10 ticks 27200 bytes
    // are written, still in the first pass; after 50 it is 59200, in the second; after 90 it is
    // 91200, in the last, where the sound no longer counts as looping.
    int ticks; // from the start
    int32_t loopCount;
    int looping;
  } samples[] = {{10, 2, 1}, {50, 1, 1}, {90, 0, 0}};
  // Carried over between samples, because their ticks count from the start.
  int done = 0;
  for (const Sample& s : samples) {
    for (; done < s.ticks; ++done) f.PlayOn(buffer, kTick);
    EXPECT_EQ(buffer->GetLoopCount(), s.loopCount) << s.ticks;
    EXPECT_EQ(buffer->IsLooping(), s.looping) << s.ticks;
  }
  PlayToEnd(f, buffer, kTick);
  EXPECT_TRUE(buffer->IsCompleted());
  const std::vector<uint8_t>& played = SoundFixture::Hardware(buffer)->Played;
  std::vector<uint8_t> expected = Repeat(WaveData(f.Files[0]), 3);
  // Has to hold before std::equal, which would otherwise read past the end of played.
  ASSERT_GE(played.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin()));
  EXPECT_TRUE(AllZero(played, expected.size()));
  // Completion is noticed at a tick, so some silence may be heard after the data, but less than
  // two ticks of it.
  EXPECT_LT(played.size(), expected.size() + 2 * kTick);
}

TEST(SoundBuffer, RepositionInACountedLoopKeepsThePassesLeft) {
  SoundFixture f;
  auto* buffer = f.Make(Seconds(2));
  buffer->SetLoop(1, 3);
  ASSERT_TRUE(buffer->Play());
  for (int i = 0; i < 50; ++i) f.PlayOn(buffer, kTick);
  // The 50 ticks have brought the write side into the second of three passes, as in the test
  // above.
  ASSERT_EQ(buffer->GetLoopCount(), 1);
  buffer->SetBytePosition(1000);
  EXPECT_TRUE(buffer->IsPlaying());
  EXPECT_EQ(buffer->GetLoopCount(), 1);
  EXPECT_EQ(buffer->GetBytePosition(), 1000u);
  buffer->Stop(0, 1);
  ASSERT_TRUE(buffer->Play());
  // Three configured passes less the one that Play starts leave 2, whatever was left before the
  // stop.
  EXPECT_EQ(buffer->GetLoopCount(), 2) << "a new Play starts with the configured count";
}

TEST(SoundBuffer, PositionsInMilliseconds) {
  SoundFixture f;
  // 22.05 kHz 16-bit stereo, 88200 bytes a second, with 2 bytes of a partial frame at its end.
  std::vector<uint8_t> file = MakeWave(2, 22050, 16, 22050 * 3);
  // The data becomes 264602 bytes, which 4-byte frames do not divide evenly; 264600 is the last
  // whole frame boundary.
  file.insert(file.end(), {0, 0});
  uint32_t length = static_cast<uint32_t>(file.size() - 44);
  // Rewrites the RIFF size, little-endian. Its fourth byte stays zero because the file is far
  // below 16 MB.
  file[4] = static_cast<uint8_t>(file.size() - 8);
  file[5] = static_cast<uint8_t>((file.size() - 8) >> 8);
  file[6] = static_cast<uint8_t>((file.size() - 8) >> 16);
  // The size of the data chunk stands at offset 40 of the 44-byte header and has to include the
  // two added bytes.
  for (int i = 0; i < 4; ++i) file[40 + i] = static_cast<uint8_t>(length >> (8 * i));
  auto* buffer = f.Make(file);
  ASSERT_FALSE(buffer->IsStatic());
  struct Case {
    // 5 ms are 441 bytes, cut to 440 so that the position falls on a frame. Negative times go to
    // the start and times past the end to the last whole frame; INT32_MAX shows that the product
    // with 88200 must not overflow.
    int32_t ms;
    uint32_t bytes;
  } cases[] = {{5, 440}, {1000, 88200}, {-5, 0}, {999999, length - 2}, {INT32_MAX, length - 2}};
  for (const Case& c : cases) {
    buffer->SetPositionMs(c.ms);
    EXPECT_EQ(buffer->GetBytePosition(), c.bytes) << c.ms;
  }
  // The partial frame adds less than a millisecond and is cut off.
  EXPECT_EQ(buffer->GetDurationMs(), 3000);
  auto* plain = f.Make(Seconds(3));
  plain->SetPositionMs(1500);
  EXPECT_EQ(plain->GetBytePosition(), 24000u);
  EXPECT_EQ(plain->GetPositionMs(), 1500);
}

TEST(SoundBuffer, PauseAndResume) {
  SoundFixture f;
  auto* buffer = f.Make(Seconds(3));
  // Pause and Resume answer 1 when they changed something and 0 when there was nothing to do.
  EXPECT_EQ(buffer->Resume(), 0);
  EXPECT_EQ(buffer->Pause(), 0) << "nothing plays";
  ASSERT_TRUE(buffer->Play());
  EXPECT_EQ(buffer->Resume(), 0) << "not paused";
  for (int i = 0; i < 10; ++i) f.PlayOn(buffer, kTick);
  EXPECT_EQ(buffer->Pause(), 1);
  EXPECT_EQ(buffer->Pause(), 0);
  EXPECT_TRUE(buffer->IsPaused());
  EXPECT_FALSE(buffer->IsPlaying());
  // This tick falls into the pause; the comparison at the end shows that it neither lost nor
  // repeated data.
  f.PlayOn(buffer, kTick);
  EXPECT_EQ(buffer->Resume(), 1);
  EXPECT_TRUE(buffer->IsPlaying());
  PlayToEnd(f, buffer, kTick);
  std::vector<uint8_t> data = WaveData(f.Files[0]);
  const std::vector<uint8_t>& played = SoundFixture::Hardware(buffer)->Played;
  EXPECT_TRUE(std::equal(data.begin(), data.end(), played.begin())) << "nothing lost or repeated";
}

TEST(SoundBuffer, MinMaxDistance) {
  SoundFixture f(1);
  auto* buffer = f.Make(Seconds(3), 1);
  float minimum = 0, maximum = 0;
  // Both distances are out of range and get clamped, to 1 and to 1e9.
  EXPECT_EQ(buffer->SetMinMaxDistance(0.5f, 2e9f), 1);
  EXPECT_EQ(buffer->GetMinMaxDistance(&minimum, &maximum), 1);
  EXPECT_EQ(minimum, 1.0f);
  EXPECT_EQ(maximum, 1.0e9f);
  // Set before the buffer exists, so these values must be kept and passed on when Play creates it.
  buffer->SetConeOrientation(0, 1, 0);
  buffer->SetConeOutsideVolume(500);
  ASSERT_TRUE(buffer->Play());
  EXPECT_TRUE(f.Platform.Log.Has("3d cone orientation 0 1 0"));
  // The cone volume is scaled linearly: 500 becomes -5000, not the -1003 that SetVolume would
  // apply.
  EXPECT_TRUE(f.Platform.Log.Has("3d cone outside volume -5000"));
  EXPECT_TRUE(f.Platform.Log.Has("3d max distance 1e+09"));
  // Made without the wish for 3D, so the 3D members answer 0 even though the fixture allows it.
  auto* flat = f.Make(Seconds(3));
  EXPECT_EQ(flat->GetMinMaxDistance(&minimum, &maximum), 0);
  EXPECT_EQ(flat->SetPosition(1, 2, 3), 0);
}

TEST(SoundRefill, StreamedSoundCompletesOnceItsDataHasPlayed) {
  // A late timer (a tick of 300 ms, one of 13 bytes) must neither cut the tail nor play
  // stale bytes.
  for (uint32_t step : {kTick, 4800u, 13u}) {
    // 4800 bytes are a quarter of the ring; 13 is odd, so the cursor also stops in the middle of
    // 16-bit samples.
    SCOPED_TRACE(step);
    SoundFixture f;
    auto* buffer = f.Make(Seconds(3));
    ASSERT_TRUE(buffer->Play());
    std::vector<uint8_t> data = WaveData(f.Files[0]);
    // A reference, so it grows as the ticks below play more of the sound.
    const std::vector<uint8_t>& played = SoundFixture::Hardware(buffer)->Played;
    int ticks = 0;
    while (!buffer->IsCompleted() && ticks++ < 100000) {
      f.PlayOn(buffer, step);
      if (!buffer->IsCompleted()) {
        // The position follows what has been heard, not what was written ahead into the ring, and
        // stays at the length of the data while the silence behind it plays.
        EXPECT_EQ(buffer->GetBytePosition(), std::min<size_t>(played.size(), data.size()));
      }
      if (played.size() < data.size()) {
        // Completing before this point would cut off the tail.
        ASSERT_FALSE(buffer->IsCompleted()) << played.size();
      }
    }
    ASSERT_TRUE(buffer->IsCompleted());
    EXPECT_FALSE(buffer->IsPlaying());
    EXPECT_FALSE(SoundFixture::Hardware(buffer)->Playing);
    ASSERT_GE(played.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), played.begin()));
    EXPECT_TRUE(AllZero(played, data.size()));
    // The silence after the data is bounded by the tick size, so a late timer lengthens it to two
    // of its own steps at most.
    EXPECT_LE(played.size(), data.size() + 2 * step);
    EXPECT_EQ(buffer->GetBytePosition(), data.size());
    EXPECT_FALSE(SoundFixture::Hardware(buffer)->BadWrite);
  }
}

TEST(SoundRefill, LoopShorterThanTheRingRewindsInsideTheRefill) {
  SoundFixture f;
  auto* buffer = f.Make(Seconds(0.3)); // 4800 bytes
  buffer->SetLoop(1, 2);
  ASSERT_TRUE(buffer->Play());
  // Both passes make 9600 bytes and fit into the ring of 19200, so the fill in Play already uses
  // up the loop count before anything is heard.
  EXPECT_EQ(buffer->GetLoopCount(), 0);
  EXPECT_EQ(buffer->IsLooping(), 0);
  EXPECT_TRUE(buffer->IsEndOfData());
  EXPECT_EQ(buffer->GetSilenceCountdown(), 9600u);
  const std::vector<uint8_t>& ring = SoundFixture::Hardware(buffer)->Ring;
  std::vector<uint8_t> twice = Repeat(WaveData(f.Files[0]), 2);
  EXPECT_TRUE(std::equal(twice.begin(), twice.end(), ring.begin()));
  // The second half of the ring must be silence, not a third pass.
  EXPECT_TRUE(AllZero(ring, twice.size()));
  PlayToEnd(f, buffer, kTick);
  EXPECT_TRUE(buffer->IsCompleted());
}

TEST(SoundRefill, TickWithUnmovedCursorDoesNothing) {
  SoundFixture f;
  auto* buffer = f.Make(Seconds(3));
  ASSERT_TRUE(buffer->Play());
  for (int i = 0; i < 3; ++i) f.PlayOn(buffer, kTick);
  // Copied, to have the old contents for comparison after the tick.
  std::vector<uint8_t> ring = SoundFixture::Hardware(buffer)->Ring;
  uint32_t cursor = buffer->GetWriteCursor(), position = buffer->GetBytePosition();
  // Runs the timer without moving the play cursor. The write side has come round to the same place
  // in the ring, which must be read as nothing played, not as a whole ring to fill; a refill would
  // overwrite sound not yet heard.
  f.Platform.Tick();
  EXPECT_EQ(buffer->GetWriteCursor(), cursor);
  EXPECT_EQ(buffer->GetBytePosition(), position);
  EXPECT_EQ(SoundFixture::Hardware(buffer)->Ring, ring);
}

TEST(SoundRefill, LostBufferResumesWithAThirdOfTheRing) {
  SoundFixture f;
  auto* buffer = f.Make(Seconds(3));
  ASSERT_TRUE(buffer->Play());
  for (int i = 0; i < 3; ++i) f.PlayOn(buffer, kTick);
  FakeHardwareBuffer* hardware = SoundFixture::Hardware(buffer);
  // The lost buffer restarts with its play cursor at 0, so the next tick has to restart playback
  // and fill the ring from its beginning.
  hardware->Lose();
  hardware->MoveCursor(0);
  f.Platform.Tick();
  EXPECT_TRUE(hardware->Playing);
  EXPECT_EQ(buffer->GetWriteCursor(), 19200u / 3);
  // The third holds the data that follows what had been written.
  std::vector<uint8_t> data = WaveData(f.Files[0]);
  // 19200 bytes were written by Play and 2400 by the three ticks. The refill goes on at 21600, so
  // what was in the lost ring and not yet heard is skipped.
  size_t written = 19200 + 3 * kTick;
  EXPECT_TRUE(std::equal(hardware->Ring.begin(), hardware->Ring.begin() + 6400, data.begin() + written));
}

TEST(SoundRefill, StaticSourceShorterThanItsLengthPlaysWhatWasRead) {
  SoundFixture f;
  // The header claims 16000 bytes of data; 8000 are there.
  std::vector<uint8_t> file = Seconds(1);
  // Cuts the data but leaves the header as it was, so the length it gives still decides that the
  // sound is static.
  file.resize(44 + 8000);
  auto* buffer = f.Make(file);
  ASSERT_TRUE(buffer && buffer->IsStatic());
  ASSERT_EQ(buffer->Play(), 1);
  const std::vector<uint8_t>& ring = SoundFixture::Hardware(buffer)->Ring;
  EXPECT_TRUE(std::equal(file.begin() + 44, file.end(), ring.begin()));
  // The part of the buffer that the source could not fill has to be silent.
  EXPECT_TRUE(AllZero(ring, 8000));
}

TEST(SoundRefill, EightBitSilenceIsTheMidpoint) {
  SoundFixture f;
  // 24000 bytes are three seconds at 8 bits, long enough to be streamed.
  auto* buffer = f.Make(MakeWave(1, 8000, 8, 24000));
  ASSERT_TRUE(buffer->Play());
  PlayToEnd(f, buffer, kTick);
  const std::vector<uint8_t>& played = SoundFixture::Hardware(buffer)->Played;
  // The check below would pass on an empty range, so some silence must have been played.
  ASSERT_GT(played.size(), 24000u);
  // 8-bit WAV samples are unsigned with their centre at 0x80; zeros would be full deflection, not
  // silence.
  EXPECT_TRUE(std::all_of(played.begin() + 24000, played.end(), [](uint8_t b) { return b == 0x80; }));
}

TEST(SoundRefill, LoopedSourceThatGivesNothingEndsInsteadOfRepeatingTheRing) {
  // The header claims three seconds of data; none follows it, so every rewind reads nothing.
  for (int loop : {0, 3}) {
    SCOPED_TRACE(loop);
    SoundFixture f;
    std::vector<uint8_t> file = Seconds(3);
    // Leaves the 44 bytes of the header and nothing else.
    file.resize(44);
    auto* buffer = f.Make(file);
    ASSERT_NE(buffer, nullptr);
    buffer->SetLoop(1, loop);
    buffer->Play();
    // 200 ticks are 10 seconds; a loop that rewinds forever fails the test here instead of hanging
    // it.
    PlayToEnd(f, buffer, kTick, 200);
    EXPECT_TRUE(buffer->IsCompleted());
    EXPECT_FALSE(buffer->IsPlaying());
    // Starts at 0, so any nonzero byte heard fails; having played nothing at all is accepted too.
    EXPECT_TRUE(AllZero(SoundFixture::Hardware(buffer)->Played, 0));
  }
}
