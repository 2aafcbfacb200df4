// Sound sources: the PCM data of one sound file (WAVE with PCM or MS-ADPCM data, AIFF or
// uncompressed AIFC, MPEG audio) read from an InputStream, with optional conversion to another
// PCM format; and SoundSourceRef, which recognises a stream and makes the matching source.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/MpegAudioDecoder.h"
#include "media/SoundFormat.h"
#include "media/SoundInputAdapter.h"
#include "media/WaveFile.h"

class InputStream;

// Read status codes besides those of the streams.
constexpr uint32_t kSoundReadError = 5;

class SoundSource {
public:
  // Converts frames of source data to output frames.
  using Converter = void (*)(const uint8_t* source, uint8_t* destination, uint32_t frames, uint32_t down, uint32_t up);

  SoundSource() = default;
  virtual ~SoundSource() = default;
  SoundSource(const SoundSource&) = delete;
  SoundSource& operator=(const SoundSource&) = delete;

  // Lengths and positions are bytes of output data.
  // Both answer 1.
  int Rewind();
  int Seek(uint32_t position);
  // Status: 0, StreamEndOfData (AIFF only, when nothing could be read), 5 on a read error.
  uint32_t Read(void* buffer, uint32_t count, uint32_t* got);
  uint32_t GetLength();
  // The length, made exact when the data ends within limit bytes of output (an MPEG length is
  // an estimate until the stream has been decoded); the position is then 0.
  uint32_t GetLengthWithin(uint32_t limit);
  uint32_t GetPosition();
  virtual int Open(InputStream* stream) = 0;
  virtual void Close() = 0;
  void SetOutputFormat(const SoundWaveFormat& format);
  const SoundWaveFormat& GetFormat() const { return m_output; }
  const SoundWaveFormat& GetSourceFormat() const { return m_source; }

  // The converter between two PCM formats; null when they are the same.
  static Converter SelectConverter(const SoundWaveFormat& source, const SoundWaveFormat& output);

protected:
  virtual uint32_t ReadSource(uint8_t* buffer, uint32_t count, uint32_t* got) = 0;
  virtual void SeekSource(uint32_t position) = 0;
  virtual uint32_t SourceLength() = 0;
  virtual uint32_t SourcePosition() = 0;
  // Makes the length exact when the data ends within limit bytes of source data.
  virtual void SettleLength(uint32_t) {}

  SoundWaveFormat m_source;

private:
  uint32_t Scaled(uint32_t sourceBytes) const;

  bool m_converting = false;
  SoundWaveFormat m_output;
  float m_ratio = 1.0f;
  std::vector<uint8_t> m_conversionBuffer;
  Converter m_converter = nullptr;
  uint32_t m_down = 1;
  uint32_t m_up = 1;
};

class SoundSource_Aiff final : public SoundSource {
public:
  ~SoundSource_Aiff() override { Close(); }
  int Open(InputStream* stream) override;
  void Close() override;

protected:
  uint32_t ReadSource(uint8_t* buffer, uint32_t count, uint32_t* got) override;
  void SeekSource(uint32_t position) override;
  uint32_t SourceLength() override { return m_dataLength; }
  uint32_t SourcePosition() override { return m_position; }

private:
  uint32_t m_dataOffset = 0;
  uint32_t m_dataLength = 0;
  bool m_open = false;
  InputStream* m_stream = nullptr;
  uint32_t m_position = 0;
};

class SoundSource_Wave final : public SoundSource {
public:
  static constexpr uint32_t kCompressedSize = 16384;
  static constexpr uint32_t kDecodedSize = 65536;

  ~SoundSource_Wave() override { Close(); }
  int Open(InputStream* stream) override;
  void Close() override;

protected:
  uint32_t ReadSource(uint8_t* buffer, uint32_t count, uint32_t* got) override;
  void SeekSource(uint32_t position) override;
  uint32_t SourceLength() override;
  uint32_t SourcePosition() override { return m_position; }

private:
  uint32_t ReadAdpcm(uint8_t* buffer, uint32_t count, uint32_t* got);

  uint32_t m_position = 0; // bytes delivered (decoded bytes for MS-ADPCM)
  uint32_t m_dataOffset = 0;
  uint32_t m_dataLength = 0;
  bool m_adpcm = false;
  std::vector<uint8_t> m_formatRecord;
  MsAdpcmFormat m_adpcmFormat;
  bool m_open = false;
  uint32_t m_decodedOffset = 0;
  uint32_t m_decodedAvailable = 0;
  uint32_t m_compressedRead = 0; // compressed bytes consumed from the data
  uint32_t m_skipAfterDecode = 0; // decoded bytes a seek skips in its first block
  std::vector<uint8_t> m_compressed;
  std::vector<uint8_t> m_decoded;
  InputStream* m_stream = nullptr;
};

class SoundSource_Mpeg final : public SoundSource {
public:
  ~SoundSource_Mpeg() override { Close(); }
  int Open(InputStream* stream) override;
  void Close() override;

protected:
  uint32_t ReadSource(uint8_t* buffer, uint32_t count, uint32_t* got) override;
  void SeekSource(uint32_t position) override;
  uint32_t SourceLength() override;
  uint32_t SourcePosition() override;
  void SettleLength(uint32_t limit) override;

private:
  SoundInputAdapter m_adapter;
  MpegAudioDecoder m_decoder;
  bool m_open = false;
  InputStream* m_stream = nullptr;
};

// 1 when an MPEG audio decoder opens on the stream.
int ProbeMpeg(InputStream* stream);

class SoundSourceRef {
public:
  SoundSourceRef() = default;
  ~SoundSourceRef();
  SoundSourceRef(const SoundSourceRef&) = delete;
  SoundSourceRef& operator=(const SoundSourceRef&) = delete;

  // 0 on success, -1 when no kind recognises the stream, else the code of the source's Open.
  int Open(InputStream* stream);
  void Close();
  int Rewind() { return m_source ? m_source->Rewind() : 0; }
  int Seek(uint32_t position) { return m_source ? m_source->Seek(position) : 0; }
  uint32_t Read(void* buffer, uint32_t count, uint32_t* got);
  uint32_t GetLength() { return m_source ? m_source->GetLength() : 0; }
  uint32_t GetLengthWithin(uint32_t limit) { return m_source ? m_source->GetLengthWithin(limit) : 0; }
  uint32_t GetPosition() { return m_source ? m_source->GetPosition() : 0; }
  SoundWaveFormat GetFormat() const { return m_source ? m_source->GetFormat() : SoundWaveFormat{}; }
  void SetOutputFormat(const SoundWaveFormat& format) {
    if (m_source) m_source->SetOutputFormat(format);
  }
  // Bytes of the file that WriteWaveFile writes for this source.
  uint32_t GetWaveFileSize();
  SoundSource* Get() const { return m_source.get(); }

private:
  std::unique_ptr<SoundSource> m_source;
};
