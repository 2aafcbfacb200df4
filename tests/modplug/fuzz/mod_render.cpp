// Arbitrary bytes as a module file, through libopenmpt's loaders: loading, the song's length, a
// seek and a bounded rendering must neither crash nor hang.
#include <cstddef>
#include <cstdint>

#include "modplug/ModSong.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModSong song;
  if (!song.Load(data, size)) return 0;
  song.GetSongSeconds();
  song.GetPosition();
  static int16_t block[2 * 2048];
  // Half a second from the start, then a quarter from a position taken from the file's first bytes.
  for (int i = 0; i < 12 && song.Render(block, 2048); ++i) {
  }
  song.SetPosition(data[0] | data[1] << 8);
  song.GetPosition();
  for (int i = 0; i < 6 && song.Render(block, 2048); ++i) {
  }
  return 0;
}
