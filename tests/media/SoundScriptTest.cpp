// The Sound class in packed applications run by the interpreter, its default device made by
// the sound manager over the fake platform.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/InterpretorServices.h"
#include "core/Program.h"
#include "core/RunProgram.h"
#include "media/CISound.h"
#include "tests/core/ScriptRun.h"
#include "tests/media/SoundApp.h"
#include "tests/media/SoundFixture.h"
#include "tools/pack/ContainerWriter.h"

namespace {

FakeSoundPlatform* g_platform = nullptr;
// The device callback is a lambda without captures, so it finds the current run's manager through
// this global. RunSoundScript must set it before the interpreter starts.
SoundManager* g_manager = nullptr;

InterpretorServices SoundServices() {
  InterpretorServices services{};
  services.createDefaultSoundDevice = []() -> CSoundDeviceObject* { return g_manager->CreateDevice(0, nullptr); };
  return services;
}
// SetInterpretorServices is given this object's address, so it lives as long as the program and
// not just for one run.
const InterpretorServices kSoundServices = SoundServices();

// Checks inside the scripts: a failed one ends the program with the error of 1 / 0.
constexpr char kCheck[] = "Function Check(c) { if (!c) x = 1 / 0; }\n";

// An exitCode of -1 marks the row whose code is not known beforehand and is learned from the run.
// The strings are not owned and must outlive the table.
struct ScriptCase {
  const char* name;
  const char* script;
  int exitCode;
};

// Runs the script with a bank of a 0.5 s sound, a 3 s one and an 8-bit 11025 Hz one.
int RunSoundScript(FakeSoundPlatform& platform, const std::string& script) {
  FakePlatform host;
  SetHostPlatform(&host);
  SoundManager_DirectSound manager(&platform);
  g_platform = &platform;
  g_manager = &manager;
  SetInterpretorServices(&kSoundServices);
  RegisterProgramClass();
  RegisterSoundClass();
  std::string path = testing::TempDir() + testing::UnitTest::GetInstance()->current_test_info()->name() + ".app";
  // kCheck goes in front of each script so that Check is defined there. The file is named after
  // the running test, so each case of a table overwrites the one before.
  Pack::WriteFileBytes(path, Pack::WriteContainer(SoundApp(kCheck + script, {MakeWave(1, 8000, 16, 4000),
                                                                             MakeWave(2, 8000, 16, 24000),
                                                                             MakeWave(1, 11025, 8, 11025)})));
  int code = RunInterpreter(nullptr, "", path.c_str());
  std::remove(path.c_str());
  // The services and the host are reset before returning because host and manager are locals, and
  // nothing may reach them afterwards.
  SetInterpretorServices(nullptr);
  SetHostPlatform(nullptr);
  manager.StopTimer();
  return code;
}

int CountCalls(FakeSoundPlatform& platform, const std::string& prefix) {
  int n = 0;
  // rfind with position 0 matches only at the start of the string, and the comparison adds 1 for
  // each call that begins with the prefix.
  for (const std::string& call : platform.Log.Calls) n += call.rfind(prefix, 0) == 0;
  return n;
}

} // namespace

TEST(SoundScript, ConstructionAndMembers) {
  // A file that no sound source recognises; the ':' makes the container take the path as it is.
  const std::string junk = testing::TempDir() + "snd:junk.wav";
  Pack::WriteFileBytes(junk, std::vector<uint8_t>(64, 0x5A));
  const std::string junkScript = "s = New Sound(\"" + junk + "\");";
  const std::string wave = testing::TempDir() + "snd:wave.wav";
  Pack::WriteFileBytes(wave, MakeWave(1, 22050, 16, 2205));
  const std::string waveScript = "s = New Sound(\"" + wave + "\"); Check(s.GetFrequency() == 22050);";
  // The "check fails" row has to come first, since the later rows compare against the code it
  // gives. Bank indexes count from 0 but names from 1, so "Sound3" is index 2, the 11025 Hz sound.
  // Setters called without an argument restore the default: volume 1000, or the file's own 8000
  // Hz. Out-of-range values are clamped, as with pan -2000 to -1000 and frequency 50 to 100.
  const ScriptCase cases[] = {
      {"check fails", "Check(0);", -1},
      {"bank index out of range", "s = New Sound(5);", 33},
      {"negative index", "s = New Sound(-1);", 33},
      {"no such name", "s = New Sound(\"Nowhere.wav\");", 14},
      {"data no source knows", junkScript.c_str(), 14},
      {"a file by its path", waveScript.c_str(), 0},
      {"object argument", "s = New Sound(New Sound(0));", 14},
      {"no argument", "s = New Sound();", 21},
      {"two arguments", "s = New Sound(0, 1);", 21},
      {"SetPos without argument", "s = New Sound(0); s.SetPos();", 21},
      {"by index", "s = New Sound(1); Check(s.GetDuration() == 3000);", 0},
      {"by name", "s = New Sound(\"Sound3\"); Check(s.GetFrequency() == 11025);", 0},
      {"a new sound", "s = New Sound(0); Check(s.GetVolume() == 1000); Check(s.GetPan() == 0);"
                      "Check(s.GetFrequency() == 8000); Check(!s.IsPlaying()); Check(!s.IsLooping());", 0},
      {"setters", "s = New Sound(0); s.SetVolume(500); Check(s.GetVolume() == 500); s.SetVolume();"
                  "Check(s.GetVolume() == 1000); s.SetPan(-2000); Check(s.GetPan() == -1000);"
                  "s.SetFrequency(50); Check(s.GetFrequency() == 100); s.SetFrequency();"
                  "Check(s.GetFrequency() == 8000);", 0},
      {"plays", "s = New Sound(1); s.Play(); Check(s.IsPlaying()); s.Pause(); Check(s.IsPaused());"
                "s.Resume(); Check(s.IsPlaying()); s.Stop(); Check(!s.IsPlaying());", 0},
      {"SetLoop loops without end", "s = New Sound(0); s.SetLoop(); s.Play(); Check(s.IsLooping());"
                                    "Check(s.GetLoopCount() == 0);", 0},
      {"counted loop", "s = New Sound(1); s.SetLoop(1, 3); s.Play(); Check(s.IsLooping()); Check(s.GetLoopCount() == 2);", 0},
      {"positions", "s = New Sound(1); s.SetPos(1500); Check(s.GetPos() == 1500);", 0},
      {"StopAllSamples", "a = New Sound(0); b = New Sound(1); a.Play(); b.Play(); a.StopAllSamples();"
                         "Check(!a.IsPlaying()); Check(!b.IsPlaying()); b.Play(); Check(b.IsPlaying());", 0},
  };
  int failed = -1;
  for (const ScriptCase& c : cases) {
    // A new platform for each row keeps the live counts to that script alone.
    FakeSoundPlatform platform;
    int code = RunSoundScript(platform, c.script);
    if (c.exitCode == -1) {
      // This code is what any failed Check gives. Later rows must differ from it, so a script
      // whose check fails cannot pass for one that ends with an expected error.
      failed = code;
      EXPECT_NE(code, 0);
      continue;
    }
    EXPECT_EQ(code, c.exitCode) << c.name;
    EXPECT_NE(code, failed) << c.name;
    // Checked for the error rows too: a script that stops halfway, or ends with sounds still
    // playing, must leave no buffer or output behind.
    EXPECT_EQ(platform.LiveBuffers, 0) << c.name;
    EXPECT_EQ(platform.LiveOutputs, 0) << c.name;
  }
  std::remove(junk.c_str());
  std::remove(wave.c_str());
}

TEST(SoundScript, StopReleasesTheDirectSoundBufferUnlessToldNot) {
  FakeSoundPlatform platform;
  ASSERT_EQ(RunSoundScript(platform, "a = New Sound(0); a.Play(); a.Stop(); a.Play();"
                                     "b = New Sound(1); b.Play(); b.Stop(0); b.Play();"),
            0);
  // a needs two buffers, because its plain Stop releases the first and Play makes another. b needs
  // one, because Stop(0) keeps it for the next Play. That makes three.
  EXPECT_EQ(CountCalls(platform, "buffer "), 3);
}

// Each assignment to s drops the sound made before it, which is still playing. i % 3 goes through
// the whole bank, so short, long and 8-bit sounds are all dropped this way, and the last one goes
// when the program ends.
TEST(SoundScript, ManySoundsMadeAndDroppedWhilePlaying) {
  FakeSoundPlatform platform;
  ASSERT_EQ(RunSoundScript(platform, "for (i = 0; i < 1000; i++) { s = New Sound(i % 3); s.Play(); }"), 0);
  EXPECT_EQ(platform.LiveBuffers, 0);
}
