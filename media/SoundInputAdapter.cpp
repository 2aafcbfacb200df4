// A SoundReadStream that reads an InputStream.
#include "media/SoundInputAdapter.h"

#include <algorithm>

#include "core/InputStream.h"

namespace {
// Largest piece handed to the 32-bit stream interface at once.
constexpr int64_t kMaxPiece = 0x40000000;
} // namespace

int32_t SoundInputAdapter::Attach(InputStream* input) {
  Detach();
  m_input = input;
  // Rewinds first, so that the stream's starting position of 0 matches the input's.
  input->Seek(0, 0);
  InitState(kModeReadable | kModeRandomAccess, 0, input->GetSize());
  return 0;
}

int32_t SoundInputAdapter::Close() {
  Reset();
  m_input = nullptr;
  return 0;
}

int64_t SoundInputAdapter::ReadRaw(void* buffer, int64_t count) {
  if (!m_input || count <= 0) return 0;
  uint32_t got = 0;
  // One call delivers at most kMaxPiece bytes, so a larger request comes back short.
  m_input->Read(buffer, static_cast<uint32_t>(std::min(count, kMaxPiece)), &got);
  return got;
}

int64_t SoundInputAdapter::PeekRaw(void* buffer, int64_t count) {
  int64_t got = ReadRaw(buffer, count);
  // Steps back over what was read, relative to the current position. The piece limit keeps the
  // count within 32 signed bits.
  if (got > 0) m_input->Seek(-static_cast<int32_t>(got), 1);
  return got;
}

int64_t SoundInputAdapter::WriteRaw(const void*, int64_t) { return -1; }

int64_t SoundInputAdapter::SeekRaw(int64_t position) {
  // The input takes a signed 32-bit offset, so positions beyond that range are clamped.
  if (!m_input) return 0;
  return m_input->Seek(static_cast<int32_t>(std::clamp<int64_t>(position, 0, 0x7FFFFFFF)), 0);
}
