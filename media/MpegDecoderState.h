// The working state of MpegAudioDecoder shared by its stages: input bit buffer and frame
// headers (MpegFrames.cpp), Layers I and II (MpegLayer12.cpp), Layer III (MpegLayer3.cpp) and
// the synthesis filter bank (MpegSynthesis.cpp).
#pragma once

#include <cstdint>

class SoundReadStream;

struct MpegFrameHeader {
  int Layer = 0;        // 0 Layer I, 1 Layer II, 2 Layer III
  int Crc = 0;          // 1 when a CRC word follows the header
  int BitRateIndex = 0; // 0: no frame
  int FreqIndex = 0;
  int Padding = 0;
  int Mode = 0;         // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  int ModeExt = 0;
  int Version = 0;      // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
};

// Big-endian bit reader over a buffer padded with 8 zero bytes after its limit.
struct MpegBitReader {
  const uint8_t* Base = nullptr;
  uint32_t* Pos = nullptr; // in bits
  uint32_t Limit = 0;      // bytes

  uint32_t Peek32() const {
    uint32_t index = *Pos >> 3;
    if (index >= Limit) return 0;
    const uint8_t* p = Base + index;
    uint32_t word = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    return word << (*Pos & 7);
  }
  // n = 0..16 bits, most significant first.
  uint32_t ReadBits(int n) {
    if (n == 0) return 0;
    uint32_t value = Peek32() >> (32 - n);
    *Pos += n;
    return value;
  }
};

struct MpegGranule {
  uint32_t End = 0; // bit position in the reservoir where the granule's data ends
  int Part23Length = 0;
  int BigValues = 0;
  int GlobalGain = 0;
  int ScalefacCompress = 0;
  int WindowSwitching = 0;
  int BlockType = 0;
  int Mixed = 0;
  int TableSelect[3] = {};
  int SubblockGain[3] = {};
  int Region0Count = 0;
  int Region1Count = 0;
  int Preflag = 0;
  int ScalefacScale = 0;
  int Count1Table = 0;
};

struct MpegDecoderState {
  static constexpr int kInputSize = 16384;
  static constexpr int kReservoirSize = 4096;
  static constexpr int kMaxUnitBytes = 1152 * 2 * 4;

  // --- stream and frames (MpegFrames.cpp) ---
  SoundReadStream* Input = nullptr;
  uint8_t InBuf[kInputSize + 8] = {};
  int InHeld = 0;
  int Threshold = 2048;
  uint32_t InBitPos = 0;
  MpegBitReader Bits;

  MpegFrameHeader Header;
  MpegFrameHeader Reference;
  bool FirstUnit = false;
  bool NotSeekable = false;
  bool QuickSeek = false;
  bool EndOfData = false;
  int64_t Id3Offset = 0;
  uint32_t ProbeBitRate = 0; // bits per second

  // Unit size: one unit takes SlotSize * (Quotient + Remainder / Rate) input bytes on average.
  uint32_t SlotSize = 1;
  uint32_t Quotient = 0;
  uint32_t Remainder = 0;
  uint32_t Rate = 0;
  int WarmUpCount = 0;

  uint8_t Out[kMaxUnitBytes] = {};
  int64_t UnitNumber = 0; // 1-based unit held by Out
  int64_t ReadPos = 0;
  bool OutHoldsUnit = false; // Out holds unit UnitNumber (not so after a straight decode)
  int64_t UnitCount = 0;
  int64_t BytesPerUnit = 0;

  float Subband[2][36][32] = {};

  // --- output options and synthesis (MpegSynthesis.cpp) ---
  int DownSampling = 0;
  int RequestedChannels = 0;
  int SampleSize = 2;
  int SourceChannels = 2;
  int OutputChannels = 2;
  bool MonoMix = false;
  bool Duplicate = false;
  int SynthChannels = 2;
  bool MatrixOn = false;
  float Matrix[9] = {};
  float Gain = 1.0f;
  bool SubbandEqOn = false;
  float SubbandEq[32] = {};
  int RingPos = 0;
  float Ring[2][16][64] = {};
  float Window[512] = {}; // D'(2^d * m) for m = 0 .. 16N - 1

  // --- Layer III (MpegLayer3.cpp) ---
  uint8_t Reservoir[kReservoirSize + 8] = {};
  int ResHeld = 0;
  uint32_t ResBitPos = 0;
  int BandSlot = 0;
  uint16_t ReorderShort[576] = {};
  uint16_t ReorderMixed[576] = {};
  MpegGranule Granules[2][2]; // [granule][channel]
  int Scfsi[2][4] = {};
  int ScaleLong[2][22] = {};
  int ScaleShort[2][13][3] = {};
  int IntensityMaxLong[22] = {};     // MPEG-2: the illegal intensity position of each band
  int IntensityMaxShort[13] = {};
  int IntensityScale = 0;
  float Xr[2][576] = {};
  int NonZeroEnd[2] = {};  // lines after the last non-zero value, in bit-stream order
  float Overlap[2][576] = {};
  bool LineEqOn = false;
  float LineEqLong[576] = {};
  float LineEqShort[192] = {};

  // Frames.
  bool Probe();
  void RefillBits();
  bool FindSync();
  bool ReadFrameHeader(bool first);
  bool DecodeUnit(uint8_t* destination);
  void PointBitsAtInput();
  int NumChannels() const { return Header.Mode == 3 ? 1 : 2; }
  int SampleRate() const;  // of the current header
  uint32_t BitRate() const; // bits per second of the current header

  // Layers.
  bool SetUpLayer(uint32_t bitRate);
  void DecodeLayerI();
  void DecodeLayerII();
  void DecodeLayerIII();
  void WarmUpLayerIII(int missing);
  void SetLineEqualiser(const float* gains);

  // Layer III internals.
  void BuildReorderMaps();
  bool ReadSideInfo(int& mainDataBegin);
  void AppendMainData(int mainDataBegin);
  void ReadScaleFactorsMpeg1(int gr, int ch);
  void ReadScaleFactorsMpeg2(int ch);
  void DecodeSpectrum(int gr, int ch);
  void JointStereo(int gr);
  void Hybrid(int gr, int ch, int rowBase);
  void TailGranule(int rowBase);

  // Synthesis.
  void SetUpSynthesis();
  void ResetSynthesis();
  void Synthesize(uint8_t* destination);
  void SetMixMatrix(const float* values);
  void SetSubbandEqualiser(const float* gains);
};
