// MCI commands through mciSendCommandA, and the MIDI file check through the multimedia file
// functions.
#include <windows.h>

#include <mmsystem.h>

#include <cstring>

#include "media/MciPlatform.h"

namespace {

// Copies the fields of MciParams into the parameter block that each command expects and copies
// results back, so the Windows structures stay inside this class.
class WinMciPlatform final : public MciPlatform {
public:
  uint32_t SendCommand(uint32_t device, uint32_t message, uint32_t flags, MciParams& p) override {
    const auto callback = reinterpret_cast<DWORD_PTR>(p.callback);
    switch (message) {
    case Mci::Open: {
      MCI_OPEN_PARMSA open = {};
      open.dwCallback = callback;
      // With OpenTypeId the pointer field carries a number instead of an address, as MCI expects
      // for a device type given by id; otherwise it points to the type's name.
      open.lpstrDeviceType = (flags & Mci::OpenTypeId) ? reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(p.deviceTypeId))
                                                       : p.deviceType;
      open.lpstrElementName = p.element;
      MCIERROR error = mciSendCommandA(device, message, flags, reinterpret_cast<DWORD_PTR>(&open));
      // A failed open leaves p.deviceId as the caller had it.
      if (!error) p.deviceId = open.wDeviceID;
      return error;
    }
    case Mci::Play: {
      MCI_PLAY_PARMS play = {callback, p.from, p.to};
      return mciSendCommandA(device, message, flags, reinterpret_cast<DWORD_PTR>(&play));
    }
    case Mci::Set: {
      MCI_SET_PARMS set = {callback, p.timeFormat, 0};
      return mciSendCommandA(device, message, flags, reinterpret_cast<DWORD_PTR>(&set));
    }
    case Mci::Status: {
      MCI_STATUS_PARMS status = {callback, 0, p.item, p.track};
      MCIERROR error = mciSendCommandA(device, message, flags, reinterpret_cast<DWORD_PTR>(&status));
      // Zero stands for the answer when the query fails; otherwise the pointer-sized dwReturn is
      // cut to its low 32 bits.
      p.returned = error ? 0 : static_cast<uint32_t>(status.dwReturn);
      return error;
    }
    default: {
      MCI_GENERIC_PARMS generic = {callback};
      return mciSendCommandA(device, message, flags, reinterpret_cast<DWORD_PTR>(&generic));
    }
    }
  }

  bool GetErrorString(uint32_t code, char* text, uint32_t size) override {
    return mciGetErrorStringA(code, text, size) != FALSE;
  }

  // Accepts two forms: a RIFF file of type RMID, or a bare MIDI file starting with MThd. A file
  // that cannot be opened counts as not MIDI.
  bool IsMidiFile(const char* path) override {
    HMMIO file = mmioOpenA(const_cast<char*>(path), nullptr, MMIO_READ);
    if (!file) return false;
    MMCKINFO riff = {};
    riff.fccType = mmioFOURCC('R', 'M', 'I', 'D');
    bool midi = mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR;
    if (!midi) {
      char head[4] = {};
      // The search for the RIFF chunk has moved the file position, so go back before reading the
      // signature.
      mmioSeek(file, 0, SEEK_SET);
      midi = mmioRead(file, head, 4) == 4 && std::memcmp(head, "MThd", 4) == 0;
    }
    mmioClose(file, 0);
    return midi;
  }
};

} // namespace

MciPlatform* GetDefaultMciPlatform() {
  static WinMciPlatform platform;
  return &platform;
}
