// Speakers of a 3D world play in the player under Wine while the ALSA file plug-in records the
// mix: a bank sound on the camera's DirectSound 3D device comes out of the side of the camera
// the speaker stands on (its right is +x unturned, -x turned back); a file sound plays on the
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

// A window, its World and Camera at the origin looking along +z (or turned back along -z), and a
// speaker at x that plays to its end; the check fails the run (division by zero) unless
// DirectSound 3D is used.
std::string SpeakerScript(const std::string& sound, int x, bool turnedBack = false) {
  return "Program.EnableDirectSound3D(); if (!Program.IsDirectSound3DUsed()) z = 1 / 0;\n"
         "win = New Window('Speaker', 320, 240, 10, 10); w = New World(win); c = New Camera(w, win);\n" +
         std::string(turnedBack ? "c.TurnBack();\n" : "") +
         "sp = New Speaker(" + sound + ", c, " + std::to_string(x) + ", 0, 0); sp.PlaySound();\n"
         "while (!sp.IsSoundCompleted()) Program.Wait(20); Program.Wait(300); Program.End();";
}

} // namespace

TEST(SpeakerCapture, BankSoundIsHeardOnTheSideOfTheCameraItStandsOn) {
  const std::vector<uint8_t> wave = SquareWave(48000);
  struct Case {
    const char* name;
    int x;
    bool turnedBack, onTheRight;
  };
  const Case cases[] = {
      {"+x, camera unturned", 30, false, true},
      {"-x, camera unturned", -30, false, false},
      {"+x, camera turned back", 30, true, false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RunPlayer(SpeakerScript("0", c.x, c.turnedBack), {wave}), 0u) << c.name;
    const Loudness sum = CaptureLoudness();
    ASSERT_GT(sum.left + sum.right, 0.0) << c.name;
    const double heard = c.onTheRight ? sum.right : sum.left, other = c.onTheRight ? sum.left : sum.right;
    EXPECT_GT(heard, 1.5 * other) << c.name << ": left " << sum.left << " right " << sum.right;
  }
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
