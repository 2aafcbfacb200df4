// Fixed tables of MPEG audio (ISO/IEC 11172-3 and 13818-3): bit rates, sample rates, Layer II
// bit allocation and quantisation classes, Layer III scale-factor bands and side tables.
#pragma once

#include <cstdint>

// Bit rates in kbit/s by [MPEG-1 = 0, MPEG-2/2.5 = 1][layer 0..2][bit-rate index]; indices 0
// (free format) and 15 read 0.
extern const uint16_t kMpegBitRates[2][3][16];
// Nominal sample rates by sampling-frequency index (3 is invalid: 0); shifted right by the
// version (0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5).
extern const uint32_t kMpegSampleRates[4];

// One Layer II quantisation class (Table B.4).
struct MpegQuantClass {
  uint16_t Levels;
  uint8_t Bits;    // bits per code: per sample, or per group of three when grouped
  uint8_t Grouped; // 1: three samples share one code
  float C;
  float D;
};
extern const MpegQuantClass kMpegQuantClasses[17];

// One Layer II bit-allocation table (Tables B.2a to B.2d, and B.1 of 13818-3).
struct MpegAllocTable {
  uint8_t SubbandLimit;
  uint8_t AllocBits[32];        // nbal of each subband
  uint8_t Classes[32][16];      // quantisation class index + 1 per allocation code (0: none)
};
enum MpegAllocTableId { kAlloc27, kAlloc30, kAlloc8, kAlloc12, kAllocLowRate };
extern const MpegAllocTable kMpegAllocTables[5];

// Layer III scale-factor band boundaries by sample-rate slot (0..2 MPEG-1 44.1/48/32 kHz, 3..5
// MPEG-2 22.05/24/16 kHz, 6..8 MPEG-2.5 11.025/12/8 kHz): 23 long, 14 short boundaries.
struct MpegBandTable {
  uint16_t Long[23];
  uint16_t Short[14];
};
extern const MpegBandTable kMpegBands[9];

extern const uint8_t kMpegPretab[22];
extern const uint8_t kMpegSlen[2][16]; // MPEG-1 slen1, slen2 by scalefac_compress
// MPEG-2 scale-factor partitions: [partition table 0..5][block kind: long, short, mixed][4].
extern const uint8_t kMpegLsfPartitions[6][3][4];
extern const float kMpegAntialiasC[8];
