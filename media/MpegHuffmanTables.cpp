// Lookup decoders built from the Layer III Huffman code tables.
#include "media/MpegHuffmanTables.h"

#include <algorithm>
#include <vector>

namespace {

struct PendingCode {
  uint32_t Bits; // the code's bits not yet consumed, right-aligned
  uint32_t Length;
  uint32_t Value;
};

// Fills the table of 2^width entries at base; longer codes go to sub-tables appended to out.
void BuildLevel(std::vector<uint32_t>& out, size_t base, uint32_t width,
                const std::vector<PendingCode>& codes) {
  // Entries that no code reaches (none in a complete table) consume the level and give 0.
  for (size_t i = 0; i < (size_t{1} << width); ++i) out[base + i] = kHuffLeaf | (width << 16);
  std::vector<std::vector<PendingCode>> longer(size_t{1} << width);
  for (const PendingCode& c : codes) {
    if (c.Length <= width) {
      uint32_t first = c.Bits << (width - c.Length);
      for (uint32_t k = 0; k < (1u << (width - c.Length)); ++k)
        out[base + first + k] = kHuffLeaf | (c.Length << 16) | c.Value;
    } else {
      uint32_t rest = c.Length - width;
      longer[c.Bits >> rest].push_back({c.Bits & ((1u << rest) - 1), rest, c.Value});
    }
  }
  for (size_t prefix = 0; prefix < longer.size(); ++prefix) {
    if (longer[prefix].empty()) continue;
    uint32_t maxLength = 0;
    for (const PendingCode& c : longer[prefix]) maxLength = std::max(maxLength, c.Length);
    uint32_t subWidth = std::min(maxLength, 6u);
    size_t subBase = out.size();
    out.resize(subBase + (size_t{1} << subWidth));
    out[base + prefix] = (subWidth << 24) | static_cast<uint32_t>(subBase);
    BuildLevel(out, subBase, subWidth, longer[prefix]);
  }
}

struct BuiltDecoder {
  std::vector<uint32_t> Entries;
  MpegHuffmanDecoder Decoder{};

  void Build(const MpegHuffmanCodeTable& table) {
    std::vector<PendingCode> codes;
    uint32_t maxLength = 0;
    for (uint32_t i = 0; i < table.Count; ++i) {
      uint32_t value = (i / table.XSize) * 16 + i % table.XSize;
      codes.push_back({table.Codes[i], table.Lengths[i], value});
      maxLength = std::max<uint32_t>(maxLength, table.Lengths[i]);
    }
    uint32_t root = std::min(maxLength, 8u);
    Entries.resize(size_t{1} << root);
    BuildLevel(Entries, 0, root, codes);
    Decoder = {Entries.data(), root};
  }
};

struct DecoderSet {
  BuiltDecoder Pairs[32];
  BuiltDecoder Count1A;
  DecoderSet() {
    for (int i = 0; i < 32; ++i) {
      const MpegHuffmanCodeTable* table = kMpegHuffmanSelect[i].Table;
      // Tables 16..23 and 24..31 share their codes: build each code table once.
      if (table && (i < 17 || i == 24)) Pairs[i].Build(*table);
    }
    Count1A.Build(kMpegCount1TableA);
  }
};

const DecoderSet& Decoders() {
  static const DecoderSet set;
  return set;
}

} // namespace

const MpegHuffmanDecoder* GetMpegHuffmanDecoder(int tableSelect) {
  if (tableSelect < 0 || tableSelect > 31 || !kMpegHuffmanSelect[tableSelect].Table) return nullptr;
  int built = tableSelect >= 24 ? 24 : tableSelect >= 16 ? 16 : tableSelect;
  return &Decoders().Pairs[built].Decoder;
}

const MpegHuffmanDecoder* GetMpegCount1DecoderA() { return &Decoders().Count1A.Decoder; }
