// The script class CDAudio.
#include "media/CICDAudio.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/Value.h"
#include "media/MciPlatform.h"

namespace {

// Lets scripts drive an audio CD through MCI commands. The interpreter calls Execute with a member
// number; the member reads its arguments from the interpreter, opens the device if needed, sends
// its commands and leaves its answer in the interpreter's result. The time format is a setting of
// the device that stays until changed, so members that pass or read positions set it first. A
// pause is remembered in the object itself, as a flag and a position, and resuming means playing
// again from that position.
constexpr size_t kErrorTextSize = 512;

// Up to 20 a number is also the row in the member table. The constants start at 22, leaving out
// 21, so each stands one row before its number.
enum CDAudioMember : uint32_t {
  C_GetNumberOfTracks = 1, C_GetTrackLength, C_PlayTrack, C_PlayTrackFromTime, C_Pause, C_Resume, C_Stop,
  C_PreviousTrack, C_NextTrack, C_OpenDoor, C_CloseDoor, C_GetCurrentTrack, C_GetPositionInTrack, C_GetCDPosition,
  C_GetCDLength, C_GetStatus, C_IsAudioTrack, C_IsDiscPresent, C_GetLastErrorCode, C_GetErrorString,
  C_STATUS_NOT_READY = 22, C_STATUS_PAUSED, C_STATUS_PLAYING, C_STATUS_STOPPED, C_STATUS_OPENED, C_STATUS_SEEKING,
};

constexpr uint32_t kMethod = 0x11;

const MemberRecord CDAudioMembers[] = {
    {CLASS_CDAudio, "CDAudio", 0, 0},
    {C_GetNumberOfTracks, "GetNumberOfTracks", 0, kMethod},
    {C_GetTrackLength, "GetTrackLength", 0, kMethod},
    {C_PlayTrack, "PlayTrack", 0, kMethod},
    {C_PlayTrackFromTime, "PlayTrackFromTime", 0, kMethod},
    {C_Pause, "Pause", 0, kMethod},
    {C_Resume, "Resume", 0, kMethod},
    {C_Stop, "Stop", 0, kMethod},
    {C_PreviousTrack, "PreviousTrack", 0, kMethod},
    {C_NextTrack, "NextTrack", 0, kMethod},
    {C_OpenDoor, "OpenDoor", 0, kMethod},
    {C_CloseDoor, "CloseDoor", 0, kMethod},
    {C_GetCurrentTrack, "GetCurrentTrack", 0, kMethod},
    {C_GetPositionInTrack, "GetPositionInTrack", 0, kMethod},
    {C_GetCDPosition, "GetCDPosition", 0, kMethod},
    {C_GetCDLength, "GetCDLength", 0, kMethod},
    {C_GetStatus, "GetStatus", 0, 0},
    {C_IsAudioTrack, "IsAudioTrack", 0, kMethod},
    {C_IsDiscPresent, "IsDiscPresent", 0, kMethod},
    {C_GetLastErrorCode, "GetLastErrorCode", 0, kMethod},
    {C_GetErrorString, "GetErrorString", 0, kMethod},
    {C_STATUS_NOT_READY, "STATUS_NOT_READY", 0, MemberIsConstant},
    {C_STATUS_PAUSED, "STATUS_PAUSED", 0, MemberIsConstant},
    {C_STATUS_PLAYING, "STATUS_PLAYING", 0, MemberIsConstant},
    {C_STATUS_STOPPED, "STATUS_STOPPED", 0, MemberIsConstant},
    {C_STATUS_OPENED, "STATUS_OPENED", 0, MemberIsConstant},
    {C_STATUS_SEEKING, "STATUS_SEEKING", 0, MemberIsConstant},
    {0, nullptr, 0, 0},
};
// One class row, 20 methods, 6 constants and the end row make 28, which is the last number, 27,
// plus 1.
static_assert(sizeof(CDAudioMembers) / sizeof(CDAudioMembers[0]) == C_STATUS_SEEKING + 1);

// In the order of the constants in the member table.
const ConstantGetter CDAudioConstants[] = {
    [](CInterpretor* in) { in->GetResult()->SetInt(Mci::ModeNotReady); },
    [](CInterpretor* in) { in->GetResult()->SetInt(Mci::ModePause); },
    [](CInterpretor* in) { in->GetResult()->SetInt(Mci::ModePlay); },
    [](CInterpretor* in) { in->GetResult()->SetInt(Mci::ModeStop); },
    [](CInterpretor* in) { in->GetResult()->SetInt(Mci::ModeOpen); },
    [](CInterpretor* in) { in->GetResult()->SetInt(Mci::ModeSeek); },
};
// Getters are matched to constants by order alone, so a constant added to one list needs its
// getter here: 27 - 22 + 1 = 6.
static_assert(sizeof(CDAudioConstants) / sizeof(CDAudioConstants[0]) == C_STATUS_SEEKING - C_STATUS_NOT_READY + 1);

// The argument, or 0 with given false when it is left out.
uint32_t OptionalArg(CInterpretor* in, int i, bool* given) {
  *given = i < in->GetArgCount() && !in->IsArgDefault(i);
  return *given ? static_cast<uint32_t>(in->GetArgInt(i)) : 0;
}

} // namespace

CICDAudio::CICDAudio(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_CDAudio), true) {}

// An object whose device was not opened sends nothing.
CICDAudio::~CICDAudio() {
  if (!m_open) return;
  MciParams close;
  m_lastError = GetMciPlatform()->SendCommand(m_device, Mci::Close, 0, close);
}

// Success stores 0, so the last error describes only the latest command. When a member sends
// several, a later success wipes out an earlier failure.
bool CICDAudio::Send(uint32_t message, uint32_t flags, MciParams& params) {
  m_lastError = GetMciPlatform()->SendCommand(m_device, message, flags, params);
  return m_lastError == 0;
}

// Does not go through Send, since there is no device id before the open. A failure leaves m_open
// false, so the next member tries again. When the device is already open nothing is sent and the
// last error stays.
bool CICDAudio::EnsureOpen() {
  if (m_open) return true;
  MciParams open;
  open.deviceTypeId = Mci::DeviceTypeCdAudio;
  m_lastError = GetMciPlatform()->SendCommand(0, Mci::Open, Mci::OpenType | Mci::OpenTypeId, open);
  if (m_lastError) return false;
  m_device = open.deviceId;
  m_open = true;
  return true;
}

bool CICDAudio::SetTimeFormat(uint32_t format) {
  MciParams set;
  set.timeFormat = format;
  return Send(Mci::Set, Mci::SetTimeFormat, set);
}

// Track 0 leaves out the track flag, so the question is about the disc or the device as a whole.
// The ok flag tells a true answer of 0 from a failure.
uint32_t CICDAudio::Status(uint32_t item, uint32_t track, bool* ok) {
  MciParams status;
  status.item = item;
  status.track = track;
  bool done = Send(Mci::Status, Mci::StatusItem | (track ? Mci::Track : 0), status);
  if (ok) *ok = done;
  return done ? status.returned : 0;
}

// The number is read in the time format set last, so the caller must set the format first. No end
// is given, so play runs on past the track. The pause flag is cleared even when the command fails.
void CICDAudio::PlayFrom(uint32_t from) {
  MciParams play;
  play.from = from;
  Send(Mci::Play, Mci::From, play);
  m_paused = false;
}

// Subtracts the start of the current track from the position on the disc: a track starting at
// 180000 ms with the disc at 185500 gives 5500. Both must be in milliseconds, because packed
// track-minute-second values cannot be subtracted. Failure at any step gives 0.
int32_t CICDAudio::GetPositionInTrack() {
  bool ok = false;
  if (!EnsureOpen()) return 0;
  uint32_t track = Status(Mci::StatusCurrentTrack, 0, &ok);
  if (!ok || !SetTimeFormat(Mci::FormatMilliseconds)) return 0;
  uint32_t start = Status(Mci::StatusPosition, track, &ok);
  if (!ok) return 0;
  uint32_t now = Status(Mci::StatusPosition, 0, &ok);
  return ok ? static_cast<int32_t>(now - start) : 0;
}

void CICDAudio::Execute(int memberId) {
  CInterpretor* in = m_interpretor;
  CValue* result = in->GetResult();
  bool given = false;
  switch (memberId) {
  case C_GetNumberOfTracks:
    result->SetInt(EnsureOpen() ? static_cast<int32_t>(Status(Mci::StatusNumberOfTracks)) : 0);
    return;
  case C_GetTrackLength: {
    uint32_t track = OptionalArg(in, 0, &given);
    // Set first, so a missing argument or a device that does not open answers 0.
    result->SetInt(0);
    if (given && EnsureOpen()) {
      SetTimeFormat(Mci::FormatMilliseconds);
      result->SetInt(static_cast<int32_t>(Status(Mci::StatusLength, track)));
    }
    return;
  }
  case C_PlayTrack: {
    uint32_t track = OptionalArg(in, 0, &given);
    if (EnsureOpen() && given) {
      SetTimeFormat(Mci::FormatTmsf);
      // In this format the low byte is the track and the higher bytes are minutes, seconds and
      // frames. The mask leaves those at 0, so play starts at the beginning of the track.
      PlayFrom(track & 255);
    }
    return;
  }
  case C_PlayTrackFromTime: {
    // The only argument is a time in milliseconds on the whole disc, not within a track; left out,
    // it is 0 and play starts at the beginning.
    uint32_t from = OptionalArg(in, 0, &given);
    if (EnsureOpen()) {
      SetTimeFormat(Mci::FormatMilliseconds);
      PlayFrom(from);
    }
    return;
  }
  case C_Pause:
    // A second Pause is ignored, so it cannot overwrite the saved position.
    if (!m_paused && EnsureOpen()) {
      SetTimeFormat(Mci::FormatMilliseconds);
      // Read before the pause is sent, and used only if the pause succeeds and sets the flag.
      m_pausedPosition = Status(Mci::StatusPosition);
      MciParams pause;
      if (Send(Mci::Pause, 0, pause)) m_paused = true;
    }
    return;
  case C_Resume:
    if (m_paused && EnsureOpen()) {
      SetTimeFormat(Mci::FormatMilliseconds);
      // Starts a new play at the saved position, in the same unit in which Pause read it; no MCI
      // resume is sent.
      PlayFrom(m_pausedPosition);
    }
    return;
  case C_Stop:
    if (EnsureOpen()) {
      MciParams stop;
      Send(Mci::Stop, 0, stop);
      m_paused = false;
    }
    return;
  case C_PreviousTrack:
  case C_NextTrack:
    if (EnsureOpen()) {
      bool ok = false;
      uint32_t track = Status(Mci::StatusCurrentTrack, 0, &ok);
      // From the first track, or when the current track is unknown, there is nothing to go back
      // to; from track 3 this plays track 2.
      if (memberId == C_PreviousTrack && (!ok || track < 2)) return;
      SetTimeFormat(Mci::FormatTmsf);
      PlayFrom(memberId == C_PreviousTrack ? track - 1 : track + 1);
    }
    return;
  case C_OpenDoor:
  case C_CloseDoor:
    if (EnsureOpen()) {
      MciParams set;
      Send(Mci::Set, memberId == C_OpenDoor ? Mci::SetDoorOpen : Mci::SetDoorClosed, set);
      // Moving the door ends the pause, so a later Resume does not use a position from before it.
      m_paused = false;
    }
    return;
  case C_GetCurrentTrack: result->SetInt(static_cast<int32_t>(Status(Mci::StatusCurrentTrack))); return;
  case C_GetPositionInTrack: result->SetInt(GetPositionInTrack()); return;
  case C_GetCDPosition:
  case C_GetCDLength:
    result->SetInt(0);
    if (EnsureOpen()) {
      SetTimeFormat(Mci::FormatMilliseconds);
      result->SetInt(static_cast<int32_t>(Status(memberId == C_GetCDLength ? Mci::StatusLength : Mci::StatusPosition)));
    }
    return;
  case C_GetStatus: {
    uint32_t mode = EnsureOpen() ? Status(Mci::StatusMode) : 0;
    // After a pause the device may report that it is stopped. The object's own flag turns that
    // into paused, while other modes pass unchanged.
    result->SetInt(static_cast<int32_t>(m_paused && mode == Mci::ModeStop ? Mci::ModePause : mode));
    return;
  }
  case C_IsAudioTrack: {
    uint32_t track = OptionalArg(in, 0, &given);
    result->SetInt(EnsureOpen() && given && Status(Mci::StatusCdTrackType, track) == Mci::CdTrackAudio ? 1 : 0);
    return;
  }
  case C_IsDiscPresent: result->SetInt(EnsureOpen() && Status(Mci::StatusMediaPresent) ? 1 : 0); return;
  case C_GetLastErrorCode: result->SetInt(static_cast<int32_t>(m_lastError)); return;
  case C_GetErrorString: {
    if (!OptionalArg(in, 0, &given)) {
      result->SetString("");
      return;
    }
    void* buffer = nullptr;
    // The slot number is what gives the buffer back, after the text has been passed to the result.
    int slot = in->AllocTempBuffer(kErrorTextSize, &buffer);
    char* text = static_cast<char*>(buffer);
    // A code without text answers the empty text rather than what the buffer held.
    if (!GetMciPlatform()->GetErrorString(m_lastError, text, kErrorTextSize)) text[0] = 0;
    result->SetString(text);
    in->FreeTempBuffer(slot);
    return;
  }
  // Numbers without a case here are left to the base class.
  default: CIBaseClassImpl::Execute(memberId);
  }
}

void RegisterCDAudioClass() {
  RegisterClassTable(CDAudioMembers);
  RegisterClassMakerOf<CICDAudio>(CLASS_CDAudio);
  RegisterConstantGetters(CLASS_CDAudio, CDAudioConstants);
}
