// MPEG audio input bit buffer, stream probe, frame synchronisation, frame headers and the
// decoding of one unit (1152 samples per channel).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/MpegDecoderState.h"
#include "media/MpegTables.h"
#include "media/SoundReadStream.h"

namespace {

// The fields of a 4-byte header that the probe checks; false on any invalid field.
struct ProbedHeader {
  int Layer;
  int Version;
  int Padding;
  uint32_t SampleRate; // Hz
  uint32_t BitRate;    // bits per second
};

// The version and layer are checked before they serve as table indexes. Layer bits run backwards:
// 3 gives Layer 0 (Layer I) and 1 gives Layer 2 (Layer III). A table value of 0 for either rate
// rejects the header, so FrameBytes can divide by SampleRate. When the answer is false, *h is not
// written.
bool ParseHeaderBytes(const uint8_t* b, ProbedHeader* h) {
  if (b[0] != 0xFF || b[1] < 0xE0) return false;
  static const int kVersions[4] = {2, -1, 1, 0};
  int version = kVersions[(b[1] >> 3) & 3];
  int layerBits = (b[1] >> 1) & 3;
  if (version < 0 || layerBits == 0) return false;
  int layer = 3 - layerBits;
  if (version == 2 && layer != 2) return false;
  uint32_t rate = kMpegSampleRates[(b[2] >> 2) & 3] >> version;
  uint32_t bitRate = kMpegBitRates[version ? 1 : 0][layer][b[2] >> 4] * 1000u;
  if (rate == 0 || bitRate == 0) return false;
  *h = {layer, version, (b[2] >> 1) & 1, rate, bitRate};
  return true;
}

// The bytes from one header to the next.
uint32_t FrameBytes(const ProbedHeader& h) {
  if (h.Layer == 0) return (h.BitRate * 12 / h.SampleRate + h.Padding) * 4;
  // A Layer III frame holds 576 samples instead of 1152 at the lower sampling rates, hence 72. For
  // MPEG-1, 128000 bit/s at 44100 Hz gives 417 bytes, 418 when padded.
  return h.BitRate * (h.Layer == 2 && h.Version != 0 ? 72 : 144) / h.SampleRate + h.Padding;
}

} // namespace

int MpegDecoderState::SampleRate() const {
  return static_cast<int>(kMpegSampleRates[Header.FreqIndex] >> Header.Version);
}

uint32_t MpegDecoderState::BitRate() const {
  return kMpegBitRates[Header.Version ? 1 : 0][Header.Layer][Header.BitRateIndex] * 1000u;
}

// Needed again before each header, since AppendMainData leaves Bits aimed at the reservoir. The
// limit is the whole buffer, because RefillBits zeroes what lies beyond the held bytes.
void MpegDecoderState::PointBitsAtInput() {
  Bits.Base = InBuf;
  Bits.Pos = &InBitPos;
  Bits.Limit = kInputSize;
}

bool MpegDecoderState::Probe() {
  bool seekable = (Input->GetMode() & SoundReadStream::kModeRandomAccess) != 0;
  if (seekable) Input->Seek(0);
  uint8_t tag[10];
  Id3Offset = 0;
  if (Input->Peek(tag, 10) == 10 && std::memcmp(tag, "ID3", 3) == 0) {
    // The size is four 7-bit groups, highest first, without the 10-byte tag header: bytes 0, 0, 2,
    // 1 give 257, so the audio starts at 267.
    Id3Offset = ((int64_t{tag[6]} & 0x7F) << 21 | (int64_t{tag[7]} & 0x7F) << 14 |
                 (int64_t{tag[8]} & 0x7F) << 7 | (int64_t{tag[9]} & 0x7F)) + 10;
    // This flag marks a 10-byte footer that the size field leaves out.
    if (tag[5] & 0x10) Id3Offset += 10;
    if (seekable)
      Input->Seek(Id3Offset);
    else
      Input->Read(nullptr, Id3Offset);
  }

  // Stand on the first 0xFF byte.
  if (seekable) {
    uint8_t chunk[4096];
    for (;;) {
      int64_t start = Input->Control(0, nullptr, 0);
      int64_t got = Input->Read(chunk, sizeof chunk);
      const uint8_t* hit = std::find(chunk, chunk + got, uint8_t{0xFF});
      if (hit != chunk + got) {
        Input->Seek(start + (hit - chunk));
        break;
      }
      if (got < static_cast<int64_t>(sizeof chunk)) return false;
    }
  } else {
    for (;;) {
      uint8_t b;
      if (Input->Peek(&b, 1) != 1) return false;
      if (b == 0xFF) break;
      Input->Read(nullptr, 1);
    }
  }

  uint8_t bytes[4];
  ProbedHeader first;
  if (Input->Peek(bytes, 4) != 4 || !ParseHeaderBytes(bytes, &first)) return false;
  // Without seeking, later frames cannot be examined and returned to, so the first frame's bit
  // rate stands for the stream.
  if (!seekable) {
    ProbeBitRate = first.BitRate;
    return true;
  }
  int64_t start = Input->Control(0, nullptr, 0);
  if (first.Layer != 2) {
    // Layers I and II: a second header follows at the frame's size, unless the data ends
    // there; a lone header-like word in other data is no stream.
    ProbedHeader next;
    Input->Seek(start + FrameBytes(first));
    bool followed = Input->Peek(bytes, 4) < 4 || ParseHeaderBytes(bytes, &next);
    Input->Seek(start);
    ProbeBitRate = first.BitRate;
    return followed;
  }

  // Layer III: average the bit rate of the first 8 frames.
  int64_t position = start;
  ProbedHeader current = first;
  uint64_t sum = 0;
  for (int i = 0; i < 8; ++i) {
    sum += current.BitRate;
    if (i == 7) break;
    position += FrameBytes(current);
    Input->Seek(position);
    // When the data ends early the last bit rate is counted again, so the sum still has 8 terms. A
    // bad header where a frame is due fails the probe.
    if (Input->Peek(bytes, 4) < 4) continue;
    if (!ParseHeaderBytes(bytes, &current)) return false;
  }
  ProbeBitRate = static_cast<uint32_t>(sum / 8);
  Input->Seek(start);
  return true;
}

void MpegDecoderState::RefillBits() {
  // A decoder moves to the computed end of its frame, which may lie past the held bytes; the clamp
  // keeps left from going negative.
  InBitPos = std::min<uint32_t>(InBitPos, static_cast<uint32_t>(InHeld) * 8);
  int current = static_cast<int>(InBitPos >> 3);
  int left = InHeld - current;
  if (left > Threshold) return;
  std::memmove(InBuf, InBuf + current, static_cast<size_t>(left));
  InHeld = left;
  // Whole bytes are dropped, so the bit offset within the current byte survives the move.
  InBitPos -= static_cast<uint32_t>(current) * 8;
  while (InHeld < kInputSize) {
    int64_t got = Input->Read(InBuf + InHeld, kInputSize - InHeld);
    InHeld += static_cast<int>(std::max<int64_t>(got, 0));
    if (InHeld >= 2048 || got <= 0 || Input->Control(2, nullptr, 0)) break;
  }
  std::memset(InBuf + InHeld, 0, static_cast<size_t>(kInputSize - InHeld));
}

bool MpegDecoderState::FindSync() {
  InBitPos = (InBitPos + 7) & ~7u;
  RefillBits();
  if (InHeld - static_cast<int>(InBitPos >> 3) < 4) return false;
  for (;;) {
    int i = static_cast<int>(InBitPos >> 3);
    while (i + 1 < InHeld && !(InBuf[i] == 0xFF && InBuf[i + 1] >= 0xE0)) ++i;
    if (i + 1 < InHeld) {
      while (i + 1 < InHeld && InBuf[i] == 0xFF && InBuf[i + 1] >= 0xE0) ++i;
      // The loop above stops one byte past the last 0xFF that starts a sync. The 11 sync bits
      // therefore began at byte i - 1 and end at bit 3 of byte i.
      InBitPos = static_cast<uint32_t>(i) * 8 + 3;
      RefillBits();
      return true;
    }
    // Keep the last byte, which may start a sync, and search the next data.
    int before = InHeld - i;
    InBitPos = static_cast<uint32_t>(i) * 8;
    RefillBits();
    // No growth beyond the bytes carried over means the input has ended, so the search stops here.
    if (InHeld - static_cast<int>(InBitPos >> 3) <= before) return false;
  }
}

bool MpegDecoderState::ReadFrameHeader(bool first) {
  static const int kVersions[4] = {2, -1, 1, 0};
  for (;;) {
    if (!FindSync()) {
      Header.BitRateIndex = 0;
      return false;
    }
    PointBitsAtInput();
    MpegFrameHeader h;
    h.Version = kVersions[Bits.ReadBits(2)];
    h.Layer = 3 - static_cast<int>(Bits.ReadBits(2));
    h.Crc = Bits.ReadBits(1) == 0;
    h.BitRateIndex = static_cast<int>(Bits.ReadBits(4));
    h.FreqIndex = static_cast<int>(Bits.ReadBits(2));
    h.Padding = static_cast<int>(Bits.ReadBits(1));
    Bits.ReadBits(1); // private
    h.Mode = static_cast<int>(Bits.ReadBits(2));
    h.ModeExt = static_cast<int>(Bits.ReadBits(2));
    Bits.ReadBits(2); // copyright, original
    Bits.ReadBits(2); // emphasis
    // Plain and joint stereo count as the same mode, since frames of one stream may switch between
    // them.
    int mode = h.Mode == 1 ? 0 : h.Mode;
    if (first && h.Version >= 0 && h.Layer < 3 && h.FreqIndex != 3 && !(h.Version == 2 && h.Layer != 2)) {
      Reference = h;
      Reference.Mode = mode;
      first = false;
    }
    bool accepted = !first && h.Version == Reference.Version && h.Layer == Reference.Layer &&
                    h.FreqIndex == Reference.FreqIndex && h.BitRateIndex != 0 &&
                    h.BitRateIndex != 15 && mode == Reference.Mode;
    if (!accepted) {
      // The fields took 21 bits, so going back 20 leaves the position just inside byte i; FindSync
      // rounds up and resumes at the byte after it.
      InBitPos -= 20;
      continue;
    }
    Header = h;
    if (h.Crc) Bits.ReadBits(16);
    return true;
  }
}

bool MpegDecoderState::DecodeUnit(uint8_t* destination) {
  if (FirstUnit) {
    NotSeekable = !(Input->GetMode() & SoundReadStream::kModeRandomAccess);
    if (!Probe()) return false;
  }
  if (EndOfData) return false;
  if (!ReadFrameHeader(FirstUnit)) {
    if (FirstUnit) return false;
    EndOfData = true;
  }
  if (FirstUnit) {
    if (!SetUpLayer(ProbeBitRate)) return false;
    UnitCount = 0;
    if (!NotSeekable && ProbeBitRate) {
      double length = static_cast<double>(Input->Control(4, nullptr, 0));
      double perUnit = (static_cast<double>(Quotient) * Rate + Remainder) * SlotSize;
      // Input length over the average unit size, rounded to the nearest unit.
      UnitCount = static_cast<int64_t>(std::floor((length + SlotSize) * Rate / perUnit + 0.5));
    }
  }
  switch (Reference.Layer) {
  case 0: DecodeLayerI(); break;
  case 1: DecodeLayerII(); break;
  default: DecodeLayerIII(); break;
  }
  if (FirstUnit) {
    SourceChannels = Reference.Mode == 3 ? 1 : 2;
    // Set up after the first unit's decode and before its synthesis; BytesPerUnit uses
    // OutputChannels after this call.
    SetUpSynthesis();
    BytesPerUnit = (int64_t{1152} * OutputChannels * SampleSize) >> DownSampling;
    UnitNumber = 1;
    ReadPos = 0;
  }
  Synthesize(destination);
  return true;
}
