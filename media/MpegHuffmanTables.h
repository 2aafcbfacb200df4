// Huffman code tables of MPEG audio Layer III (big-value pairs and count1 quadruples), as data,
// and the lookup decoders built from them.
#pragma once

#include <cstdint>

// One code table: Count codes. Pair tables hold XSize x XSize codes indexed x * XSize + y; the
// count1 table holds 16 codes indexed vwxy (XSize 16, so x = 0 and y = vwxy).
struct MpegHuffmanCodeTable {
  uint8_t XSize;
  uint16_t Count;
  const uint16_t* Codes;  // code words, right-aligned
  const uint8_t* Lengths; // code lengths in bits
};

// The 32 table_select entries: code table and linbits. Entries 4 and 14 are unused (no codes).
struct MpegHuffmanSelect {
  const MpegHuffmanCodeTable* Table;
  uint8_t Linbits;
};
extern const MpegHuffmanSelect kMpegHuffmanSelect[32];

// Count1 table A (variable length); table B is the 4-bit code 15 - vwxy.
extern const MpegHuffmanCodeTable kMpegCount1TableA; // XSize 16: index vwxy (v the top bit)

// Lookup decoder built once from a code table. The root table is RootBits wide; an entry is a
// leaf, kHuffLeaf | (bits consumed at this level << 16) | value (x * 16 + y, or vwxy), or a link,
// (width of the sub-table << 24) | index of the sub-table's first entry.
constexpr uint32_t kHuffLeaf = 0x80000000u;
struct MpegHuffmanDecoder {
  const uint32_t* Entries;
  uint32_t RootBits;
};

// Decoders for table_select 0..31 (null for the empty tables 0, 4, 14) and for count1 table A.
const MpegHuffmanDecoder* GetMpegHuffmanDecoder(int tableSelect);
const MpegHuffmanDecoder* GetMpegCount1DecoderA();
