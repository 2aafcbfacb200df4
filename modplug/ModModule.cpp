#include "modplug/ModModule.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 1084;  // title, 31 sample records, order list, signature
constexpr size_t kSampleRecords = 20;
constexpr size_t kSampleRecordSize = 30;
constexpr size_t kOrderCountAt = kSampleRecords + 31 * kSampleRecordSize;
constexpr size_t kOrdersAt = kOrderCountAt + 2;
constexpr size_t kSignatureAt = 1080;
constexpr int kMaxOrders = 128;

uint16_t ReadBigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The number of channels that the signature announces, 0 when it is not a known one.
int ChannelsOf(const uint8_t* signature) {
  char s[5] = {};
  std::memcpy(s, signature, 4);
  if (!std::strcmp(s, "M.K.") || !std::strcmp(s, "M!K!") || !std::strcmp(s, "FLT4") || !std::strcmp(s, "4CHN")) return 4;
  if (s[1] == 'C' && s[2] == 'H' && s[3] == 'N' && s[0] >= '1' && s[0] <= '9') return s[0] - '0';
  if (s[2] == 'C' && s[3] == 'H' && s[0] >= '1' && s[0] <= '3' && s[1] >= '0' && s[1] <= '9') {
    int channels = (s[0] - '0') * 10 + (s[1] - '0');
    return channels <= ModModule::kMaxChannels ? channels : 0;
  }
  return 0;
}

} // namespace

ModLoadResult ModModule::Load(const uint8_t* data, size_t size) {
  *this = ModModule();
  if (size < kHeaderSize) return ModLoadResult::TooShort;
  const int channels = ChannelsOf(data + kSignatureAt);
  if (channels == 0) return ModLoadResult::UnknownSignature;
  const int orderCount = data[kOrderCountAt];
  if (orderCount == 0 || orderCount > kMaxOrders) return ModLoadResult::BadOrderList;
  // Every pattern named anywhere in the table is stored, even past the song's length.
  int patterns = 0;
  for (int i = 0; i < kMaxOrders; ++i) patterns = std::max(patterns, data[kOrdersAt + static_cast<size_t>(i)] + 1);
  const size_t rowBytes = 4 * static_cast<size_t>(channels);
  const size_t patternBytes = static_cast<size_t>(patterns) * kRows * rowBytes;
  if (size - kHeaderSize < patternBytes) return ModLoadResult::TruncatedPatterns;

  std::vector<ModNote> notes(static_cast<size_t>(patterns) * kRows * static_cast<size_t>(channels));
  const uint8_t* p = data + kHeaderSize;
  for (ModNote& note : notes) {
    note.period = static_cast<uint16_t>((p[0] & 0x0F) << 8 | p[1]);
    note.sample = static_cast<uint8_t>((p[0] & 0xF0) | p[2] >> 4);
    note.effect = p[2] & 0x0F;
    note.param = p[3];
    if (note.sample > kSamples) note.sample = 0;
    p += 4;
  }

  // Sample data follows in order; a file cut short keeps what it holds of the last ones.
  size_t at = kHeaderSize + patternBytes;
  for (int i = 0; i < kSamples; ++i) {
    const uint8_t* record = data + kSampleRecords + static_cast<size_t>(i) * kSampleRecordSize;
    ModSample& sample = m_samples[i];
    const size_t length = std::min<size_t>(static_cast<size_t>(ReadBigEndian16(record + 22)) * 2, size - at);
    sample.finetune = static_cast<int8_t>((record[24] & 0x0F) ^ 0x08) - 8;
    sample.volume = std::min<uint8_t>(record[25], 64);
    sample.data.assign(reinterpret_cast<const int8_t*>(data + at), reinterpret_cast<const int8_t*>(data + at + length));
    at += length;
    const uint32_t loopStart = ReadBigEndian16(record + 26) * 2u;
    const uint32_t loopLength = ReadBigEndian16(record + 28) * 2u;
    // A loop reaching past the end is cut to the data; one starting past it does not loop.
    if (loopLength > 2 && loopStart < sample.data.size()) {
      sample.loopStart = loopStart;
      sample.loopLength = std::min<uint32_t>(loopLength, static_cast<uint32_t>(sample.data.size()) - loopStart);
    }
  }

  m_title.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), 20));
  m_channels = channels;
  m_orders.assign(data + kOrdersAt, data + kOrdersAt + orderCount);
  m_notes = std::move(notes);
  return ModLoadResult::Ok;
}
