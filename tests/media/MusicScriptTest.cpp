// The Music class in packed applications run by the interpreter, over a fake MCI that logs the
// commands and ends pieces with notifications, delivered while the script waits as the hidden
// window would deliver them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "core/FilePaths.h"
#include "core/InterpretorServices.h"
#include "core/Program.h"
#include "core/RunProgram.h"
#include "media/CIMusic.h"
#include "media/MciPlatform.h"
#include "tests/core/ScriptRun.h"
#include "tests/media/MidiFixture.h"
#include "tests/media/SoundApp.h"
#include "tests/media/SoundFixture.h"
#include "tests/core/OwnTemporaryFolder.h"
#include "tools/pack/ContainerWriter.h"

namespace {

// SendCommand logs and answers commands at once, but the end of a piece is only queued. It reaches
// the Music objects when Deliver runs, so a script sees no end in the middle of a command.
class FakeMci final : public MciPlatform {
public:
  // One line per command: message in hex, device in decimal, flags in hex. "806 7 1" is a Play on
  // device 7 with flags 1.
  std::vector<std::string> log;
  std::vector<std::string> opened;  // the elements opened, which existed then
  // The first open gets device 7, the next 8. The expected logs below rely on these numbers and on
  // a fresh fake for each case.
  uint32_t nextDevice = 7;
  // Zero matches none of the commands the cases expect, so it makes nothing fail.
  uint32_t failMessage = 0;         // a message that fails with error 277
  bool endEachPlay = false;         // every play ends with endCode
  uint32_t endCode = Mci::NotifySuccessful;
  uint32_t endDeviceOffset = 0;     // the notification names another device
  // Callback window, device and notification code of ends not yet delivered.
  std::vector<std::tuple<void*, uint32_t, uint32_t>> pending;

  uint32_t SendCommand(uint32_t device, uint32_t message, uint32_t flags, MciParams& p) override {
    char line[128];
    std::snprintf(line, sizeof line, "%x %u %x", message, device, flags);
    // Logged before the failure check, so a refused command shows up in the log as well.
    log.push_back(line);
    // A refused Open gives out no device number, and a refused Play queues no end.
    if (message == failMessage) return 277;
    if (message == Mci::Open) {
      p.deviceId = nextDevice++;
      EXPECT_STREQ(p.deviceType, "sequencer");
      // Checked at the moment of opening, because the temporary files of bank elements are gone
      // after the run.
      EXPECT_TRUE(PathExists(p.element)) << p.element;
      opened.push_back(p.element);
    }
    // The offset makes the notification name a device other than the one playing, which the Music
    // object has to ignore.
    if (message == Mci::Play && endEachPlay) pending.emplace_back(p.callback, device + endDeviceOffset, endCode);
    return 0;
  }
  bool GetErrorString(uint32_t, char*, uint32_t) override { return false; }
  bool IsMidiFile(const char* path) override { return IsMidiFileByHeader(path); }

  // Delivers the notifications as the window procedure does.
  void Deliver() {
    // Takes the queue out before routing it, since a looping piece answers its end with a new Play
    // that adds to pending. That end waits for the next call, so an endless loop does not keep
    // Deliver running, and the loop below does not walk a vector that grows.
    auto now = std::move(pending);
    pending.clear();
    // The cast back is valid because createMciCallbackWindow returned the interpreter's own
    // pointer as the window.
    for (auto& [window, device, code] : now) CIMusic::RouteNotify(static_cast<CInterpretor*>(window), device, code);
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test. Callers pass "806 " with the space so that no longer message number matches.
    for (const std::string& l : log) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

// The notification "window" is the interpreter itself, which the fake hands back.
InterpretorServices MusicServices() {
  // The services not set here stay null.
  InterpretorServices services{};
  services.createMciCallbackWindow = [](CInterpretor* in) -> void* { return in; };
  // The window is the interpreter, which is not this service's to destroy.
  services.destroyMciCallbackWindow = [](void*) {};
  return services;
}
// Has static storage because SetInterpretorServices is given its address.
const InterpretorServices kMusicServices = MusicServices();

// Runs the script with a music bank of a MIDI file, an RMID file and a WAV file.
int RunMusicScript(FakeMci& mci, const std::string& script) {
  FakePlatform host;
  // Ties delivery to the host's message peek: a script that does not wait may end before its
  // pieces do.
  host.onPeek = [&mci](FakePlatform&) { mci.Deliver(); };
  SetHostPlatform(&host);
  SetMciPlatform(&mci);
  SetInterpretorServices(&kMusicServices);
  RegisterProgramClass();
  RegisterMusicClass();
  // In the script index 0 is the MIDI file, 1 the RMID file and 2 the WAV file, named "Music1" to
  // "Music3".
  int code = RunPackedApp(MediaApp(WithChecks(script), ContainerFormat::kBankMusics, "Music",
                                  {MakeMidi(), MakeRmid(), MakeWave(1, 8000, 16, 400)}));
  // host dies with this function and mci belongs to the caller, so the global pointers are cleared
  // before returning.
  SetInterpretorServices(nullptr);
  SetMciPlatform(nullptr);
  SetHostPlatform(nullptr);
  return code;
}

// Holds bare pointers: a script built at run time must outlive the run of its case.
struct ScriptCase {
  const char* name;
  const char* script;
  // The expected exit code, or -1 for the case that measures the code of a failed check.
  int exitCode;
};

// Each case ends with its exit code; the first, a failing check, gives the code of a check.
void RunCases(const std::vector<ScriptCase>& cases) {
  // Stays -1 until the measuring case has run, so that case has to come first for the comparison
  // below to mean anything.
  int failed = -1;
  for (const ScriptCase& c : cases) {
    FakeMci mci;
    int code = RunMusicScript(mci, c.script);
    if (c.exitCode == -1) {
      failed = code;
      continue;
    }
    EXPECT_EQ(code, c.exitCode) << c.name;
    // Keeps an expected error code from being met by a failed Check instead of by the error the
    // case is about.
    EXPECT_NE(code, failed) << c.name;
  }
}

} // namespace

TEST(MusicScript, ConstructionAndFiles) {
  std::string dir = testing::TempDir();
  Pack::WriteFileBytes(dir + "disk.mid", MakeMidi());
  Pack::WriteFileBytes(dir + "disk.rmi", MakeRmid());
  Pack::WriteFileBytes(dir + "disk.wav", MakeWave(1, 8000, 16, 400));
  // Opens a script string literal that stays unclosed; the scripts below add the extension and the
  // closing quote.
  const std::string disk = "\"" + dir + "disk";
  const ScriptCase cases[] = {
      {"check fails", "Check(0);", -1},
      {"MIDI by index", "m = New Music(0);", 0},
      {"RMID by index", "m = New Music(1);", 0},
      {"by bank name", "m = New Music(\"Music2\");", 0},
      {"a bank element is copied unchecked", "m = New Music(2);", 0},
      {"index past the bank", "m = New Music(3);", 33},
      {"object argument", "m = New Music(New Music(0));", 14},
      {"no argument", "m = New Music();", 21},
      {"two arguments", "m = New Music(0, 1);", 21},
      {"no such file", "m = New Music(\"Nowhere.mid\");", 14},
  };
  // Copied into a vector so that the cases with run-time paths can be added.
  std::vector<ScriptCase> all(std::begin(cases), std::end(cases));
  // These strings own the text that the added cases point to, so they must live until RunCases
  // returns.
  const std::string files[] = {"m = New Music(" + disk + ".mid\");", "m = New Music(" + disk + ".rmi\");",
                               "m = New Music(" + disk + ".wav\");"};
  all.push_back({"MIDI file", files[0].c_str(), 0});
  all.push_back({"RMID file", files[1].c_str(), 0});
  // The same WAV data is accepted as a bank element above, but refused when it is named as a file.
  all.push_back({"WAV file", files[2].c_str(), 14});
  RunCases(all);
}

TEST(MusicScript, BankElementsAreTemporaryFilesGoneWithTheObjects) {
  OwnTemporaryFolder temporaries;
  FakeMci mci;
  std::string disk = testing::TempDir() + "kept.mid";
  Pack::WriteFileBytes(disk, MakeMidi());
  // Each object has to be played, because the MCI open happens in Play and not in the constructor.
  ASSERT_EQ(RunMusicScript(mci, "m = New Music(0); m.Play(); n = New Music(\"Music2\"); n.Play();"
                                "d = New Music(\"" + disk + "\"); d.Play();"),
            0);
  // Must stop here on a mismatch, since the entries are indexed below.
  ASSERT_EQ(mci.opened.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    std::string name = mci.opened[i].substr(mci.opened[i].find_last_of("/\\") + 1);
    EXPECT_EQ(name.substr(0, 3), "mid") << name;
    // The second element is an RMID file, and its temporary file ends in .mid too.
    EXPECT_EQ(name.substr(name.size() - 4), ".mid") << name;
    // The script frees nothing itself; the files are gone once the program has ended.
    EXPECT_FALSE(PathExists(mci.opened[i].c_str())) << name;
  }
  EXPECT_NE(mci.opened[0], mci.opened[1]);
  // A file on disk is opened under its own path, not through a copy, and it must survive the
  // program.
  EXPECT_EQ(mci.opened[2], disk);
  EXPECT_TRUE(PathExists(disk.c_str()));
  std::remove(disk.c_str());
}

TEST(MusicScript, PlaybackMembers) {
  // The second argument of SetLoop counts plays in total, with 0 for no end. Play takes one off at
  // once, so a count of 3 reads 2 after Play, and a count of 1 is no loop at all.
  const ScriptCase cases[] = {
      {"check fails", "Check(0);", -1},
      {"new", "m = New Music(0); Check(!m.IsPlaying()); Check(!m.IsPaused()); Check(!m.IsCompleted());"
              "Check(!m.IsLooping()); Check(m.GetLoopCount() == 0);", 0},
      {"play pause resume stop", "m = New Music(0); m.Play(); Check(m.IsPlaying()); m.Pause(); Check(m.IsPaused());"
                                 "Check(!m.IsPlaying()); m.Resume(); Check(m.IsPlaying()); Check(!m.IsPaused());"
                                 "m.Stop(); Check(!m.IsPlaying());", 0},
      {"a second Play stops the first", "a = New Music(0); b = New Music(1); a.Play(); b.Play();"
                                        "Check(!a.IsPlaying()); Check(b.IsPlaying()); a.Stop(); Check(b.IsPlaying());", 0},
      {"Pause of one not current", "a = New Music(0); b = New Music(1); a.Play(); b.Pause(); Check(!b.IsPaused());"
                                   "Check(a.IsPlaying()); b.Resume(); Check(!b.IsPlaying());", 0},
      {"Resume without Pause", "m = New Music(0); m.Play(); m.Resume(); Check(m.IsPlaying());", 0},
      {"SetLoop defaults", "m = New Music(0); m.SetLoop(); Check(m.IsLooping()); Check(m.GetLoopCount() == 0);", 0},
      {"counted loop", "m = New Music(0); m.SetLoop(1, 3); Check(m.GetLoopCount() == 3); m.Play();"
                       "Check(m.GetLoopCount() == 2); Check(m.IsLooping());", 0},
      {"count of one", "m = New Music(0); m.SetLoop(1, 1); Check(!m.IsLooping());", 0},
  };
  RunCases({std::begin(cases), std::end(cases)});
}

TEST(MusicScript, MciCommandsOfEachMember) {
  // The logs fix which calls send nothing: a second Pause or Resume, and Pause on an object that
  // is not current. Resume is a further Play with the same flags, and a device still open at the
  // end of the script is closed with 804.
  struct Case {
    const char* name;
    const char* script;
    uint32_t failMessage;
    std::vector<std::string> log;
  } cases[] = {
      {"pause and resume", "m = New Music(0); m.Play(); m.Pause(); m.Pause(); m.Resume(); m.Resume();", 0,
       {"803 0 2200", "806 7 1", "809 7 0", "806 7 1", "804 7 0"}},
      {"second Play closes the first device", "a = New Music(0); b = New Music(0); a.Play(); b.Play(); a.Pause();", 0,
       {"803 0 2200", "806 7 1", "804 7 0", "803 0 2200", "806 8 1", "804 8 0"}},
      {"open refused", "m = New Music(0); m.Play(); Check(!m.IsPlaying()); m.Pause();", Mci::Open, {"803 0 2200"}},
      {"play refused closes", "m = New Music(0); m.Play(); Check(!m.IsPlaying());", Mci::Play,
       {"803 0 2200", "806 7 1", "804 7 0"}},
      {"pause refused keeps playing", "m = New Music(0); m.Play(); m.Pause(); Check(m.IsPlaying()); Check(!m.IsPaused());",
       Mci::Pause, {"803 0 2200", "806 7 1", "809 7 0", "804 7 0"}},
  };
  for (const Case& c : cases) {
    FakeMci mci;
    mci.failMessage = c.failMessage;
    // Exit code 0 also says that the Check calls inside the script passed.
    EXPECT_EQ(RunMusicScript(mci, c.script), 0) << c.name;
    EXPECT_EQ(mci.log, c.log) << c.name;
  }
}

TEST(MusicScript, NotificationsEndReplayOrStop) {
  struct Case {
    const char* name;
    const char* script;
    uint32_t code;
    uint32_t deviceOffset;
    // The number of Play commands expected in the log, replays included; -1 stands for a loop
    // without end.
    int plays;
  } cases[] = {
      {"ends and completes", "m = New Music(0); m.Play(); Program.Wait(50); Check(m.IsCompleted()); Check(!m.IsPlaying());",
       Mci::NotifySuccessful, 0, 1},
      {"heard twice", "m = New Music(0); m.SetLoop(1, 2); m.Play(); Program.Wait(50); Check(m.IsCompleted());"
                      "Check(!m.IsLooping());", Mci::NotifySuccessful, 0, 2},
      {"endless", "m = New Music(0); m.SetLoop(1, 0); m.Play(); for (i = 0; i < 5; i++) Program.Wait(20);"
                  "Check(m.IsPlaying()); Check(!m.IsCompleted());", Mci::NotifySuccessful, 0, -1},
      {"aborted does nothing", "m = New Music(0); m.Play(); Program.Wait(50); Check(m.IsPlaying());",
       Mci::NotifyAborted, 0, 1},
      {"superseded does nothing", "m = New Music(0); m.Play(); Program.Wait(50); Check(m.IsPlaying());",
       Mci::NotifySuperseded, 0, 1},
      {"failure stops", "m = New Music(0); m.Play(); Program.Wait(50); Check(!m.IsPlaying());", Mci::NotifyFailure, 0, 1},
      {"another device", "m = New Music(0); m.Play(); Program.Wait(50); Check(m.IsPlaying()); Check(!m.IsCompleted());",
       Mci::NotifySuccessful, 1, 1},
      {"paused: the end reaches nothing", "m = New Music(0); m.Play(); m.Pause(); Program.Wait(50); Check(m.IsPaused());",
       Mci::NotifySuccessful, 0, 1},
  };
  for (const Case& c : cases) {
    FakeMci mci;
    // Every successful Play, replays included, queues its end right away, so a wait in the script
    // is enough to receive it.
    mci.endEachPlay = true;
    mci.endCode = c.code;
    mci.endDeviceOffset = c.deviceOffset;
    EXPECT_EQ(RunMusicScript(mci, c.script), 0) << c.name;
    if (c.plays < 0) {
      // How often the host peeks during the waits is not fixed, so the endless case asks for more
      // than three plays and no exact number.
      EXPECT_GT(mci.Count("806 "), 3) << c.name;
    } else {
      EXPECT_EQ(mci.Count("806 "), c.plays) << c.name;
    }
    if (c.plays == 2) {
      // Entry 0 is the open, entry 1 the first Play with flags 1, entry 2 the replay. Its flags 5
      // set it apart from a Resume, which goes on from where the piece stopped.
      EXPECT_EQ(mci.log[2], "806 7 5") << "replayed from 0";
    }
  }
}
