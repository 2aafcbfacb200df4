// Plays arbitrary bytes over the fake platform: the first byte counts the operations, two
// bytes each (Play, Pause, Resume, SetLoop, SetBytePosition, SetPositionMs, Stop, cursor moves
// with a tick, a lost buffer), the rest is the sound file. The ring is never written outside
// the locked regions and no region stays locked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/media/FakeSoundPlatform.cpp"
#include "tests/media/SoundFixture.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t ops = data[0];
  if (size < 1 + 2 * ops) return 0;
  const uint8_t* op = data + 1;
  SoundFixture f;
  auto* buffer = f.Make(std::vector<uint8_t>(data + 1 + 2 * ops, data + size));
  if (!buffer) return 0;
  const uint32_t length = buffer->GetSource().GetLength();
  for (size_t i = 0; i < ops; ++i, op += 2) {
    const uint8_t arg = op[1];
    switch (op[0] % 10) {
    case 0: buffer->Play(); break;
    case 1: buffer->Pause(); break;
    case 2: buffer->Resume(); break;
    case 3: buffer->SetLoop(arg & 1, (arg >> 1) % 4); break;
    case 4: buffer->SetBytePosition(static_cast<uint32_t>(uint64_t{length} * arg / 256)); break;
    case 5: buffer->SetPositionMs(arg * 50 - 100); break;
    case 6: buffer->Stop(arg & 1, 1); break;
    case 7:
    case 8:
      if (FakeHardwareBuffer* hardware = SoundFixture::Hardware(buffer)) hardware->MoveCursor(hardware->PlayCursor + arg * 97u);
      f.Platform.Tick();
      break;
    case 9:
      if (FakeHardwareBuffer* hardware = SoundFixture::Hardware(buffer)) hardware->Lose();
      f.Platform.Tick();
      break;
    }
    if (FakeHardwareBuffer* hardware = SoundFixture::Hardware(buffer)) {
      if (hardware->BadWrite || hardware->Locked) std::abort();
    }
  }
  return 0;
}
