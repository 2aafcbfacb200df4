// The CDAudio class in packed applications run by the interpreter, over a fake MCI drive that
// logs every command with the values it carries.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/Program.h"
#include "core/RunProgram.h"
#include "media/CICDAudio.h"
#include "media/MciPlatform.h"
#include "tests/core/ScriptRun.h"
#include "tests/media/SoundApp.h"
#include "tools/pack/ContainerWriter.h"

namespace {

// A drive on track 3 of 5, 62000 ms into the disc, the track starting at 50000 ms.
class FakeDrive final : public MciPlatform {
public:
  // Holds the commands in the order sent, refused ones included; the tests compare the whole list.
  std::vector<std::string> log;
  uint32_t failMessage = 0;  // fails with error 275
  uint32_t failItem = 0;     // a status item that fails
  uint32_t mode = Mci::ModePlay;

  // Logs the command, then decides whether it fails. Answers are written into p before that
  // decision, so a refused status still leaves a value there, and a caller has to go by the
  // returned code.
  uint32_t SendCommand(uint32_t device, uint32_t message, uint32_t flags, MciParams& p) override {
    char line[96];
    switch (message) {
    case Mci::Open:
      std::snprintf(line, sizeof line, "open %x type %x", flags, p.deviceTypeId);
      p.deviceId = 9;
      break;
    case Mci::Set:
      if (flags & Mci::SetTimeFormat)
        std::snprintf(line, sizeof line, "set format %u", p.timeFormat);
      else
        std::snprintf(line, sizeof line, "set %x", flags);
      break;
    case Mci::Status:
      // The track is logged only when the flag says that it counts: "status 1 track 4" asks for
      // the length of track 4, "status 1" for that of the disc.
      std::snprintf(line, sizeof line, (flags & Mci::Track) ? "status %x track %u" : "status %x", p.item, p.track);
      p.returned = Answer(p.item, p.track);
      break;
    case Mci::Play: std::snprintf(line, sizeof line, "play %x from %u", flags, p.from); break;
    // The remaining commands appear as message and flags in hex, so the expected logs show 804 for
    // close, 808 for stop and 809 for pause.
    default: std::snprintf(line, sizeof line, "%x %x", message, flags);
    }
    // A command with a wrong device id loses its own text, so it cannot match an expected line.
    // Open is exempt because there is no id before it.
    if (message != Mci::Open && device != 9) std::snprintf(line, sizeof line, "device %u", device);
    log.push_back(line);
    if (message == failMessage || (message == Mci::Status && p.item == failItem)) return 275;
    return 0;
  }
  bool GetErrorString(uint32_t code, char* text, uint32_t size) override {
    // 275 is the one code with a text; for others the buffer is left untouched.
    if (code != 275) return false;
    std::snprintf(text, size, "error %u", code);
    return true;
  }
  bool IsMidiFile(const char*) override { return false; }

  // Track 0 stands for a query about the disc. Track 4 is 4000 ms long, and each track starts at
  // 50000 ms, so a disc position of 62000 lies 12000 ms into the current track.
  uint32_t Answer(uint32_t item, uint32_t track) const {
    switch (item) {
    case Mci::StatusNumberOfTracks: return 5;
    case Mci::StatusCurrentTrack: return currentTrack;
    case Mci::StatusLength: return track ? 1000 * track : 300000;
    case Mci::StatusPosition: return track ? 50000 : 62000;
    case Mci::StatusMode: return mode;
    case Mci::StatusMediaPresent: return 1;
    // Track 2 is the one track that is not audio, which lets the IsAudioTrack row see both
    // answers.
    case Mci::StatusCdTrackType: return track == 2 ? 1089 : Mci::CdTrackAudio;
    default: return 0;
    }
  }
  uint32_t currentTrack = 3;
};

// Both platforms must be in place before the application runs. They are reset afterwards because
// host dies with this call and drive belongs to the caller. The result is the application's exit
// code, which is 0 when the script's checks hold.
int RunCdScript(FakeDrive& drive, const std::string& script) {
  FakePlatform host;
  SetHostPlatform(&host);
  SetMciPlatform(&drive);
  RegisterProgramClass();
  RegisterCDAudioClass();
  int code = RunPackedApp(SoundApp(WithChecks(script), {}));
  SetMciPlatform(nullptr);
  SetHostPlatform(nullptr);
  return code;
}

} // namespace

TEST(CDAudioScript, EachMemberSendsItsCommands) {
  const std::string open = "open 3000 type 204";
  // Rows may leave off trailing fields, which then describe a drive that plays track 3 and refuses
  // nothing. The arguments test edges too: PlayTrack(258) is 0x102 and plays from 2, its low byte,
  // and NextTrack on track 5 of 5 still asks for 6.
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> log;  // between the open and the close; {"-"}: the device is not opened
    uint32_t failMessage = 0;
    uint32_t failItem = 0;
    uint32_t mode = Mci::ModePlay;
    uint32_t track = 3;
  } cases[] = {
      {"check fails", "Check(0);", {}},
      {"GetNumberOfTracks", "Check(c.GetNumberOfTracks() == 5);", {"status 3"}},
      {"GetTrackLength ()", "Check(c.GetTrackLength() == 0);", {"-"}},
      {"GetTrackLength (4)", "Check(c.GetTrackLength(4) == 4000);", {"set format 0", "status 1 track 4"}},
      {"PlayTrack ()", "c.PlayTrack();", {}},
      {"PlayTrack (0x102)", "c.PlayTrack(258);", {"set format 10", "play 4 from 2"}},
      {"PlayTrackFromTime ()", "c.PlayTrackFromTime();", {"set format 0", "play 4 from 0"}},
      {"PlayTrackFromTime (1500)", "c.PlayTrackFromTime(1500);", {"set format 0", "play 4 from 1500"}},
      {"Pause twice, Resume twice", "c.Pause(); c.Pause(); c.Resume(); c.Resume();",
       {"set format 0", "status 2", "809 0", "set format 0", "play 4 from 62000"}},
      {"refused Pause", "c.Pause(); c.Resume(); Check(c.GetLastErrorCode() == 275);",
       {"set format 0", "status 2", "809 0"}, Mci::Pause},
      {"Resume without Pause", "c.Resume();", {"-"}},
      {"Stop", "c.Pause(); c.Stop(); c.Resume();", {"set format 0", "status 2", "809 0", "808 0"}},
      {"PreviousTrack", "c.PreviousTrack();", {"status 8", "set format 10", "play 4 from 2"}},
      {"PreviousTrack on track 1", "c.PreviousTrack();", {"status 8"}, 0, 0, Mci::ModePlay, 1},
      {"PreviousTrack without track", "c.PreviousTrack();", {"status 8"}, 0, Mci::StatusCurrentTrack},
      {"NextTrack on the last", "c.NextTrack();", {"status 8", "set format 10", "play 4 from 6"}, 0, 0,
       Mci::ModePlay, 5},
      {"OpenDoor", "c.Pause(); c.OpenDoor(); c.Resume();", {"set format 0", "status 2", "809 0", "set 100"}},
      {"CloseDoor", "c.CloseDoor();", {"set 200"}},
      {"GetPositionInTrack", "Check(c.GetPositionInTrack() == 12000);",
       {"status 8", "set format 0", "status 2 track 3", "status 2"}},
      {"GetPositionInTrack failing", "Check(c.GetPositionInTrack() == 0);", {"status 8"}, 0,
       Mci::StatusCurrentTrack},
      {"GetCDPosition", "Check(c.GetCDPosition() == 62000);", {"set format 0", "status 2"}},
      {"GetCDLength", "Check(c.GetCDLength() == 300000);", {"set format 0", "status 1"}},
      {"GetStatus", "Check(c.GetStatus() == c.STATUS_PLAYING);", {"status 4"}},
      {"GetStatus paused", "c.Pause(); Check(c.GetStatus() == 529);", {"set format 0", "status 2", "809 0", "status 4"},
       0, 0, Mci::ModeStop},
      {"GetStatus stopped", "Check(c.GetStatus() == c.STATUS_STOPPED);", {"status 4"}, 0, 0, Mci::ModeStop},
      {"IsAudioTrack", "Check(c.IsAudioTrack(1)); Check(!c.IsAudioTrack(2)); Check(!c.IsAudioTrack());",
       {"status 4001 track 1", "status 4001 track 2"}},
      {"IsDiscPresent", "Check(c.IsDiscPresent());", {"status 5"}},
      {"constants", "Check(c.STATUS_NOT_READY == 524); Check(c.STATUS_PAUSED == 529); Check(c.STATUS_PLAYING == 526);"
                    "Check(c.STATUS_STOPPED == 525); Check(c.STATUS_OPENED == 530); Check(c.STATUS_SEEKING == 528);",
       {"-"}},
      {"error texts", "c.Stop(); Check(c.GetLastErrorCode() == 275); Check(c.GetErrorString(1) == \"error 275\");"
                      "Check(c.GetErrorString() == \"\"); Check(c.GetErrorString(0) == \"\"); c.CloseDoor();"
                      "Check(c.GetErrorString(1) == \"\");",
       {"808 0", "set 200"}, Mci::Stop},
  };
  // The first row has a check that must fail. It proves that a failed Check gives a nonzero code;
  // otherwise the zeros expected of the later rows would mean nothing. Its log is not compared.
  int failed = -1;
  for (const Case& c : cases) {
    // A new drive for each row keeps logs and failure settings from carrying over.
    FakeDrive drive;
    drive.failMessage = c.failMessage;
    drive.failItem = c.failItem;
    drive.mode = c.mode;
    drive.currentTrack = c.track;
    // The added GetLastErrorCode call must not open the device: the rows marked {"-"} expect an
    // entirely empty log.
    int code = RunCdScript(drive, std::string("c = New CDAudio(); c.GetLastErrorCode(); ") + c.script);
    if (failed == -1) {
      failed = code;
      EXPECT_NE(code, 0);
      continue;
    }
    EXPECT_EQ(code, 0) << c.name;
    std::vector<std::string> expected;
    // An empty list differs from {"-"}: PlayTrack() without a track sends nothing of its own, yet
    // the open and the close are still expected.
    if (c.log != std::vector<std::string>{"-"}) {
      expected.push_back(open);
      expected.insert(expected.end(), c.log.begin(), c.log.end());
      expected.push_back("804 0");
    }
    EXPECT_EQ(drive.log, expected) << c.name;
  }
}

// The first GetCurrentTrack goes out with device id 0, which the drive logs as "device 0".
// GetNumberOfTracks then opens the device, and the second GetCurrentTrack reaches it as "status 8"
// and gets 3.
TEST(CDAudioScript, GetCurrentTrackDoesNotOpenTheDevice) {
  FakeDrive drive;
  ASSERT_EQ(RunCdScript(drive, "c = New CDAudio(); c.GetCurrentTrack(); c.GetNumberOfTracks(); Check(c.GetCurrentTrack() == 3);"), 0);
  EXPECT_EQ(drive.log, (std::vector<std::string>{"device 0", "open 3000 type 204", "status 3", "status 8", "804 0"}));
}

TEST(CDAudioScript, WithoutADriveMembersAnswerZeroWithTheOpenError) {
  FakeDrive drive;
  drive.failMessage = Mci::Open;
  ASSERT_EQ(RunCdScript(drive, "c = New CDAudio(); Check(c.GetNumberOfTracks() == 0); Check(c.GetLastErrorCode() == 275);"
                               "c.PlayTrack(1); Check(c.GetCDLength() == 0); Check(c.IsDiscPresent() == 0);"
                               "Check(c.GetStatus() == 0); Check(c.GetErrorString(1) == \"error 275\");"),
            0);
  // rfind at position 0 is a prefix test. Any number of open attempts is accepted, but no other
  // command may follow a refused open, not even a close.
  for (const std::string& line : drive.log) EXPECT_EQ(line.rfind("open", 0), 0u) << line;
}
