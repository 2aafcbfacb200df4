// The buffered read stream of the sound library.
#include "media/SoundReadStream.h"

#include <algorithm>
#include <cstring>
#include <new>

SoundReadStream::SoundReadStream() = default;

SoundReadStream::~SoundReadStream() {
  Detach();
  FreeReadBuffer();
}

int32_t SoundReadStream::Close() { return 0; }
int64_t SoundReadStream::ReadRaw(void*, int64_t) { return 0; }
int64_t SoundReadStream::PeekRaw(void*, int64_t) { return 0; }
int64_t SoundReadStream::WriteRaw(const void*, int64_t) { return 0; }
int64_t SoundReadStream::SeekRaw(int64_t) { return 0; }

void SoundReadStream::InitState(uint32_t mode, int64_t position, int64_t length) {
  FreeReadBuffer();
  m_mode = mode | kModeOpen;
  m_position = position;
  m_length = length;
  m_writePosition = 0;
  m_fillByte = -1;
  m_shortRead = false;
  m_shortWrite = false;
  m_chained = nullptr;
  m_ownsChained = false;
  m_mirror = nullptr;
}

void SoundReadStream::SetChained(SoundReadStream* next, bool owns) {
  m_chained = next;
  m_ownsChained = owns;
}

int32_t SoundReadStream::Detach() {
  if (m_chained) {
    m_chained->Detach();
    if (m_ownsChained) delete m_chained;
    m_chained = nullptr;
    m_ownsChained = false;
    return 0;
  }
  if (!(m_mode & kModeOpen)) return 0;
  int32_t result = Close();
  if (result >= 0) {
    FreeReadBuffer();
    m_mode = 0;
    m_position = 0;
    m_length = 0;
  }
  return result;
}

void SoundReadStream::FreeReadBuffer() {
  if (m_buffer && m_buffer != m_inner) delete[] m_buffer;
  m_buffer = nullptr;
  m_bufferSize = 0;
  m_held = 0;
  m_offset = 0;
}

bool SoundReadStream::SetReadBufferSize(int64_t size) {
  if (m_held > m_offset) return false;
  FreeReadBuffer();
  m_bufferStart = m_position;
  if (size <= 0) return true;
  if (size <= kInnerSize) {
    m_buffer = m_inner;
  } else {
    m_buffer = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    if (!m_buffer) return false;
  }
  m_bufferSize = size;
  return true;
}

void SoundReadStream::Reset() {
  SoundReadStream* s = Last();
  s->FreeReadBuffer();
  if (s->m_mode & kModeRandomAccess) s->SeekRaw(s->m_position);
}

void SoundReadStream::FinishShortRead(uint8_t* out, int64_t got, int64_t wanted) {
  m_shortRead = true;
  if (m_fillByte >= 0 && out) std::memset(out + got, m_fillByte, static_cast<size_t>(wanted - got));
}

int64_t SoundReadStream::ReadStraight(uint8_t* out, int64_t count) {
  int64_t got = std::max<int64_t>(ReadRaw(out, count), 0);
  m_position += got;
  if (got < count) FinishShortRead(out, got, count);
  return got;
}

int64_t SoundReadStream::ReadBuffered(uint8_t* out, int64_t count) {
  if (count > m_held - m_offset && m_held < m_bufferSize)
    m_held += std::max<int64_t>(ReadRaw(m_buffer + m_held, m_bufferSize - m_held), 0);
  int64_t copied = std::min(count, m_held - m_offset);
  std::memcpy(out, m_buffer + m_offset, static_cast<size_t>(copied));
  m_offset += copied;
  m_position += copied;
  if (copied == count) return copied;

  // Restart the buffer at the position; a large rest goes straight to the caller.
  int64_t rest = count - copied;
  m_bufferStart = m_position;
  m_held = 0;
  m_offset = 0;
  int64_t got;
  if (rest < m_bufferSize) {
    m_held = std::max<int64_t>(ReadRaw(m_buffer, m_bufferSize), 0);
    got = std::min(rest, m_held);
    std::memcpy(out + copied, m_buffer, static_cast<size_t>(got));
    m_offset = got;
  } else {
    got = std::max<int64_t>(ReadRaw(out + copied, rest), 0);
    m_bufferStart += got;
  }
  m_position += got;
  if (got < rest) FinishShortRead(out, copied + got, count);
  return copied + got;
}

int64_t SoundReadStream::ReadOwn(void* buffer, int64_t count) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int64_t got = m_buffer ? ReadBuffered(out, count) : ReadStraight(out, count);
  if (m_mirror && got > 0) m_mirror->Write(out, got);
  return got;
}

int64_t SoundReadStream::Read(void* buffer, int64_t count) {
  SoundReadStream* s = Last();
  if (count < 1 || !(s->m_mode & kModeReadable)) return 0;
  if (buffer) return s->ReadOwn(buffer, count);
  // Skip: read in pieces, stopping at a short one.
  uint8_t piece[256];
  int64_t total = 0;
  while (total < count) {
    int64_t want = std::min<int64_t>(count - total, sizeof piece);
    int64_t got = s->ReadOwn(piece, want);
    total += got;
    if (got < want) break;
  }
  return total;
}

int64_t SoundReadStream::PeekOwn(uint8_t* out, int64_t count) {
  if (!m_buffer) return std::max<int64_t>(PeekRaw(out, count), 0);
  if (count > m_held - m_offset && m_held < m_bufferSize)
    m_held += std::max<int64_t>(ReadRaw(m_buffer + m_held, m_bufferSize - m_held), 0);
  int64_t copied = std::min(count, m_held - m_offset);
  std::memcpy(out, m_buffer + m_offset, static_cast<size_t>(copied));
  if (copied == count) return copied;
  return copied + std::max<int64_t>(PeekRaw(out + copied, count - copied), 0);
}

int64_t SoundReadStream::Peek(void* buffer, int64_t count) {
  SoundReadStream* s = Last();
  if (count < 1 || !buffer || !(s->m_mode & kModeReadable)) return 0;
  return s->PeekOwn(static_cast<uint8_t*>(buffer), count);
}

uint8_t SoundReadStream::ReadByte() {
  uint8_t value = 0;
  return Read(&value, 1) == 1 ? value : 0;
}

int64_t SoundReadStream::Write(const void* buffer, int64_t count) {
  SoundReadStream* s = Last();
  if (count < 1 || !buffer || !(s->m_mode & kModeWritable)) return 0;
  int64_t written = std::max<int64_t>(s->WriteRaw(buffer, count), 0);
  if (written < count) s->m_shortWrite = true;
  if (s->m_mode & kModeRandomAccess) {
    s->m_position += written;
    s->m_length = std::max(s->m_length, s->m_position);
  } else {
    s->m_writePosition += written;
  }
  return written;
}

int64_t SoundReadStream::SeekOwn(int64_t position) {
  if (!(m_mode & kModeRandomAccess)) return m_position;
  position = std::max<int64_t>(position, 0);
  if (m_buffer && position >= m_bufferStart && position <= m_bufferStart + m_held) {
    m_offset = position - m_bufferStart;
    m_position = position;
  } else {
    m_held = 0;
    m_offset = 0;
    m_position = SeekRaw(std::min(position, m_length));
    m_bufferStart = m_position;
  }
  if (m_mirror) m_mirror->Seek(m_position);
  return m_position;
}

int64_t SoundReadStream::Seek(int64_t position) { return Last()->SeekOwn(position); }

int64_t SoundReadStream::Control(int code, void* argument, int64_t value) {
  if (m_chained) return Last()->Control(code, argument, value);
  switch (code) {
  case 0: return m_position;
  case 1: return (m_mode & kModeRandomAccess) ? m_position : m_writePosition;
  case 2:
    if (!(m_mode & kModeReadable)) return 1;
    if (m_held > m_offset) return 0;
    return Control(49, nullptr, 0);
  case 3:
    if (!(m_mode & kModeWritable)) return 1;
    return (m_mode & kModeRandomAccess) && m_position >= m_length && !(m_mode & 16) ? 1 : 0;
  case 4: return m_length;
  case 9: return m_shortRead;
  case 10: {
    bool old = m_shortRead;
    m_shortRead = false;
    return old;
  }
  case 11: return m_shortWrite;
  case 12: {
    bool old = m_shortWrite;
    m_shortWrite = false;
    return old;
  }
  case 13:
  case 14: return m_length - m_position;
  case 15: return SetReadBufferSize(value) ? 1 : 0;
  case 16: return m_bufferSize;
  case 17: return m_held - m_offset;
  case 18: return (m_mode & kModeRandomAccess) && SetReadBufferSize(value) ? 1 : 0;
  case 19: return (m_mode & kModeRandomAccess) ? m_bufferSize : 0;
  case 20: return m_offset;
  case 21: {
    int old = m_fillByte;
    m_fillByte = value < 0 ? -1 : static_cast<int>(value & 0xFF);
    return old;
  }
  case 22: return m_fillByte;
  case 49: return m_position == m_length ? 1 : 0;
  case 51: m_mirror = static_cast<SoundReadStream*>(argument); return 0;
  default: return 0;
  }
}
