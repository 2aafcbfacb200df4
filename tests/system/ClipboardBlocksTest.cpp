// The bounds of what the Clipboard reads from other programs' blocks: a text without its
// terminator, and packed DIBs whose header asks for more than the block holds.
#include "system/ClipboardBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Table-driven checks of two bounds functions. ClipboardTextLength must stop at the first zero
// byte or at the given size: "ab\0" with size 2 has its terminator just outside and still gives 2.
// For packed DIBs, a DibCase describes a header and a byte count, MakeBlock turns it into memory,
// and CheckPackedDib must return a non-null header exactly when the case says so.
TEST(ClipboardText, EndsAtTheTerminatorOrTheBlock)
{
    struct Case {
        const char* bytes;
        size_t size;
        size_t length;
    } cases[] = {
        {"abc\0def", 8, 3}, {"abcd", 4, 4}, {"", 0, 0}, {"\0", 1, 0}, {"ab\0", 2, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipboardTextLength(c.bytes, c.size), c.length) << c.bytes << " " << c.size;
}

struct DibCase {
    const char* name;
    int32_t width, height;
    uint16_t bits;
    uint32_t compression, used;
    uint32_t size;  // bytes of the block
    bool inside;
};

std::vector<uint32_t> MakeBlock(const DibCase& c)
{
    // Words keep the header 4-byte aligned. The size is rounded up with a spare word, so 39 bytes
    // get 11 words.
    std::vector<uint32_t> block((c.size + 3) / 4 + 1, 0);
    BitmapInfoHeader h{};
    h.biSize = 40;
    h.biWidth = c.width;
    h.biHeight = c.height;
    h.biPlanes = 1;
    h.biBitCount = c.bits;
    h.biCompression = c.compression;
    h.biClrUsed = c.used;
    if (c.size >= 40)
        std::memcpy(block.data(), &h, sizeof h);
    return block;
}

// Colour tables take 4 bytes an entry: 256 entries are 1024 bytes, 16 used ones 64. Bit field
// masks take 12. In the "huge" case the rows need about 2^64 bytes, so 32-bit arithmetic would
// wrap.
TEST(ClipboardDib, HeaderTableAndRowsMustLieInsideTheBlock)
{
    // Rows are padded to 4 bytes: 100 pixels at 24 bits are 300 bytes a row, 3 at 8 bits are 4.
    const DibCase cases[] = {
        {"24-bit exact", 100, 100, 24, kBiRgb, 0, 40 + 300 * 100, true},
        {"24-bit header only", 100, 100, 24, kBiRgb, 0, 40, false},
        {"24-bit one byte short", 100, 100, 24, kBiRgb, 0, 40 + 300 * 100 - 1, false},
        {"top-down", 100, -100, 24, kBiRgb, 0, 40 + 300 * 100, true},
        {"8-bit full table", 3, 2, 8, kBiRgb, 0, 40 + 1024 + 8, true},
        {"8-bit table short", 3, 2, 8, kBiRgb, 0, 40 + 1024 + 7, false},
        {"8-bit used colours", 3, 2, 8, kBiRgb, 16, 40 + 64 + 8, true},
        {"1-bit", 9, 2, 1, kBiRgb, 0, 40 + 8 + 8, true},
        {"1-bit short", 9, 2, 1, kBiRgb, 0, 40 + 8 + 7, false},
        {"16-bit masks", 2, 2, 16, kBiBitfields, 0, 40 + 12 + 8, true},
        {"16-bit masks short", 2, 2, 16, kBiBitfields, 0, 40 + 11 + 8, false},
        {"24-bit masks", 2, 2, 24, kBiBitfields, 0, 40 + 12 + 16, false},
        {"compressed", 2, 2, 8, 1, 0, 4096, false},
        {"no header", 1, 1, 32, kBiRgb, 0, 39, false},
        {"zero width", 0, 1, 32, kBiRgb, 0, 4096, false},
        {"zero height", 1, 0, 32, kBiRgb, 0, 4096, false},
        {"lowest height", 1, INT32_MIN, 32, kBiRgb, 0, 4096, false},
        {"zero bits", 1, 1, 0, kBiRgb, 0, 4096, false},
        {"huge", INT32_MAX, INT32_MAX, 32, kBiRgb, 0, 4096, false},
    };
    for (const DibCase& c : cases) {
        std::vector<uint32_t> block = MakeBlock(c);
        // The bound is c.size, not the vector's larger size; otherwise the one-byte-short cases
        // would pass.
        const BitmapInfoHeader* header = CheckPackedDib(block.data(), c.size);
        EXPECT_EQ(header != nullptr, c.inside) << c.name;
    }
    std::vector<uint32_t> block = MakeBlock(cases[0]);
    reinterpret_cast<BitmapInfoHeader*>(block.data())->biSize = 124;  // a larger header kind
    // The size leaves room for 124 header bytes plus the rows, so the null result comes from the
    // header kind.
    EXPECT_EQ(CheckPackedDib(block.data(), 40 + 300 * 100 + 84), nullptr);
}

}  // namespace
