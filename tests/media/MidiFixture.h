// Test aid: small MIDI files, as a standard MIDI file and wrapped in a RIFF "RMID" file.
#pragma once

#include <cstdint>
#include <vector>

// One track of a note of about `milliseconds` (at 500000 us a quarter, 480 ticks a quarter).
std::vector<uint8_t> MakeMidi(uint32_t milliseconds = 500);
std::vector<uint8_t> MakeRmid(uint32_t milliseconds = 500);
