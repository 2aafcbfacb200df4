// The script class Sound: one sampled sound (WAV, AIFF or MPEG audio) from the application's
// sound bank, a file, or memory, played by a buffer of its own on the interpreter's default
// sound device. The members are thin calls of the buffer's operations.
#pragma once

#include <cstdint>
#include <memory>

#include "core/CIBaseClassImpl.h"

class InputStream;
class SoundBuffer;

class CISound : public CIBaseClassImpl {
public:
  explicit CISound(CInterpretor* interpretor);
  // Releases the buffer, which stops it, before the stream it reads.
  ~CISound() override;

  void Execute(int memberId) override;
  int OnObjectDying(CIBaseClassImpl*) override { return 0; }
  void Construct() override;

  // The sound of the bank element of that name, else of the element with that full name or
  // the file of that name; script error 14 when none opens or no buffer can be made.
  void LoadByName(const char* name);
  // The sound of a copy of the bytes (the Clipboard's WAV data); error 14 without a buffer.
  void LoadFromMemory(const void* bytes, uint32_t size);

  // Null when the object has none.
  SoundBuffer* GetBuffer() const { return m_buffer; }

private:
  void MakeBuffer();

  std::unique_ptr<uint8_t[]> m_memory;  // the bytes behind a stream made from memory
  std::unique_ptr<InputStream> m_stream; // read by the buffer's source while it plays
  SoundBuffer* m_buffer = nullptr;       // owned; dropped with SoundBuffer::Release
};

void RegisterSoundClass();
