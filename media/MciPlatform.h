// The seam under the classes that drive MCI devices (MIDI music, CD audio): the commands they
// send, with the values of the MCI messages and flags, and the file check of MIDI files.
// The Win32 backend sends them with mciSendCommandA; off Windows no device opens.
#pragma once

#include <cstdint>

namespace Mci {
constexpr uint32_t Open = 0x803, Close = 0x804, Play = 0x806, Stop = 0x808, Pause = 0x809, Set = 0x80D,
                   Status = 0x814;
constexpr uint32_t Notify = 0x1, From = 0x4, To = 0x8, Track = 0x10, OpenElement = 0x200,
                   OpenTypeId = 0x1000, OpenType = 0x2000, StatusItem = 0x100, SetDoorOpen = 0x100,
                   SetDoorClosed = 0x200, SetTimeFormat = 0x400;
constexpr uint32_t StatusLength = 1, StatusPosition = 2, StatusNumberOfTracks = 3, StatusMode = 4,
                   StatusMediaPresent = 5, StatusCurrentTrack = 8, StatusCdTrackType = 0x4001;
constexpr uint32_t FormatMilliseconds = 0, FormatTmsf = 10;
constexpr uint32_t DeviceTypeCdAudio = 0x204, CdTrackAudio = 1088;
constexpr uint32_t ModeNotReady = 524, ModeStop = 525, ModePlay = 526, ModeSeek = 528, ModePause = 529,
                   ModeOpen = 530;
constexpr uint32_t NotifySuccessful = 1, NotifySuperseded = 2, NotifyAborted = 4, NotifyFailure = 8;
} // namespace Mci

// The fields of one command; each message reads the ones its flags name.
struct MciParams {
  void* callback = nullptr;        // the window that receives MM_MCINOTIFY (Notify)
  uint32_t deviceId = 0;           // Open: the device opened
  const char* deviceType = nullptr; // Open with OpenType
  uint32_t deviceTypeId = 0;       // Open with OpenTypeId
  const char* element = nullptr;   // Open with OpenElement
  uint32_t from = 0, to = 0;       // Play
  uint32_t timeFormat = 0;         // Set with SetTimeFormat
  uint32_t item = 0, track = 0;    // Status
  uint32_t returned = 0;           // Status: the answer
};

class MciPlatform {
public:
  virtual ~MciPlatform() = default;
  // mciSendCommand: 0 on success, else the MCI error.
  virtual uint32_t SendCommand(uint32_t device, uint32_t message, uint32_t flags, MciParams& params) = 0;
  // mciGetErrorString into text (size bytes); false when the code has no text.
  virtual bool GetErrorString(uint32_t code, char* text, uint32_t size) = 0;
  // True when the file opens and is a RIFF "RMID" file or begins with "MThd".
  virtual bool IsMidiFile(const char* path) = 0;
};

// The platform of this program (Win32 MCI, or one without devices off Windows).
MciPlatform* GetDefaultMciPlatform();
// The platform that the classes use: the default unless one was set (null: the default again).
MciPlatform* GetMciPlatform();
void SetMciPlatform(MciPlatform* platform);
// The portable form of the MIDI file check, by the file's first bytes.
bool IsMidiFileByHeader(const char* path);
