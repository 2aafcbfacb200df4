// RIFF WAVE files: recognising and parsing (PCM and MS-ADPCM), MS-ADPCM block decoding, and
// writing a sound source's data as a WAVE file.
#pragma once

#include <cstdint>
#include <vector>

class InputStream;
class OutputStream;
class SoundSourceRef;

// 1 when the stream is RIFF WAVE with a "fmt " chunk, whose format tag goes to formatTag.
int ProbeWave(InputStream* stream, uint16_t* formatTag);

// The format record: the 16 bytes of "fmt ", the u16 count of extra bytes (0 for PCM) and the
// extra bytes. Result 0; 4 on a missing "RIFF" or "WAVE" or a failing read; 5 when the count of
// extra bytes cannot be read; 1 out of memory; 2 when the RIFF size is 4 or less or the chunks
// end before "fmt " and "data" were both found.
int ParseWave(InputStream* stream, uint32_t* dataOffset, uint32_t* dataLength, std::vector<uint8_t>* formatRecord);

// The MS-ADPCM parameters of a format record, checked against each other.
struct MsAdpcmFormat {
  uint16_t Channels = 0;
  uint16_t BlockAlign = 0;
  uint16_t SamplesPerBlock = 0;
  uint16_t CoefficientCount = 0;
  const uint8_t* Coefficients = nullptr; // CoefficientCount pairs of signed 16-bit values
};
// False when the record does not describe a decodable stream: channels other than 1 or 2,
// fewer than 2 samples per block, no coefficient pairs or fewer bytes than they need, or
// blocks that do not hold their samples.
bool GetMsAdpcmFormat(const std::vector<uint8_t>& formatRecord, MsAdpcmFormat* out);
// Decoded bytes of dataLength compressed bytes (16-bit output).
uint32_t MsAdpcmDecodedLength(const MsAdpcmFormat& format, uint32_t dataLength);

// Decodes the blocks held in count bytes into destination (8- or 16-bit output by outputBits);
// the result is the bytes written, at most capacity.
uint32_t DecodeMsAdpcm(const MsAdpcmFormat& format, const uint8_t* compressed, uint32_t count,
                       int outputBits, uint8_t* destination, uint32_t capacity);

// Writes the source's output from its current position as a WAVE file: 1, or 0 when a write
// failed or memory ran out.
int WriteWaveFile(OutputStream* out, SoundSourceRef* source);
