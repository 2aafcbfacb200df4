// MpegAudioDecoder: the stream operations over the decoding stages.
#include "media/MpegAudioDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media/MpegDecoderState.h"
#include "media/MpegTables.h"

MpegAudioDecoder::MpegAudioDecoder() = default;

MpegAudioDecoder::~MpegAudioDecoder() { Detach(); }

// Decodes one unit at once, because the sample rate, channels and unit size are known only from
// the data. Any failure drops the state and returns -1 with the output arguments untouched.
int MpegAudioDecoder::Open(SoundReadStream* input, int32_t* sampleRateOut, int32_t* stereoOut,
                           int sixteenBit, int downSampling, int outputChannels) {
  Detach();
  m_state.reset(new (std::nothrow) MpegDecoderState());
  if (!m_state || !input) {
    m_state.reset();
    return -1;
  }
  MpegDecoderState& s = *m_state;
  bool seekable = (input->GetMode() & kModeRandomAccess) != 0;
  s.Input = input;
  s.Threshold = seekable ? 2048 : MpegDecoderState::kInputSize;
  s.RequestedChannels = outputChannels;
  s.DownSampling = std::clamp(downSampling, 0, 2);
  s.SampleSize = sixteenBit ? 2 : 4;
  s.FirstUnit = true;
  bool decoded = s.DecodeUnit(s.Out);
  s.FirstUnit = false;
  if (!decoded) {
    m_state.reset();
    return -1;
  }
  s.OutHoldsUnit = true;
  // Version and DownSampling each halve the table rate per step: 44100 with both at 1 gives 44100
  // >> 2 = 11025.
  if (sampleRateOut)
    *sampleRateOut = static_cast<int32_t>(kMpegSampleRates[s.Reference.FreqIndex] >>
                                          (s.Reference.Version + s.DownSampling));
  if (stereoOut) *stereoOut = s.OutputChannels == 2 ? 1 : 0;
  // A seekable stream holds at least the unit just decoded.
  InitState(kModeReadable | (seekable ? kModeRandomAccess : 0), 0,
            s.BytesPerUnit * std::max<int64_t>(s.UnitCount, seekable ? 1 : 0));
  s.QuickSeek = false;
  return 0;
}

int32_t MpegAudioDecoder::Close() {
  m_state.reset();
  return 0;
}

// Decodes the next unit (UnitNumber + 1) into destination. On a seekable input the length,
// first estimated from one bit rate, follows the data: it grows while frames are found past it
// (a variable-rate stream) and, at the end of the data, shrinks to what was decoded. The unit
// of silence and overlap that follows the last frame is delivered but does not make it grow.
bool MpegAudioDecoder::DecodeNext(uint8_t* destination) {
  MpegDecoderState& s = *m_state;
  // Byte position of the unit about to be decoded. With 4608 bytes per unit and UnitNumber 10 it
  // is 46080; a success there raises a length of 46080 to 50688, a failure cuts a longer one to
  // 46080.
  const int64_t start = s.UnitNumber * s.BytesPerUnit;
  const bool decoded = s.DecodeUnit(destination);
  if (!s.NotSeekable) {
    const int64_t length = SoundReadStream::Control(4, nullptr, 0);
    if (!decoded && start < length)
      SetLength(start);
    else if (decoded && !s.EndOfData && start + s.BytesPerUnit > length)
      SetLength(start + s.BytesPerUnit);
  }
  if (decoded) ++s.UnitNumber;
  return decoded;
}

// Whole units are decoded straight into the caller's buffer, and only a partial one goes through
// Out. With 4608-byte units and Out used up, a read of 10000 decodes two units directly (9216) and
// copies 784 from a third. The result is short when decoding ends.
int64_t MpegAudioDecoder::ReadRaw(void* buffer, int64_t count) {
  if (!m_state) return 0;
  MpegDecoderState& s = *m_state;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int64_t copied = 0;
  while (copied < count) {
    if (s.ReadPos >= s.BytesPerUnit) {
      if (count - copied >= s.BytesPerUnit) {
        if (!DecodeNext(out + copied)) break;
        // Out still has an older unit, so SeekRaw must not take it for unit UnitNumber - 1.
        s.OutHoldsUnit = false;
        copied += s.BytesPerUnit;
        continue;
      }
      if (!DecodeNext(s.Out)) break;
      s.OutHoldsUnit = true;
      s.ReadPos = 0;
    }
    int64_t n = std::min(count - copied, s.BytesPerUnit - s.ReadPos);
    std::memcpy(out + copied, s.Out + s.ReadPos, static_cast<size_t>(n));
    s.ReadPos += n;
    copied += n;
  }
  return copied;
}

// Leaves ReadPos alone, so the next read delivers the same bytes. It gives at most the rest of one
// unit, even when count asks for more.
int64_t MpegAudioDecoder::PeekRaw(void* buffer, int64_t count) {
  if (!m_state || count <= 0) return 0;
  MpegDecoderState& s = *m_state;
  if (s.ReadPos >= s.BytesPerUnit) {
    if (!DecodeNext(s.Out)) return 0;
    s.OutHoldsUnit = true;
    s.ReadPos = 0;
  }
  int64_t n = std::min(count, s.BytesPerUnit - s.ReadPos);
  std::memcpy(buffer, s.Out + s.ReadPos, static_cast<size_t>(n));
  return n;
}

int64_t MpegAudioDecoder::WriteRaw(const void*, int64_t) { return 0; }

int64_t MpegAudioDecoder::SeekRaw(int64_t position) {
  if (!m_state || m_state->NotSeekable) return 0;
  MpegDecoderState& s = *m_state;
  position = std::clamp<int64_t>(position, 0, SoundReadStream::Control(4, nullptr, 0));
  int64_t unit = position / s.BytesPerUnit;
  int64_t offset = position % s.BytesPerUnit;
  // UnitNumber is the next unit to decode, so the one in Out is UnitNumber - 1; a seek inside it
  // needs no decoding.
  if (unit == s.UnitNumber - 1 && s.OutHoldsUnit) {
    s.ReadPos = offset;
    return unit * s.BytesPerUnit + offset;
  }

  s.UnitNumber = unit;
  // Decoding starts before the target to rebuild state carried between frames; without QuickSeek
  // one more unit refills the synthesis. If WarmUpCount is 2, warmUp is 3: unit 10 starts at 7,
  // while unit 1 starts at 0 with 2 missing.
  int64_t warmUp = s.WarmUpCount + (s.QuickSeek ? 0 : 1);
  int64_t first = std::max<int64_t>(unit - warmUp, 0);
  int64_t missing = std::max<int64_t>(warmUp - unit, 0);
  // The frames start after the leading tag.
  int64_t inputPos = (static_cast<int64_t>(s.Remainder) * first / s.Rate +
                      static_cast<int64_t>(s.Quotient) * first) * s.SlotSize + s.Id3Offset;
  // Multiplying before dividing keeps the fractional slots: Quotient 417, Remainder 42300, Rate
  // 44100 and first 7 give 2919 + 6 = 2925 slots. The input held from the old place is then
  // discarded.
  s.Input->Seek(inputPos);
  s.InHeld = 0;
  s.InBitPos = 0;
  std::memset(s.InBuf, 0, sizeof s.InBuf);
  s.EndOfData = false;
  if (s.Reference.Layer == 2) s.WarmUpLayerIII(static_cast<int>(std::min<int64_t>(missing, s.WarmUpCount)));
  if (!s.QuickSeek) {
    // With no unit before the target the synthesis starts clean; otherwise the preceding unit is
    // decoded with its output thrown away.
    if (missing == warmUp)
      s.ResetSynthesis();
    else
      s.DecodeUnit(nullptr);
  }
  s.OutHoldsUnit = false;
  // Marks Out as used up, so that the next read decodes the target unit.
  s.ReadPos = s.BytesPerUnit;
  if (offset > 0 && DecodeNext(s.Out)) {
    s.ReadPos = offset;
    s.OutHoldsUnit = true;
  }
  // For position 10000 and 4608-byte units, unit is 2 and offset 784; DecodeNext makes UnitNumber
  // 3, giving 9216 + 784. If that decode fails, the result is the unit's start, 9216.
  return (s.UnitNumber - 1) * s.BytesPerUnit + s.ReadPos;
}

int64_t MpegAudioDecoder::Control(int code, void* argument, int64_t value) {
  if (!m_state) return SoundReadStream::Control(code, argument, value);
  MpegDecoderState& s = *m_state;
  switch (code) {
  // Answers 1 only when Out is used up as well as the input.
  case 49: return s.ReadPos >= s.BytesPerUnit && s.EndOfData ? 1 : 0;
  case kControlGain:
    s.Gain = argument ? *static_cast<const float*>(argument) : 1.0f;
    return 0;
  case kControlMixMatrix: s.SetMixMatrix(static_cast<const float*>(argument)); return 0;
  case kControlSubbandEq:
    // Layer 2 here is Layer III. Its line equaliser is cleared first, so the two sets of gains do
    // not add up.
    if (s.Reference.Layer == 2) s.SetLineEqualiser(nullptr);
    s.SetSubbandEqualiser(static_cast<const float*>(argument));
    return 0;
  case kControlLineEq: {
    const float* gains = static_cast<const float*>(argument);
    if (s.Reference.Layer == 2 || !gains) {
      if (s.Reference.Layer == 2)
        s.SetLineEqualiser(gains);
      else
        s.SetSubbandEqualiser(nullptr);
      return 0;
    }
    float subband[32];
    // Other layers have no line equaliser, so the 576 line gains are averaged 18 to a subband:
    // gains 18 to 35 make subband[1].
    for (int sb = 0; sb < 32; ++sb) {
      float sum = 0;
      for (int i = 0; i < 18; ++i) sum += gains[sb * 18 + i];
      subband[sb] = sum * (1.0f / 18);
    }
    s.SetSubbandEqualiser(subband);
    return 0;
  }
  case kControlSetQuickSeek: {
    bool old = s.QuickSeek;
    s.QuickSeek = value != 0;
    return old;
  }
  case kControlGetQuickSeek: return s.QuickSeek;
  default: return SoundReadStream::Control(code, argument, value);
  }
}
