// Decodes arbitrary bytes through the WAVE, AIFF and MPEG probes and sources.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MemoryInputStream.h"
#include "media/SoundSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryInputStream input;
  input.SetData(data, static_cast<uint32_t>(size));
  SoundSourceRef ref;
  if (ref.Open(&input) != 0) return 0;
  static std::vector<uint8_t> buffer(1 << 16);
  uint32_t got = 0;
  // Bounded: a source delivers at most its length, and a unit per read of the decoder.
  for (int i = 0; i < 64; ++i) {
    if (ref.Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &got) != 0 || got == 0) break;
  }
  ref.Seek(ref.GetLength() / 2);
  ref.Read(buffer.data(), 4096, &got);
  SoundWaveFormat out = MakePcmFormat(1, 11025, 8);
  ref.SetOutputFormat(out);
  ref.Rewind();
  ref.Read(buffer.data(), 4096, &got);
  return 0;
}
