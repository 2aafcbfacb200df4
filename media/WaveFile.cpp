// RIFF WAVE files.
#include "media/WaveFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "media/SoundSource.h"

namespace {

constexpr uint32_t kRiff = 0x46464952; // "RIFF" read little-endian
constexpr uint32_t kWave = 0x45564157; // "WAVE"
constexpr uint32_t kFmt = 0x20746D66;  // "fmt "
constexpr uint32_t kData = 0x61746164; // "data"

// Reads "RIFF", the size and "WAVE": 0 and the size, or 4.
int ReadRiffHeader(InputStream* s, uint32_t* riffSize) {
  // Rewinds first, so the callers work wherever the stream stood, and leaves it at the first
  // chunk.
  s->Seek(0, 0);
  uint32_t riff = 0, wave = 0;
  if (s->ReadU32LE(&riff) || riff != kRiff || s->ReadU32LE(riffSize) || s->ReadU32LE(&wave) || wave != kWave)
    return 4;
  return 0;
}

// Chunks are padded to an even size.
uint32_t Padded(uint32_t size) { return size + (size & 1); }

// The cast makes the top bit a sign: bytes FF FF give -1, not 65535.
int16_t ReadS16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

} // namespace

// Walks the chunks up to the first "fmt " and returns 1 with its tag; a bad header, a failed read
// or no such chunk gives 0 and leaves formatTag unset.
int ProbeWave(InputStream* stream, uint16_t* formatTag) {
  uint32_t riffSize = 0;
  if (ReadRiffHeader(stream, &riffSize) || riffSize <= 4) return 0;
  // The RIFF size includes the "WAVE" word already read, hence 4; each chunk then adds its 8-byte
  // head and padded body. 64 bits keep the sum from wrapping.
  uint64_t count = 4;
  while (count < riffSize) {
    uint32_t id = 0, size = 0;
    if (stream->ReadU32LE(&id) || stream->ReadU32LE(&size)) return 0;
    if (id == kFmt) {
      uint8_t fmt[16];
      if (stream->ReadBlock(fmt, 16)) return 0;
      *formatTag = static_cast<uint16_t>(fmt[0] | (fmt[1] << 8));
      return 1;
    }
    stream->Seek(static_cast<int32_t>(std::min<uint32_t>(Padded(size), 0x7FFFFFFF)), 1);
    count += uint64_t{8} + Padded(size);
  }
  return 0;
}

// Returns 0 once both chunks are found, 4 for a bad header or format chunk, 5 when the extra size
// cannot be read, 1 when memory runs out and 2 when the chunks end first. Outputs may be partly
// filled on failure.
int ParseWave(InputStream* stream, uint32_t* dataOffset, uint32_t* dataLength, std::vector<uint8_t>* formatRecord) {
  uint32_t riffSize = 0;
  if (ReadRiffHeader(stream, &riffSize)) return 4;
  if (riffSize <= 4) return 2;
  // The first chunk of each kind counts, and the two may come in either order.
  bool haveFormat = false, haveData = false;
  uint64_t count = 4;
  while (count < riffSize) {
    uint32_t id = 0, size = 0;
    if (stream->ReadU32LE(&id) || stream->ReadU32LE(&size)) return 2;
    count += uint64_t{8} + Padded(size);
    // Offset of the chunk's body. The seek to the next chunk is measured from here, so it does not
    // matter how much of the body was read.
    uint32_t start = stream->Tell();
    if (id == kFmt && !haveFormat) {
      uint8_t fmt[16];
      if (size < 16 || stream->ReadBlock(fmt, 16)) return 4;
      uint16_t tag = static_cast<uint16_t>(fmt[0] | (fmt[1] << 8));
      uint16_t extra = 0;
      if (tag != 1 && size >= 18) {
        if (stream->ReadU16LE(&extra)) return 5;
        // A 50-byte chunk claiming 100 extra bytes is cut to 32. The size test above keeps the
        // subtraction from going below zero.
        extra = static_cast<uint16_t>(std::min<uint32_t>(extra, size - 18)); // within the chunk
      }
      try {
        // The record always has the 18-byte form, its last two bytes holding the extra size, even
        // when the chunk has only 16.
        formatRecord->assign(18u + extra, 0);
      } catch (const std::bad_alloc&) {
        return 1;
      }
      std::memcpy(formatRecord->data(), fmt, 16);
      (*formatRecord)[16] = static_cast<uint8_t>(extra);
      (*formatRecord)[17] = static_cast<uint8_t>(extra >> 8);
      if (extra && stream->ReadBlock(formatRecord->data() + 18, extra)) return 4;
      haveFormat = true;
    } else if (id == kData && !haveData) {
      *dataOffset = start;
      // A data chunk that claims more than the stream holds is cut to what is there.
      *dataLength = std::min(size, stream->GetSize() - std::min(start, stream->GetSize()));
      haveData = true;
    }
    if (haveFormat && haveData) return 0;
    stream->Seek(static_cast<int32_t>(std::min<uint64_t>(uint64_t{start} + Padded(size), 0x7FFFFFFF)), 0);
  }
  return 2;
}

// Fills out only when every check passes. Coefficients points into record, which must stay alive
// and unchanged while the format is used.
bool GetMsAdpcmFormat(const std::vector<uint8_t>& record, MsAdpcmFormat* out) {
  if (record.size() < 22) return false;
  const uint8_t* r = record.data();
  MsAdpcmFormat f;
  f.Channels = static_cast<uint16_t>(r[2] | (r[3] << 8));
  f.BlockAlign = static_cast<uint16_t>(r[12] | (r[13] << 8));
  f.SamplesPerBlock = static_cast<uint16_t>(r[18] | (r[19] << 8));
  f.CoefficientCount = static_cast<uint16_t>(r[20] | (r[21] << 8));
  f.Coefficients = r + 22;
  if (f.Channels < 1 || f.Channels > 2 || f.SamplesPerBlock < 2 || f.CoefficientCount < 1) return false;
  if (record.size() < 22u + 4u * f.CoefficientCount) return false;
  // Each channel has a 7-byte block header that already holds two samples; the others take half a
  // byte each, rounded up. Mono with 500 samples needs 7 + 249 = 256 bytes. The check also keeps
  // BlockAlign from being zero, as later code divides by it.
  uint32_t needed = 7u * f.Channels + ((f.SamplesPerBlock - 2u) * f.Channels + 1) / 2;
  if (f.BlockAlign < needed) return false;
  *out = f;
  return true;
}

// Length in bytes as 16-bit output. Mono, 256-byte blocks of 500 samples, 600 data bytes: two
// blocks give 2000, and the 88 left over give 2 + 162 samples, 328 more.
uint32_t MsAdpcmDecodedLength(const MsAdpcmFormat& f, uint32_t dataLength) {
  uint32_t frameBytes = 2u * f.Channels;
  uint64_t length = uint64_t{dataLength / f.BlockAlign} * f.SamplesPerBlock * frameBytes;
  uint32_t rest = dataLength % f.BlockAlign;
  if (rest >= 7u * f.Channels) {
    uint32_t frames = std::min<uint32_t>(f.SamplesPerBlock - 2u, (rest - 7u * f.Channels) * 2 / f.Channels);
    length += (2u + frames) * frameBytes;
  }
  return static_cast<uint32_t>(std::min<uint64_t>(length, 0xFFFFFFFFu));
}

// Returns the bytes written, or 0 when a block names a coefficient pair outside the table, even if
// earlier blocks were decoded.
uint32_t DecodeMsAdpcm(const MsAdpcmFormat& f, const uint8_t* in, uint32_t count, int outputBits,
                       uint8_t* destination, uint32_t capacity) {
  // Step factors in 256ths, indexed by the unsigned code: small codes shrink the step, large ones
  // of either sign grow it. A step of 100 after code 7 becomes 100 * 614 / 256 = 239.
  static const int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                      768, 614, 512, 409, 307, 230, 230, 230};
  const int channels = f.Channels;
  const uint32_t sampleBytes = outputBits == 8 ? 1 : 2;
  uint32_t written = 0;
  auto put = [&](int sample) {
    // A sample that does not fit whole is dropped, so a 16-bit one is never split.
    if (written + sampleBytes > capacity) return;
    if (sampleBytes == 1) {
      // 8-bit output is unsigned around 128: -32768 becomes 0, 0 becomes 128 and 32767 becomes
      // 255.
      destination[written++] = static_cast<uint8_t>((sample >> 8) + 128);
    } else {
      destination[written++] = static_cast<uint8_t>(sample);
      destination[written++] = static_cast<uint8_t>(sample >> 8);
    }
  };
  // The last block may be short, but needs its full header, the same rule as in
  // MsAdpcmDecodedLength.
  for (uint32_t blockStart = 0; blockStart + 7u * channels <= count; blockStart += f.BlockAlign) {
    const uint8_t* p = in + blockStart;
    uint32_t blockBytes = std::min<uint32_t>(f.BlockAlign, count - blockStart);
    int c1[2], c2[2], delta[2], s1[2], s2[2];
    for (int ch = 0; ch < channels; ++ch) {
      int predictor = p[ch];
      if (predictor >= f.CoefficientCount) return 0;
      c1[ch] = ReadS16(f.Coefficients + 4 * predictor);
      c2[ch] = ReadS16(f.Coefficients + 4 * predictor + 2);
      delta[ch] = ReadS16(p + channels + 2 * ch);
      s1[ch] = ReadS16(p + 3 * channels + 2 * ch);
      s2[ch] = ReadS16(p + 5 * channels + 2 * ch);
    }
    // s2 is the older of the two header samples, so it is put out first.
    for (int ch = 0; ch < channels; ++ch) put(s2[ch]);
    for (int ch = 0; ch < channels; ++ch) put(s1[ch]);
    uint32_t codeCount = (f.SamplesPerBlock - 2u) * channels;
    uint32_t codeBytes = blockBytes - 7u * channels;
    // Stops at the block's sample count, which skips padding, or at the end of a short block's
    // bytes.
    for (uint32_t k = 0; k < codeCount && k / 2 < codeBytes; ++k) {
      uint8_t byte = p[7 * channels + k / 2];
      // The high half comes first; in stereo it belongs to channel 0 and the low half to channel
      // 1.
      int code = (k & 1) ? (byte & 15) : (byte >> 4);
      int ch = static_cast<int>(k % channels);
      int signedCode = code >= 8 ? code - 16 : code;
      // The coefficients are in 256ths: with s1 1000, s2 900 and the pair 512, -256 the prediction
      // is 1100.
      int64_t prediction = (int64_t{s1[ch]} * c1[ch] + int64_t{s2[ch]} * c2[ch]) >> 8;
      int sample = static_cast<int>(std::clamp<int64_t>(prediction + int64_t{signedCode} * delta[ch], -32768, 32767));
      // Damaged data can grow the step without end: keep it far beyond any sample's range.
      delta[ch] = static_cast<int>(std::clamp<int64_t>((int64_t{delta[ch]} * kAdaptation[code]) >> 8, 16, 1 << 24));
      s2[ch] = s1[ch];
      s1[ch] = sample;
      put(sample);
    }
  }
  return written;
}

int WriteWaveFile(OutputStream* out, SoundSourceRef* source) {
  SoundWaveFormat format = source->GetFormat();
  uint32_t length = source->GetLength();
  uint32_t fmtLength = format.ExtraSize ? 18u + format.ExtraSize : 16u;
  uint8_t header[20];
  std::memcpy(header, &format, 16); // the record's fields are little-endian on this platform
  // The sizes go out ahead of the samples, taken from GetLength. The RIFF size covers "WAVE" and
  // both chunks with their heads: 1000 data bytes after a 16-byte format give 4 + 24 + 1008 =
  // 1036.
  if (out->Write("RIFF", 4) || out->WriteU32(4 + (8 + fmtLength) + (8 + length)) || out->Write("WAVE", 4) ||
      out->Write("fmt ", 4) || out->WriteU32(fmtLength) || out->Write(header, 16))
    return 0;
  if (format.ExtraSize) {
    // The extra bytes are not held by the 18-byte record: a source's output is always PCM.
    std::vector<uint8_t> extra(2u + format.ExtraSize, 0);
    extra[0] = static_cast<uint8_t>(format.ExtraSize);
    extra[1] = static_cast<uint8_t>(format.ExtraSize >> 8);
    if (out->Write(extra.data(), static_cast<uint32_t>(extra.size()))) return 0;
  }
  if (out->Write("data", 4) || out->WriteU32(length)) return 0;
  constexpr uint32_t kPiece = 65536;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kPiece]);
  if (!block) return 0;
  for (;;) {
    uint32_t got = 0;
    if (source->Read(block.get(), kPiece, &got) != 0) break;
    if (got && out->Write(block.get(), got)) return 0;
    // A short read marks the end of the source.
    if (got < kPiece) break;
  }
  return 1;
}
