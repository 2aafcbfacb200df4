// Bounds checks of the clipboard blocks that other programs wrote.
#include "system/ClipboardBlocks.h"

#include <cstdint>
#include <cstring>

// Bounds what is read from a clipboard block by the block's size: the text scan stops at its end,
// and a DIB header is returned only if the header, table and rows fit.
size_t ClipboardTextLength(const void* block, size_t size)
{
    const void* end = std::memchr(block, 0, size);
    return end ? size_t(static_cast<const char*>(end) - static_cast<const char*>(block)) : size;
}

const BitmapInfoHeader* CheckPackedDib(const void* block, size_t size)
{
    if (size < sizeof(BitmapInfoHeader))
        return nullptr;
    const auto* header = static_cast<const BitmapInfoHeader*>(block);
    const uint32_t bits = header->biBitCount;
    if (header->biSize != sizeof(BitmapInfoHeader) || header->biWidth <= 0 || header->biHeight == 0 ||
        header->biHeight == INT32_MIN || bits == 0 || bits > 32)
        return nullptr;
    uint64_t table = 0;
    if (header->biCompression == kBiBitfields) {
        if (bits != 16 && bits != 32)
            return nullptr;
        table = 12;
    } else if (header->biCompression != kBiRgb) {
        return nullptr;
    } else if (bits <= 8) {
        // As the import reads it: the used count when it is below the full table.
        const uint32_t full = 1u << bits;
        const uint32_t used = header->biClrUsed;
        // For 8 bits the full table is 256 entries: a used count of 16 gives 64 bytes, while 0 or
        // 300 gives 1024.
        table = 4 * uint64_t(used != 0 && used < full ? used : full);
    }
    const uint64_t height = header->biHeight < 0 ? uint64_t(-int64_t{header->biHeight}) : uint64_t(header->biHeight);
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, hence 12 bytes.
    const uint64_t row = ((uint64_t(header->biWidth) * bits + 31) / 32) * 4;
    if (sizeof(BitmapInfoHeader) + table > size)
        return nullptr;
    const uint64_t rowsRoom = size - sizeof(BitmapInfoHeader) - table;
    // Dividing the room avoids a height times row product that could overflow. row is at least 4
    // here.
    return height <= rowsRoom / row ? header : nullptr;
}
