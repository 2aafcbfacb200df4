// Off Windows there is no plug-in: a MODPlayer cannot be made.
#if !defined(_WIN32)
#include "media/ModPlugPlatform.h"

namespace {

class NullModPlugPlatform final : public ModPlugPlatform {
public:
  bool RegisterHostClass() override { return true; }
  void* LoadLibrary() override { return nullptr; }
  void FreeLibrary(void*) override {}
  void* FindEntryPoint(void*, const char*) override { return nullptr; }
  void* CreateHostWindow() override { return nullptr; }
  void DestroyHostWindow(void*) override {}
};

} // namespace

ModPlugPlatform* GetDefaultModPlugPlatform() {
  static NullModPlugPlatform platform;
  return &platform;
}
#endif
