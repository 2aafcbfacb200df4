// Test fixtures of the media tests: files made at test time by sox, lame, twolame and mpg123 in
// a folder of the build tree, a Layer I frame writer, and PCM helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>


// True when the program runs (sox, lame, twolame, mpg123).
bool HaveTool(const char* name);
// A folder of the build tree for the current test's files.
std::string FixtureDir();
// Runs a shell command; true on exit status 0.
bool RunCommand(const std::string& command);
std::vector<uint8_t> ReadWholeFile(const std::string& path);
std::vector<int16_t> ReadPcm16(const std::string& path);

#include "core/MemoryInputStream.h"
#include "media/MpegAudioDecoder.h"
#include "media/SoundInputAdapter.h"

// An MPEG audio decoder opened on bytes in memory through SoundInputAdapter.
struct OpenedMpeg {
  MemoryInputStream Input;
  SoundInputAdapter Adapter;
  MpegAudioDecoder Decoder;
  int32_t Rate = 0;
  int32_t Stereo = 0;
  int Result = -1;
  OpenedMpeg(const std::vector<uint8_t>& bytes, int sixteenBit = 1, int downSampling = 0, int outputChannels = 0);
};

// Decodes bytes through SoundInputAdapter and MpegAudioDecoder (16-bit, full rate, own channels)
// to the end of the data; false when the decoder does not open.
bool DecodeMpeg(const std::vector<uint8_t>& bytes, std::vector<int16_t>* pcm, int32_t* rate = nullptr,
                int32_t* stereo = nullptr, int outputChannels = 0, int downSampling = 0);

struct PcmDifference {
  double Rms = 0;
  int Max = 0;
  double SignalRms = 0;
};
PcmDifference ComparePcm(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference);

// MSB-first bit writer for hand-made frames.
class BitWriter {
public:
  void Put(uint32_t value, int bits);
  std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
  std::vector<uint8_t> m_bytes;
  int m_used = 0;
};

// One MPEG-1 Layer I frame at 48 kHz, 128 kbit/s, single channel: subbands 0..3 carry a tone
// with allocation 5 and the given scale-factor index; the rest is silent.
std::vector<uint8_t> MakeLayerIFrame(int frameIndex, int scaleIndex);
