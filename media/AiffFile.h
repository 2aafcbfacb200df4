// AIFF and uncompressed AIFC files: recognising and parsing, and the fix-up of their samples to
// WAVE byte order and signedness.
#pragma once

#include <cstdint>

#include "media/SoundFormat.h"

class InputStream;

// 1 for AIFF, or AIFC whose compression type is absent, 0 or "NONE"; else 0.
int ProbeAiff(InputStream* stream);

// 0 on success; 9 for AIFC data with another compression type; 3 for sample sizes other than
// 8 and 16 bits or no channels; 2 when the stream is not AIFF; 6 when it ends before both the
// COMM and the SSND chunk were found.
int ParseAiff(InputStream* stream, uint32_t* dataOffset, uint32_t* dataLength, SoundWaveFormat* format);

// 8-bit samples become unsigned; 16-bit samples swap their two bytes.
void SwapSampleBytes(uint8_t* data, uint32_t count, int bytesPerSample);
