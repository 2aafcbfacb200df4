// The MPEG audio decoder (MPEG-1, MPEG-2 low sampling frequencies and MPEG-2.5; Layers I, II and
// III): a buffered read stream of PCM bytes decoded from another SoundReadStream.
#pragma once

#include <cstdint>
#include <memory>

#include "media/SoundReadStream.h"

struct MpegDecoderState;

class MpegAudioDecoder final : public SoundReadStream {
public:
  // Decoder control codes.
  static constexpr int kControlGain = 4096;          // argument: float*, or null for 1.0
  static constexpr int kControlMixMatrix = 4097;     // argument: 9 floats, or null
  static constexpr int kControlSubbandEq = 4098;     // argument: 32 floats, or null
  static constexpr int kControlLineEq = 4099;        // argument: 576 floats
  static constexpr int kControlSetQuickSeek = 4100;  // value: the flag; answers the old one
  static constexpr int kControlGetQuickSeek = 4101;

  MpegAudioDecoder();
  ~MpegAudioDecoder() override;

  // Binds input (not owned) and decodes the first unit. outputChannels: 0 as the source, 1, 2,
  // or -2 (two channels carrying the mono mix); downSampling 0..2 (full, half, quarter rate);
  // sixteenBit selects signed 16-bit samples, else 32-bit floats. Answers 0, or -1 when the
  // stream cannot be decoded; reports the output rate and whether the output is stereo.
  int Open(SoundReadStream* input, int32_t* sampleRateOut, int32_t* stereoOut, int sixteenBit,
           int downSampling, int outputChannels);

  int32_t Close() override;
  int64_t ReadRaw(void* buffer, int64_t count) override;
  int64_t PeekRaw(void* buffer, int64_t count) override;
  int64_t WriteRaw(const void* buffer, int64_t count) override;
  int64_t SeekRaw(int64_t position) override;
  int64_t Control(int code, void* argument, int64_t value) override;

private:
  bool DecodeNext(uint8_t* destination);

  std::unique_ptr<MpegDecoderState> m_state;
};
