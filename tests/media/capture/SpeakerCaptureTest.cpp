// Speakers of a 3D world play in the player under Wine while the ALSA file plug-in records the
// mix: a bank sound on the camera's DirectSound 3D device comes out of one side for a speaker
// beside the camera, and of the other side for one on the other side; a file sound plays on the
// default device without 3D, the same on both channels wherever the speaker stands.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/media/SoundFixture.h"
#include "tests/media/capture/PackedPlayer.h"
#include "tools/pack/ContainerWriter.h"

namespace {

// A mono 48 kHz 1 kHz square wave of constant loudness.
std::vector<uint8_t> SquareWave(uint32_t frames) {
  std::vector<uint8_t> file = MakeWave(1, 48000, 16, frames);
  for (uint32_t i = 0; i < frames; ++i) {
    const int16_t v = (i / 24) % 2 ? 8000 : -8000;
    std::memcpy(&file[44 + i * 2], &v, 2);
  }
  return file;
}

struct Loudness {
  double left = 0, right = 0;
};

Loudness CaptureLoudness() {
  Loudness sum;
  for (const auto& frame : ReadCapture()) {
    sum.left += std::fabs(frame.first);
    sum.right += std::fabs(frame.second);
  }
  return sum;
}

// A window, its World and Camera at the origin looking along +z, and a speaker at x that plays
// to its end; the check fails the run (division by zero) unless DirectSound 3D is used.
std::string SpeakerScript(const std::string& sound, int x) {
  return "Program.EnableDirectSound3D(); if (!Program.IsDirectSound3DUsed()) z = 1 / 0;\n"
         "win = New Window('Speaker', 320, 240, 10, 10); w = New World(win); c = New Camera(w, win);\n"
         "sp = New Speaker(" + sound + ", c, " + std::to_string(x) + ", 0, 0); sp.PlaySound();\n"
         "while (!sp.IsSoundCompleted()) Program.Wait(20); Program.Wait(300); Program.End();";
}

} // namespace

TEST(SpeakerCapture, BankSoundBesideTheCameraPlaysInThreeDimensions) {
  const std::vector<uint8_t> wave = SquareWave(48000);
  ASSERT_EQ(RunPlayer(SpeakerScript("0", 30), {wave}), 0u);
  const Loudness plus = CaptureLoudness();
  ASSERT_EQ(RunPlayer(SpeakerScript("0", -30), {wave}), 0u);
  const Loudness minus = CaptureLoudness();
  ASSERT_GT(plus.left + plus.right, 0.0);
  // One side clearly louder, and the other side when the speaker crosses over.
  const double plusRatio = plus.right / plus.left, minusRatio = minus.right / minus.left;
  EXPECT_TRUE((plusRatio > 1.5 && minusRatio < 1 / 1.5) || (plusRatio < 1 / 1.5 && minusRatio > 1.5))
      << "+x left " << plus.left << " right " << plus.right << ", -x left " << minus.left << " right " << minus.right;
}

TEST(SpeakerCapture, FileSoundPlaysOnTheDefaultDeviceWithoutThreeDimensions) {
  const std::vector<uint8_t> wave = SquareWave(48000);
  const std::string file = "speaker-file.wav";
  Pack::WriteFileBytes(file, wave);
  char full[MAX_PATH];
  ASSERT_NE(GetFullPathNameA(file.c_str(), sizeof full, full, nullptr), 0u);
  std::string name = full;
  std::replace(name.begin(), name.end(), '\\', '/');
  ASSERT_EQ(RunPlayer(SpeakerScript("\"" + name + "\"", 30), {wave}), 0u);
  DeleteFileA(file.c_str());
  const Loudness sum = CaptureLoudness();
  ASSERT_GT(sum.left, 0.0);
  EXPECT_NEAR(sum.right / sum.left, 1.0, 0.02) << "left " << sum.left << " right " << sum.right;
}
