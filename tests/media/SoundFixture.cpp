// Test aid: the sound manager over the fake platform.
#include "tests/media/SoundFixture.h"

#include <cstring>

namespace {

// Shifting out the low byte first gives RIFF's little-endian order whatever the host's own byte
// order is.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

} // namespace

std::vector<uint8_t> MakeWave(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames) {
  const uint32_t align = bits / 8u * channels;
  const uint32_t data = frames * align;
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the fmt chunk and 8
  // for the data chunk's header make 36.
  Put32(out, 36 + data);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, channels);
  Put32(out, rate);
  Put32(out, rate * align);
  Put16(out, static_cast<uint16_t>(align));
  Put16(out, bits);
  PutTag(out, "data");
  Put32(out, data);
  for (uint32_t i = 0; i < frames; ++i)
    for (uint16_t c = 0; c < channels; ++c) {
      if (bits == 16)
        Put16(out, static_cast<uint16_t>(i + 1));
      else
        out.push_back(static_cast<uint8_t>(i + 1));
    }
  return out;
}

// The header MakeWave writes is always 44 bytes long, so the samples start there; the vector must
// hold at least that many bytes.
std::vector<uint8_t> WaveData(const std::vector<uint8_t>& wave) { return {wave.begin() + 44, wave.end()}; }

SoundFixture::SoundFixture(int use3D, bool open) {
  Device = Manager.CreateDevice(use3D, nullptr);
  if (open) Device->Open(nullptr);
}

SoundFixture::~SoundFixture() {
  // The device goes in the destructor's body, while the Streams and Files its sounds were made
  // from still exist.
  Manager.DestroyDevice(Device);
  Manager.StopTimer();
}

SoundBuffer_DirectSound* SoundFixture::Make(std::vector<uint8_t> file, int want3D) {
  // Growing Files moves the inner vectors but not their heap blocks, so pointers given to earlier
  // streams stay valid.
  Files.push_back(std::move(file));
  auto stream = std::make_unique<MemoryInputStream>();
  stream->SetData(Files.back().data(), static_cast<uint32_t>(Files.back().size()));
  SoundBuffer* buffer = Device->CreateSound(stream.get(), want3D);
  Streams.push_back(std::move(stream));
  return static_cast<SoundBuffer_DirectSound*>(buffer);
}

FakeHardwareBuffer* SoundFixture::Hardware(SoundBuffer_DirectSound* buffer) {
  return static_cast<FakeHardwareBuffer*>(buffer->GetHardwareBuffer());
}

void SoundFixture::PlayOn(SoundBuffer_DirectSound* buffer, uint32_t bytes) {
  // The cursor moves first so that this tick sees it; without a hardware buffer only the tick
  // happens.
  if (FakeHardwareBuffer* hardware = Hardware(buffer)) hardware->Advance(bytes);
  Platform.Tick();
}
