// The buffered stream of the sound library: a read buffer over raw operations that a subclass
// supplies (in random-access mode it also takes the writes, written back later), a write buffer
// for sequential writing, bit access, a fill byte for reads past the end, a mirror stream that
// receives what is read, and chaining. SoundInputAdapter reads an InputStream;
// MpegAudioDecoder produces PCM.
#pragma once

#include <cstdint>

class SoundReadStream {
public:
  // Mode flags.
  static constexpr uint32_t kModeOpen = 1;
  static constexpr uint32_t kModeReadable = 2;
  static constexpr uint32_t kModeWritable = 4;
  static constexpr uint32_t kModeRandomAccess = 8;
  // A random-access stream whose write side is not finished at its end.
  static constexpr uint32_t kModeOpenEnded = 16;

  SoundReadStream();
  // Subclasses detach in their own destructor, so that their Close runs.
  virtual ~SoundReadStream();
  SoundReadStream(const SoundReadStream&) = delete;
  SoundReadStream& operator=(const SoundReadStream&) = delete;

  // Raw operations of the subclass, in slot order; the base answers 0 for the four data ones.
  virtual int32_t Close();
  virtual int64_t ReadRaw(void* buffer, int64_t count);
  virtual int64_t PeekRaw(void* buffer, int64_t count);
  virtual int64_t WriteRaw(const void* buffer, int64_t count);
  virtual int64_t SeekRaw(int64_t position);
  // Control codes of the base: 0 position, 1 write position, 2 read side finished, 3 write side
  // finished, 4 length, 9/10 short-read flag (10 clears it), 11/12 short-write flag, 13/14 bytes
  // left, 15/16 set/get the read buffer size, 17 bytes buffered, 18/19 set/get the buffer size
  // (random access), 20 read offset in the buffer, 21/22 set/get the fill byte, 49 at the end,
  // 51 set the mirror stream; 18/19 set/get the write buffer's size in sequential mode, 23 to
  // 28 the bit orders and the flush padding, 29 to 31 SyncReadBuffer, 32 to 34
  // FlushWriteBuffer, 42 to 44 close the read side, close and flush the write side.
  // Subclasses handle their own codes and pass the rest here.
  virtual int64_t Control(int code, void* argument, int64_t value);

  int32_t Detach();
  int64_t Read(void* buffer, int64_t count);
  int64_t Peek(void* buffer, int64_t count);
  int64_t Seek(int64_t position);
  int64_t Skip(int64_t delta) { return Seek(Position() + delta); }
  int64_t Write(const void* buffer, int64_t count);
  uint32_t GetMode() const { return Last()->m_mode; }
  uint8_t ReadByte();
  // Flushes the bits and the buffers, writing back what was written, and frees the buffers.
  void Reset();

  // Bits: in random-access mode within the byte at the position, else of the bytes read.
  void SkipBits(int64_t n);
  void AlignToByte();
  // The n low bits of value (n up to 32), most significant first when the bit-order flag of
  // the mode is set, else least significant first.
  void WriteBits(uint32_t value, int n);
  // Completes a partial byte with the padding (sequential) or steps past it; 1 on success.
  int FlushBits();
  // Write-back of the read buffer and of the write buffer: how 0 keeps what could not be
  // written, 1 drops everything after writing, 2 drops the write buffer without writing or
  // restarts the read buffer at the position. 1 when nothing failed.
  int SyncReadBuffer(int how);
  int FlushWriteBuffer(int how);

  // Chaining: every operation works on the last stream of the chain. Owned when owns is set.
  void SetChained(SoundReadStream* next, bool owns);

protected:
  void InitState(uint32_t mode, int64_t position, int64_t length);
  // For a subclass whose length is known only as its data is produced.
  void SetLength(int64_t length) { m_length = length; }

private:
  static constexpr int64_t kInnerSize = 8;

  SoundReadStream* Last() { return m_chained ? m_chained->Last() : this; }
  const SoundReadStream* Last() const { return m_chained ? m_chained->Last() : this; }
  int64_t Position() const { return Last()->m_position; }
  int64_t ReadOwn(void* buffer, int64_t count);
  int64_t ReadBuffered(uint8_t* out, int64_t count);
  int64_t ReadStraight(uint8_t* out, int64_t count);
  int64_t SeekOwn(int64_t position);
  int64_t PeekOwn(uint8_t* out, int64_t count);
  bool SetReadBufferSize(int64_t size);
  bool SetWriteBufferSize(int64_t size);
  void FreeReadBuffer();
  void FreeWriteBuffer();
  int64_t WriteRandom(const uint8_t* in, int64_t count);
  int64_t WriteSequential(const uint8_t* in, int64_t count);
  int64_t WriteStraight(const uint8_t* in, int64_t count);
  // Fills the read buffer from its held end with raw bytes.
  void TopUp();
  bool& BitOrder() { return (m_mode & kModeRandomAccess) ? m_bitOrderRandom : m_bitOrderSequential; }
  void FinishShortRead(uint8_t* out, int64_t got, int64_t wanted);

  uint8_t* m_buffer = nullptr;
  int64_t m_bufferSize = 0;
  int64_t m_held = 0;      // bytes held by the read buffer
  int64_t m_offset = 0;    // read offset within it
  int64_t m_bufferStart = 0; // raw position of its first byte
  uint8_t m_inner[kInnerSize] = {};
  bool m_modified = false; // writes into the read buffer not yet written back

  uint8_t* m_writeBuffer = nullptr;
  int64_t m_writeSize = 0;
  int64_t m_writeHeld = 0;
  uint8_t m_writeInner[kInnerSize] = {};

  int m_bitPosition = 0; // bits used of the current byte
  uint8_t m_currentByte = 0;
  bool m_bitOrderRandom = false;
  bool m_bitOrderSequential = false;
  int m_pendingBits = 0; // of WriteBits in sequential mode
  uint32_t m_bitAccumulator = 0;
  uint8_t m_flushPadding = 0;

  int m_fillByte = -1;
  bool m_shortRead = false;
  bool m_shortWrite = false;
  int64_t m_position = 0;
  int64_t m_writePosition = 0;
  int64_t m_length = 0;
  uint32_t m_mode = 0;

  SoundReadStream* m_chained = nullptr;
  bool m_ownsChained = false;
  SoundReadStream* m_mirror = nullptr; // not owned
};
