// MPEG audio Layers I and II: frames to subband samples, and the set-up of every layer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/MpegDecoderState.h"
#include "media/MpegTables.h"

namespace {

struct Layer12Tables {
  float ScaleFactors[64];   // 2^(1 - i/3); index 63 reads 0
  float LayerIFactors[16];  // 2 / (2^(k+1) - 1)
  float ClassMul[17];       // value = (code * mul + add) for each Layer II class
  float ClassAdd[17];
  Layer12Tables() {
    for (int i = 0; i < 63; ++i) ScaleFactors[i] = static_cast<float>(std::pow(2.0, 1.0 - i / 3.0));
    ScaleFactors[63] = 0;
    for (int k = 0; k < 16; ++k) LayerIFactors[k] = static_cast<float>(2.0 / ((1 << (k + 1)) - 1));
    // C * (fraction + D), the fraction being the code with its top bit inverted, over 2^(nb-1).
    for (int c = 0; c < 17; ++c) {
      const MpegQuantClass& q = kMpegQuantClasses[c];
      int nb = q.Grouped ? (q.Levels == 3 ? 2 : q.Levels == 5 ? 3 : 4) : q.Bits;
      // Codes are unsigned with the sign bit inverted, so the fraction is code / 2^(nb-1) - 1.
      // Folding the -1 into ClassAdd leaves one multiply and one add per sample.
      ClassMul[c] = q.C / static_cast<float>(1 << (nb - 1));
      ClassAdd[c] = q.C * (q.D - 1.0f);
    }
  }
};

const Layer12Tables& Tables() {
  static const Layer12Tables tables;
  return tables;
}

// First subband whose samples are shared by both channels: ModeExt 0 gives 4 and 3 gives 16. Mono
// answers 0, so it takes the shared path throughout, with one read per subband.
int Bound(const MpegFrameHeader& h) {
  return h.Mode == 1 ? 4 * (h.ModeExt + 1) : h.Mode == 3 ? 0 : 32;
}

} // namespace

bool MpegDecoderState::SetUpLayer(uint32_t bitRate) {
  if (Reference.Layer > 2) return false;
  Rate = kMpegSampleRates[Reference.FreqIndex] >> Reference.Version;
  // A unit is 1152 samples, so it takes 144 * bitRate / Rate bytes, or 36 * bitRate / Rate slots
  // of 4 bytes in Layer I. At 128000 bit/s and 44100 Hz, Quotient is 417 and Remainder 42300.
  uint64_t perUnit = uint64_t{Reference.Layer == 0 ? 36u : 144u} * bitRate;
  SlotSize = Reference.Layer == 0 ? 4 : 1;
  Quotient = static_cast<uint32_t>(perUnit / Rate);
  Remainder = static_cast<uint32_t>(perUnit % Rate);
  WarmUpCount = 0;
  if (Reference.Layer == 2) {
    BandSlot = Reference.Version * 3 + Reference.FreqIndex;
    BuildReorderMaps();
    ResHeld = 0;
    std::memset(Overlap, 0, sizeof Overlap);
    LineEqOn = false;
    if (bitRate) {
      // Every rate in the tables gives more than 38 bytes per unit.
      int q = static_cast<int>(Quotient);
      // Units to run through before a seek target so that the reservoir is filled again. A main
      // data pointer reaches back up to 511 or 255 bytes, and 38 covers header, CRC and side
      // information. With q = 417 this gives 510 / 379 + 3 = 4.
      WarmUpCount = q > 38 ? (Reference.Version == 0 ? 510 : 254) / (q - 38) + 3 : 3;
    }
  }
  return true;
}

void MpegDecoderState::DecodeLayerI() {
  const Layer12Tables& t = Tables();
  for (int frame = 0; frame < 3; ++frame) {
    if (frame > 0) ReadFrameHeader(false);
    int rowBase = frame * 12;
    if (Header.BitRateIndex == 0) {
      for (int ch = 0; ch < 2; ++ch) std::memset(Subband[ch][rowBase], 0, sizeof(float) * 12 * 32);
      continue;
    }
    uint32_t slots = BitRate() * 12 / static_cast<uint32_t>(SampleRate());
    // The header and CRC are already behind InBitPos, so their 32 and 16 bits come off the frame
    // length; a padding slot adds 32.
    uint32_t end = InBitPos + slots * 32 - (Header.Crc ? 16 : 0) + (Header.Padding ? 32 : 0) - 32;
    int channels = NumChannels();
    int bound = Bound(Header);
    int alloc[2][32];
    int scale[2][32];
    for (int sb = 0; sb < bound; ++sb)
      for (int ch = 0; ch < channels; ++ch) alloc[ch][sb] = static_cast<int>(Bits.ReadBits(4));
    for (int sb = bound; sb < 32; ++sb) alloc[0][sb] = alloc[1][sb] = static_cast<int>(Bits.ReadBits(4));
    for (int sb = 0; sb < 32; ++sb)
      for (int ch = 0; ch < channels; ++ch)
        scale[ch][sb] = alloc[ch][sb] ? static_cast<int>(Bits.ReadBits(6)) : 63;
    for (int s = 0; s < 12; ++s) {
      float* row0 = Subband[0][rowBase + s];
      float* row1 = Subband[1][rowBase + s];
      for (int sb = 0; sb < 32; ++sb) {
        int k = alloc[0][sb];
        if (sb < bound) {
          for (int ch = 0; ch < channels; ++ch) {
            int kc = alloc[ch][sb];
            float v = 0;
            if (kc) {
              int code = static_cast<int>(Bits.ReadBits(kc + 1));
              // Allocation 4 means 5-bit codes: 15 maps to 0, 0 to -30/31 and 31 to 32/31, before
              // the scale factor.
              v = static_cast<float>(code - (1 << kc) + 1) * t.LayerIFactors[kc] * t.ScaleFactors[scale[ch][sb]];
            }
            (ch ? row1 : row0)[sb] = v;
          }
        } else {
          float base = 0;
          if (k) base = static_cast<float>(static_cast<int>(Bits.ReadBits(k + 1)) - (1 << k) + 1) * t.LayerIFactors[k];
          row0[sb] = base * t.ScaleFactors[scale[0][sb]];
          // In mono, scale[1] was not filled, so it must not be read.
          if (channels == 2) row1[sb] = base * t.ScaleFactors[scale[1][sb]];
        }
      }
    }
    InBitPos = end;
  }
}

void MpegDecoderState::DecodeLayerII() {
  const Layer12Tables& t = Tables();
  if (Header.BitRateIndex == 0) {
    std::memset(Subband, 0, sizeof Subband);
    return;
  }
  uint32_t frameStart = InBitPos - 32 - (Header.Crc ? 16 : 0);
  uint32_t bitRate = BitRate();
  uint32_t end = frameStart + (bitRate * 144 / static_cast<uint32_t>(SampleRate()) + Header.Padding) * 8;

  int channels = NumChannels();
  MpegAllocTableId id = kAllocLowRate;
  if (Header.Version == 0) {
    // Table choice depends on kbit/s per channel: 192000 bit/s stereo gives 96, which selects
    // kAlloc30 except at FreqIndex 1.
    uint32_t perChannel = (channels == 1 ? bitRate : bitRate / 2) / 1000;
    if (Header.FreqIndex == 1)
      id = perChannel >= 56 ? kAlloc27 : kAlloc8;
    else
      id = perChannel >= 96 ? kAlloc30 : perChannel >= 56 ? kAlloc27 : Header.FreqIndex == 0 ? kAlloc8 : kAlloc12;
  }
  const MpegAllocTable& table = kMpegAllocTables[id];
  int limit = table.SubbandLimit;
  int bound = Bound(Header);
  if (bound > limit) bound = limit;

  int alloc[2][32] = {};
  int scfsi[2][32] = {};
  int scale[2][32][3];
  for (int sb = 0; sb < bound; ++sb)
    for (int ch = 0; ch < channels; ++ch) alloc[ch][sb] = static_cast<int>(Bits.ReadBits(table.AllocBits[sb]));
  for (int sb = bound; sb < limit; ++sb)
    alloc[0][sb] = alloc[1][sb] = static_cast<int>(Bits.ReadBits(table.AllocBits[sb]));
  for (int sb = 0; sb < limit; ++sb)
    for (int ch = 0; ch < channels; ++ch)
      if (alloc[ch][sb]) scfsi[ch][sb] = static_cast<int>(Bits.ReadBits(2));
  for (int sb = 0; sb < limit; ++sb) {
    for (int ch = 0; ch < channels; ++ch) {
      int* sf = scale[ch][sb];
      if (!alloc[ch][sb]) {
        // Index 63 has the factor 0, so an unallocated subband comes out silent.
        sf[0] = sf[1] = sf[2] = 63;
        continue;
      }
      // The selector tells which of the frame's three parts share a scale factor: 0 none, 1 the
      // first two, 2 all three, 3 the last two.
      switch (scfsi[ch][sb]) {
      case 0:
        sf[0] = static_cast<int>(Bits.ReadBits(6));
        sf[1] = static_cast<int>(Bits.ReadBits(6));
        sf[2] = static_cast<int>(Bits.ReadBits(6));
        break;
      case 1:
        sf[0] = sf[1] = static_cast<int>(Bits.ReadBits(6));
        sf[2] = static_cast<int>(Bits.ReadBits(6));
        break;
      case 2: sf[0] = sf[1] = sf[2] = static_cast<int>(Bits.ReadBits(6)); break;
      default:
        sf[0] = static_cast<int>(Bits.ReadBits(6));
        sf[1] = sf[2] = static_cast<int>(Bits.ReadBits(6));
        break;
      }
    }
  }

  for (int group = 0; group < 12; ++group) {
    // Each scale factor covers 4 groups of 3 samples, a third of the 36 rows.
    int part = group >> 2;
    for (int sb = 0; sb < limit; ++sb) {
      int reads = sb < bound ? channels : 1;
      for (int ch = 0; ch < reads; ++ch) {
        int classPlusOne = table.Classes[sb][alloc[ch][sb]];
        float v[3] = {0, 0, 0};
        if (classPlusOne) {
          int c = classPlusOne - 1;
          const MpegQuantClass& q = kMpegQuantClasses[c];
          int codes[3];
          if (q.Grouped) {
            int code = static_cast<int>(Bits.ReadBits(q.Bits));
            // Three samples are packed as base-Levels digits, lowest first: with Levels 3, code 17
            // gives 2, 2, 1.
            codes[0] = code % q.Levels;
            code /= q.Levels;
            codes[1] = code % q.Levels;
            // Codes beyond levels^3 - 1 are invalid: keep the last value in range.
            codes[2] = std::min<int>(code / q.Levels, q.Levels - 1);
          } else {
            for (int j = 0; j < 3; ++j) codes[j] = static_cast<int>(Bits.ReadBits(q.Bits));
          }
          for (int j = 0; j < 3; ++j) v[j] = static_cast<float>(codes[j]) * t.ClassMul[c] + t.ClassAdd[c];
        }
        int first = ch;
        // From bound up, one set of codes serves both channels, each with its own scale factor.
        int last = sb < bound ? ch : channels - 1;
        for (int out = first; out <= last; ++out) {
          float f = t.ScaleFactors[scale[out][sb][part]];
          for (int j = 0; j < 3; ++j) Subband[out][group * 3 + j][sb] = v[j] * f;
        }
      }
    }
    // Subbands above the table's limit carry no data; clearing them removes the previous unit's
    // values.
    for (int ch = 0; ch < channels; ++ch)
      for (int j = 0; j < 3; ++j)
        for (int sb = limit; sb < 32; ++sb) Subband[ch][group * 3 + j][sb] = 0;
  }
  InBitPos = end;
}
