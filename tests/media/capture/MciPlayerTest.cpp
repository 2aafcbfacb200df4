// Packed programs drive the MCI devices in the player under Wine: the sequencer plays MIDI
// files (Wine has no MIDI output, so no piece ever ends), and no CD drive opens.
#include <windows.h>

#include <mmsystem.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/media/MidiFixture.h"
#include "tests/core/OwnTemporaryFolder.h"
#include "tests/media/SoundFixture.h"
#include "tests/media/capture/PackedPlayer.h"
#include "tools/pack/ContainerWriter.h"

namespace {

// A condition that does not hold divides by zero, which ends the script with a non-zero exit code.
// That code is all a test sees of a failed check, so every script here that must pass is expected
// to answer 0.
constexpr char kCheck[] = "Function Check(c) { if (!c) x = 1 / 0; }\n";
// Passed as the bank type; RunPlayer names the bank "Music" for any type but 3.
constexpr uint32_t kMusicBank = 4;

// Script texts take backslashes as they stand.
std::string Quoted(const std::string& path) { return "\"" + WindowsPath(path) + "\""; }

} // namespace

TEST(MusicPlayer, SequencerPlaysPausesAndHandsOverBetweenMusics) {
  OwnTemporaryFolder temporaries;
  // Files that were there beforehand do not matter: only the difference after the player has ended
  // counts.
  const int before = CountTemporaryMidiFiles();
  // New Music(0), (1) and (2) take the three elements in the order of the list. Playing n takes
  // the sequencer from m, so a later m.Pause() must neither mark m as paused nor disturb n. The
  // RMID element is only constructed, never played.
  EXPECT_EQ(RunPlayer(std::string(kCheck) +
                          "m = New Music(0); m.Play(); Check(m.IsPlaying()); m.Pause(); Check(m.IsPaused());"
                          "Check(!m.IsPlaying()); m.Resume(); Check(m.IsPlaying()); n = New Music(1); n.Play();"
                          "Check(!m.IsPlaying()); Check(n.IsPlaying()); m.Pause(); Check(!m.IsPaused());"
                          "Program.Wait(300); Check(n.IsPlaying()); Check(!n.IsCompleted()); n.Stop();"
                          "Check(!n.IsPlaying()); m.SetLoop(1, 2); m.Play(); Check(m.GetLoopCount() == 1);"
                          "r = New Music(2); Program.End();",
                      {MakeMidi(), MakeMidi(2000), MakeRmid()}, kMusicBank),
            0u);
  EXPECT_EQ(CountTemporaryMidiFiles(), before) << "a temporary copy was left behind";
}

TEST(MusicPlayer, FilesOnDiskAreCheckedWithTheMultimediaFileFunctions) {
  const std::string dir = testing::TempDir();
  Pack::WriteFileBytes(dir + "disk.mid", MakeMidi());
  Pack::WriteFileBytes(dir + "disk.rmi", MakeRmid());
  Pack::WriteFileBytes(dir + "disk.wav", MakeWave(1, 8000, 16, 400));
  // Wine's sequencer opens no RMID file: that one is only made.
  const struct {
    std::string file;
    const char* then;
    // The exit code expected of the player. Where it is 14, construction is the only statement
    // before Program.End(), so the code comes from there: an existing wave file is refused just
    // like a missing file.
    DWORD code;
  } cases[] = {{"disk.mid", "m.Play(); Check(m.IsPlaying());", 0},
               {"disk.rmi", "", 0},
               {"disk.wav", "", 14},
               {"missing.mid", "", 14}};
  for (const auto& c : cases) {
    // The program is packed without elements, so the music can only come from the path.
    std::string script = std::string(kCheck) + "m = New Music(" + Quoted(dir + c.file) + "); " + c.then + " Program.End();";
    EXPECT_EQ(RunPlayer(script, {}, kMusicBank), c.code) << c.file;
  }
  for (const char* name : {"disk.mid", "disk.rmi", "disk.wav"}) DeleteFileA((dir + name).c_str());
}

TEST(CDAudioPlayer, WithoutADriveMembersAnswerZeroWithDriverNotLoaded) {
  char text[512] = {};
  // The expected text is asked from the system the test runs on, so the comparison does not depend
  // on its wording.
  ASSERT_TRUE(mciGetErrorStringA(266, text, sizeof text));
  const std::string wine = text;
  // PlayTrack, Pause and Resume have no result checked: they only must not end the script.
  EXPECT_EQ(RunPlayer(std::string(kCheck) +
                          "c = New CDAudio(); Check(c.GetNumberOfTracks() == 0); Check(c.GetLastErrorCode() == 266);"
                          "c.PlayTrack(1); c.Pause(); c.Resume(); Check(c.GetStatus() == 0); Check(!c.IsDiscPresent());"
                          "Check(c.GetCDLength() == 0); Check(c.GetErrorString() == \"\");"
                          "Check(c.GetErrorString(1) == \"" + wine + "\"); Program.End();",
                      {}, kMusicBank),
            0u);
}
