// The script class CDAudio: the audio CD drive through the MCI CD audio device, opened at the
// first member that needs it and closed with the object. MCI failures raise nothing: each is
// kept as the last error, and the member answers 0 or does nothing.
#pragma once

#include <cstdint>

#include "core/CIBaseClassImpl.h"

struct MciParams;

class CICDAudio : public CIBaseClassImpl {
public:
  explicit CICDAudio(CInterpretor* interpretor);
  // Closes the device when it is open.
  ~CICDAudio() override;

  void Execute(int memberId) override;
  int OnObjectDying(CIBaseClassImpl*) override { return 0; }
  void Construct() override { OnConstructed(); }

private:
  bool EnsureOpen();
  // Sends the command and keeps its result as the last error; true on success.
  bool Send(uint32_t message, uint32_t flags, MciParams& params);
  bool SetTimeFormat(uint32_t format);
  // MCI_STATUS of the item (of the track when track is not 0); 0 when it fails.
  uint32_t Status(uint32_t item, uint32_t track = 0, bool* ok = nullptr);
  void PlayFrom(uint32_t from);
  int32_t GetPositionInTrack();

  uint32_t m_device = 0;
  uint32_t m_lastError = 0;
  bool m_open = false;
  bool m_paused = false;
  uint32_t m_pausedPosition = 0;
};

void RegisterCDAudioClass();
