// Test aid: FLI and FLC files built byte by byte, chunk by chunk.
#pragma once

#include "tests/surface/ImageTestUtil.h"

#include <cstdint>
#include <vector>

// The frame size the builders take when none is given.
constexpr int32_t kFliWidth = 8, kFliHeight = 4;

// A subchunk of a frame: size, type, data.
inline Bytes Sub(uint16_t type, const Bytes& data)
{
    Bytes b;
    PutLe32(b, uint32_t(data.size() + 6));
    PutLe16(b, type);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

inline Bytes FrameChunk(const std::vector<Bytes>& subs)
{
    Bytes body;
    PutLe16(body, uint32_t(subs.size()));
    body.insert(body.end(), 8, 0);
    for (const Bytes& s : subs) body.insert(body.end(), s.begin(), s.end());
    Bytes b;
    PutLe32(b, uint32_t(body.size() + 6));
    PutLe16(b, 0xF1FA);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The 128-byte header (magic 0xAF11 FLI, 0xAF12 FLC) and the frame chunks.
inline Bytes Fli(uint16_t magic, uint16_t frames, uint32_t speed, const std::vector<Bytes>& chunks,
                 uint16_t depth = 8, uint16_t width = kFliWidth, uint16_t height = kFliHeight)
{
    Bytes b;
    PutLe32(b, 0);
    PutLe16(b, magic);
    PutLe16(b, frames);
    PutLe16(b, width);
    PutLe16(b, height);
    PutLe16(b, depth);
    PutLe16(b, 0);
    PutLe32(b, speed);
    b.resize(128, 0);
    for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
    return b;
}

// An FLC of frames of the default size shown 100 ms each, frame i all of colour colors[i]
// (0xRRGGBB, at most 255 frames): one palette chunk, then a byte run per row.
inline Bytes SolidFlc(const std::vector<uint32_t>& colors)
{
    Bytes palette;
    PutLe16(palette, 1);
    palette.push_back(1);
    palette.push_back(uint8_t(colors.size()));
    for (uint32_t color : colors)
        palette.insert(palette.end(), {uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)});
    std::vector<Bytes> chunks;
    for (size_t i = 0; i < colors.size(); ++i) {
        Bytes rows;
        for (int y = 0; y < kFliHeight; ++y)
            rows.insert(rows.end(), {1, uint8_t(kFliWidth), uint8_t(i + 1)});
        chunks.push_back(i ? FrameChunk({Sub(15, rows)}) : FrameChunk({Sub(4, palette), Sub(15, rows)}));
    }
    return Fli(0xAF12, uint16_t(colors.size()), 100, chunks);
}
