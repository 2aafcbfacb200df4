// The refill of a DirectSound buffer: Refill loads the whole ring (or a static buffer's whole
// sound) from its start; Service, on every timer tick, writes the part of a streamed ring that
// was played since the last tick, straight from the source into the locked regions. At the end
// of the data a looping sound rewinds its source; otherwise the ring is filled with silence and
// a countdown of the valid bytes still ahead of the play cursor ends the sound.
#include <algorithm>
#include <cstring>

#include "media/SoundBuffer.h"

namespace {

// Reads up to count bytes of the source; a failing read counts as the end of the data.
uint32_t ReadSource(SoundSourceRef& source, uint8_t* out, uint32_t count) {
  uint32_t got = 0;
  source.Read(out, count, &got);
  return std::min(got, count);
}

} // namespace

void SoundBuffer_DirectSound::FillSilence(uint8_t* out, uint32_t bytes) const {
  if (bytes) std::memset(out, m_source.GetFormat().BitsPerSample == 8 ? 0x80 : 0, bytes);
}

uint32_t SoundBuffer_DirectSound::FillRegion(uint8_t* out, uint32_t bytes) {
  if (m_endOfData) {
    FillSilence(out, bytes);
    return 0;
  }
  uint32_t total = ReadSource(m_source, out, bytes);
  while (total < bytes && m_currentLoopFlag) {
    if (m_currentLoopCount != 0 && --m_currentLoopCount == 0) {
      m_currentLoopFlag = 0;
      break;
    }
    m_source.Rewind();
    m_position = 0;
    uint32_t got = ReadSource(m_source, out + total, bytes - total);
    // A rewound source that gives nothing (empty, or failing) has ended for good.
    if (got == 0) break;
    total += got;
  }
  if (total < bytes) {
    FillSilence(out + total, bytes - total);
    m_endOfData = 1;
  }
  return total;
}

int SoundBuffer_DirectSound::Refill() {
  void* first = nullptr;
  void* second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  SoundHardwareBuffer* buffer = m_pair.Buffer.get();
  if (!buffer || buffer->Lock(0, m_bufferSize, &first, &firstBytes, &second, &secondBytes, 0) < 0) return 0;
  if (firstBytes == 0) {
    if (buffer->Unlock(first, 0, second, 0) >= 0) m_writeCursor = 0;
    return 0;
  }
  auto* out = static_cast<uint8_t*>(first);
  if (m_static) {
    // A source shorter than its reported length (an MPEG length is an estimate) plays what
    // was read, then silence.
    uint32_t got = ReadSource(m_source, out, firstBytes);
    FillSilence(out + got, firstBytes - got);
  } else {
    m_endOfData = 0;
    m_silenceCountdown = 0;
    uint32_t valid = FillRegion(out, firstBytes);
    if (m_endOfData) m_silenceCountdown = valid;
  }
  int ok = buffer->Unlock(first, firstBytes, second, secondBytes) >= 0 ? 1 : 0;
  m_writeCursor = 0;
  return ok;
}

void SoundBuffer_DirectSound::Service() {
  if (m_static || !m_playing || m_completed || !m_pair.Buffer) return;
  SoundHardwareBuffer* buffer = m_pair.Buffer.get();
  uint32_t status = 0;
  bool lost = false;
  if (buffer->GetStatus(&status) >= 0 && (status & kStatusBufferLost)) {
    if (buffer->Restore() < 0) return;
    lost = true;
    m_writeCursor = 0;
  }
  uint32_t play = 0, write = 0;
  if (buffer->GetCurrentPosition(&play, &write) < 0) return;
  const uint32_t cursor = m_writeCursor;
  if (play == cursor && !lost) return;

  if (m_endOfData && m_silenceCountdown == 0) {
    if (!m_completed) {
      m_completed = 1;
      buffer->Stop();
      m_position = m_source.GetLength();
    }
    m_playing = 0;
    return;
  }

  const uint32_t size = m_bufferSize;
  if (play >= size) return;
  const uint32_t played = play >= cursor ? play - cursor : play + size - cursor;
  m_position = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{m_position} + played, m_source.GetLength()));
  const uint32_t toWrite = lost ? size / 3 : played;

  void* first = nullptr;
  void* second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  if (m_endOfData) {
    m_silenceCountdown = played > m_silenceCountdown ? 0 : m_silenceCountdown - played;
    if (buffer->Lock(cursor, toWrite, &first, &firstBytes, &second, &secondBytes, 0) < 0) return;
    FillSilence(static_cast<uint8_t*>(first), firstBytes);
    FillSilence(static_cast<uint8_t*>(second), secondBytes);
    buffer->Unlock(first, firstBytes, second, secondBytes);
    m_writeCursor = (cursor + toWrite) % size;
    return;
  }

  if (buffer->Lock(cursor, toWrite, &first, &firstBytes, &second, &secondBytes, 0) < 0) return;
  // Valid data not yet played, written before this tick.
  const uint32_t ahead = cursor >= play ? cursor - play : cursor + size - play;
  uint32_t valid = FillRegion(static_cast<uint8_t*>(first), firstBytes);
  valid += FillRegion(static_cast<uint8_t*>(second), secondBytes);
  // The countdown covers what this tick wrote too, so that the sound ends once the play
  // cursor has passed all of its data.
  if (m_endOfData) m_silenceCountdown = ahead + valid;
  buffer->Unlock(first, firstBytes, second, secondBytes);
  m_writeCursor = (cursor + toWrite) % size;
  if (lost) buffer->Play(kPlayLooping);
}
