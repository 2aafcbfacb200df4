// Off Windows the program has no sound output: DirectSound cannot be made and the timer
// cannot start, so sounds are made and their Play answers 0.
#if !defined(_WIN32)
#include "media/SoundPlatform.h"

namespace {

class NullSoundPlatform final : public SoundPlatform {
public:
  int32_t CreateOutput(std::unique_ptr<SoundOutput>*) override { return kResultFailed; }
  bool BeginTimerPeriod(uint32_t) override { return false; }
  void EndTimerPeriod(uint32_t) override {}
  uint32_t SetTimerEvent(uint32_t, uint32_t, TimerCallback, void*) override { return 0; }
  void KillTimerEvent(uint32_t) override {}
  bool RegisterOwnerClass() override { return true; }
  void* CreateOwnerWindow() override { return nullptr; }
  void DestroyOwnerWindow(void*) override {}
};

} // namespace

SoundPlatform* GetDefaultSoundPlatform() {
  static NullSoundPlatform platform;
  return &platform;
}
#endif
