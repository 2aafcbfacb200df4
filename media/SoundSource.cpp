// Sound sources and the sample converters.
#include "media/SoundSource.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/InputStream.h"
#include "core/StreamStatus.h"
#include "media/AiffFile.h"

namespace {

// One frame of source samples to output samples, then written `up` times, for every `down`th
// source frame. 8-bit samples are unsigned, 16-bit ones signed.
template <int SB, int SC, int DB, int DC>
void ConvertFrames(const uint8_t* source, uint8_t* destination, uint32_t frames, uint32_t down, uint32_t up) {
  // Sizes of one frame in bytes: 16-bit stereo is 4, 8-bit mono is 1. Samples are taken and stored
  // byte by byte, low byte first, so neither buffer needs alignment.
  constexpr int kInBytes = SB / 8 * SC;
  constexpr int kOutBytes = DB / 8 * DC;
  // An incomplete last group still gives output: 5 frames with down 2 visit frames 0, 2 and 4.
  // SoundSource::Read rounds up in the same way when it counts the bytes.
  for (uint32_t f = 0; f < frames; f += down) {
    const uint8_t* p = source + static_cast<size_t>(f) * kInBytes;
    int v[2] = {0, 0};
    for (int c = 0; c < SC; ++c) v[c] = SB == 8 ? p[c] : static_cast<int16_t>(p[2 * c] | (p[2 * c + 1] << 8));
    // Channels are mixed before the depth changes, so the mean stays in the range of the source
    // samples and cannot overflow the int.
    if constexpr (SC == 2 && DC == 1) v[0] = (v[0] + v[1]) / 2;
    for (int c = 0; c < 2; ++c) {
      // Flipping the top bit turns unsigned into signed: 0x80 becomes 0, 0xFF becomes 127 * 256 =
      // 32512 and 0 becomes -32768.
      if constexpr (SB == 8 && DB == 16) v[c] = static_cast<int8_t>(static_cast<uint8_t>(v[c] ^ 0x80)) * 256;
      // Keeps the high byte and moves the zero level to 0x80: -32768 gives 0, 0 gives 128 and
      // 32767 gives 255.
      if constexpr (SB == 16 && DB == 8) v[c] = ((v[c] >> 8) + 0x80) & 0xFF;
    }
    if constexpr (SC == 1 && DC == 2) {
      if constexpr (SB == 8 && DB == 8) v[0] >>= 1;
      v[1] = v[0];
    }
    uint8_t out[kOutBytes];
    for (int c = 0; c < DC; ++c) {
      if constexpr (DB == 8) {
        out[c] = static_cast<uint8_t>(v[c]);
      } else {
        out[2 * c] = static_cast<uint8_t>(v[c]);
        out[2 * c + 1] = static_cast<uint8_t>(v[c] >> 8);
      }
    }
    // Raising the rate repeats the frame unchanged; nothing is interpolated.
    for (uint32_t k = 0; k < up; ++k, destination += kOutBytes) std::memcpy(destination, out, kOutBytes);
  }
}

// Indexed [source 16-bit][source stereo][output 16-bit][output stereo].
const SoundSource::Converter kConverters[2][2][2][2] = {
    {{{ConvertFrames<8, 1, 8, 1>, ConvertFrames<8, 1, 8, 2>}, {ConvertFrames<8, 1, 16, 1>, ConvertFrames<8, 1, 16, 2>}},
     {{ConvertFrames<8, 2, 8, 1>, ConvertFrames<8, 2, 8, 2>}, {ConvertFrames<8, 2, 16, 1>, ConvertFrames<8, 2, 16, 2>}}},
    {{{ConvertFrames<16, 1, 8, 1>, ConvertFrames<16, 1, 8, 2>},
      {ConvertFrames<16, 1, 16, 1>, ConvertFrames<16, 1, 16, 2>}},
     {{ConvertFrames<16, 2, 8, 1>, ConvertFrames<16, 2, 8, 2>},
      {ConvertFrames<16, 2, 16, 1>, ConvertFrames<16, 2, 16, 2>}}}};

// A zero rate is refused here because SetOutputFormat divides by both rates once a converter has
// been found.
bool Convertible(const SoundWaveFormat& f) {
  return (f.BitsPerSample == 8 || f.BitsPerSample == 16) && (f.Channels == 1 || f.Channels == 2) && f.SamplesPerSec;
}

// The end of the data is not an error for WAVE sources: the caller sees it as status 0 with fewer
// bytes, or none.
uint32_t StreamStatusToRead(uint32_t status) {
  return status == StreamOk || status == StreamEndOfData ? 0 : kSoundReadError;
}

} // namespace

// Null has two meanings, equal formats or a format outside the table; SetOutputFormat tells them
// apart by comparing the fields again.
SoundSource::Converter SoundSource::SelectConverter(const SoundWaveFormat& s, const SoundWaveFormat& o) {
  if (!Convertible(s) || !Convertible(o)) return nullptr;
  if (s.BitsPerSample == o.BitsPerSample && s.Channels == o.Channels && s.SamplesPerSec == o.SamplesPerSec)
    return nullptr;
  // Convertible has limited depth to 8 or 16 and channels to 1 or 2, so a false index can only
  // mean 8-bit or mono.
  return kConverters[s.BitsPerSample == 16][s.Channels == 2][o.BitsPerSample == 16][o.Channels == 2];
}

// Call it after Open, since converter, factors and ratio all derive from m_source. The source's
// position is kept in source bytes and is not touched here.
void SoundSource::SetOutputFormat(const SoundWaveFormat& format) {
  m_conversionBuffer.clear();
  m_conversionBuffer.shrink_to_fit();
  m_output = format;
  m_converter = SelectConverter(m_source, format);
  if (!m_converter) {
    // Same format, or one the converters do not take: the source's own data.
    m_output = format.Channels == m_source.Channels && format.SamplesPerSec == m_source.SamplesPerSec &&
                       format.BitsPerSample == m_source.BitsPerSample
                   ? format
                   : m_source;
    m_converting = false;
    m_ratio = 1.0f;
    return;
  }
  // At most one factor leaves 1. From 22050 to 44100 up is 2; from 44100 to 11025 down is 4.
  m_up = m_down = 1;
  if (format.SamplesPerSec > m_source.SamplesPerSec)
    m_up = format.SamplesPerSec / m_source.SamplesPerSec;
  else if (format.SamplesPerSec < m_source.SamplesPerSec)
    m_down = m_source.SamplesPerSec / format.SamplesPerSec;
  // Factors beyond any use keep the frame arithmetic bounded.
  m_up = std::min<uint32_t>(m_up, 1024);
  m_down = std::min<uint32_t>(m_down, 1024);
  m_converting = true;
  // Output bytes per source byte, used to translate lengths, positions and request sizes. 8-bit
  // mono to 16-bit stereo at the same rate gives about 4.
  m_ratio = static_cast<float>(StreamBufferBytes(format)) / static_cast<float>(StreamBufferBytes(m_source));
  // 1.2 s of source data, bounded for rates no device plays (reads are cut to the buffer).
  constexpr uint32_t kMaxConversionBuffer = 1u << 20;
  uint32_t inFrame = m_source.BitsPerSample / 8u * m_source.Channels;
  uint32_t size = std::min(StreamBufferBytes(m_source), kMaxConversionBuffer);
  // Rounded down to whole steps of inFrame * m_down, but never below one step, or Read would
  // compute zero steps each time. With a step of 8, 1003 bytes become 1000.
  m_conversionBuffer.assign(std::max(size - size % (inFrame * m_down), inFrame * m_down), 0);
}

// The product is formed in double because a float represents integers exactly only up to 24 bits,
// too few for large byte counts.
uint32_t SoundSource::Scaled(uint32_t sourceBytes) const {
  return m_converting ? static_cast<uint32_t>(static_cast<double>(sourceBytes) * m_ratio) : sourceBytes;
}

uint32_t SoundSource::GetLength() { return Scaled(SourceLength()); }
uint32_t SoundSource::GetPosition() { return Scaled(SourcePosition()); }

uint32_t SoundSource::GetLengthWithin(uint32_t limit) {
  // The limit arrives in output bytes while SettleLength counts source bytes, hence the division.
  SettleLength(m_converting ? static_cast<uint32_t>(static_cast<double>(limit) / m_ratio) : limit);
  return GetLength();
}

int SoundSource::Rewind() {
  SeekSource(0);
  return 1;
}

int SoundSource::Seek(uint32_t position) {
  // Inverse of Scaled: at ratio 4, output byte 4000 is source byte 1000.
  if (m_converting) position = static_cast<uint32_t>(static_cast<double>(position) / m_ratio);
  SeekSource(position);
  return 1;
}

// With conversion on, one call handles at most one filling of m_conversionBuffer, so fewer bytes
// than requested do not by themselves mean the end.
uint32_t SoundSource::Read(void* buffer, uint32_t count, uint32_t* got) {
  *got = 0;
  if (!m_converting) return ReadSource(static_cast<uint8_t*>(buffer), count, got);
  uint32_t inFrame = m_source.BitsPerSample / 8u * m_source.Channels;
  uint32_t outFrame = m_output.BitsPerSample / 8u * m_output.Channels;
  // Whole steps of `down` source frames, each giving `up` output frames that fit the request.
  uint32_t step = inFrame * m_down;
  uint64_t steps = std::min<uint64_t>(static_cast<uint64_t>(count / m_ratio) / step, m_conversionBuffer.size() / step);
  // The ratio only estimates the request; this bound uses the exact output step and keeps the
  // converter inside the caller's buffer. For 1000 bytes, 4-byte frames and up 1 it allows 250
  // steps.
  steps = std::min<uint64_t>(steps, count / (uint64_t{outFrame} * m_up));
  uint32_t read = 0;
  uint32_t status = ReadSource(m_conversionBuffer.data(), static_cast<uint32_t>(steps * step), &read);
  if (status == 0) {
    // Only whole source frames are converted. The count below rounds up as the converter does: 5
    // frames, down 2, up 1 and 4-byte output frames give 12 bytes.
    uint32_t frames = read / inFrame;
    m_converter(m_conversionBuffer.data(), static_cast<uint8_t*>(buffer), frames, m_down, m_up);
    *got = (frames + m_down - 1) / m_down * m_up * outFrame;
  }
  return status;
}

// --- AIFF ---

int SoundSource_Aiff::Open(InputStream* stream) {
  Close();
  // On failure m_open stays false, so later reads answer kSoundReadError.
  if (ParseAiff(stream, &m_dataOffset, &m_dataLength, &m_source)) return 7;
  m_stream = stream;
  m_open = true;
  m_position = 0;
  stream->Seek(static_cast<int32_t>(m_dataOffset), 0);
  return 0;
}

// The stream is borrowed: only the pointer is dropped, and the caller still has to dispose of the
// stream.
void SoundSource_Aiff::Close() {
  if (!m_open) return;
  m_open = false;
  m_stream = nullptr;
}

void SoundSource_Aiff::SeekSource(uint32_t position) {
  if (!m_open) return;
  m_position = std::min(position, m_dataLength);
  m_stream->Seek(static_cast<int32_t>(m_dataOffset + m_position), 0);
}

uint32_t SoundSource_Aiff::ReadSource(uint8_t* buffer, uint32_t count, uint32_t* got) {
  *got = 0;
  if (!m_open) return kSoundReadError;
  // The remaining bytes come from the stream's own position, not m_position, so nothing else may
  // move the stream between reads. The comparison keeps the unsigned subtraction from wrapping.
  uint32_t at = m_stream->Tell();
  uint32_t end = m_dataOffset + m_dataLength;
  uint32_t n = std::min(count, at < end ? end - at : 0);
  if (n == 0) return StreamEndOfData;
  uint32_t status = m_stream->Read(buffer, n, got);
  m_position += *got;
  // A last read that meets the end but brought bytes counts as success; the next call then finds n
  // == 0 and reports StreamEndOfData.
  if ((status == StreamOk || status == StreamEndOfData) && *got > 0) {
    // Swapped in place, since the converters expect the low byte first.
    SwapSampleBytes(buffer, *got, m_source.BitsPerSample / 8);
    return 0;
  }
  return status;
}

// --- WAVE ---

int SoundSource_Wave::Open(InputStream* stream) {
  Close();
  if (ParseWave(stream, &m_dataOffset, &m_dataLength, &m_formatRecord)) return 7;
  // Copies the leading fields of the record, which must hold at least sizeof m_source bytes.
  std::memcpy(&m_source, m_formatRecord.data(), sizeof m_source);
  m_adpcm = m_source.FormatTag == kWaveFormatMsAdpcm;
  if (m_adpcm) {
    // Header fields that do not fit the format or the block refuse the stream.
    if (!GetMsAdpcmFormat(m_formatRecord, &m_adpcmFormat) || m_adpcmFormat.BlockAlign > kCompressedSize) {
      // Cleared by hand because Close returns at once while m_open is false.
      m_formatRecord.clear();
      return 7;
    }
    // From here m_source describes the decoded 16-bit data, while m_adpcmFormat keeps the block
    // layout.
    m_source = MakePcmFormat(m_source.Channels, m_source.SamplesPerSec, 16);
    try {
      m_compressed.assign(kCompressedSize, 0);
      m_decoded.assign(kDecodedSize, 0);
    } catch (const std::bad_alloc&) {
      // Set only so that Close does its cleanup instead of returning early.
      m_open = true;
      Close();
      return 1;
    }
  } else {
    m_source.ExtraSize = 0;
  }
  m_stream = stream;
  m_open = true;
  // Must follow the two assignments above: SeekSource does nothing until m_open is set, and it
  // uses m_stream.
  SeekSource(0);
  return 0;
}

void SoundSource_Wave::Close() {
  if (!m_open) return;
  m_formatRecord.clear();
  m_compressed = {};
  m_decoded = {};
  m_position = m_decodedOffset = m_decodedAvailable = m_compressedRead = m_skipAfterDecode = 0;
  m_stream = nullptr;
  m_open = false;
}

uint32_t SoundSource_Wave::SourceLength() {
  return m_adpcm ? MsAdpcmDecodedLength(m_adpcmFormat, m_dataLength) : m_dataLength;
}

void SoundSource_Wave::SeekSource(uint32_t position) {
  if (!m_open) return;
  // Discards decoded bytes of the old position, which forces the next ReadAdpcm to refill.
  m_decodedOffset = m_decodedAvailable = 0;
  m_position = std::min(position, SourceLength());
  if (!m_adpcm) {
    m_stream->Seek(static_cast<int32_t>(m_dataOffset + m_position), 0);
    return;
  }
  // Decoding starts at the block that holds the position.
  uint32_t blockBytes = m_adpcmFormat.SamplesPerBlock * 2u * m_adpcmFormat.Channels;
  // An MS-ADPCM block carries its own predictor state, so decoding can start only at a block
  // boundary. With 1012 samples, 2 channels and BlockAlign 1024, a block decodes to 4048 bytes;
  // position 10000 lies in block 2, at compressed offset 2048, with 1904 bytes to skip.
  uint32_t block = m_position / blockBytes;
  m_compressedRead = std::min<uint32_t>(block * m_adpcmFormat.BlockAlign, m_dataLength);
  m_skipAfterDecode = m_position % blockBytes;
  m_stream->Seek(static_cast<int32_t>(m_dataOffset + m_compressedRead), 0);
}

uint32_t SoundSource_Wave::ReadSource(uint8_t* buffer, uint32_t count, uint32_t* got) {
  *got = 0;
  if (!m_open) return kSoundReadError;
  if (m_adpcm) return ReadAdpcm(buffer, count, got);
  uint32_t at = m_stream->Tell();
  uint32_t end = m_dataOffset + m_dataLength;
  uint32_t n = std::min(count, at < end ? end - at : 0);
  // The end gives status 0 with no bytes, where the AIFF source answers StreamEndOfData.
  if (n == 0) return 0;
  uint32_t status = m_stream->Read(buffer, n, got);
  m_position += *got;
  return StreamStatusToRead(status);
}

uint32_t SoundSource_Wave::ReadAdpcm(uint8_t* buffer, uint32_t count, uint32_t* got) {
  // The most whole blocks that fit the buffer: BlockAlign 1000 gives 16000. Open has refused
  // blocks larger than kCompressedSize, so this is not zero.
  const uint32_t piece = kCompressedSize / m_adpcmFormat.BlockAlign * m_adpcmFormat.BlockAlign;
  while (*got < count) {
    if (m_decodedOffset >= m_decodedAvailable) {
      if (m_compressedRead >= m_dataLength) break;
      uint32_t want = std::min(piece, m_dataLength - m_compressedRead);
      uint32_t n = 0;
      uint32_t status = m_stream->Read(m_compressed.data(), want, &n);
      if (StreamStatusToRead(status)) {
        m_decodedOffset = m_decodedAvailable = 0;
        return kSoundReadError;
      }
      // A short read counts as the end of the data, so the loop stops after delivering what was
      // decoded instead of asking the stream again.
      m_compressedRead = n < want ? m_dataLength : m_compressedRead + n;
      // Four bits per sample become 16, so 16384 compressed bytes need at most 65536 decoded ones,
      // which is kDecodedSize.
      m_decodedAvailable = DecodeMsAdpcm(m_adpcmFormat, m_compressed.data(), n, 16, m_decoded.data(), kDecodedSize);
      m_decodedOffset = std::min(m_skipAfterDecode, m_decodedAvailable);
      // The skip belongs to the first refill after a seek only.
      m_skipAfterDecode = 0;
      // Nothing left to copy after decoding or skipping. Going round again terminates, because
      // m_compressedRead has advanced or reached m_dataLength.
      if (m_decodedOffset >= m_decodedAvailable) continue;
    }
    uint32_t c = std::min(count - *got, m_decodedAvailable - m_decodedOffset);
    std::memcpy(buffer + *got, m_decoded.data() + m_decodedOffset, c);
    m_decodedOffset += c;
    *got += c;
    m_position += c;
  }
  return 0;
}

// --- MPEG ---

int SoundSource_Mpeg::Open(InputStream* stream) {
  Close();
  // The decoder reads through the adapter, so this comes first; a failed open detaches it here, as
  // Close would do nothing yet.
  m_adapter.Attach(stream);
  int32_t rate = 0, stereo = 0;
  if (m_decoder.Open(&m_adapter, &rate, &stereo, 1, 0, 0) != 0) {
    m_adapter.Detach();
    return 7;
  }
  m_source = MakePcmFormat(stereo ? 2 : 1, static_cast<uint32_t>(rate), 16);
  m_open = true;
  m_stream = stream;
  return 0;
}

void SoundSource_Mpeg::Close() {
  if (!m_open) return;
  // The decoder goes before the adapter it reads from.
  m_decoder.Detach();
  m_adapter.Detach();
  m_open = false;
  m_stream = nullptr;
}

uint32_t SoundSource_Mpeg::SourceLength() { return m_open ? static_cast<uint32_t>(m_decoder.Control(4, nullptr, 0)) : 0; }

uint32_t SoundSource_Mpeg::SourcePosition() {
  // Code 0 is the position and 4 the length. The decoder can run past its length, so the smaller
  // one is reported.
  return m_open ? static_cast<uint32_t>(std::min(m_decoder.Control(0, nullptr, 0), m_decoder.Control(4, nullptr, 0))) : 0;
}

void SoundSource_Mpeg::SeekSource(uint32_t position) {
  if (m_open) m_decoder.Seek(std::min(position, SourceLength()));
}

uint32_t SoundSource_Mpeg::ReadSource(uint8_t* buffer, uint32_t count, uint32_t* got) {
  *got = 0;
  if (!m_open) return kSoundReadError;
  // The decoder reads on to the real end of the data and its length follows; what it gives
  // past its length (the unit after the last frame) is left out.
  const uint32_t position = SourcePosition();
  int64_t read = m_decoder.Read(buffer, count);
  if (read < 0) return kSoundReadError;
  // Asked again after the read, which may have changed it, while position was taken before. With
  // length 10000, position 9000 and 4096 bytes read, 1000 are reported.
  const uint32_t length = SourceLength();
  *got = std::min(static_cast<uint32_t>(read), length > position ? length - position : 0);
  return 0;
}

void SoundSource_Mpeg::SettleLength(uint32_t limit) {
  if (!m_open || SourceLength() >= limit) return;
  // Reading through either meets the end, which fixes the length, or passes limit.
  m_decoder.Read(nullptr, limit);
  // The trial read moved the decoder, so it goes back to the start.
  m_decoder.Seek(0);
}

int ProbeMpeg(InputStream* stream) {
  SoundInputAdapter adapter;
  adapter.Attach(stream);
  // Declared after the adapter and therefore destroyed before it, while its input still exists.
  MpegAudioDecoder decoder;
  int32_t rate = 0, stereo = 0;
  return decoder.Open(&adapter, &rate, &stereo, 1, 0, 0) == 0 ? 1 : 0;
}

// --- reference ---

SoundSourceRef::~SoundSourceRef() { Close(); }

void SoundSourceRef::Close() {
  if (m_source) m_source->Close();
  m_source.reset();
}

int SoundSourceRef::Open(InputStream* stream) {
  Close();
  uint16_t tag = 0;
  // A WAVE stream with another format tag is not refused here but goes on to the AIFF and MPEG
  // probes.
  if (ProbeWave(stream, &tag) && (tag == kWaveFormatPcm || tag == kWaveFormatMsAdpcm))
    m_source.reset(new (std::nothrow) SoundSource_Wave());
  else if (ProbeAiff(stream))
    m_source.reset(new (std::nothrow) SoundSource_Aiff());
  else if (ProbeMpeg(stream))
    m_source.reset(new (std::nothrow) SoundSource_Mpeg());
  else
    return -1;
  if (!m_source) return 1;
  int code = m_source->Open(stream);
  // Starts with conversion off and gives GetFormat a valid answer. After a failed Open the source
  // object stays in place, and its reads answer kSoundReadError.
  if (code == 0) m_source->SetOutputFormat(m_source->GetSourceFormat());
  return code;
}

uint32_t SoundSourceRef::Read(void* buffer, uint32_t count, uint32_t* got) {
  if (!m_source) {
    *got = 0;
    // Distinct from kSoundReadError, so a missing source can be told from a failed read.
    return 0xFFFFFFFFu;
  }
  return m_source->Read(buffer, count, got);
}

uint32_t SoundSourceRef::GetWaveFileSize() {
  SoundWaveFormat format = GetFormat();
  // Plain PCM takes a 16-byte format chunk; extra bytes add their 2-byte size field as well. The
  // 20 covers the 12-byte RIFF header and the format chunk's header, the 8 the data chunk's
  // header: 1000 bytes of PCM give 1044.
  uint32_t fmtLength = format.ExtraSize ? 18u + format.ExtraSize : 16u;
  return GetLength() + 20 + fmtLength + 8;
}
