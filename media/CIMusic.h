// The script class Music: a MIDI file from the application's music bank (copied into a
// temporary file) or from disk, played by the MCI sequencer. One Music plays at a time: the
// interpreter keeps the current object and its device. The end of a piece arrives as an MCI
// notification to the interpreter's hidden window, which replays a looping piece or marks it
// completed.
#pragma once

#include <cstdint>
#include <string>

#include "core/CIBaseClassImpl.h"

class CElement;

class CIMusic : public CIBaseClassImpl {
public:
  explicit CIMusic(CInterpretor* interpretor);
  // Stops the piece when it is current and deletes a temporary copy.
  ~CIMusic() override;

  void Execute(int memberId) override;
  int OnObjectDying(CIBaseClassImpl*) override { return 0; }
  void Construct() override;

  // The bank element of that name, else the file (beside the program unless the name holds
  // ':'), which must be a MIDI file; script error 14 otherwise.
  void LoadByName(const char* name);
  // An MCI notification, while this object plays.
  void OnMciNotify(uint32_t code);
  // Hands a notification of the window to the current Music when it is for its device and the
  // interpreter is not tearing down its objects.
  static void RouteNotify(CInterpretor* interpretor, uint32_t device, uint32_t code);

  const std::string& GetPath() const { return m_path; }

private:
  void ExtractToTempFile(CElement* element);
  bool IsCurrent() const;
  void Play();
  void Stop();
  // Starts the device from the position given by flags (Mci::From from 0, or where it is).
  uint32_t StartDevice(uint32_t flags);

  std::string m_path;
  bool m_temporary = false;
  int32_t m_playing = 0, m_paused = 0, m_completed = 0;
  int32_t m_loop = 0, m_loopCount = 0;
  int32_t m_configuredLoop = 0, m_configuredCount = 0;
};

void RegisterMusicClass();
