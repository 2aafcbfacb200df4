// MPEG audio synthesis: channel options, the polyphase filter bank at full, half or quarter
// rate with its window from a closed form, and PCM output.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/MpegDecoderState.h"

namespace {

// Turns decoded subband samples into PCM, 36 rows per call, each row giving 32, 16 or 8 samples
// per channel. The setup step picks the channel routing, thins the shared window to the output
// rate and resets the mix matrix, equaliser and gain, so those are set after it. Each row is mixed
// and scaled in the subband domain, transformed into a ring of the last 16 vectors, then windowed
// and summed. The ring carries over between calls, so rows must arrive in stream order.
constexpr double kPi = 3.14159265358979323846;

struct SynthesisTables {
  float Window[512]; // D'(n): 32768 times the standard's window D[n]
  float DctCoef[32]; // 0.5 / cos((2k + 1) pi / (4n)) for n = 1, 2, 4, 8, 16 at offset n
  SynthesisTables() {
    const float c[8] = {0.5f,
                        -static_cast<float>(std::sqrt(0.9999277960573325)),
                        static_cast<float>(std::sqrt(0.9924951124314516)),
                        -static_cast<float>(std::sqrt(0.8832327678591261)),
                        static_cast<float>(std::sqrt(0.5)),
                        -0.3417122066f,
                        0.0866307542f,
                        -0.0084972903f};
    for (int n = 0; n < 512; ++n) {
      double w = 0;
      // An eight-term cosine series replaces a 512-entry table; at n = 0 the terms cancel to
      // almost zero.
      for (int k = 0; k < 8; ++k) w += static_cast<double>(c[k]) * std::cos(k * n * kPi / 256);
      w *= 8192;
      // Every second block of 64 is negated, so n = 64 to 127 changes sign and n = 128 to 191 does
      // not.
      Window[n] = static_cast<float>((n / 64) & 1 ? -w : w);
    }
    for (int n = 1; n <= 16; n *= 2)
      for (int k = 0; k < n; ++k) DctCoef[n + k] = static_cast<float>(0.5 / std::cos((2 * k + 1) * kPi / (4 * n)));
  }
};

const SynthesisTables& Tables() {
  // Built on the first call and shared by all decoders from then on.
  static const SynthesisTables tables;
  return tables;
}

// DCT-II, out[j] = sum_k in[k] cos(j (2k + 1) pi / (2N)), by recursive halving.
template <int N>
inline void Dct(const float* in, float* out, const float* coef) {
  if constexpr (N == 1) {
    out[0] = in[0];
  } else {
    constexpr int H = N / 2;
    float a[H], b[H], A[H], B[H];
    for (int k = 0; k < H; ++k) {
      a[k] = in[k] + in[N - 1 - k];
      // The coefficients for half size H start at offset H, so N = 32 reads entries 16 to 31.
      b[k] = (in[k] - in[N - 1 - k]) * coef[H + k];
    }
    Dct<H>(a, A, coef);
    Dct<H>(b, B, coef);
    for (int j = 0; j < H - 1; ++j) {
      out[2 * j] = A[j];
      out[2 * j + 1] = B[j] + B[j + 1];
    }
    // The last odd output has no B[j + 1] to add because that term is zero, so it stands outside
    // the loop.
    out[N - 2] = A[H - 1];
    out[N - 1] = B[H - 1];
  }
}

// V[i] = sum_k cos((N/2 + i)(2k + 1) pi / (2N)) S[k], i = 0 .. 2N - 1, from the DCT-II X.
template <int N>
inline void Matrixing(const float* s, float* v, const float* coef) {
  float x[N];
  Dct<N>(s, x, coef);
  constexpr int H = N / 2;
  for (int i = 0; i < H; ++i) v[i] = x[H + i];
  // Here the cosine's argument is an odd multiple of pi/2, so the term is exactly zero. The other
  // entries follow by symmetry: for N = 32, v[17] = -x[31], v[47] = -x[1] and v[48] = -x[0].
  v[H] = 0;
  for (int i = H + 1; i < 3 * H; ++i) v[i] = -x[2 * N - (i + H)];
  for (int i = 3 * H; i < 2 * N; ++i) v[i] = -x[i - 3 * H];
}

inline int16_t ToPcm16(float v) {
  // The negated test also catches NaN, which would make the cast below undefined.
  if (!(v >= -32768.0f)) return -32768;
  if (v > 32767.0f) return 32767;
  return static_cast<int16_t>(v); // truncation toward zero
}

} // namespace

void MpegDecoderState::ResetSynthesis() {
  RingPos = 0;
  std::memset(Ring, 0, sizeof Ring);
}

void MpegDecoderState::SetUpSynthesis() {
  ResetSynthesis();
  const SynthesisTables& t = Tables();
  // Keeps every 2nd or 4th tap at reduced rates: with DownSampling 2, 128 taps remain and tap 5 is
  // entry 20.
  for (int m = 0; m < (512 >> DownSampling); ++m) Window[m] = t.Window[m << DownSampling];
  int s = SourceChannels;
  int q = RequestedChannels;
  // Any other request falls back to the source's own channel count; -2 means one synthesised
  // channel sent to both outputs.
  if (q != -2 && q != 1 && q != 2) q = s;
  MonoMix = Duplicate = false;
  if (q == -2) {
    OutputChannels = 2;
    Duplicate = true;
    MonoMix = s == 2;
  } else {
    OutputChannels = q;
    MonoMix = s == 2 && q == 1;
    Duplicate = s == 1 && q == 2;
  }
  // Mixing happens before the filter bank, so a mono result costs one synthesis pass even with two
  // outputs.
  SynthChannels = (MonoMix || Duplicate || s == 1) ? 1 : 2;
  MatrixOn = false;
  SubbandEqOn = false;
  Gain = 1.0f;
}

void MpegDecoderState::SetMixMatrix(const float* values) {
  static const float kIdentity[9] = {1, 0, 1, 0, 1, 1, 0.5f, 0.5f, 1};
  // Null or an exact identity turns the matrix off, and Synthesize then takes its cheaper path.
  // Otherwise nine floats are read and copied.
  MatrixOn = values && !std::equal(values, values + 9, kIdentity);
  if (MatrixOn) std::copy(values, values + 9, Matrix);
}

void MpegDecoderState::SetSubbandEqualiser(const float* gains) {
  SubbandEqOn = false;
  // Null or all-unity gains leave the equaliser off, which skips the per-band multiply.
  if (!gains || std::all_of(gains, gains + 32, [](float v) { return v == 1.0f; })) return;
  int run = 1 << DownSampling;
  for (int i = 0; i < (32 >> DownSampling); ++i) {
    float sum = 0;
    for (int k = 0; k < run; ++k) sum += gains[i * run + k];
    SubbandEq[i] = sum / static_cast<float>(run);
  }
  SubbandEqOn = true;
}

// A non-null destination needs 36 * n * OutputChannels * SampleSize bytes: 4608 for full-rate
// 16-bit stereo.
void MpegDecoderState::Synthesize(uint8_t* destination) {
  const SynthesisTables& t = Tables();
  const int n = 32 >> DownSampling;
  const bool twoSources = SourceChannels == 2;
  // After a mono mix the right channel is already folded into l, and for a mono source r is never
  // filled, so r must not be scaled in either case.
  const bool rightScaled = !MonoMix && twoSources;
  for (int row = 0; row < 36; ++row) {
    float l[32], r[32];
    std::memcpy(l, Subband[0][row], sizeof(float) * n);
    if (twoSources) std::memcpy(r, Subband[1][row], sizeof(float) * n);
    if (MatrixOn) {
      for (int sb = 0; sb < n; ++sb) {
        if (MonoMix) {
          l[sb] = Matrix[6] * l[sb] + Matrix[7] * r[sb];
        } else if (twoSources) {
          // Both inputs are saved first, since the right output still needs the unmixed left
          // value.
          float a = l[sb], b = r[sb];
          l[sb] = Matrix[0] * a + Matrix[1] * b;
          r[sb] = Matrix[3] * a + Matrix[4] * b;
        } else {
          l[sb] *= Matrix[8];
        }
      }
    } else if (MonoMix) {
      for (int sb = 0; sb < n; ++sb) l[sb] = (l[sb] + r[sb]) * 0.5f;
    }
    if (Gain != 1.0f) {
      for (int sb = 0; sb < n; ++sb) l[sb] *= Gain;
      if (rightScaled)
        for (int sb = 0; sb < n; ++sb) r[sb] *= Gain;
    }
    if (SubbandEqOn) {
      for (int sb = 0; sb < n; ++sb) l[sb] *= SubbandEq[sb];
      if (rightScaled)
        for (int sb = 0; sb < n; ++sb) r[sb] *= SubbandEq[sb];
    }

    // Steps back one slot modulo 16, once per row for both channels, so the newest vector is at
    // RingPos and older ones follow upwards.
    RingPos = (RingPos + 15) & 15;
    float pcm[2][32];
    for (int c = 0; c < SynthChannels; ++c) {
      const float* in = c ? r : l;
      float* v = Ring[c][RingPos];
      if (n == 32)
        Matrixing<32>(in, v, t.DctCoef);
      else if (n == 16)
        Matrixing<16>(in, v, t.DctCoef);
      else
        Matrixing<8>(in, v, t.DctCoef);
      float* out = pcm[c];
      for (int j = 0; j < n; ++j) out[j] = 0;
      for (int k = 0; k < 8; ++k) {
        const float* even = Ring[c][(RingPos + 2 * k) & 15];
        // Even ages use the first half of their vector and odd ages the second. At n = 32, k = 1
        // pairs the vector two rows old with taps 64 to 95 and the one three rows old with taps 96
        // to 127.
        const float* odd = Ring[c][(RingPos + 2 * k + 1) & 15] + n;
        const float* we = Window + 2 * n * k;
        const float* wo = we + n;
        for (int j = 0; j < n; ++j) out[j] += even[j] * we[j] + odd[j] * wo[j];
      }
    }
    // With no destination the filter has still run, so the ring history stays continuous for the
    // next call.
    if (!destination) continue;

    uint8_t* dest = destination + static_cast<size_t>(row) * n * OutputChannels * SampleSize;
    float left[32], right[32];
    for (int j = 0; j < n; ++j) {
      if (OutputChannels == 1 || SynthChannels == 1) {
        left[j] = right[j] = pcm[0][j];
        // A single synthesised channel gets its separate left and right weights only here, after
        // the filter bank.
        if (OutputChannels == 2 && MatrixOn) left[j] *= Matrix[2], right[j] *= Matrix[5];
      } else {
        left[j] = pcm[0][j];
        right[j] = pcm[1][j];
      }
    }
    // Fixed-size copies: the samples go out without a library call each.
    if (SampleSize == 2) {
      int16_t out[64];
      if (OutputChannels == 2) {
        for (int j = 0; j < n; ++j) out[2 * j] = ToPcm16(left[j]), out[2 * j + 1] = ToPcm16(right[j]);
      } else {
        for (int j = 0; j < n; ++j) out[j] = ToPcm16(left[j]);
      }
      std::memcpy(dest, out, sizeof(int16_t) * static_cast<size_t>(n * OutputChannels));
    } else {
      // Floats are written unclamped and keep the window's factor of 32768.
      float out[64];
      if (OutputChannels == 2) {
        for (int j = 0; j < n; ++j) out[2 * j] = left[j], out[2 * j + 1] = right[j];
      } else {
        for (int j = 0; j < n; ++j) out[j] = left[j];
      }
      std::memcpy(dest, out, sizeof(float) * static_cast<size_t>(n * OutputChannels));
    }
  }
}
