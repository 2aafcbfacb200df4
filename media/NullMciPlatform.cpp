// Off Windows there is no MCI: every device fails to open, with MCI's "driver not loaded".
#if !defined(_WIN32)
#include "media/MciPlatform.h"

namespace {

constexpr uint32_t kCannotLoadDriver = 266;

class NullMciPlatform final : public MciPlatform {
public:
  uint32_t SendCommand(uint32_t, uint32_t, uint32_t, MciParams&) override { return kCannotLoadDriver; }
  bool GetErrorString(uint32_t, char*, uint32_t) override { return false; }
  bool IsMidiFile(const char* path) override { return IsMidiFileByHeader(path); }
};

} // namespace

MciPlatform* GetDefaultMciPlatform() {
  static NullMciPlatform platform;
  return &platform;
}
#endif
