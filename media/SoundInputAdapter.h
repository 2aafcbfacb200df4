// A SoundReadStream that reads an InputStream (the application's sound data or a file).
#pragma once

#include "media/SoundReadStream.h"

class InputStream;

class SoundInputAdapter final : public SoundReadStream {
public:
  SoundInputAdapter() = default;
  ~SoundInputAdapter() override { Detach(); }

  // Binds the input (not owned), rewound, as a readable random-access stream of its size.
  int32_t Attach(InputStream* input);

  int32_t Close() override;
  int64_t ReadRaw(void* buffer, int64_t count) override;
  int64_t PeekRaw(void* buffer, int64_t count) override;
  int64_t WriteRaw(const void* buffer, int64_t count) override;
  int64_t SeekRaw(int64_t position) override;

private:
  InputStream* m_input = nullptr;
};
