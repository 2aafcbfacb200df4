// A bitmap handle as a packed DIB, the form in which the Clipboard imports a CF_BITMAP.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

struct PackedDibBlock {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
};

// A 40-byte header of the bitmap's size and depth, room for 256 colours and the rows, filled
// by GetDIBits through a memory context compatible with the screen; empty when the bitmap
// cannot be read.
PackedDibBlock PackBitmap(HBITMAP bitmap);
