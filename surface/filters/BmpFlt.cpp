// Windows bitmap reader and writer.
#include "surface/filters/BmpFlt.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "surface/filters/FilterBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Turns Windows bitmaps into rows of the caller's pixel layout, and writes images back as
// uncompressed bitmaps stored bottom up. ReadHeader has to succeed first: it settles size, depth,
// palette, compression and pixel position in members that ReadFrame depends on. ReadFrame seeks to
// the pixels, then walks rows of fixed length or hands over to ReadRleRows; both paths pass
// decoded rows to EmitRow, which converts or copies them. WriteImage uses none of those members
// and works from its arguments.
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;

} // namespace

CBmpFlt::CBmpFlt() : CImageFlt(3801, 3901, 3701) {}

CImageFlt* CBmpFlt::CreateInstance() const { return new (std::nothrow) CBmpFlt; }

uint32_t CBmpFlt::GetTag() const { return ImageTag("BMP "); }

bool CBmpFlt::Probe(InputStream* stream, uint32_t first4)
{
    if ((first4 & 0xFFFF) == 0x4D42) {  // "BM"
        // Eighteen bytes reach past the 14-byte file header to the size field that opens the
        // bitmap header, and that size tells the two accepted header kinds apart.
        uint8_t start[18];
        if (stream->ReadBlock(start, sizeof start) != 0) return false;
        uint32_t size = FltLe32(start + 14);
        return size == kCoreHeaderSize || size == kInfoHeaderSize;
    }
    // Without a file header the stream begins with the bitmap header itself, so the first four
    // bytes are already its size.
    return first4 == kCoreHeaderSize || first4 == kInfoHeaderSize;
}

// Fills the members ReadFrame works from. pixelPos_ is set to -1 first and gets its value only at
// the very end, so after a failed header ReadFrame answers ImgNotReady instead of using
// half-filled state.
int32_t CBmpFlt::ReadHeader(InputStream* stream)
{
    pixelPos_ = -1;
    compression_ = 0;
    // The file header's pixel offset counts from here, not from the beginning of the stream, so a
    // bitmap embedded further on in a stream resolves correctly.
    const int64_t start = stream->Tell();
    uint8_t b[36];
    if (stream->ReadBlock(b, 4) != 0) return ImgUnknownFormat;
    uint32_t headerSize = FltLe32(b);
    bool hasFileHeader = false;
    uint32_t dataOffset = 0;
    if (b[0] == 'B' && b[1] == 'M') {
        // Four bytes are already consumed, so b now holds file bytes 4 to 17: the pixel offset at
        // file byte 10 is b + 6, and the header size at file byte 14 is b + 10.
        if (stream->ReadBlock(b, 14) != 0) return ImgUnknownFormat;
        dataOffset = FltLe32(b + 6);
        headerSize = FltLe32(b + 10);
        hasFileHeader = true;
    }

    int32_t width, height;
    uint32_t planes, bitCount, coloursUsed = 0;
    if (headerSize == kCoreHeaderSize) {
        if (stream->ReadBlock(b, 8) != 0) return ImgUnknownFormat;
        width = FltLe16(b);
        height = FltLe16(b + 2);
        planes = FltLe16(b + 4);
        bitCount = FltLe16(b + 6);
    } else if (headerSize == kInfoHeaderSize) {
        // The size field is already read, so these are the remaining 36 of 40 bytes and each
        // offset into b is 4 less than its offset in the header.
        if (stream->ReadBlock(b, 36) != 0) return ImgUnknownFormat;
        width = int32_t(FltLe32(b));
        height = int32_t(FltLe32(b + 4));
        planes = FltLe16(b + 8);
        bitCount = FltLe16(b + 10);
        compression_ = FltLe32(b + 12);
        coloursUsed = FltLe32(b + 28);
    } else {
        return ImgUnknownFormat;
    }
    if (planes != 1) return ImgUnsupportedVariant;
    if (bitCount < 8) return ImgDepthTooLow;
    // Depths the pixel layouts cannot hold, and compressions other than run-length and bit
    // fields, are variants this filter does not read.
    if ((bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) || compression_ > 3)
        return ImgUnsupportedVariant;
    // Rows are padded to a multiple of four bytes. Width 5 at 24 bits gives (120 + 31) / 8 = 18,
    // rounded down to 16, which holds the 15 bytes of pixels. The 64-bit arithmetic keeps a huge
    // width from wrapping before the range check.
    const int64_t pitch = (int64_t(width) * bitCount + 31) / 8 & ~int64_t(3);
    // INT32_MIN is refused because the negation of a top-down height would overflow on it.
    if (width < 0 || height == INT32_MIN || pitch > 0x7FFFFFFF) return ImgUnknownFormat;
    // A negative height stores the rows top down, which the run-length encodings do not allow.
    topDown_ = height < 0;
    if (topDown_ && (compression_ == 1 || compression_ == 2)) return ImgUnsupportedVariant;
    width_ = width;
    height_ = topDown_ ? -height : height;
    depth_ = int32_t(bitCount);
    pitch_ = int32_t(pitch);

    // Whether the file header's pixel offset lies inside the file and not before pos.
    const auto offsetFrom = [&](int64_t pos) {
        return hasFileHeader && int64_t(dataOffset) >= pos - start &&
               start + int64_t(dataOffset) < stream->GetSize();
    };
    if (depth_ == 8) {
        if (!SetPaletteCount(256)) return ImgOutOfMemory;
        PaletteEntry* entries = palette_->entries;
        if (headerSize == kCoreHeaderSize) {
            // The entries between the header and the pixels, up to 256; entries the file does
            // not hold stay black.
            const int64_t here = stream->Tell();
            // The short header has no colour count, so it follows from the gap before the pixels:
            // with the header ending at byte 26 and pixels at byte 74, 48 / 3 = 16 entries.
            // Without a usable offset, 256 are assumed.
            const int64_t count =
                offsetFrom(here) ? std::min<int64_t>(256, (start + dataOffset - here) / 3) : 256;
            uint8_t raw[256 * 3];
            if (stream->ReadBlock(raw, uint32_t(count * 3)) != 0) return ImgUnknownFormat;
            for (int i = 0; i < count; ++i)
                entries[i] = PaletteEntry{raw[3 * i + 2], raw[3 * i + 1], raw[3 * i], 0};
        } else {
            // The count is bounded by the 256 entries of the palette and by the bytes the
            // file holds; entries past 256 are passed over, as the pixels follow them.
            const int64_t listed = coloursUsed ? coloursUsed : 256;
            const int64_t available = std::max<int64_t>(0, stream->GetSize() - stream->Tell());
            const int64_t count = std::min<int64_t>({listed, 256, available / 4});
            uint8_t raw[256 * 4];
            if (stream->ReadBlock(raw, uint32_t(count * 4)) != 0) return ImgUnknownFormat;
            for (int i = 0; i < count; ++i)
                entries[i] = PaletteEntry{raw[4 * i + 2], raw[4 * i + 1], raw[4 * i], 0};
            // Moves past listed entries the palette has no room for, but not past the end of the
            // file. With 300 listed and enough data, 256 are read and 44 * 4 = 176 bytes are
            // skipped.
            const int64_t skip = std::min((listed - count) * 4, available - count * 4);
            if (skip > 0) stream->Seek(int32_t(skip), 1);
        }
    } else if (compression_ == 3) {
        // With bit fields, three colour masks follow the header. Only 5-6-5, 5-5-5 and 8-8-8 in 32
        // bits are accepted; 5-5-5 is told apart from 5-6-5 by setting depth_ to 15.
        if (stream->ReadBlock(b, 12) != 0) return ImgUnknownFormat;
        const uint32_t red = FltLe32(b), green = FltLe32(b + 4), blue = FltLe32(b + 8);
        if (depth_ == 16 && red == 0xF800 && green == 0x07E0 && blue == 0x001F) {
        } else if (depth_ == 16 && red == 0x7C00 && green == 0x03E0 && blue == 0x001F) {
            depth_ = 15;
        } else if (!(depth_ == 32 && red == 0x00FF0000 && green == 0x0000FF00 &&
                     blue == 0x000000FF)) {
            return ImgUnsupportedVariant;
        }
    } else if (depth_ == 16) {
        // Uncompressed 16-bit bitmaps carry 5 bits per colour. pitch_ was computed from the stored
        // 16 bits and stays valid, as a pixel still takes two bytes.
        depth_ = 15;
    }
    ComputeRowBytes();

    // The pixels follow the header and palette, unless the file header places them further on
    // inside the file.
    pixelPos_ = stream->Tell();
    // The offset may only move the position forward; one that points into the header or palette,
    // or beyond the file, is ignored.
    if (offsetFrom(pixelPos_)) pixelPos_ = start + dataOffset;
    return ImgOk;
}

// Hands one decoded row to the caller's buffer. The plain copy takes rowBytes_ rather than pitch_,
// the stored row length.
void CBmpFlt::EmitRow(uint8_t* dst, const uint8_t* line)
{
    if (NeedsConversion())
        ConvertRow(dst, line, width_);
    else
        std::memcpy(dst, line, size_t(rowBytes_));
}

int32_t CBmpFlt::ReadFrame(InputStream* stream, uint8_t* buffer, int32_t pitch, void*)
{
    if (pixelPos_ < 0) return ImgNotReady;
    if (height_ <= 0) return ImgOk;
    if (compression_ == 2) return ImgDepthTooLow;
    stream->Seek(int32_t(pixelPos_), 0);
    // At least one full row must be present before a buffer of pitch_ bytes is allocated.
    // Run-length data is exempt, since a coded row can be much shorter than pitch_.
    if ((compression_ == 0 || compression_ == 3) && pitch_ > stream->GetSize() - pixelPos_)
        return ImgDataError;
    // ReadRleRows clears pitch_ + 16 bytes of this buffer, so the two sizes have to change
    // together.
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[size_t(pitch_) + 16]);
    if (!line) return ImgOutOfMemory;
    // Rows are stored bottom-up unless the header says otherwise: the first row of the file
    // is then the caller's last row.
    uint8_t* out = topDown_ ? buffer : buffer + intptr_t(height_ - 1) * pitch;
    const int32_t step = topDown_ ? pitch : -pitch;
    if (compression_ == 1)
        return ReadRleRows(stream, line.get(), out, step, width_ * GetOutputBytesPerPixel());
    for (int32_t y = 0; y < height_; ++y, out += step) {
        if (stream->ReadBlock(line.get(), uint32_t(pitch_)) != 0) return ImgDataError;
        EmitRow(out, line.get());
    }
    return ImgOk;
}

// Decodes 8-bit run-length data one row at a time into line, which is cleared first so that pixels
// the data doesn't mention get index 0. A row ends only at an escape code, not when it is full.
int32_t CBmpFlt::ReadRleRows(InputStream* stream, uint8_t* line, uint8_t* out, int32_t outStep,
                             int32_t outRowBytes)
{
    const int32_t lineLength = width_;
    int32_t startColumn = 0;
    for (int32_t y = 0; y < height_; ++y, out += outStep) {
        std::memset(line, 0, size_t(pitch_) + 16);
        int32_t x = startColumn;
        startColumn = 0;
        bool lineDone = false, bitmapDone = false;
        int32_t skipRows = 0;
        while (!lineDone) {
            uint8_t pair[2];
            if (stream->ReadBlock(pair, 2) != 0) return ImgDataError;
            // A nonzero first byte repeats the second: 5, 7 gives five pixels of value 7. Pixels
            // beyond the width are dropped, though x still counts them, so an overlong run can't
            // write outside line.
            if (pair[0] > 0) {
                for (int i = 0; i < pair[0]; ++i, ++x)
                    if (x < lineLength) line[x] = pair[1];
                continue;
            }
            switch (pair[1]) {
            case 0: lineDone = true; break;
            // End of bitmap: the current row is still emitted, then decoding stops and the rows
            // not yet reached keep what the caller's buffer held.
            case 1: lineDone = bitmapDone = true; break;
            case 2: {
                uint8_t delta[2];
                if (stream->ReadBlock(delta, 2) != 0) return ImgDataError;
                if (delta[1] == 0) {
                    x += delta[0];
                } else {
                    skipRows = delta[1];
                    startColumn = delta[0];
                    lineDone = true;
                }
                break;
            }
            default: {
                // Values 3 to 255 announce that many literal pixels, padded to an even byte count:
                // 5 pixels occupy 6 bytes. The largest case, 255 plus one pad byte, exactly fills
                // run.
                const int n = pair[1];
                uint8_t run[256];
                if (stream->ReadBlock(run, uint32_t(n + (n & 1))) != 0) return ImgDataError;
                for (int i = 0; i < n; ++i, ++x)
                    if (x < lineLength) line[x] = run[i];
                break;
            }
            }
        }
        EmitRow(out, line);
        if (bitmapDone) return ImgOk;
        for (; skipRows > 0 && y + 1 < height_; --skipRows, ++y) {
            out += outStep;
            std::memset(out, 0, size_t(outRowBytes));
        }
    }
    return ImgOk;
}

int32_t CBmpFlt::WriteImage(OutputStream* stream, const uint8_t* pixels, int32_t width,
                            int32_t height, int32_t depth, int32_t pitch,
                            const LogPalette* palette, void*)
{
    if (!DepthMaskBit(depth)) return ImgDepthNotWritable;
    // Depth 15 is stored as 16 bits without masks, which readers take as 5-5-5; depth 16 needs the
    // bit field form with explicit 5-6-5 masks.
    const uint32_t bits = depth == 15 ? 16 : uint32_t(depth);
    const uint64_t rowSize = (uint64_t(bits) * uint32_t(width) + 31) / 32 * 4;
    const uint32_t paletteBytes = bits <= 8 ? 4u << bits : 0;
    const uint32_t maskBytes = depth == 16 ? 12 : 0;
    // For 8 bits this is 14 + 40 + 1024 = 1078, for depth 16 it is 14 + 40 + 12 = 66. Palette and
    // masks never occur together.
    const uint32_t offset = kFileHeaderSize + kInfoHeaderSize + paletteBytes + maskBytes;
    const uint64_t imageSize = rowSize * uint32_t(height);
    // The sizes above were computed from unchecked values, so nothing is written before this test.
    // The file size has to fit its 32-bit header field.
    if (width < 1 || height < 1 || offset + imageSize > 0xFFFFFFFFu) return ImgBadArgument;
    // A full table of 1 << bits entries is written below, so a shorter palette would be read past
    // its end.
    if (bits <= 8 && (!palette || palette->count < (1u << bits))) return ImgPaletteTooSmall;

    // The last 12 bytes are room for the masks. They are written on their own after the 54 header
    // bytes.
    uint8_t header[kFileHeaderSize + kInfoHeaderSize + 12] = {};
    header[0] = 'B';
    header[1] = 'M';
    FltPutLe32(header + 2, uint32_t(offset + imageSize));
    FltPutLe32(header + 10, offset);
    uint8_t* info = header + kFileHeaderSize;
    FltPutLe32(info, kInfoHeaderSize);
    FltPutLe32(info + 4, uint32_t(width));
    FltPutLe32(info + 8, uint32_t(height));
    FltPutLe16(info + 12, 1);
    FltPutLe16(info + 14, bits);
    FltPutLe32(info + 16, depth == 16 ? 3 : 0);
    FltPutLe32(info + 20, uint32_t(imageSize));
    if (depth == 16) {
        FltPutLe32(info + 40, 0xF800);
        FltPutLe32(info + 44, 0x07E0);
        FltPutLe32(info + 48, 0x001F);
    }
    if (stream->Write(header, kFileHeaderSize + kInfoHeaderSize) != 0) return ImgWriteError;
    if (bits <= 8) {
        uint8_t quads[256 * 4];
        const uint32_t n = 1u << bits;
        for (uint32_t i = 0; i < n; ++i) {
            const PaletteEntry& e = palette->entries[i];
            quads[4 * i] = e.blue;
            quads[4 * i + 1] = e.green;
            quads[4 * i + 2] = e.red;
            quads[4 * i + 3] = 0;
        }
        if (stream->Write(quads, paletteBytes) != 0) return ImgWriteError;
    }
    if (maskBytes && stream->Write(info + 40, maskBytes) != 0) return ImgWriteError;

    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowSize]);
    if (!row) return ImgOutOfMemory;
    const uint64_t absPitch = pitch < 0 ? uint64_t(-int64_t(pitch)) : uint64_t(pitch);
    const size_t copy = size_t(std::min(rowSize, absPitch));
    // The loop overwrites only the first copy bytes, so clearing the tail once is enough. An 8-bit
    // row of width 5 and pitch 5 has rowSize 8, leaving three zero bytes of padding.
    std::memset(row.get() + copy, 0, size_t(rowSize - copy));
    // Starts at the image's last row and walks back, because a positive height in the header means
    // bottom-up storage. The signed pitch makes this work for negative pitches too.
    const uint8_t* src = pixels + intptr_t(height - 1) * pitch;
    for (int32_t y = 0; y < height; ++y, src -= pitch) {
        std::memcpy(row.get(), src, copy);
        if (stream->Write(row.get(), uint32_t(rowSize)) != 0) return ImgWriteError;
    }
    return ImgOk;
}
