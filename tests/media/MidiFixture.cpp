/*
 * Builds small MIDI files as bytes in memory. The track is written first, because its length
 * stands before it in the file; the RMID form then wraps the finished file in a RIFF data chunk.
 * MIDI lengths are big-endian and RIFF lengths little-endian, so one helper writes both.
 */
#include "tests/media/MidiFixture.h"

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i)));
}

// Seven bits a byte, highest group first, with the top bit set on all but the last: 480 becomes 83
// 60.
void PutVarLength(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t bytes[5];
  int n = 0;
  do bytes[n++] = v & 0x7F; while ((v >>= 7) && n < 5);
  while (n--) out.push_back(static_cast<uint8_t>(bytes[n] | (n ? 0x80 : 0)));
}

} // namespace

std::vector<uint8_t> MakeMidi(uint32_t milliseconds) {
  std::vector<uint8_t> track = {0x00, 0x90, 60, 100};  // note on, middle C
  PutVarLength(track, milliseconds * 480 / 500);
  track.insert(track.end(), {0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});  // note off, end of track
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  Put32(file, static_cast<uint32_t>(track.size()), true);
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

std::vector<uint8_t> MakeRmid(uint32_t milliseconds) {
  std::vector<uint8_t> midi = MakeMidi(milliseconds);
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
  // The RIFF size counts "RMID", the data chunk's header and the pad byte; the data size leaves
  // the pad out. The default file has 35 bytes, giving 48 and 35.
  Put32(file, static_cast<uint32_t>(12 + midi.size() + (midi.size() & 1)), false);
  file.insert(file.end(), {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'});
  Put32(file, static_cast<uint32_t>(midi.size()), false);
  file.insert(file.end(), midi.begin(), midi.end());
  if (midi.size() & 1) file.push_back(0);
  return file;
}
