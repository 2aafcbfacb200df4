// AIFF and uncompressed AIFC files.
#include "media/AiffFile.h"

#include <algorithm>
#include <cstring>

#include "core/InputStream.h"

namespace {

// Recognises AIFF and AIFC streams and finds their samples. Both entry points check the FORM
// header and then walk the chunks: ProbeAiff stops at COMM, while ParseAiff goes on until it has
// both COMM and SSND, in either order. The result is a PCM format with the place and length of the
// sample bytes, which are not read or changed here. SwapSampleBytes is a separate step for the
// caller, to be run on the bytes once they are loaded.
constexpr uint32_t kForm = 0x464F524D; // big-endian "FORM"
constexpr uint32_t kAiff = 0x41494646;
constexpr uint32_t kAifc = 0x41494643;
constexpr uint32_t kComm = 0x434F4D4D;
constexpr uint32_t kSsnd = 0x53534E44;
constexpr uint32_t kNone = 0x4E4F4E45;

// "FORM", size, "AIFF" or "AIFC": 0, 1 for AIFC, or -1.
int ReadFormHeader(InputStream* s) {
  // Going back to the start lets a probe and a parse follow each other on the same stream. The
  // read functions answer non-zero on failure, and the FORM size is read only to get past it.
  s->Seek(0, 0);
  uint32_t form = 0, size = 0, kind = 0;
  if (s->ReadU32BE(&form) || form != kForm || s->ReadU32BE(&size) || s->ReadU32BE(&kind)) return -1;
  return kind == kAiff ? 0 : kind == kAifc ? 1 : -1;
}

// Reads up to 22 bytes of COMM; answers the bytes read.
uint32_t ReadComm(InputStream* s, uint32_t size, uint8_t* comm) {
  uint32_t got = 0;
  // The first 18 bytes are the common fields and the last 4 the AIFC compression type. Bytes the
  // chunk does not supply stay 0.
  std::memset(comm, 0, 22);
  s->Read(comm, std::min<uint32_t>(size, 22), &got);
  return got;
}

// AIFC compression that the reader cannot take: present, not 0 and not "NONE".
bool Compressed(bool aifc, const uint8_t* comm, uint32_t got) {
  // An AIFC chunk too short to hold a compression type counts as uncompressed.
  if (!aifc || got < 22) return false;
  uint32_t type = (uint32_t{comm[18]} << 24) | (uint32_t{comm[19]} << 16) | (uint32_t{comm[20]} << 8) | comm[21];
  return type != 0 && type != kNone;
}

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The 80-bit extended rate truncated to an integer (0 when out of range).
uint32_t ExtendedToRate(const uint8_t* p) {
  // For 44100 the bytes are 40 0E AC 44 and then zeros: 0x400E is 16398, so the exponent is 15,
  // and the mantissa shifted right by 63 - 15 = 48 leaves 0xAC44, which is 44100.
  int exponent = ((p[0] & 0x7F) << 8 | p[1]) - 16383;
  uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa = mantissa << 8 | p[2 + i];
  // Exponent 31 is the largest whose integer part fits 32 bits. The limits also keep the shift
  // below between 32 and 63.
  if ((p[0] & 0x80) || exponent < 0 || exponent > 31) return 0;
  return static_cast<uint32_t>(mantissa >> (63 - exponent));
}

} // namespace

// Only the compression is judged here, so a stream accepted by the probe can still get 3 from
// ParseAiff for its sample size. Without a COMM chunk the answer is 0.
int ProbeAiff(InputStream* stream) {
  int kind = ReadFormHeader(stream);
  if (kind < 0) return 0;
  for (;;) {
    uint32_t id = 0, size = 0;
    if (stream->ReadU32BE(&id) || stream->ReadU32BE(&size)) return 0;
    uint32_t start = stream->Tell();
    if (id == kComm) {
      uint8_t comm[22];
      uint32_t got = ReadComm(stream, size, comm);
      return Compressed(kind == 1, comm, got) ? 0 : 1;
    }
    // Chunks are padded to an even length: data at 20 with size 23 puts the next header at 44. The
    // 64-bit sum cannot wrap for huge sizes.
    uint64_t next = uint64_t{start} + size + (size & 1);
    if (next > stream->GetSize()) return 0;
    stream->Seek(static_cast<int32_t>(next), 0);
  }
}

// The offset and length are written only on success, but the format is already written once COMM
// is accepted, even if SSND is then missing.
int ParseAiff(InputStream* stream, uint32_t* dataOffset, uint32_t* dataLength, SoundWaveFormat* format) {
  int kind = ReadFormHeader(stream);
  if (kind < 0) return 2;
  bool haveComm = false, haveSsnd = false;
  uint32_t frames = 0, ssndStart = 0, ssndSize = 0;
  while (!(haveComm && haveSsnd)) {
    uint32_t id = 0, size = 0;
    if (stream->ReadU32BE(&id) || stream->ReadU32BE(&size)) return 6;
    uint32_t start = stream->Tell();
    if (id == kComm && !haveComm) {
      uint8_t comm[22];
      uint32_t got = ReadComm(stream, size, comm);
      if (got < 18) return 6;
      if (Compressed(kind == 1, comm, got)) return 9;
      uint16_t channels = static_cast<uint16_t>(comm[0] << 8 | comm[1]);
      uint16_t bits = static_cast<uint16_t>(comm[6] << 8 | comm[7]);
      if (channels == 0 || (bits != 8 && bits != 16)) return 3;
      frames = BigEndian32(comm + 2);
      *format = MakePcmFormat(channels, ExtendedToRate(comm + 8), bits);
      haveComm = true;
    } else if (id == kSsnd && !haveSsnd) {
      uint32_t offset = 0, blockSize = 0;
      // The size test also keeps size - 8 below from wrapping round.
      if (size < 8 || stream->ReadU32BE(&offset) || stream->ReadU32BE(&blockSize)) return 6;
      // The offset field places the first sample, within the chunk.
      offset = std::min(offset, size - 8);
      ssndStart = start + 8 + offset;
      // Limits the data to what the stream holds: with 2000 bytes announced from position 62 in a
      // stream of 1000 bytes, 938 remain. The inner minimum keeps the subtraction from going below
      // 0.
      ssndSize = std::min(size - 8 - offset, stream->GetSize() - std::min(ssndStart, stream->GetSize()));
      haveSsnd = true;
    }
    uint64_t next = uint64_t{start} + size + (size & 1);
    // Once both chunks are known, a last chunk that runs past the end of the stream is accepted.
    if (!(haveComm && haveSsnd) && next > stream->GetSize()) return 6;
    stream->Seek(static_cast<int32_t>(std::min<uint64_t>(next, 0x7FFFFFFF)), 0);
  }
  *dataOffset = ssndStart;
  // The shorter of the two lengths wins: 1000 frames of 16-bit stereo need 4000 bytes, but an SSND
  // with 3996 gives 3996.
  uint64_t length = uint64_t{frames} * format->Channels * (format->BitsPerSample / 8);
  *dataLength = static_cast<uint32_t>(std::min<uint64_t>(length, ssndSize));
  return 0;
}

// Works in place, and count is in bytes, not samples. A second run undoes the first.
void SwapSampleBytes(uint8_t* data, uint32_t count, int bytesPerSample) {
  if (bytesPerSample == 1) {
    // Moves the signed range up by 128, modulo 256: 0x80 (-128) becomes 0, 0 becomes 0x80 and 0x7F
    // becomes 0xFF.
    for (uint32_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(data[i] + 0x80);
    return;
  }
  // An odd byte at the end is left as it is.
  for (uint32_t i = 0; i + 1 < count; i += 2) std::swap(data[i], data[i + 1]);
}
