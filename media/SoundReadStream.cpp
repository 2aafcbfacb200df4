// The buffered stream of the sound library.
#include "media/SoundReadStream.h"

#include <algorithm>
#include <cstring>
#include <new>

// Buffers reads, writes and single bits over a raw side that a derived class supplies through
// ReadRaw, PeekRaw, WriteRaw and SeekRaw. Public calls go to Last() and test its mode there. A
// random-access stream reads and writes through one buffer, which holds m_held bytes from
// m_bufferStart on, with m_offset marking m_position inside it; changed bytes wait there for
// SyncReadBuffer. A sequential stream gathers its output in a second buffer, emptied by
// FlushWriteBuffer, and counts m_writePosition apart from m_position. InitState sets the mode that
// permits all this, and Detach ends it.
SoundReadStream::SoundReadStream() = default;

SoundReadStream::~SoundReadStream() {
  // The derived part is already gone here, so Detach reaches this class's own Close. A derived
  // class with something to close must call Detach in its own destructor. The two frees after it
  // cover the paths on which Detach returns early.
  Detach();
  FreeReadBuffer();
  FreeWriteBuffer();
}

int32_t SoundReadStream::Close() { return 0; }
// The defaults stand for a raw side with nothing behind it: reads meet the end at once and writes
// take no bytes.
int64_t SoundReadStream::ReadRaw(void*, int64_t) { return 0; }
int64_t SoundReadStream::PeekRaw(void*, int64_t) { return 0; }
int64_t SoundReadStream::WriteRaw(const void*, int64_t) { return 0; }
int64_t SoundReadStream::SeekRaw(int64_t) { return 0; }

void SoundReadStream::InitState(uint32_t mode, int64_t position, int64_t length) {
  // Buffered bytes are dropped without being written, and a chained stream is unlinked without
  // being deleted, so anything still needed must be dealt with before this call.
  FreeReadBuffer();
  FreeWriteBuffer();
  m_bitPosition = 0;
  m_currentByte = 0;
  m_bitOrderRandom = false;
  m_bitOrderSequential = false;
  m_pendingBits = 0;
  m_bitAccumulator = 0;
  m_flushPadding = 0;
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
  // With a stream chained, only that stream is detached and unlinked; this one stays open, and a
  // second call closes it.
  if (m_chained) {
    m_chained->Detach();
    if (m_ownsChained) delete m_chained;
    m_chained = nullptr;
    m_ownsChained = false;
    return 0;
  }
  if (!(m_mode & kModeOpen)) return 0;
  int32_t result = Close();
  // If Close fails, the mode and buffers stay as they were, so the call can be repeated.
  if (result >= 0) {
    FreeReadBuffer();
    FreeWriteBuffer();
    m_mode = 0;
    m_position = 0;
    m_length = 0;
  }
  return result;
}

void SoundReadStream::FreeReadBuffer() {
  // Small buffers are the array inside the object, which must not go to delete[]. Changed bytes
  // are lost here, so callers write them back first.
  if (m_buffer && m_buffer != m_inner) delete[] m_buffer;
  m_buffer = nullptr;
  m_bufferSize = 0;
  m_held = 0;
  m_offset = 0;
  m_modified = false;
}

void SoundReadStream::FreeWriteBuffer() {
  if (m_writeBuffer && m_writeBuffer != m_writeInner) delete[] m_writeBuffer;
  m_writeBuffer = nullptr;
  m_writeSize = 0;
  m_writeHeld = 0;
}

bool SoundReadStream::SetWriteBufferSize(int64_t size) {
  // Held bytes would be lost with the old buffer, so the caller must flush first. A size of 0 or
  // less leaves the stream unbuffered.
  if (m_writeHeld > 0) return false;
  FreeWriteBuffer();
  if (size <= 0) return true;
  if (size <= kInnerSize) {
    m_writeBuffer = m_writeInner;
  } else {
    m_writeBuffer = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    if (!m_writeBuffer) return false;
  }
  m_writeSize = size;
  return true;
}

bool SoundReadStream::SetReadBufferSize(int64_t size) {
  // The raw side has already moved past the unread bytes, so dropping them would leave a gap in
  // what the caller reads.
  if (m_held > m_offset) return false;
  if (m_modified && !SyncReadBuffer(1)) return false;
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
  // The bits go first, because on a sequential stream they may add one more byte to the write
  // buffer flushed below.
  s->FlushBits();
  if (s->m_modified) s->SyncReadBuffer(1);
  s->FreeReadBuffer();
  if (s->m_mode & kModeRandomAccess) {
    // Reading ahead left the raw side beyond m_position; this brings the two together again.
    s->SeekRaw(s->m_position);
  } else {
    s->FlushWriteBuffer(1);
    s->FreeWriteBuffer();
  }
}

// Writes changed bytes back. With how 0 the buffer stays usable and a short write keeps the
// unwritten rest; with another value the buffer is emptied and restarted at m_position. Returns 0
// only when the raw side took too little.
int SoundReadStream::SyncReadBuffer(int how) {
  bool ok = true;
  if (m_modified && m_held > 0) {
    SeekRaw(m_bufferStart);
    int64_t written = std::clamp<int64_t>(WriteRaw(m_buffer, m_held), 0, m_held);
    if (written < m_held) {
      ok = false;
      m_shortWrite = true;
      if (how == 0) {
        // The rest stays buffered, to be written again.
        std::memmove(m_buffer, m_buffer + written, static_cast<size_t>(m_held - written));
        // Example: start 100, 50 held, offset 30 and 20 written give start 120, 30 held and offset
        // 10, which is still position 130.
        m_bufferStart += written;
        m_held -= written;
        m_offset = std::max<int64_t>(m_offset - written, 0);
        return 0;
      }
      // Lost bytes at the end of the data cut it.
      if (m_bufferStart + m_held >= m_length) m_length = m_bufferStart + written;
      m_position = std::min(m_position, m_length);
    }
  }
  m_modified = false;
  if (how != 0) {
    m_held = 0;
    m_offset = 0;
    m_bufferStart = m_position;
    if (m_mode & kModeRandomAccess) SeekRaw(m_position);
  }
  return ok ? 1 : 0;
}

int SoundReadStream::FlushWriteBuffer(int how) {
  // With how 2 the held bytes are thrown away unwritten. 0 keeps what the raw side did not take,
  // for another try, and 1 gives it up.
  if (how == 2 || m_writeHeld == 0) {
    m_writeHeld = 0;
    return 1;
  }
  // A negative raw result is an error and counts as no bytes written.
  int64_t written = std::clamp<int64_t>(WriteRaw(m_writeBuffer, m_writeHeld), 0, m_writeHeld);
  bool ok = written == m_writeHeld;
  if (!ok) {
    m_shortWrite = true;
    if (how == 0) {
      std::memmove(m_writeBuffer, m_writeBuffer + written, static_cast<size_t>(m_writeHeld - written));
      m_writeHeld -= written;
      return 0;
    }
    // WriteSequential counted these bytes when it buffered them, so the lost ones are taken off
    // again: with 10 held, 6 written and position 100, it becomes 96.
    m_writePosition -= m_writeHeld - written;
    m_length = std::min(m_length, m_writePosition);
  }
  m_writeHeld = 0;
  return ok ? 1 : 0;
}

void SoundReadStream::FinishShortRead(uint8_t* out, int64_t got, int64_t wanted) {
  m_shortRead = true;
  // With 3 of 8 bytes read, bytes 3 to 7 get the fill value, yet the caller still returns 3. A
  // fill of -1 leaves them untouched.
  if (m_fillByte >= 0 && out) std::memset(out + got, m_fillByte, static_cast<size_t>(wanted - got));
}

int64_t SoundReadStream::ReadStraight(uint8_t* out, int64_t count) {
  int64_t got = std::max<int64_t>(ReadRaw(out, count), 0);
  m_position += got;
  if (got < count) FinishShortRead(out, got, count);
  return got;
}

void SoundReadStream::TopUp() {
  // Writes may have taken the buffer past what the raw side has given.
  if (m_modified) SeekRaw(m_bufferStart + m_held);
  // New bytes go behind the held ones, so m_offset and m_bufferStart stay valid.
  m_held += std::max<int64_t>(ReadRaw(m_buffer + m_held, m_bufferSize - m_held), 0);
}

int64_t SoundReadStream::ReadBuffered(uint8_t* out, int64_t count) {
  // Serves what is held first, topping the buffer up if it has room. For a full buffer of 16 at
  // offset 12, a read of 10 copies 4, refills, and copies 6 more.
  if (count > m_held - m_offset && m_held < m_bufferSize) TopUp();
  int64_t copied = std::min(count, m_held - m_offset);
  std::memcpy(out, m_buffer + m_offset, static_cast<size_t>(copied));
  m_offset += copied;
  m_position += copied;
  if (copied == count) return copied;

  // Restart the buffer at the position; a large rest goes straight to the caller.
  if (m_modified) SyncReadBuffer(1);
  int64_t rest = count - copied;
  m_bufferStart = m_position;
  m_held = 0;
  m_offset = 0;
  int64_t got;
  // Only a rest smaller than the buffer is worth a refill. A larger one is read straight into the
  // caller's memory, and m_bufferStart moves along so that the empty buffer still begins at
  // m_position.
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
  // The mirror gets the bytes really read, without any fill bytes. Skipped bytes reach it too,
  // since Read skips through here; peeked ones do not.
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
    // Skipping 600 bytes takes pieces of 256, 256 and 88.
    int64_t want = std::min<int64_t>(count - total, sizeof piece);
    int64_t got = s->ReadOwn(piece, want);
    total += got;
    if (got < want) break;
  }
  return total;
}

int64_t SoundReadStream::PeekOwn(uint8_t* out, int64_t count) {
  // Neither m_offset nor m_position moves in a peek. Where ReadBuffered would restart the buffer,
  // the part beyond it comes from PeekRaw.
  if (!m_buffer) return std::max<int64_t>(PeekRaw(out, count), 0);
  if (count > m_held - m_offset && m_held < m_bufferSize) TopUp();
  int64_t copied = std::min(count, m_held - m_offset);
  std::memcpy(out, m_buffer + m_offset, static_cast<size_t>(copied));
  if (copied == count) return copied;
  // PeekRaw must go on exactly where the buffer ends, and writes into the buffer may have moved
  // that end away from the raw side.
  if (m_modified) SeekRaw(m_bufferStart + m_held);
  return copied + std::max<int64_t>(PeekRaw(out + copied, count - copied), 0);
}

int64_t SoundReadStream::Peek(void* buffer, int64_t count) {
  SoundReadStream* s = Last();
  if (count < 1 || !buffer || !(s->m_mode & kModeReadable)) return 0;
  return s->PeekOwn(static_cast<uint8_t*>(buffer), count);
}

uint8_t SoundReadStream::ReadByte() {
  uint8_t value = 0;
  // A failed read gives 0, just like a real zero byte.
  return Read(&value, 1) == 1 ? value : 0;
}

int64_t SoundReadStream::WriteStraight(const uint8_t* in, int64_t count) {
  int64_t written = std::clamp<int64_t>(WriteRaw(in, count), 0, count);
  if (written < count) m_shortWrite = true;
  // No position moves here: the random and sequential callers keep different ones and add the
  // result themselves.
  return written;
}

int64_t SoundReadStream::WriteRandom(const uint8_t* in, int64_t count) {
  int64_t done = 0;
  if (!m_buffer) {
    done = WriteStraight(in, count);
    m_position += done;
  }
  while (done < count && m_buffer) {
    // A full buffer is written back and restarted at m_position, which sets m_offset to 0 and
    // makes room again.
    if (m_offset >= m_bufferSize && !SyncReadBuffer(1)) break;
    int64_t n = std::min(count - done, m_bufferSize - m_offset);
    std::memcpy(m_buffer + m_offset, in + done, static_cast<size_t>(n));
    m_offset += n;
    // Overwriting held bytes leaves m_held alone; only a write past their end extends it.
    m_held = std::max(m_held, m_offset);
    m_modified = true;
    m_position += n;
    done += n;
  }
  m_length = std::max(m_length, m_position);
  return done;
}

int64_t SoundReadStream::WriteSequential(const uint8_t* in, int64_t count) {
  int64_t done = 0;
  if (count > m_writeSize) {
    // Larger than the buffer: what it holds first, then the request itself.
    if (FlushWriteBuffer(0)) done = WriteStraight(in, count);
  } else {
    while (done < count) {
      // With a buffer of 8 holding 5, a write of 7 adds 3, flushes, and leaves 4 held.
      if (m_writeHeld == m_writeSize && !FlushWriteBuffer(0)) break;
      int64_t n = std::min(count - done, m_writeSize - m_writeHeld);
      std::memcpy(m_writeBuffer + m_writeHeld, in + done, static_cast<size_t>(n));
      m_writeHeld += n;
      done += n;
    }
    // The result can be ignored: what was not written stays held, and the next write tries again.
    if (m_writeHeld == m_writeSize) FlushWriteBuffer(0);
  }
  // Counts bytes as soon as they are accepted, buffered or not.
  m_writePosition += done;
  return done;
}

int64_t SoundReadStream::Write(const void* buffer, int64_t count) {
  SoundReadStream* s = Last();
  if (count < 1 || !buffer || !(s->m_mode & kModeWritable)) return 0;
  const auto* in = static_cast<const uint8_t*>(buffer);
  if (s->m_mode & kModeRandomAccess) return s->WriteRandom(in, count);
  if (!s->m_writeBuffer) {
    int64_t written = s->WriteStraight(in, count);
    s->m_writePosition += written;
    return written;
  }
  return s->WriteSequential(in, count);
}

void SoundReadStream::SkipBits(int64_t n) {
  SoundReadStream* s = Last();
  if (n <= 0) return;
  if (s->m_mode & kModeRandomAccess) {
    // Here m_bitPosition counts bits into the byte at m_position, which is not yet consumed. From
    // bit 5, skipping 14 makes 19: two whole bytes and bit 3.
    int64_t total = s->m_bitPosition + n;
    s->Skip(total / 8);
    s->m_bitPosition = static_cast<int>(total % 8);
    return;
  }
  // A sequential stream has already read its open byte into m_currentByte. From bit 5, skipping 14
  // uses up its 3 remaining bits, reads one whole byte, then loads the next and stops at bit 3.
  if (s->m_bitPosition > 0) {
    if (n < 8 - s->m_bitPosition) {
      s->m_bitPosition += static_cast<int>(n);
      return;
    }
    n -= 8 - s->m_bitPosition;
    s->m_bitPosition = 0;
  }
  if (n / 8) s->Read(nullptr, n / 8);
  if (n % 8) {
    s->m_currentByte = s->ReadByte();
    s->m_bitPosition = static_cast<int>(n % 8);
  }
}

void SoundReadStream::AlignToByte() {
  SoundReadStream* s = Last();
  // On random access the partly used byte still lies ahead and must be stepped over; a sequential
  // stream has already read it.
  if (s->m_bitPosition && (s->m_mode & kModeRandomAccess)) s->Skip(1);
  s->m_bitPosition = 0;
}

void SoundReadStream::WriteBits(uint32_t value, int n) {
  SoundReadStream* s = Last();
  if (n <= 0 || !(s->m_mode & kModeWritable)) return;
  // The low n bits of value are written, at most 32; the bit order decides which end of them goes
  // first.
  n = std::min(n, 32);
  const bool msbFirst = s->BitOrder();
  if (!(s->m_mode & kModeRandomAccess)) {
    for (int i = 0; i < n; ++i) {
      uint32_t bit = (value >> (msbFirst ? n - 1 - i : i)) & 1;
      s->m_bitAccumulator = msbFirst ? (s->m_bitAccumulator << 1) | bit : s->m_bitAccumulator | bit << s->m_pendingBits;
      // Bits gather across calls, and a byte goes out only when 8 are there. FlushBits deals with
      // an unfinished one.
      if (++s->m_pendingBits == 8) {
        uint8_t byte = static_cast<uint8_t>(s->m_bitAccumulator);
        s->Write(&byte, 1);
        s->m_pendingBits = 0;
        s->m_bitAccumulator = 0;
      }
    }
    return;
  }
  // Random access: merge into the bytes at the position and write them again.
  uint8_t byte = 0;
  bool loaded = false;
  for (int i = 0; i < n; ++i) {
    if (!loaded) {
      byte = 0;
      // Peeking leaves the position in place, so the later Write lands on the same byte and keeps
      // its other bits. Past the end of the data the byte stays 0.
      s->PeekOwn(&byte, 1);
      loaded = true;
    }
    uint32_t bit = (value >> (msbFirst ? n - 1 - i : i)) & 1;
    // Writing the 3 bits of value 5 at bit 0 fills the top three bits of the byte when the high
    // bit goes first, and the bottom three otherwise.
    int shift = msbFirst ? 7 - s->m_bitPosition : s->m_bitPosition;
    byte = static_cast<uint8_t>((byte & ~(1u << shift)) | bit << shift);
    if (++s->m_bitPosition == 8) {
      s->Write(&byte, 1);
      s->m_bitPosition = 0;
      loaded = false;
    }
  }
  if (loaded) {
    s->Write(&byte, 1);
    // The write moved past the unfinished byte; going back one keeps m_bitPosition pointing into
    // it for the next call.
    s->Seek(s->m_position - 1);
  }
}

int SoundReadStream::FlushBits() {
  SoundReadStream* s = Last();
  if (s->m_mode & kModeRandomAccess) {
    // WriteBits has already stored these bits in their byte, so it only remains to step past it.
    if (s->m_bitPosition) s->Skip(1);
    s->m_bitPosition = 0;
    return 1;
  }
  if (!s->m_pendingBits) return 1;
  const int k = s->m_pendingBits;
  const uint32_t pad = s->m_flushPadding;
  // Padding fills the unused bits. With 3 pending bits of value 5 and padding 0xFF, the byte is
  // 0xBF with the high bit first and 0xFD with the low bit first.
  uint32_t byte = s->m_bitOrderSequential ? (s->m_bitAccumulator << (8 - k)) | (pad >> k)
                                          : s->m_bitAccumulator | (pad << k);
  uint8_t out = static_cast<uint8_t>(byte);
  s->m_pendingBits = 0;
  s->m_bitAccumulator = 0;
  return s->Write(&out, 1) == 1 ? 1 : 0;
}

int64_t SoundReadStream::SeekOwn(int64_t position) {
  if (!(m_mode & kModeRandomAccess)) return m_position;
  position = std::max<int64_t>(position, 0);
  // Within the held bytes, their end included, only m_offset moves and changed bytes stay
  // buffered. With start 100 and 50 held, 150 is served here and 151 is not.
  if (m_buffer && position >= m_bufferStart && position <= m_bufferStart + m_held) {
    m_offset = position - m_bufferStart;
    m_position = position;
  } else {
    if (m_modified) SyncReadBuffer(1);
    m_held = 0;
    m_offset = 0;
    // The length is read after SyncReadBuffer, which may have shortened it. The position becomes
    // what SeekRaw reports, not what was asked for.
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
    // Unread bytes in the buffer mean the end is not reached; otherwise code 49 compares position
    // and length.
    if (m_held > m_offset) return 0;
    return Control(49, nullptr, 0);
  case 3:
    if (!(m_mode & kModeWritable)) return 1;
    // Only a random-access stream that is not open-ended can run out of room for writing; a
    // sequential one answers 0.
    return (m_mode & kModeRandomAccess) && m_position >= m_length && !(m_mode & kModeOpenEnded) ? 1 : 0;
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
  // Random access writes through the read buffer, so that is the one resized here.
  case 18: return ((m_mode & kModeRandomAccess) ? SetReadBufferSize(value) : SetWriteBufferSize(value)) ? 1 : 0;
  case 19: return (m_mode & kModeRandomAccess) ? m_bufferSize : m_writeSize;
  case 20: return m_offset;
  case 21: {
    int old = m_fillByte;
    // A negative value turns filling off; otherwise the low byte counts, so 300 becomes 44.
    m_fillByte = value < 0 ? -1 : static_cast<int>(value & 0xFF);
    return old;
  }
  case 22: return m_fillByte;
  case 23: {
    bool old = m_bitOrderRandom;
    m_bitOrderRandom = value != 0;
    return old;
  }
  case 24:
  case 26: return BitOrder();
  case 25: {
    bool old = BitOrder();
    BitOrder() = value != 0;
    return old;
  }
  case 27: {
    uint8_t old = m_flushPadding;
    m_flushPadding = value ? 0xFF : 0;
    return old;
  }
  case 28: return m_flushPadding;
  case 29:
  case 30:
  // The codes 29 to 31 become the how values 0 to 2.
  case 31: return SyncReadBuffer(code - 29);
  case 32:
  case 33:
  case 34: return FlushWriteBuffer(code - 32);
  case 42:
    if (!(m_mode & kModeReadable)) return 1;
    AlignToByte();
    // Ends reading. If changed bytes cannot be written back the mode stays as it was; on success
    // only a sequential stream stops being readable.
    if (!SyncReadBuffer(2)) return 0;
    if (!(m_mode & kModeRandomAccess)) m_mode &= ~kModeReadable;
    return 1;
  case 43:
    if (!(m_mode & kModeWritable)) return 1;
    // Ends writing, bits before buffer as the last bits become a byte in it. A failure leaves the
    // stream writable with its unwritten bytes held, so the code can be sent again.
    if (!FlushBits() || !FlushWriteBuffer(0)) return 0;
    m_mode &= ~kModeWritable;
    return 1;
  case 44:
    if (!(m_mode & kModeWritable)) return 1;
    FlushBits();
    // Unlike code 43, gives up what the raw side will not take, reports 1 regardless and leaves
    // the stream writable.
    FlushWriteBuffer(1);
    return 1;
  case 49: return m_position == m_length ? 1 : 0;
  // The mirror is borrowed: nothing here deletes it, so it must outlive its use. A null argument
  // removes it.
  case 51: m_mirror = static_cast<SoundReadStream*>(argument); return 0;
  default: return 0;
  }
}
