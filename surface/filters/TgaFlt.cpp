// TGA reader.
#include "surface/filters/TgaFlt.h"

#include "core/InputStream.h"
#include "surface/filters/FilterBytes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Decodes a TGA image in two stages that share header_ and pixelPos_. ReadHeader takes the 18
// header bytes, derives size, depth and bytes per pixel, loads the palette and notes where the
// pixels start; ReadFrame seeks back to that position, so it needs a successful ReadHeader first.
// A row comes out of ReadRow with its run-length packets unpacked, is mirrored or widened from
// grey to 24 bits where needed, and goes to EmitPixels at its place in the buffer. Probe and
// ReadHeader apply the same test, Plausible, to the header.
constexpr uint32_t kHeaderSize = 18;

bool ColourMapped(uint8_t type) { return type == 1 || type == 9; }
bool TrueColour(uint8_t type) { return type == 2 || type == 10; }
bool Grey(uint8_t type) { return type == 3 || type == 11; }

// The checks that the probe and the header share: known type, a size, a colour map that fits
// 256 entries, a pixel depth the type allows.
bool Plausible(const uint8_t* h)
{
    const uint8_t type = h[2];
    if (FltLe16(h + 12) == 0 || FltLe16(h + 14) == 0) return false;
    // ReadColourMap stores at entries[first + i] without a test of its own, so the sum is limited
    // here: 16 + 240 passes, 17 + 240 does not.
    if (ColourMapped(type)) return h[1] == 1 && FltLe16(h + 3) + FltLe16(h + 5) <= 256;
    if (TrueColour(type)) return h[16] == 15 || h[16] == 16 || h[16] == 24 || h[16] == 32;
    if (Grey(type)) return h[16] == 8;
    return false;
}

// Reverses the order of the row's pixels of bpp bytes each.
void MirrorRow(uint8_t* row, int32_t width, int32_t bpp)
{
    // Holds one pixel, so bpp may be 4 at most. The loop stops where the pointers meet, which
    // leaves the middle pixel of an odd width in place.
    uint8_t t[4];
    for (uint8_t *l = row, *r = row + intptr_t(width - 1) * bpp; l < r; l += bpp, r -= bpp) {
        std::memcpy(t, l, size_t(bpp));
        std::memcpy(l, r, size_t(bpp));
        std::memcpy(r, t, size_t(bpp));
    }
}

} // namespace

CTgaFlt::CTgaFlt() : CImageFlt(3804, 3904, 3704) {}

CImageFlt* CTgaFlt::CreateInstance() const { return new (std::nothrow) CTgaFlt; }

uint32_t CTgaFlt::GetTag() const { return ImageTag("TGA "); }

bool CTgaFlt::Probe(InputStream* stream, uint32_t first4)
{
    // The type is the third header byte, and first4 is taken with the first byte lowest:
    // 0x00020000 gives type 2. Other types are turned away before the stream is read.
    const uint8_t type = uint8_t(first4 >> 16);
    if (!ColourMapped(type) && !TrueColour(type) && !Grey(type)) return false;
    uint8_t h[kHeaderSize];
    return stream->ReadBlock(h, kHeaderSize) == StreamOk && Plausible(h);
}

int32_t CTgaFlt::ReadHeader(InputStream* stream)
{
    uint8_t* h = header_;
    fileBytesPerPixel_ = 0;
    // Reset before anything can fail, so that after a bad header ReadFrame answers ImgNotReady
    // instead of decoding at an older position.
    pixelPos_ = -1;
    if (stream->ReadBlock(h, kHeaderSize) != StreamOk) return ImgUnknownFormat;
    width_ = FltLe16(h + 12);
    height_ = FltLe16(h + 14);
    if (!Plausible(h)) return ImgUnknownFormat;
    if (h[0] && uint32_t(h[0]) > StreamBytesLeft(stream)) return ImgUnknownFormat;
    stream->Seek(h[0], 1);
    const uint8_t type = h[2];
    // A run-length type is its plain type plus 8 (1 and 9, 2 and 10, 3 and 11). Plausible let no
    // other type through, so one comparison is enough.
    rle_ = type >= 9;
    alpha_ = false;
    if (ColourMapped(type)) {
        depth_ = 8;
        fileBytesPerPixel_ = 1;
    } else if (TrueColour(type)) {
        // 16-bit pixels hold 5-bit blue, green and red under an attribute bit: the 15-bit layout.
        depth_ = h[16] == 16 ? 15 : h[16];
        // Adding 1 brings 15 up to whole bytes: 15 gives 2, 24 gives 3 and 32 gives 4.
        fileBytesPerPixel_ = (depth_ + 1) / 8;
        alpha_ = depth_ == 32 && (h[17] & 0x0F) == 8;
    } else {
        depth_ = 24;
        fileBytesPerPixel_ = 1;
    }
    ComputeRowBytes();
    pitch_ = rowBytes_;
    const int32_t result = ReadColourMap(stream);
    if (result == ImgOk) pixelPos_ = stream->Tell();
    return result;
}

int32_t CTgaFlt::ReadColourMap(InputStream* stream)
{
    const uint8_t* h = header_;
    const uint8_t type = h[2];
    if (h[1] == 0) return ImgOk;
    const int32_t entryBytes = (h[7] + 1) / 8;
    if (entryBytes < 1 || entryBytes > 4) return ImgUnknownFormat;
    const uint32_t first = FltLe16(h + 3), length = FltLe16(h + 5);
    // A true-colour or grey image may carry a map too. It is stepped over, so that the Tell in
    // ReadHeader lands on the pixels.
    if (!ColourMapped(type)) {
        const uint32_t skip = length * uint32_t(entryBytes);
        if (skip > StreamBytesLeft(stream)) return ImgUnknownFormat;
        stream->Seek(int32_t(skip), 1);
        return ImgOk;
    }
    if (!SetPaletteCount(256)) return ImgOutOfMemory;
    uint8_t e[4];
    for (uint32_t i = 0; i < length; ++i) {
        if (stream->ReadBlock(e, uint32_t(entryBytes)) != StreamOk) return ImgUnknownFormat;
        PaletteEntry& p = palette_->entries[first + i];
        switch (entryBytes) {
        case 1: p = PaletteEntry{e[0], e[0], e[0], 0}; break;
        case 2: {
            const uint32_t w = FltLe16(e);
            // Five bits per channel, moved to the top of a byte: 0x7C00 gives red 31 << 3 = 248
            // with green and blue 0.
            p = PaletteEntry{uint8_t(((w >> 10) & 0x1F) << 3), uint8_t(((w >> 5) & 0x1F) << 3),
                             uint8_t((w & 0x1F) << 3), 0};
            break;
        }
        default: p = PaletteEntry{e[2], e[1], e[0], 0}; break;
        }
    }
    return ImgOk;
}

bool CTgaFlt::ReadRow(InputStream* stream, uint8_t* row)
{
    const int32_t bpp = fileBytesPerPixel_;
    if (!rle_) return stream->ReadBlock(row, uint32_t(width_ * bpp)) == StreamOk;
    for (int32_t x = 0; x < width_;) {
        if (packetLeft_ == 0) {
            uint8_t b;
            if (stream->ReadByte(&b) != StreamOk) return false;
            packetLeft_ = (b & 0x7F) + 1;
            packetIsRun_ = (b & 0x80) != 0;
            if (packetIsRun_ && stream->ReadBlock(runValue_, uint32_t(bpp)) != StreamOk)
                return false;
        }
        // A packet may reach past the end of the row. With width_ 10, x 8 and packetLeft_ 5, n is
        // 2, and the other 3 pixels open the next row.
        const int32_t n = std::min(packetLeft_, width_ - x);
        uint8_t* p = row + x * bpp;
        if (packetIsRun_) {
            for (int32_t i = 0; i < n; ++i) std::memcpy(p + i * bpp, runValue_, size_t(bpp));
        } else if (stream->ReadBlock(p, uint32_t(n * bpp)) != StreamOk) {
            return false;
        }
        packetLeft_ -= n;
        x += n;
    }
    return true;
}

int32_t CTgaFlt::ReadFrame(InputStream* stream, uint8_t* buffer, int32_t pitch, void* extra)
{
    if (pixelPos_ < 0) return ImgNotReady;
    stream->Seek(int32_t(pixelPos_), 0);
    const bool grey = Grey(header_[2]);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[size_t(pitch_) + 16]);
    std::unique_ptr<uint8_t[]> expanded;
    if (grey) expanded.reset(new (std::nothrow) uint8_t[size_t(pitch_) + 16]);
    if (!row || (grey && !expanded)) return ImgOutOfMemory;
    // Without this reset, the rest of a packet from an earlier read that broke off would spill
    // into the first row.
    packetLeft_ = 0;
    packetIsRun_ = false;
    uint8_t* mask = alpha_ ? static_cast<uint8_t*>(extra) : nullptr;
    // Unless the file says otherwise, its first row is the bottom one and each row runs from
    // left to right.
    const bool topDown = (header_[17] & 0x20) != 0;
    const bool rightToLeft = (header_[17] & 0x10) != 0;
    for (int32_t y = 0; y < height_; ++y) {
        const int32_t outRow = topDown ? y : height_ - 1 - y;
        if (!ReadRow(stream, row.get())) return ImgDataError;
        if (rightToLeft) MirrorRow(row.get(), width_, fileBytesPerPixel_);
        const uint8_t* pixels = row.get();
        if (grey) {
            for (int32_t x = 0; x < width_; ++x)
                std::memset(expanded.get() + 3 * x, row[size_t(x)], 3);
            pixels = expanded.get();
        }
        if (mask) {
            // The mask has width_ bytes a row, whatever the pitch of buffer, and is indexed by the
            // output row so that it lines up with the picture.
            uint8_t* m = mask + intptr_t(outRow) * width_;
            for (int32_t x = 0; x < width_; ++x) m[x] = pixels[4 * x + 3];
        }
        EmitPixels(buffer + intptr_t(outRow) * pitch, pixels, width_);
    }
    return ImgOk;
}
