// The script class MODPlayer: tracker modules played by the ModPlug plug-in, which the first
// MODPlayer loads and the last one releases. The plug-in renders and outputs the music; the
// class loads a module, plays, stops, pauses (a stop that Resume continues) and reads the
// plug-in's position and length.
#pragma once

#include <cstdint>

#include "core/CIBaseClassImpl.h"
#include "core/RefString.h"
#include "media/ModPlugPlatform.h"

class CIMODPlayer : public CIBaseClassImpl {
public:
  explicit CIMODPlayer(CInterpretor* interpretor);
  // Stops and destroys the plug-in's instance, then releases the library with the last object.
  ~CIMODPlayer() override;

  void Execute(int memberId) override;
  int OnObjectDying(CIBaseClassImpl*) override { return 0; }
  void Construct() override;

private:
  // Stops the plug-in; with a name, loads it and keeps it (the empty text when it fails).
  int32_t LoadModule(int nameArg);
  void Stop();

  RefString m_module;
  int32_t m_paused = 0;
  ModPlugInstance m_instance = nullptr;
  void* m_window = nullptr;
  bool m_counted = false;
};

void RegisterMODPlayerClass();
