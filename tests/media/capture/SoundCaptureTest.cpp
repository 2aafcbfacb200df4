// Packed programs play sounds in the player under Wine while the ALSA file plug-in records
// Wine's mix (48 kHz float stereo): a 48 kHz 16-bit source comes through exactly, so the
// recording must hold the sound's samples in order, without gap or repeat, then silence.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/MemoryInputStream.h"
#include "media/SoundSource.h"
#include "tests/media/SoundApp.h"
#include "tests/media/SoundFixture.h"
#include "tests/media/capture/PackedPlayer.h"
#include "tools/pack/ContainerWriter.h"

namespace {

// A 16-bit stereo WAVE file whose samples are never 0 and follow no short period.
std::vector<uint8_t> SignalWave(uint32_t frames, uint32_t rate = 48000) {
  // The code below takes the samples to start at byte 44, after the header, with four bytes a
  // frame: left, then right.
  std::vector<uint8_t> file = MakeWave(2, rate, 16, frames);
  for (uint32_t i = 0; i < frames; ++i) {
    // The left sample runs from 1000 to 20999, so it fits 16 bits and is never silent: frames 0 to
    // 3 give 1000, 8919, 16838 and 4757. As 7919 and 20000 share no factor, the values repeat only
    // after 20000 frames, so a dropped or doubled stretch shows as mismatches.
    auto left = static_cast<int16_t>((i * 7919u) % 20000u + 1000);
    // The opposite sign makes swapped or merged channels fail the comparison as well.
    auto right = static_cast<int16_t>(-left);
    std::memcpy(&file[44 + i * 4], &left, 2);
    std::memcpy(&file[44 + i * 4 + 2], &right, 2);
  }
  return file;
}

// Checks that the capture holds exactly the expected frames, then silence.
void ExpectExactly(const std::vector<uint8_t>& wave, int passes) {
  std::vector<std::pair<float, float>> capture = ReadCapture();
  // The recording may begin with silence before the sound. Its length is not fixed, so the first
  // non-zero frame marks the start; this needs a wave whose own first frame is not silent.
  size_t start = 0;
  while (start < capture.size() && capture[start].first == 0 && capture[start].second == 0) ++start;
  const size_t frames = (wave.size() - 44) / 4;
  // This bounds every index used below. A silent recording leaves start at the end of the capture
  // and fails here too.
  ASSERT_GE(capture.size(), start + frames * passes) << "captured " << capture.size();
  size_t mismatches = 0;
  // Pass p must begin exactly p * frames after the start. With 24000 frames, the second copy
  // starts at start + 24000, so one frame of gap at the seam shifts all that follows.
  for (int pass = 0; pass < passes; ++pass)
    for (size_t i = 0; i < frames; ++i) {
      int16_t left, right;
      std::memcpy(&left, &wave[44 + i * 4], 2);
      std::memcpy(&right, &wave[44 + i * 4 + 2], 2);
      const auto& got = capture[start + pass * frames + i];
      // Equality is exact on purpose: a float holds every 16-bit integer without rounding, and any
      // scaling or resampling on the way must fail.
      if (got.first != left || got.second != right) {
        // Only the first five mismatches are printed, but all are counted for the check after the
        // loop.
        if (mismatches++ < 5) ADD_FAILURE() << "pass " << pass << " frame " << i << ": " << got.first << " " << got.second << " for " << left << " " << right;
      }
    }
  EXPECT_EQ(mismatches, 0u);
  size_t loud = 0;
  // A further repeat or a stale piece of buffer after the last pass is counted here.
  for (size_t i = start + frames * passes; i < capture.size(); ++i) loud += capture[i].first != 0 || capture[i].second != 0;
  EXPECT_EQ(loud, 0u) << "silence after the sound";
}

// The setup goes in between making the sound and playing it, so a loop or volume is in force from
// the first sample. The wait after completion keeps the player running for another 300 ms, so that
// the recording can show what follows the sound.
const char kPlayToEnd[] = "s = New Sound(0); %s s.Play(); while (!s.IsCompleted()) Program.Wait(20);"
                          "Program.Wait(300); Program.End();";

std::string Script(const char* setup) {
  char text[512];
  std::snprintf(text, sizeof text, kPlayToEnd, setup);
  return text;
}

} // namespace

TEST(SoundCapture, StreamedWaveComesThroughExactly) {
  std::vector<uint8_t> wave = SignalWave(48000 * 5);
  ASSERT_EQ(RunPlayer(Script(""), {wave}), 0u);
  ExpectExactly(wave, 1);
}

TEST(SoundCapture, StreamedMp3ComesThroughAsTheDecoderReadsIt) {
#ifndef MP3_FIXTURE
  GTEST_SKIP() << "sox or lame was missing when the tests were built";
#else
  std::vector<uint8_t> mp3 = Pack::ReadFileBytes(WindowsPath(MP3_FIXTURE));
  ASSERT_FALSE(mp3.empty());
  MemoryInputStream input;
  input.SetData(mp3.data(), static_cast<uint32_t>(mp3.size()));
  SoundSourceRef source;
  ASSERT_EQ(source.Open(&input), 0);
  // Any other rate or channel count would be converted on the way to the mix, and the exact
  // comparison could not hold.
  ASSERT_EQ(source.GetFormat().SamplesPerSec, 48000u);
  ASSERT_EQ(source.GetFormat().Channels, 2u);
  std::vector<uint8_t> pcm(1 << 16), decoded;
  // Starting got at 1 only lets the loop begin; a successful read of 0 bytes ends it.
  for (uint32_t got = 1; got;) {
    ASSERT_EQ(source.Read(pcm.data(), static_cast<uint32_t>(pcm.size()), &got), 0u);
    decoded.insert(decoded.end(), pcm.begin(), pcm.begin() + got);
  }
  // 768000 bytes are four seconds of 16-bit stereo at 48 kHz, so a decoder that stops early cannot
  // pass with a short reference.
  ASSERT_GT(decoded.size(), 48000u * 4 * 4);
  ASSERT_EQ(RunPlayer(Script(""), {mp3}), 0u);
  // The decoder's delay gives leading silence, which the comparison skips in the capture too.
  size_t first = 0;
  while (first + 4 <= decoded.size() && !decoded[first] && !decoded[first + 1] && !decoded[first + 2] && !decoded[first + 3]) first += 4;
  // The decoded samples are put behind a WAVE header because ExpectExactly reads its reference
  // from byte 44. The division drops an incomplete last frame.
  std::vector<uint8_t> wave = MakeWave(2, 48000, 16, static_cast<uint32_t>((decoded.size() - first) / 4));
  std::memcpy(&wave[44], &decoded[first], wave.size() - 44);
  ExpectExactly(wave, 1);
#endif
}

TEST(SoundCapture, TwoDimensionalPlayerPlaysStreamedStaticAndLoopedExactly) {
  struct Case {
    const char* name;
    uint32_t frames;
    const char* setup;
    int passes;
  } cases[] = {
      {"streamed", 48000 * 5, "", 1},
      {"static", 48000, "", 1},
      {"looped", 24000, "s.SetLoop(1, 3);", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> wave = SignalWave(c.frames);
    // The bank type is the default, given only to reach the player argument behind it.
    ASSERT_EQ(RunPlayer(Script(c.setup), {wave}, 3, PLAYER2D_EXE), 0u);
    ExpectExactly(wave, c.passes);
  }
}

// As many spinning threads as cores while the player streams: the refill keeps up.
TEST(SoundCapture, StreamedWaveStaysExactUnderLoad) {
  std::vector<uint8_t> wave = SignalWave(48000 * 5);
  DWORD code = 0;
  {
    // The inner block stops the spinning threads before the capture is compared, so the exit code
    // has to be declared outside it.
    BusyCores busy(BusyCores::All());
    code = RunPlayer(Script(""), {wave});
  }
  ASSERT_EQ(code, 0u);
  ExpectExactly(wave, 1);
}

TEST(SoundCapture, StaticWaveComesThroughExactly) {
  std::vector<uint8_t> wave = SignalWave(48000);
  ASSERT_EQ(RunPlayer(Script(""), {wave}), 0u);
  ExpectExactly(wave, 1);
}

TEST(SoundCapture, CountedLoopPlaysThreeCopiesBackToBack) {
  std::vector<uint8_t> wave = SignalWave(24000);
  // Three passes of 24000 frames must give 72000 frames without a break, then silence.
  ASSERT_EQ(RunPlayer(Script("s.SetLoop(1, 3);"), {wave}), 0u);
  ExpectExactly(wave, 3);
}

TEST(SoundCapture, HalfVolumeScalesByTheMeasuredFactor) {
  std::vector<uint8_t> wave = SignalWave(48000);
  ASSERT_EQ(RunPlayer(Script("s.SetVolume(500);"), {wave}), 0u);
  std::vector<std::pair<float, float>> capture = ReadCapture();
  double sum = 0, reference = 0;
  // Silent frames add nothing, so the whole capture can be summed without finding the start of the
  // sound.
  for (const auto& frame : capture) sum += std::fabs(frame.first);
  // This repeats the left-channel formula of SignalWave over the same 48000 frames; change them
  // together.
  for (size_t i = 0; i < 48000; ++i) reference += (i * 7919u) % 20000u + 1000;
  // A volume of 500 is not half the amplitude: the accepted ratio is about 0.311 to 0.317.
  EXPECT_NEAR(sum / reference, 0.314, 0.314 * 0.01);
}

TEST(SoundCapture, ResampledSoundKeepsItsLengthAndLevel) {
  std::vector<uint8_t> wave = SignalWave(44100 * 5, 44100);
  ASSERT_EQ(RunPlayer(Script(""), {wave}), 0u);
  std::vector<std::pair<float, float>> capture = ReadCapture();
  size_t first = 0, last = 0;
  double level = 0;
  for (size_t i = 0; i < capture.size(); ++i) {
    if (capture[i].first == 0 && capture[i].second == 0) continue;
    // Since last is i + 1 once a frame has sounded, 0 can only mean that none has yet.
    if (!last) first = i;
    last = i + 1;
    level += std::fabs(capture[i].first);
  }
  double reference = 0;
  for (size_t i = 0; i < 44100 * 5; ++i) reference += (i * 7919u) % 20000u + 1000;
  // 220500 frames at 44.1 kHz become about 240000 at 48 kHz; the tolerance is 2400 frames.
  EXPECT_NEAR(static_cast<double>(last - first), 48000.0 * 5, 48000 * 5 * 0.01);
  // Averages are compared rather than sums, because resampling changes the number of frames.
  EXPECT_NEAR(level / (last - first), reference / (44100 * 5), reference / (44100 * 5) * 0.01);
}

TEST(SoundCapture, RefillGoesOnWhileTheScriptComputes) {
  // Events disabled: no pump runs while the script polls.
  std::vector<uint8_t> wave = SignalWave(48000 * 5);
  // The loop never calls Program.Wait, so the refill must go on without any help from the script.
  ASSERT_EQ(RunPlayer("Program.DisableEvents(); s = New Sound(0); s.Play(); t = 0;"
                      "while (!s.IsCompleted()) t++; Program.Wait(300); Program.End();",
                      {wave}),
            0u);
  ExpectExactly(wave, 1);
}

// The player's own start and end under Wine take seconds (more on a loaded machine), so each
// ending is timed against the same program restarting with no sound playing.
TEST(SoundCapture, EndErrorAndRestartWithEightStreamedSounds) {
  struct Case {
    const char* name;
    const char* ending;
    int sounds;
    DWORD code;
  } cases[] = {
      {"baseline", "Program.Restart();", 0, 0},
      {"end", "Program.End();", 8, 0},
      {"error", "x = 1 / 0;", 8, 0xdeadbeef},
      {"restart", "Program.Restart();", 8, 0},
  };
  // The baseline row has to stay first in the table, as the later rows are measured against it.
  DWORD baseline = 0;
  for (const Case& c : cases) {
    std::string sounds;
    for (int i = 0; i < c.sounds; ++i)
      sounds += "a" + std::to_string(i) + " = New Sound(0); a" + std::to_string(i) + ".Play(); ";
    // The first run disables events and reaches the ending. After a restart the script relies on
    // events still being disabled: it skips the block, plays the short second sound and ends with
    // 0. If the setting were reset, the program would restart again and again.
    std::string script = "if (Program.EventsEnabled()) { Program.DisableEvents(); " + sounds + "Program.Wait(100); " +
                         std::string(c.ending) +
                         " }\ns = New Sound(1); s.Play(); while (!s.IsCompleted()) Program.Wait(20); Program.End();";
    DWORD start = GetTickCount();
    // Element 0 lasts five seconds, so an ending that waited for it would exceed the allowed 1500
    // ms; element 1 lasts only a tenth of a second.
    DWORD code = RunPlayer(script, {SignalWave(48000 * 5), SignalWave(4800)});
    DWORD elapsed = GetTickCount() - start;
    if (c.code == 0)
      EXPECT_EQ(code, 0u) << c.name;
    else
      EXPECT_NE(code, 0u) << c.name;
    if (c.sounds == 0)
      baseline = elapsed;
    else
      EXPECT_LT(elapsed, baseline + 1500) << c.name << ": the eight sounds hold the end (" << baseline << " ms without)";
  }
}

// Run without Wine's audio driver, so that DirectSound cannot be made: Sounds are made and play
// nothing, without error.
TEST(SoundMissingDevice, SoundsAreMadeAndPlayNothing) {
  // The division by zero turns a sound that claims to play into a failed run, so exit code 0
  // covers both the calls and the states.
  EXPECT_EQ(RunPlayer("s = New Sound(0); t = New Sound(1); s.SetLoop(); s.Play(); t.Play();"
                      "if (s.IsPlaying() || t.IsPlaying()) x = 1 / 0; s.Stop(); Program.End();",
                      {SignalWave(48000), SignalWave(4800)}),
            0u);
}
