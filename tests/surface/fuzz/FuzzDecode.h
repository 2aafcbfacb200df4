// Shared body of the image decoder fuzz targets: the first byte chooses the output depth, the
// rest is the file, decoded through one filter at a bounded size.
#pragma once

#include "core/MemoryInputStream.h"
#include "surface/filters/ImageFlt.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// maxFrames: how many frames an animation is read for.
inline void FuzzDecode(CImageFlt& filter, const uint8_t* data, size_t size, int maxFrames = 1)
{
    if (size < 1) return;
    static const int32_t kDepths[] = {0, 8, 15, 16, 24, 32};
    const int32_t choice = kDepths[data[0] % 6];
    MemoryInputStream in;
    in.SetData(data + 1, uint32_t(size - 1));
    if (filter.ReadHeader(&in) != ImgOk || filter.GetDepth() < 8) {
        filter.EndRead(&in);
        return;
    }
    const int32_t w = filter.GetWidth(), h = filter.GetHeight();
    if (w < 1 || h < 1 || uint64_t(w) * uint64_t(h) > (uint64_t(1) << 20)) {
        filter.EndRead(&in);
        return;
    }
    const int32_t depth = choice ? choice : filter.GetDepth();
    LogPalette grey;
    for (int i = 0; i < 256; ++i) grey.entries[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    const LogPalette* palette = depth == 8 && filter.GetPalette() ? filter.GetPalette() : &grey;
    if (filter.SetOutputFormat(depth, palette) == ImgOk) {
        const int32_t pitch = w * ((depth + 1) / 8);
        std::vector<uint8_t> pixels(size_t(pitch) * size_t(h));
        for (int i = 0; i < maxFrames; ++i)
            if (filter.ReadFrame(&in, pixels.data(), pitch, nullptr) != ImgOk) break;
    }
    filter.EndRead(&in);
}
