// Icon fitting, proportional stretch sizes and icon masks.
#include "surface/SurfaceIcon.h"

#include "surface/DibHeader.h"

#include <algorithm>
#include <cstring>

// Fits icons centred into a box, scales sizes with their proportions kept, and turns the pixels of
// one colour in a bottom-up 24-bit image into set bits of a top-down mask.
SurfaceRect FitIconRect(int w, int h, int W, int H)
{
    int fw = w, fh = h;
    if (w > W || h > H) {
        // The tighter axis decides: 64 by 32 into 32 by 32 compares 512 with 256, giving 32 by 16.
        if ((int64_t{w} * 256) / W <= (int64_t{h} * 256) / H) {
            fw = static_cast<int>(int64_t{w} * H / h);
            fh = H;
        } else {
            fw = W;
            fh = static_cast<int>(int64_t{h} * W / w);
        }
        // A very thin icon could round down to 0.
        fw = std::max(fw, 1);
        fh = std::max(fh, 1);
    }
    const int x = (W - fw) / 2, y = (H - fh) / 2;
    return SurfaceRect{x, y, x + fw, y + fh};
}

void KeepAspectSize(int sw, int sh, int dw, int dh, int* outW, int* outH)
{
    const double s = std::min(static_cast<double>(dw) / sw, static_cast<double>(dh) / sh);
    *outW = static_cast<int>(sw * s);
    *outH = static_cast<int>(sh * s);
}

void BuildIconMask(const uint8_t* dibRows, int width, int height, uint32_t transparent,
                   uint8_t* mask)
{
    const int rowBytes = GetDIBRowBytes(width, 24);
    const int maskRow = IconMaskRowBytes(width);
    std::memset(mask, 0, static_cast<size_t>(maskRow) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = dibRows + static_cast<size_t>(height - 1 - y) * rowBytes;
        uint8_t* m = mask + static_cast<size_t>(y) * maskRow;
        for (int x = 0; x < width; ++x, p += 3) {
            const uint32_t c = MakeColor(p[2], p[1], p[0]);
            // The leftmost pixel is the highest bit: x 10 sets 0x20 in byte 1.
            if (c == transparent) m[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
    }
}
