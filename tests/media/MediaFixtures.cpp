// Test fixtures of the media tests.
#include "tests/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>


// Gives false on Windows, so tests that depend on the tools skip there. Elsewhere the shell's
// "command -v" exits with 0 when it finds the name.
bool HaveTool(const char* name) {
#ifdef _WIN32
  (void)name;
  return false;
#else
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
#endif
}

// Needs a running test, since current_test_info is null outside one. The folder is shared by all
// calls within a test, so equal file names overwrite each other.
std::string FixtureDir() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Names of parameterised tests contain slashes, which would otherwise make nested folders.
  for (char& c : name)
    if (c == '/') c = '_';
  std::filesystem::path dir = std::filesystem::current_path() / "media_fixtures" / name;
  std::filesystem::create_directories(dir);
  return dir.string();
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads little-endian samples whatever the host's byte order: bytes 0x34 0x12 give 0x1234. An odd
// last byte is dropped.
std::vector<int16_t> ReadPcm16(const std::string& path) {
  std::vector<uint8_t> bytes = ReadWholeFile(path);
  std::vector<int16_t> pcm(bytes.size() / 2);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return pcm;
}

// The chain is built from the source up, because Open already reads through the adapter. The
// members are declared in the same order, so the decoder is destroyed before what it reads from.
OpenedMpeg::OpenedMpeg(const std::vector<uint8_t>& bytes, int sixteenBit, int downSampling, int outputChannels) {
  Input.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  Adapter.Attach(&Input);
  Result = Decoder.Open(&Adapter, &Rate, &Stereo, sixteenBit, downSampling, outputChannels);
}

// On failure pcm keeps its old content; on success it is replaced. Read counts bytes, hence got /
// 2 samples.
bool DecodeMpeg(const std::vector<uint8_t>& bytes, std::vector<int16_t>* pcm, int32_t* rate, int32_t* stereo,
                int outputChannels, int downSampling) {
  OpenedMpeg m(bytes, 1, downSampling, outputChannels);
  if (m.Result != 0) return false;
  if (rate) *rate = m.Rate;
  if (stereo) *stereo = m.Stereo;
  pcm->clear();
  int16_t buffer[4096];
  int64_t got;
  while ((got = m.Decoder.Read(buffer, sizeof buffer)) > 0) pcm->insert(pcm->end(), buffer, buffer + got / 2);
  return true;
}

// Compares the common length only, so callers must check the sizes themselves. If either side is
// empty, all figures stay 0.
PcmDifference ComparePcm(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference) {
  PcmDifference d;
  size_t n = std::min(ours.size(), reference.size());
  double sum = 0, signal = 0;
  for (size_t i = 0; i < n; ++i) {
    // The difference needs an int, as -32768 - 32767 is -65535; its square overflows an int and is
    // taken in double.
    int diff = ours[i] - reference[i];
    sum += double(diff) * diff;
    signal += double(reference[i]) * reference[i];
    d.Max = std::max(d.Max, std::abs(diff));
  }
  if (n) {
    d.Rms = std::sqrt(sum / n);
    d.SignalRms = std::sqrt(signal / n);
  }
  return d;
}

// m_used is the number of bits taken in the last byte, and 0 means that the next bit starts a new
// one. After Put(0xFFF, 12) the bytes are FF F0 with m_used 4; Put(1, 1) then sets 0x80 >> 4 and
// gives FF F8.
void BitWriter::Put(uint32_t value, int bits) {
  for (int i = bits - 1; i >= 0; --i) {
    if (m_used == 0) m_bytes.push_back(0);
    if ((value >> i) & 1) m_bytes.back() |= static_cast<uint8_t>(0x80 >> m_used);
    m_used = (m_used + 1) & 7;
  }
}

std::vector<uint8_t> MakeLayerIFrame(int frameIndex, int scaleIndex) {
  BitWriter w;
  w.Put(0xFFF, 12);
  w.Put(1, 1);     // MPEG-1
  w.Put(3, 2);     // Layer I
  w.Put(1, 1);     // no CRC
  w.Put(4, 4);     // 128 kbit/s
  w.Put(1, 2);     // 48 kHz
  w.Put(0, 1);     // no padding
  w.Put(0, 1);     // private
  w.Put(3, 2);     // single channel
  w.Put(0, 2);     // mode extension
  w.Put(0, 4);     // copyright, original, emphasis
  const int kAlloc = 5; // 6-bit codes
  // The order is fixed by the format: 32 header bits, 32 allocations of 4 bits, scale factors for
  // the subbands in use, then the samples. That is 32 + 128 + 24 + 288 = 472 bits, or 59 bytes,
  // and zeros fill the rest of the 128.
  for (int sb = 0; sb < 32; ++sb) w.Put(sb < 4 ? kAlloc : 0, 4);
  for (int sb = 0; sb < 4; ++sb) w.Put(static_cast<uint32_t>(scaleIndex), 6);
  for (int s = 0; s < 12; ++s)
    for (int sb = 0; sb < 4; ++sb) {
      // Time runs on across frames, 12 rows each, so frames joined in index order carry an
      // unbroken tone.
      double phase = (frameIndex * 12 + s) * (0.3 + 0.2 * sb);
      // A sine of 0 gives code 31, the middle of 0..62, and the peaks give 59 and 3. Code 63, all
      // ones, is not allowed in Layer I, hence the clamp.
      int code = static_cast<int>(std::lround((std::sin(phase) * 0.9 + 1) * 31));
      w.Put(static_cast<uint32_t>(std::clamp(code, 0, 62)), kAlloc + 1);
    }
  std::vector<uint8_t> frame = w.Bytes();
  frame.resize(128, 0); // 32 slots of 4 bytes
  return frame;
}
