// A bitmap handle as a packed DIB.
#include "system/win32/ClipboardBitmap.h"

#include "surface/DibHeader.h"

#include <cstring>
#include <new>

// Measures the bitmap, allocates one zeroed block for header, colours and rows, and has GetDIBits
// fill it; a failed step returns a block with no bytes and size 0.
PackedDibBlock PackBitmap(HBITMAP bitmap)
{
    PackedDibBlock block;
    BITMAP description{};
    if (!GetObjectA(bitmap, sizeof description, &description) || description.bmWidth <= 0 ||
        description.bmHeight <= 0)
        return block;
    const int bits = description.bmBitsPixel * description.bmPlanes;
    const size_t rows = size_t(GetDIBRowBytes(description.bmWidth, bits)) * size_t(description.bmHeight);
    // Room for 256 colours is counted at any depth, so a 24-bit bitmap leaves 1024 spare zero
    // bytes after its rows.
    const size_t size = 40 + 1024 + rows;
    block.bytes.reset(new (std::nothrow) uint8_t[size]);
    if (!block.bytes)
        return block;
    BitmapInfoHeader header{};
    header.biSize = 40;
    header.biWidth = description.bmWidth;
    header.biHeight = description.bmHeight;
    header.biPlanes = description.bmPlanes;
    header.biBitCount = description.bmBitsPixel;
    std::memset(block.bytes.get(), 0, size);
    std::memcpy(block.bytes.get(), &header, sizeof header);
    // The rows start right after the colours the depth needs: 4 << 8 is 1024 bytes at 8 bits, 4 <<
    // 1 is 8 at 1 bit, none above 8.
    uint8_t* pixels = block.bytes.get() + 40 + (bits <= 8 ? 4 << bits : 0);
    HDC dc = CreateCompatibleDC(nullptr);
    const int lines = dc ? GetDIBits(dc, bitmap, 0, UINT(description.bmHeight), pixels,
                                     reinterpret_cast<BITMAPINFO*>(block.bytes.get()), DIB_RGB_COLORS)
                         : 0;
    if (dc)
        DeleteDC(dc);
    if (lines == 0) {
        block.bytes.reset();
        return block;
    }
    block.size = size;
    return block;
}
