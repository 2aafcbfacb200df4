// Arbitrary bytes as a module file: loading, the song's length, a seek and a bounded rendering
// must neither crash nor hang.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "modplug/ModModule.h"
#include "modplug/ModRenderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModModule module;
  if (module.Load(data, size) != ModLoadResult::Ok) return 0;
  ModRenderer::GetSongSeconds(module);
  ModRenderer renderer(module);
  static int16_t block[2 * 2048];
  // Half a second from the start, then a quarter from a position taken from the file's title.
  for (int i = 0; i < 12 && renderer.Render(block, 2048); ++i) {
  }
  renderer.SetPosition(data[0] | data[1] << 8);
  for (int i = 0; i < 6 && renderer.Render(block, 2048); ++i) {
  }
  return 0;
}
