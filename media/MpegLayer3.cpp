// MPEG audio Layer III: side information, bit reservoir, scale factors, Huffman decoding,
// requantisation, stereo processing, antialias, IMDCT and overlap.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/MpegDecoderState.h"
#include "media/MpegHuffmanTables.h"
#include "media/MpegTables.h"

namespace {

// Decodes Layer III frames into 36 rows of subband samples per unit. For each frame the side
// information is read from the input buffer, then the main data is moved to the reservoir and Bits
// is aimed there. Each granule then passes through scale factors, Huffman decoding with
// requantisation, stereo processing and the hybrid filter, which writes Subband. Stereo processing
// needs both channels' spectra, so it runs between the two channel loops. Reservoir and Overlap
// carry state from frame to frame, so decoding from a new position needs WarmUpLayerIII first.
constexpr double kPi = 3.14159265358979323846;

struct Layer3Tables {
  // The largest magnitude is 15 plus 13 linbits, 15 + 8191 = 8206, which is the last index here.
  float Pow43[8207];        // |x|^(4/3)
  float GlobalGain[256];    // 2^((g - 210) / 4)
  float Attenuation[128];   // 2^(-k / 2)
  float Cs[8], Ca[8];       // antialias butterflies
  float LongImdct[4][18][36]; // cosine times window, by block type, [k][i]
  float ShortImdct[6][12];
  float IsRatio1[7][2];     // MPEG-1 intensity: left and right factors by position
  float IsRatio2[2][32][2]; // MPEG-2: [intensity_scale][position][left, right]

  Layer3Tables() {
    for (int i = 0; i < 8207; ++i) Pow43[i] = static_cast<float>(std::pow(static_cast<double>(i), 4.0 / 3.0));
    for (int g = 0; g < 256; ++g) GlobalGain[g] = static_cast<float>(std::pow(2.0, (g - 210) / 4.0));
    for (int k = 0; k < 128; ++k) Attenuation[k] = static_cast<float>(std::pow(2.0, -k / 2.0));
    for (int i = 0; i < 8; ++i) {
      double c = kMpegAntialiasC[i];
      double root = std::sqrt(1.0 + c * c);
      Cs[i] = static_cast<float>(1.0 / root);
      Ca[i] = static_cast<float>(c / root);
    }
    double window[4][36];
    for (int i = 0; i < 36; ++i) window[0][i] = std::sin(kPi / 36 * (i + 0.5));
    for (int i = 0; i < 36; ++i) {
      // Start window (block type 1): a long rise, a flat part, a short fall over 6 samples and
      // then zeros, so that its second half overlaps correctly with short blocks.
      double rise = i < 18 ? window[0][i] : i < 24 ? 1.0 : i < 30 ? std::sin(kPi / 12 * (i - 18 + 0.5)) : 0.0;
      window[1][i] = rise;
      // Stop window (block type 3), the mirror image of the start window, leading from short
      // blocks back to long ones.
      window[3][i] = i < 6 ? 0.0 : i < 12 ? std::sin(kPi / 12 * (i - 6 + 0.5)) : i < 18 ? 1.0 : window[0][i];
      window[2][i] = window[0][i];
    }
    for (int type = 0; type < 4; ++type)
      for (int k = 0; k < 18; ++k)
        for (int i = 0; i < 36; ++i)
          LongImdct[type][k][i] = static_cast<float>(
              window[type][i] * std::cos(kPi / 72 * (2 * i + 1 + 18) * (2 * k + 1)));
    for (int k = 0; k < 6; ++k)
      for (int i = 0; i < 12; ++i)
        ShortImdct[k][i] = static_cast<float>(std::sin(kPi / 12 * (i + 0.5)) *
                                              std::cos(kPi / 24 * (2 * i + 1 + 6) * (2 * k + 1)));
    for (int p = 0; p < 7; ++p) {
      // The left to right ratio is tan(p * pi / 12). Writing it with sine and cosine avoids the
      // infinite tangent at p = 6, where the left factor is 1 and the right about 0; p = 3 gives
      // 0.5 to both.
      double s = std::sin(p * kPi / 12), c = std::cos(p * kPi / 12);
      IsRatio1[p][0] = static_cast<float>(s / (s + c));
      IsRatio1[p][1] = static_cast<float>(c / (s + c));
    }
    for (int scale = 0; scale < 2; ++scale) {
      // The step is 2^(-1/4) for scale 0 and 2^(-1/2) for scale 1. Odd positions attenuate the
      // left channel and even ones the right: position 3 at scale 0 gives left 0.707 and right 1.
      double io = std::pow(2.0, -(scale + 1) / 4.0);
      for (int p = 0; p < 32; ++p) {
        double left = 1, right = 1;
        if (p & 1)
          left = std::pow(io, (p + 1) / 2);
        else
          right = std::pow(io, p / 2);
        IsRatio2[scale][p][0] = static_cast<float>(left);
        IsRatio2[scale][p][1] = static_cast<float>(right);
      }
    }
  }
};

const Layer3Tables& Tables() {
  static const Layer3Tables tables;
  return tables;
}

// Reads the Layer III main data through a 64-bit cache; bytes past the limit read as zeros.
class BitCache {
public:
  // Works on a copy of the position: the reader's Pos is not moved, so the caller must set it
  // afterwards. Filling starts at a whole byte, and the bits before the position are then skipped.
  explicit BitCache(const MpegBitReader& r)
      : m_next(r.Base + std::min(*r.Pos >> 3, r.Limit)), m_end(r.Base + r.Limit), m_position(*r.Pos & ~7u) {
    Fill();
    Skip(static_cast<int>(*r.Pos & 7));
  }
  // At least 57 bits are held afterwards: enough for a pair with its linbits and signs.
  void Fill() {
    while (m_held <= 56) {
      uint64_t byte = m_next < m_end ? *m_next : 0;
      ++m_next;
      // Held bits stay at the top of the cache, so a new byte goes in right below them.
      m_cache |= byte << (56 - m_held);
      m_held += 8;
    }
  }
  // n must be at least 1, since a shift by 64 is undefined; callers test linbits before taking
  // them.
  uint32_t Peek(int n) const { return static_cast<uint32_t>(m_cache >> (64 - n)); }
  void Skip(int n) {
    m_cache <<= n;
    m_held -= n;
    m_position += static_cast<uint32_t>(n);
  }
  uint32_t Take(int n) {
    uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  // Follows links from the root table until a leaf is found. A link consumes the full width of its
  // level, a leaf just the bits its code uses there. The result is x * 16 + y for pairs, or the
  // four bits vwxy for quadruples.
  uint32_t Huffman(const MpegHuffmanDecoder* d) {
    int width = static_cast<int>(d->RootBits);
    uint32_t e = d->Entries[Peek(width)];
    while (!(e & kHuffLeaf)) {
      Skip(width);
      width = static_cast<int>(e >> 24);
      e = d->Entries[(e & 0xFFFFFF) + Peek(width)];
    }
    Skip(static_cast<int>((e >> 16) & 0xFF));
    return e & 0xFF;
  }
  uint32_t Position() const { return m_position; }

private:
  const uint8_t* m_next;
  const uint8_t* m_end;
  uint64_t m_cache = 0;
  int m_held = 0;
  uint32_t m_position;
};

struct IdentityMap {
  uint16_t Lines[576];
  IdentityMap() {
    for (int i = 0; i < 576; ++i) Lines[i] = static_cast<uint16_t>(i);
  }
};
const IdentityMap kIdentityMap;

// Block type 2 with Mixed set also answers true; callers test Mixed to treat the lowest subbands
// as long.
bool IsShort(const MpegGranule& g) { return g.WindowSwitching && g.BlockType == 2; }

// Position of line j of short band s, window w, in the reordered spectrum.
inline int ShortPos(int f, int w) { return (f / 6) * 18 + w * 6 + f % 6; }

} // namespace

// Short blocks are transmitted band by band and, within a band, window by window. The maps place
// each line so that a subband's 18 lines hold 6 lines of window 0, then of windows 1 and 2, as
// Hybrid reads them. They depend on BandSlot, so SetUpLayer rebuilds them for each stream.
void MpegDecoderState::BuildReorderMaps() {
  const MpegBandTable& bands = kMpegBands[BandSlot];
  for (int i = 0; i < 576; ++i) ReorderShort[i] = ReorderMixed[i] = static_cast<uint16_t>(i);
  for (int s = 0; s < 13; ++s) {
    int start = bands.Short[s], width = bands.Short[s + 1] - start;
    for (int w = 0; w < 3; ++w)
      for (int j = 0; j < width; ++j) {
        int i = start * 3 + w * width + j;
        // Line f = 13 of window 1 goes to 2 * 18 + 6 + 1 = 43.
        uint16_t pos = static_cast<uint16_t>(ShortPos(start + j, w));
        ReorderShort[i] = pos;
        // In mixed blocks the lines below short band 3 belong to long bands and keep their order.
        if (s >= 3) ReorderMixed[i] = pos;
      }
  }
}

// Reads from the input buffer, so it must run before AppendMainData redirects Bits. The fields
// take a whole number of bytes (17 or 32 for MPEG-1, 9 or 17 otherwise), which leaves InBitPos
// byte-aligned for the copy of the main data.
bool MpegDecoderState::ReadSideInfo(int& mainDataBegin) {
  int channels = NumChannels();
  bool mpeg1 = Header.Version == 0;
  if (mpeg1) {
    mainDataBegin = static_cast<int>(Bits.ReadBits(9));
    Bits.ReadBits(channels == 1 ? 5 : 3);
    // A set flag makes granule 1 reuse granule 0's long scale factors for that group of bands.
    for (int ch = 0; ch < channels; ++ch)
      for (int b = 0; b < 4; ++b) Scfsi[ch][b] = static_cast<int>(Bits.ReadBits(1));
  } else {
    mainDataBegin = static_cast<int>(Bits.ReadBits(8));
    Bits.ReadBits(channels == 1 ? 1 : 2);
  }
  for (int gr = 0; gr < (mpeg1 ? 2 : 1); ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      MpegGranule& g = Granules[gr][ch];
      g.Part23Length = static_cast<int>(Bits.ReadBits(12));
      g.BigValues = static_cast<int>(Bits.ReadBits(9));
      g.GlobalGain = static_cast<int>(Bits.ReadBits(8));
      g.ScalefacCompress = static_cast<int>(Bits.ReadBits(mpeg1 ? 4 : 9));
      g.WindowSwitching = static_cast<int>(Bits.ReadBits(1));
      if (g.WindowSwitching) {
        g.BlockType = static_cast<int>(Bits.ReadBits(2));
        g.Mixed = static_cast<int>(Bits.ReadBits(1));
        g.TableSelect[0] = static_cast<int>(Bits.ReadBits(5));
        g.TableSelect[1] = static_cast<int>(Bits.ReadBits(5));
        g.TableSelect[2] = 0;
        for (int w = 0; w < 3; ++w) g.SubblockGain[w] = static_cast<int>(Bits.ReadBits(3));
        // These counts are not transmitted with window switching; DecodeSpectrum then uses fixed
        // region limits.
        g.Region0Count = g.Region1Count = 0;
      } else {
        g.BlockType = 0;
        g.Mixed = 0;
        for (int r = 0; r < 3; ++r) g.TableSelect[r] = static_cast<int>(Bits.ReadBits(5));
        for (int w = 0; w < 3; ++w) g.SubblockGain[w] = 0;
        g.Region0Count = static_cast<int>(Bits.ReadBits(4));
        g.Region1Count = static_cast<int>(Bits.ReadBits(3));
      }
      // MPEG-2 does not send this bit; ReadScaleFactorsMpeg2 derives it from ScalefacCompress.
      g.Preflag = mpeg1 ? static_cast<int>(Bits.ReadBits(1)) : 0;
      g.ScalefacScale = static_cast<int>(Bits.ReadBits(1));
      g.Count1Table = static_cast<int>(Bits.ReadBits(1));
    }
  }
  return true;
}

// Joins the tail of earlier frames with this frame's main data, so that a granule can be read as
// one continuous run of bits even when it began in an earlier frame. Afterwards InBitPos stands at
// the end of the frame and Bits reads the reservoir from bit 0.
void MpegDecoderState::AppendMainData(int mainDataBegin) {
  int channels = NumChannels();
  bool mpeg1 = Header.Version == 0;
  int frameBytes = static_cast<int>(BitRate() * (mpeg1 ? 144 : 72) / static_cast<uint32_t>(SampleRate()));
  int sideInfo = mpeg1 ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17);
  // For 128000 bit/s at 44100 Hz in stereo without CRC or padding: 417 - 4 - 32 = 381 bytes. The
  // floor at 0 guards the copy against frames smaller than their own overhead.
  int mainData = std::max(frameBytes - 4 - (Header.Crc ? 2 : 0) + Header.Padding - sideInfo, 0);

  // Keep the last mainDataBegin bytes; bytes from before the first frame read as zeros.
  if (ResHeld >= mainDataBegin) {
    std::memmove(Reservoir, Reservoir + ResHeld - mainDataBegin, static_cast<size_t>(mainDataBegin));
  } else {
    // The held bytes move up first and the gap in front is zeroed after; the other order would
    // overwrite them.
    std::memmove(Reservoir + (mainDataBegin - ResHeld), Reservoir, static_cast<size_t>(ResHeld));
    std::memset(Reservoir, 0, static_cast<size_t>(mainDataBegin - ResHeld));
  }
  ResHeld = mainDataBegin;
  int index = static_cast<int>(InBitPos >> 3);
  int n = std::min(mainData, kReservoirSize - ResHeld);
  int available = std::clamp(kInputSize - index, 0, n);
  std::memcpy(Reservoir + ResHeld, InBuf + index, static_cast<size_t>(available));
  // The part of the frame outside the input buffer reads as zeros, and 4 more bytes are cleared
  // because Peek32 may look past the limit. The reservoir's spare 8 bytes leave room for them.
  std::memset(Reservoir + ResHeld + available, 0, static_cast<size_t>(n - available) + 4);
  ResHeld += n;
  InBitPos += static_cast<uint32_t>(mainData) * 8;
  ResBitPos = 0;
  Bits.Base = Reservoir;
  Bits.Pos = &ResBitPos;
  Bits.Limit = static_cast<uint32_t>(ResHeld);
}

void MpegDecoderState::ReadScaleFactorsMpeg1(int gr, int ch) {
  const MpegGranule& g = Granules[gr][ch];
  int slen1 = kMpegSlen[0][g.ScalefacCompress];
  int slen2 = kMpegSlen[1][g.ScalefacCompress];
  int* sl = ScaleLong[ch];
  if (IsShort(g)) {
    int first = 0;
    // Mixed blocks send 8 long bands, which cover the same lines as short bands 0 to 2, so the
    // short ones start at 3.
    if (g.Mixed) {
      for (int sfb = 0; sfb < 8; ++sfb) sl[sfb] = static_cast<int>(Bits.ReadBits(slen1));
      first = 3;
    }
    for (int sfb = first; sfb < 12; ++sfb)
      for (int w = 0; w < 3; ++w) ScaleShort[ch][sfb][w] = static_cast<int>(Bits.ReadBits(sfb < 6 ? slen1 : slen2));
    // The top band has no transmitted scale factor; zero leaves it at the global and subblock
    // gain.
    for (int w = 0; w < 3; ++w) ScaleShort[ch][12][w] = 0;
    return;
  }
  static const int kGroups[5] = {0, 6, 11, 16, 21};
  for (int b = 0; b < 4; ++b) {
    // The skipped group keeps the values granule 0 left in ScaleLong, so that array must not be
    // cleared between granules.
    if (gr == 1 && Scfsi[ch][b]) continue;
    for (int sfb = kGroups[b]; sfb < kGroups[b + 1]; ++sfb) sl[sfb] = static_cast<int>(Bits.ReadBits(b < 2 ? slen1 : slen2));
  }
  sl[21] = 0;
}

// ScalefacCompress encodes up to four field widths and selects the partition table that says how
// many scale factors use each width. For the right channel under intensity stereo a different
// split applies, and the values read are intensity positions.
void MpegDecoderState::ReadScaleFactorsMpeg2(int ch) {
  MpegGranule& g = Granules[0][ch];
  int sfc = g.ScalefacCompress;
  bool intensityRight = Header.Mode == 1 && (Header.ModeExt & 1) && ch == 1;
  int slen[4] = {};
  int table;
  g.Preflag = 0;
  if (!intensityRight) {
    if (sfc < 400) {
      // For example, sfc = 200 gives 12 in the upper part, so widths 2 and 2, and 8 in the lower
      // four bits, so widths 2 and 0.
      slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = (sfc & 15) >> 2, slen[3] = sfc & 3;
      table = 0;
    } else if (sfc < 500) {
      int s = sfc - 400;
      slen[0] = (s >> 2) / 5, slen[1] = (s >> 2) % 5, slen[2] = s & 3;
      table = 1;
    } else {
      int s = sfc - 500;
      slen[0] = s / 3, slen[1] = s % 3;
      table = 2;
      g.Preflag = 1;
    }
  } else {
    IntensityScale = sfc & 1;
    int s = sfc >> 1;
    if (s < 180) {
      slen[0] = s / 36, slen[1] = (s % 36) / 6, slen[2] = s % 6;
      table = 3;
    } else if (s < 244) {
      s -= 180;
      slen[0] = (s & 63) >> 4, slen[1] = (s & 15) >> 2, slen[2] = s & 3;
      table = 4;
    } else {
      s -= 244;
      slen[0] = s / 3, slen[1] = s % 3;
      table = 5;
    }
  }
  int kind = IsShort(g) ? (g.Mixed ? 2 : 1) : 0;
  int values[39] = {};
  int maxima[39] = {};
  int n = 0;
  for (int p = 0; p < 4; ++p)
    for (int j = 0; j < kMpegLsfPartitions[table][kind][p]; ++j) {
      values[n] = static_cast<int>(Bits.ReadBits(slen[p]));
      // The largest value a field can hold marks an illegal intensity position, for example 7 for
      // 3 bits; JointStereo compares against it.
      maxima[n++] = (1 << slen[p]) - 1;
    }
  int index = 0;
  if (kind == 0) {
    for (int sfb = 0; sfb < 21; ++sfb, ++index) {
      ScaleLong[ch][sfb] = values[index];
      if (intensityRight) IntensityMaxLong[sfb] = maxima[index];
    }
    ScaleLong[ch][21] = 0;
    // The top band sends no position of its own and takes over that of the band below, as
    // JointStereo does when it looks up the position.
    if (intensityRight) IntensityMaxLong[21] = IntensityMaxLong[20];
    return;
  }
  int first = 0;
  if (kind == 2) {
    for (int sfb = 0; sfb < 6; ++sfb, ++index) {
      ScaleLong[ch][sfb] = values[index];
      if (intensityRight) IntensityMaxLong[sfb] = maxima[index];
    }
    first = 3;
  }
  for (int sfb = first; sfb < 12; ++sfb) {
    for (int w = 0; w < 3; ++w, ++index) ScaleShort[ch][sfb][w] = values[index];
    // The three windows of a band are taken to share one width, so the maximum of the last one
    // serves for all.
    if (intensityRight) IntensityMaxShort[sfb] = maxima[index - 1];
  }
  for (int w = 0; w < 3; ++w) ScaleShort[ch][12][w] = 0;
  if (intensityRight) IntensityMaxShort[12] = IntensityMaxShort[11];
}

// Decodes one channel's quantised lines and scales them in the same pass. Gains are prepared as
// segments in bit-stream order, because Huffman data arrives in that order, while the reorder map
// decides where each result is stored. Lines that are not coded stay at the zero set here.
void MpegDecoderState::DecodeSpectrum(int gr, int ch) {
  const Layer3Tables& t = Tables();
  const MpegGranule& g = Granules[gr][ch];
  const MpegBandTable& bands = kMpegBands[BandSlot];
  float* xr = Xr[ch];
  std::memset(xr, 0, sizeof Xr[ch]);
  bool shortBlock = IsShort(g);
  const uint16_t* map = shortBlock ? (g.Mixed ? ReorderMixed : ReorderShort) : nullptr;

  // Gain of each band, in bit-stream order of the lines.
  int segmentEnd[40];
  float segmentGain[40];
  int segments = 0;
  float global = t.GlobalGain[g.GlobalGain];
  // Attenuation steps are half powers of 2. A scale factor counts 1 or 2 steps, so with
  // ScalefacScale 1 a value of 3 gives k = 6 and a factor of 1/8.
  int shift = 1 + g.ScalefacScale;
  int longBands = shortBlock ? (g.Mixed ? (Header.Version == 0 ? 8 : 6) : 0) : 22;
  for (int b = 0; b < longBands; ++b) {
    int k = shift * (ScaleLong[ch][b] + g.Preflag * kMpegPretab[b]);
    segmentEnd[segments] = bands.Long[b + 1];
    segmentGain[segments++] = global * t.Attenuation[std::min(k, 127)];
  }
  if (shortBlock) {
    for (int s = g.Mixed ? 3 : 0; s < 13; ++s) {
      int width = bands.Short[s + 1] - bands.Short[s];
      for (int w = 0; w < 3; ++w) {
        // One unit of subblock gain is 4 steps, a factor of 1/4 for that window.
        int k = 4 * g.SubblockGain[w] + shift * ScaleShort[ch][s][w];
        segmentEnd[segments] = bands.Short[s] * 3 + (w + 1) * width;
        segmentGain[segments++] = global * t.Attenuation[std::min(k, 127)];
      }
    }
  }
  int segment = 0;

  // A big_values count above 288 would pass the 576 lines: keep to them.
  int bigEnd = std::min(g.BigValues, 288) * 2;
  int region1, region2;
  if (g.WindowSwitching) {
    // With window switching region 0 has a fixed size: three short bands in all three windows, or
    // eight long bands.
    region1 = (g.BlockType == 2 && !g.Mixed) ? bands.Short[3] * 3 : bands.Long[8];
    region2 = 576;
  } else {
    region1 = bands.Long[std::min(g.Region0Count + 1, 22)];
    region2 = bands.Long[std::min(g.Region0Count + g.Region1Count + 2, 22)];
  }
  // Regions are cut to the big-value lines, and region2 is kept from falling below region1, so the
  // three limits never decrease.
  region1 = std::min(region1, bigEnd);
  region2 = std::min(std::max(region2, region1), bigEnd);

  BitCache r(Bits);
  const uint32_t end = g.End;
  const uint16_t* place = map ? map : kIdentityMap.Lines;
  int regionEnd[3] = {region1, region2, bigEnd};
  int i = 0;
  for (int region = 0; region < 3; ++region) {
    const MpegHuffmanDecoder* decoder = GetMpegHuffmanDecoder(g.TableSelect[region]);
    const int linbits = kMpegHuffmanSelect[g.TableSelect[region]].Linbits;
    if (!decoder) {
      // These tables carry no codes: the region consumes no bits and its lines remain zero.
      i = regionEnd[region];
      continue;
    }
    for (; i < regionEnd[region]; i += 2) {
      // Band boundaries are even: both lines of a pair share the band's gain.
      while (i >= segmentEnd[segment]) ++segment;
      const float gain = segmentGain[segment];
      // One refill covers a whole pair: at most 19 code bits, two 13-bit linbits fields and two
      // signs make 47.
      r.Fill();
      uint32_t value = r.Huffman(decoder);
      int x = static_cast<int>(value >> 4), y = static_cast<int>(value & 15);
      float vx = 0, vy = 0;
      if (x) {
        // 15 is an escape when the table has linbits: the extra bits are added to it. Without
        // linbits, 15 is the plain value. The sign follows the linbits and is sent for non-zero
        // values alone.
        if (x == 15 && linbits) x += static_cast<int>(r.Take(linbits));
        vx = r.Take(1) ? -t.Pow43[x] : t.Pow43[x];
      }
      if (y) {
        if (y == 15 && linbits) y += static_cast<int>(r.Take(linbits));
        vy = r.Take(1) ? -t.Pow43[y] : t.Pow43[y];
      }
      xr[place[i]] = vx * gain;
      xr[place[i + 1]] = vy * gain;
    }
  }

  const MpegHuffmanDecoder* quadA = g.Count1Table ? nullptr : GetMpegCount1DecoderA();
  // Above the big values come quadruples of magnitudes 0 or 1. Their number is not transmitted:
  // they run until the granule's bits or the 576 lines are used up.
  while (r.Position() < end && i + 4 <= 576) {
    r.Fill();
    uint32_t quad = quadA ? r.Huffman(quadA) : 15 - r.Take(4);
    float v[4];
    for (int j = 0; j < 4; ++j) {
      v[j] = 0;
      if (quad & (8 >> j)) v[j] = r.Take(1) ? -1.0f : 1.0f;
    }
    if (r.Position() > end) break; // the quadruple overran the granule: discard it
    for (int j = 0; j < 4; ++j) {
      while (i + j >= segmentEnd[segment]) ++segment;
      // Looked up for each line, since a band may end inside a quadruple.
      xr[place[i + j]] = v[j] * segmentGain[segment];
    }
    i += 4;
  }
  NonZeroEnd[ch] = i;
}

// Rebuilds left and right in place from the decoded spectra. Intensity stereo applies above the
// last non-zero line of the right channel, where the left spectrum holds the shared signal and the
// right scale factors hold positions. The right channel's granule decides the block layout. Bands
// that do not use intensity are treated as mid/side if that is switched on, or stay as they are.
void MpegDecoderState::JointStereo(int gr) {
  const Layer3Tables& t = Tables();
  const MpegBandTable& bands = kMpegBands[BandSlot];
  bool ms = (Header.ModeExt & 2) != 0;
  bool intensity = (Header.ModeExt & 1) != 0;
  bool mpeg1 = Header.Version == 0;
  const MpegGranule& g = Granules[gr][1];
  float* left = Xr[0];
  float* right = Xr[1];
  const float kRoot = 0.70710678118654752f;

  // One band of positions: intensity with a legal position at or above the start, else M/S.
  auto process = [&](const int* positions, int count, bool useIntensity, int isPos, int isMax) {
    if (useIntensity) {
      // MPEG-1 has positions 0 to 6, with 7 meaning none; in MPEG-2 the illegal value depends on
      // the field width. An illegal position falls through to mid/side.
      bool legal = mpeg1 ? isPos < 7 : isPos != isMax;
      if (legal) {
        float kl = mpeg1 ? t.IsRatio1[isPos][0] : t.IsRatio2[IntensityScale][isPos & 31][0];
        float kr = mpeg1 ? t.IsRatio1[isPos][1] : t.IsRatio2[IntensityScale][isPos & 31][1];
        for (int k = 0; k < count; ++k) {
          float l = left[positions[k]];
          left[positions[k]] = l * kl;
          right[positions[k]] = l * kr;
        }
        return;
      }
    }
    if (!ms) return;
    for (int k = 0; k < count; ++k) {
      float l = left[positions[k]], rr = right[positions[k]];
      left[positions[k]] = (l + rr) * kRoot;
      right[positions[k]] = (l - rr) * kRoot;
    }
  };

  int positions[576];
  if (!IsShort(g)) {
    int last = -1;
    // Starting at NonZeroEnd saves scanning lines that were not coded. The index fits here because
    // long blocks are not reordered.
    for (int k = NonZeroEnd[1] - 1; k >= 0; --k)
      if (right[k] != 0) {
        last = k;
        break;
      }
    for (int b = 0; b < 22; ++b) {
      int start = bands.Long[b], count = bands.Long[b + 1] - start;
      for (int k = 0; k < count; ++k) positions[k] = start + k;
      // The scale factor slot of band 21 is always zero, so the position comes from band 20.
      int sb = b == 21 ? 20 : b;
      process(positions, count, intensity && start > last, ScaleLong[1][sb], IntensityMaxLong[b]);
    }
    return;
  }

  // Short and mixed blocks: the intensity start is found per window.
  int firstShort = g.Mixed ? 3 : 0;
  int startBand[3];
  bool shortPartZero = true;
  for (int w = 0; w < 3; ++w) {
    startBand[w] = firstShort;
    // Scans down from the top band; the first band with a non-zero line puts the start just above
    // it. A window that is entirely zero keeps firstShort, so intensity covers all its short
    // bands.
    for (int s = 12; s >= firstShort && startBand[w] == firstShort; --s) {
      for (int f = bands.Short[s]; f < bands.Short[s + 1]; ++f)
        if (right[ShortPos(f, w)] != 0) {
          startBand[w] = s + 1;
          shortPartZero = false;
          break;
        }
    }
  }
  if (g.Mixed) {
    int longBands = mpeg1 ? 8 : 6;
    int last = -1;
    for (int k = bands.Long[longBands] - 1; k >= 0; --k)
      if (right[k] != 0) {
        last = k;
        break;
      }
    for (int b = 0; b < longBands; ++b) {
      int start = bands.Long[b], count = bands.Long[b + 1] - start;
      for (int k = 0; k < count; ++k) positions[k] = start + k;
      // The long part can use intensity only when all three short windows above it are zero;
      // otherwise the right channel's last non-zero line lies higher up.
      process(positions, count, intensity && shortPartZero && start > last, ScaleLong[1][b], IntensityMaxLong[b]);
    }
  }
  for (int s = firstShort; s < 13; ++s) {
    int count = bands.Short[s + 1] - bands.Short[s];
    // As with long blocks, the top band borrows the position of the band below.
    int sb = s == 12 ? 11 : s;
    for (int w = 0; w < 3; ++w) {
      for (int k = 0; k < count; ++k) positions[k] = ShortPos(bands.Short[s] + k, w);
      process(positions, count, intensity && s >= startBand[w], ScaleShort[1][sb][w], IntensityMaxShort[s]);
    }
  }
}

// Takes one granule from frequency lines to 18 rows of subband samples: antialias, optional
// equaliser, inverse transform, then overlap with the previous granule. Overlap must see the
// granules of a channel in order, because each call adds the half saved by the one before and
// stores its own.
void MpegDecoderState::Hybrid(int gr, int ch, int rowBase) {
  const Layer3Tables& t = Tables();
  const MpegGranule& g = Granules[gr][ch];
  float* xr = Xr[ch];
  bool shortBlock = IsShort(g);
  int longSubbands = shortBlock ? (g.Mixed ? 2 : 0) : 32;
  // Half and quarter rate output needs just the lowest 16 or 8 subbands, so the transform stops
  // there.
  int limit = 32 >> DownSampling;

  // Antialiasing applies between neighbouring long subbands. Mixed blocks have just one such
  // boundary, between subbands 0 and 1, and pure short blocks have none.
  int boundaries = shortBlock ? (g.Mixed ? 2 : 0) : 32;
  for (int sb = 1; sb < boundaries; ++sb) {
    float* a = xr + sb * 18;
    for (int i = 0; i < 8; ++i) {
      float lo = a[-1 - i], hi = a[i];
      a[-1 - i] = lo * t.Cs[i] - hi * t.Ca[i];
      a[i] = hi * t.Cs[i] + lo * t.Ca[i];
    }
  }

  if (LineEqOn) {
    for (int i = 0; i < longSubbands * 18 && i < (576 >> DownSampling); ++i) xr[i] *= LineEqLong[i];
    for (int sb = longSubbands; sb < limit; ++sb)
      for (int w = 0; w < 3; ++w)
        for (int k = 0; k < 6; ++k) xr[sb * 18 + w * 6 + k] *= LineEqShort[sb * 6 + k];
  }

  float* overlap = Overlap[ch];
  for (int sb = 0; sb < limit; ++sb) {
    const float* in = xr + sb * 18;
    float* ov = overlap + sb * 18;
    if (std::all_of(in, in + 18, [](float v) { return v == 0; })) {
      // Nothing new in this subband: the output is the overlap alone.
      for (int i = 0; i < 18; ++i) {
        float v = ov[i];
        ov[i] = 0;
        // Odd rows of odd subbands change sign to undo the frequency inversion of the filter bank;
        // the normal path below does the same.
        Subband[ch][rowBase + i][sb] = ((sb & 1) && (i & 1)) ? -v : v;
      }
      continue;
    }
    float out[36];
    if (sb < longSubbands) {
      // The long subbands of a mixed block use the normal window, even though the granule's type
      // is 2.
      int type = shortBlock ? 0 : g.BlockType;
      for (int i = 0; i < 36; ++i) out[i] = 0;
      for (int k = 0; k < 18; ++k) {
        float x = in[k];
        if (x == 0) continue;
        const float* c = t.LongImdct[type][k];
        for (int i = 0; i < 36; ++i) out[i] += x * c[i];
      }
    } else {
      for (int i = 0; i < 36; ++i) out[i] = 0;
      for (int w = 0; w < 3; ++w) {
        float y[12] = {};
        for (int k = 0; k < 6; ++k) {
          float x = in[w * 6 + k];
          if (x == 0) continue;
          for (int i = 0; i < 12; ++i) y[i] += x * t.ShortImdct[k][i];
        }
        // The three 12-sample windows start at 6, 12 and 18, so neighbours overlap by 6 and the
        // first and last 6 of the 36 samples stay zero.
        for (int i = 0; i < 12; ++i) out[6 + 6 * w + i] += y[i];
      }
    }
    for (int i = 0; i < 18; ++i) {
      float v = out[i] + ov[i];
      // The second half waits for the next granule of this channel.
      ov[i] = out[18 + i];
      if ((sb & 1) && (i & 1)) v = -v;
      Subband[ch][rowBase + i][sb] = v;
    }
  }
}

// Emits what the last granule saved in Overlap, so the end of the sound is not cut off. Clearing
// it afterwards makes a second call give silence.
void MpegDecoderState::TailGranule(int rowBase) {
  int channels = Reference.Mode == 3 ? 1 : 2;
  for (int ch = 0; ch < channels; ++ch) {
    for (int sb = 0; sb < 32; ++sb)
      for (int i = 0; i < 18; ++i) {
        float v = Overlap[ch][sb * 18 + i];
        Subband[ch][rowBase + i][sb] = ((sb & 1) && (i & 1)) ? -v : v;
      }
    std::memset(Overlap[ch], 0, sizeof Overlap[ch]);
  }
}

// A unit is two granules in either case: one MPEG-1 frame with two, or two frames with one each.
// The caller has read the first header. The granule counter picks the output rows, while gr
// indexes the side information within the frame.
void MpegDecoderState::DecodeLayerIII() {
  bool mpeg1 = Reference.Version == 0;
  int framesPerUnit = mpeg1 ? 1 : 2;
  int granulesPerFrame = mpeg1 ? 2 : 1;
  int granule = 0;
  for (int frame = 0; frame < framesPerUnit; ++frame) {
    if (frame > 0) ReadFrameHeader(false);
    if (Header.BitRateIndex == 0) {
      // When the data ends after the first of two frames, granule is 1 and just the second half is
      // filled from the overlap.
      for (; granule < 2; ++granule) TailGranule(granule * 18);
      return;
    }
    int mainDataBegin = 0;
    ReadSideInfo(mainDataBegin);
    AppendMainData(mainDataBegin);
    int channels = NumChannels();
    for (int gr = 0; gr < granulesPerFrame; ++gr, ++granule) {
      for (int ch = 0; ch < channels; ++ch) {
        MpegGranule& g = Granules[gr][ch];
        // Part23Length counts scale factors and Huffman bits together, so the end is fixed before
        // either is read.
        g.End = ResBitPos + static_cast<uint32_t>(g.Part23Length);
        if (mpeg1)
          ReadScaleFactorsMpeg1(gr, ch);
        else
          ReadScaleFactorsMpeg2(ch);
        DecodeSpectrum(gr, ch);
        // Moves to the declared end, since DecodeSpectrum works on its own bit position and
        // stuffing bits may remain.
        ResBitPos = g.End;
      }
      if (Header.Mode == 1 && Header.ModeExt) JointStereo(gr);
      for (int ch = 0; ch < channels; ++ch) Hybrid(gr, ch, granule * 18);
    }
  }
}

// Restores decoder state after a jump by running the WarmUpCount units before the target, less the
// first missing ones. Most units just refill the reservoir; without QuickSeek the last one is
// fully decoded to renew Overlap. Its Subband rows are not synthesised here.
void MpegDecoderState::WarmUpLayerIII(int missing) {
  int w = WarmUpCount;
  if (!QuickSeek && missing >= w) std::memset(Overlap, 0, sizeof Overlap);
  // Bytes from the old position must not be joined to the new data; AppendMainData supplies zeros
  // for what is absent.
  ResHeld = 0;
  if (missing >= w) return;
  int framesPerUnit = Reference.Version == 0 ? 1 : 2;
  for (int unit = missing; unit < w; ++unit) {
    if (unit == w - 1 && !QuickSeek) {
      if (!ReadFrameHeader(false)) return;
      // Old overlap values reach just the rows of this unit; by its end Overlap holds the new
      // position's data.
      DecodeLayerIII();
      continue;
    }
    for (int frame = 0; frame < framesPerUnit; ++frame) {
      if (!ReadFrameHeader(false)) return;
      int mainDataBegin = 0;
      ReadSideInfo(mainDataBegin);
      AppendMainData(mainDataBegin);
    }
  }
}

// Takes 576 gains; null or all 1.0 switches the equaliser off, which spares Hybrid the
// multiplications. SetUpLayer also switches it off, so gains have to be set after the stream is
// opened. They are computed for the current DownSampling.
void MpegDecoderState::SetLineEqualiser(const float* gains) {
  LineEqOn = false;
  if (!gains || std::all_of(gains, gains + 576, [](float v) { return v == 1.0f; })) return;
  int run = 1 << DownSampling;
  for (int i = 0; i < (576 >> DownSampling); ++i) {
    float sum = 0;
    for (int k = 0; k < run; ++k) sum += gains[i * run + k];
    LineEqLong[i] = sum / static_cast<float>(run);
  }
  for (int f = 0; f < (192 >> DownSampling); ++f)
    LineEqShort[f] = (LineEqLong[3 * f] + LineEqLong[3 * f + 1] + LineEqLong[3 * f + 2]) * (1.0f / 3);
  LineEqOn = true;
}
