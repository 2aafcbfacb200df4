// The script class Music.
#include "media/CIMusic.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "core/AppContainer.h"
#include "core/Bank.h"
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/FileOutputStream.h"
#include "core/FilePaths.h"
#include "core/InputStream.h"
#include "core/Interpretor.h"
#include "core/Value.h"
#include "media/MciPlatform.h"

namespace {

constexpr uint32_t kMusicBank = 4;
constexpr uint32_t kCopyPiece = 8192;

// Ids start at 1 because the closing row of MusicMembers has id 0; Execute switches on these same
// values.
enum MusicMember : uint32_t {
  M_Play = 1, M_Stop, M_Pause, M_Resume, M_SetLoop, M_IsPlaying, M_IsPaused, M_IsCompleted, M_IsLooping,
  M_GetLoopCount,
};

const MemberRecord MusicMembers[] = {
    {CLASS_Music, "Music", 0, 0},
    {M_Play, "Play", 0, 0},
    {M_Stop, "Stop", 0, 0},
    {M_Pause, "Pause", 0, 0},
    {M_Resume, "Resume", 0, 0},
    {M_SetLoop, "SetLoop", 0, 0},
    {M_IsPlaying, "IsPlaying", 0, 0},
    {M_IsPaused, "IsPaused", 0, 0},
    {M_IsCompleted, "IsCompleted", 0, 0},
    {M_IsLooping, "IsLooping", 0, 0},
    {M_GetLoopCount, "GetLoopCount", 0, 0},
    {0, nullptr, 0, 0},
};
// The class row, ten members and the closing row make 12, which is M_GetLoopCount (10) plus 2. A
// member inserted before M_GetLoopCount in the enum but not in the table stops the build.
static_assert(sizeof(MusicMembers) / sizeof(MusicMembers[0]) == M_GetLoopCount + 2);

// The fallback serves both an argument past the end of the list and one marked as left at its
// default.
int32_t ArgOr(CInterpretor* in, int i, int32_t fallback) {
  return i < in->GetArgCount() && !in->IsArgDefault(i) ? in->GetArgInt(i) : fallback;
}

} // namespace

CIMusic::CIMusic(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Music), true) {}

// The device is closed before the file goes, since the sequencer plays from m_path. For a piece
// found on disk m_temporary is false, and the file stays.
CIMusic::~CIMusic() {
  if (IsCurrent()) Stop();
  if (m_temporary) DeletePath(m_path.c_str());
}

bool CIMusic::IsCurrent() const { return m_interpretor->GetCurrentMusic() == this; }

// Takes exactly one argument: a text is a name, a number selects an element of the music bank, a
// Double being read through GetInt. The code after each RaiseError counts on its not returning,
// since bank and element are then used without another check.
void CIMusic::Construct() {
  CInterpretor* in = m_interpretor;
  if (in->GetArgCount() != 1) in->RaiseError(21);
  CValue* source = in->GetArg(0);
  switch (source->GetType()) {
  case CValue::Text: LoadByName(source->GetString()); break;
  case CValue::Int:
  case CValue::Double: {
    AppContainerReader* container = in->GetContainer();
    CBank* bank = container ? container->FindBank(kMusicBank) : nullptr;
    if (!bank) in->RaiseError(14);
    CElement* element = bank->GetElement(static_cast<uint32_t>(source->GetInt()));
    if (!element) in->RaiseError(33);
    ExtractToTempFile(element);
    break;
  }
  default: in->RaiseError(14);
  }
  OnConstructed();
}

// The bank is tried first, so an element hides a disk file of the same name. Without a container
// the name itself is the path, cut to 259 characters.
void CIMusic::LoadByName(const char* name) {
  CInterpretor* in = m_interpretor;
  in->SelectProgramSection();
  AppContainerReader* container = in->GetContainer();
  if (CElement* element = container ? container->FindElementByName(name, kMusicBank, false) : nullptr) {
    ExtractToTempFile(element);
    return;
  }
  char path[260];
  if (container)
    container->ResolvePath(path, sizeof path, name);
  else
    std::snprintf(path, sizeof path, "%s", name);
  if (!GetMciPlatform()->IsMidiFile(path)) in->RaiseError(14);
  m_path = path;
}

// MCI opens a piece by its file name, so the element is first written out as a .mid file. Only a
// complete copy sets m_path and m_temporary; the destructor relies on that to know what to delete.
void CIMusic::ExtractToTempFile(CElement* element) {
  CInterpretor* in = m_interpretor;
  std::unique_ptr<InputStream> stream = element->OpenStream(false);
  if (!stream) in->RaiseError(14);
  char name[260];
  FileOutputStream file;
  if (!CreateTempFileName(nullptr, "mid", name, ".mid", 1, 0) || file.Create(name, 0) != StreamOk) {
    stream.reset();
    in->RaiseError(14);
  }
  std::vector<uint8_t> piece(kCopyPiece);
  bool ok = true;
  // Copies in pieces: 20000 bytes go as 8192, 8192 and 3616. A failed read or write ends the loop
  // through ok.
  for (uint32_t left = stream->GetSize(); ok && left;) {
    uint32_t n = left < kCopyPiece ? left : kCopyPiece;
    ok = stream->ReadBlock(piece.data(), n) == StreamOk && file.Write(piece.data(), n) == StreamOk;
    left -= n;
  }
  // Close comes first in the expression so that it also runs after a failed copy; a failure to
  // close counts as a failed copy too.
  ok = file.Close() == StreamOk && ok;
  stream.reset();
  if (!ok) {
    DeletePath(name);
    in->RaiseError(14);
  }
  m_path = name;
  m_temporary = true;
}

// Reads the device from the interpreter, so SetCurrentMusic has to come first. The from field
// stays 0, which is why Mci::From restarts the piece.
uint32_t CIMusic::StartDevice(uint32_t flags) {
  MciParams play;
  play.callback = m_interpretor->GetMciNotifyWindow();
  return GetMciPlatform()->SendCommand(m_interpretor->GetCurrentMidiDevice(), Mci::Play, flags | Mci::Notify, play);
}

// The current piece, possibly this one, is stopped first. The loop settings are then copied afresh
// from the configured ones, because OnMciNotify uses up the working copies. If the device will not
// start, the object is withdrawn as current and the device closed again.
void CIMusic::Play() {
  CInterpretor* in = m_interpretor;
  if (auto* current = static_cast<CIMusic*>(in->GetCurrentMusic())) current->Stop();
  m_loop = m_configuredLoop;
  m_loopCount = m_configuredCount;
  MciPlatform* mci = GetMciPlatform();
  MciParams open;
  open.deviceType = "sequencer";
  open.element = m_path.c_str();
  if (mci->SendCommand(0, Mci::Open, Mci::OpenType | Mci::OpenElement, open)) return;
  in->SetCurrentMusic(this, open.deviceId);
  if (StartDevice(0)) {
    in->SetCurrentMusic(nullptr, 0);
    MciParams close;
    mci->SendCommand(open.deviceId, Mci::Close, 0, close);
    return;
  }
  m_playing = 1;
  m_paused = 0;
  m_completed = 0;
}

void CIMusic::Stop() {
  if (!IsCurrent()) return;
  m_playing = m_paused = m_completed = 0;
  uint32_t device = m_interpretor->GetCurrentMidiDevice();
  // Cleared before the close, so that a notification arriving because of it finds no current Music
  // in RouteNotify.
  m_interpretor->SetCurrentMusic(nullptr, 0);
  MciParams close;
  GetMciPlatform()->SendCommand(device, Mci::Close, 0, close);
}

void CIMusic::OnMciNotify(uint32_t code) {
  if (!m_playing) return;
  // A superseded request was replaced by a later play with its own notification (Resume, a
  // loop's replay, or a device number used again after a Stop): only that one tells the end.
  if (code == Mci::NotifyAborted || code == Mci::NotifySuperseded) return;
  if (code != Mci::NotifySuccessful) {
    Stop();
    return;
  }
  // The count is the total number of plays: with 3, the first two ends leave 2 and 1 and replay,
  // the third reaches 0 and clears m_loop. A count of 0 is not decremented and loops without end.
  if (m_loop && m_loopCount != 0 && --m_loopCount == 0) m_loop = 0;
  if (!m_loop) {
    Stop();
    // Set after Stop, which clears all three state flags.
    m_completed = 1;
    return;
  }
  if (StartDevice(Mci::From) == 0) {
    m_playing = 1;
    return;
  }
  Stop();
}

void CIMusic::RouteNotify(CInterpretor* interpretor, uint32_t device, uint32_t code) {
  if (!interpretor || interpretor->IsShuttingDown()) return;
  auto* music = static_cast<CIMusic*>(interpretor->GetCurrentMusic());
  if (music && device == interpretor->GetCurrentMidiDevice()) music->OnMciNotify(code);
}

void CIMusic::Execute(int memberId) {
  CInterpretor* in = m_interpretor;
  CValue* result = in->GetResult();
  switch (memberId) {
  case M_Play: Play(); return;
  case M_Stop: Stop(); return;
  case M_Pause:
    if (IsCurrent() && m_playing && !m_paused && in->GetCurrentMidiDevice()) {
      // The flags change before the command, so OnMciNotify ignores a notification that comes
      // while m_playing is 0. They are put back if the device refuses to pause.
      m_paused = 1;
      m_playing = 0;
      MciParams pause;
      if (GetMciPlatform()->SendCommand(in->GetCurrentMidiDevice(), Mci::Pause, 0, pause)) {
        m_paused = 0;
        m_playing = 1;
      }
    }
    return;
  case M_Resume:
    if (IsCurrent() && m_paused && in->GetCurrentMidiDevice()) {
      m_paused = 0;
      m_playing = 1;
      if (StartDevice(0)) Stop();
    }
    return;
  case M_SetLoop:
    // Sets the working copies as well as the configured ones, so a piece already playing follows
    // the new loop at its next end.
    m_configuredLoop = m_loop = ArgOr(in, 0, 1);
    m_configuredCount = m_loopCount = ArgOr(in, 1, 0);
    return;
  case M_IsPlaying: result->SetInt(m_playing); return;
  case M_IsPaused: result->SetInt(m_paused); return;
  case M_IsCompleted: result->SetInt(m_completed); return;
  // A count of 1 means that the last play is under way, so the piece no longer counts as looping.
  case M_IsLooping: result->SetInt(m_loopCount == 1 ? 0 : m_loop); return;
  // While playing or paused, the answer is the replays still to come: a count of 3 gives 2 during
  // the first play. Otherwise it is the stored count.
  case M_GetLoopCount: result->SetInt((m_playing || m_paused) && m_loopCount != 0 ? m_loopCount - 1 : m_loopCount); return;
  default: CIBaseClassImpl::Execute(memberId);
  }
}

void RegisterMusicClass() {
  RegisterClassTable(MusicMembers);
  RegisterClassMakerOf<CIMusic>(CLASS_Music);
}
