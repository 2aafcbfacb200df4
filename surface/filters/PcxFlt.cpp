// PCX reader.
#include "surface/filters/PcxFlt.h"

#include "core/InputStream.h"
#include "surface/filters/FilterBytes.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Decodes PCX pictures that are either 8-bit with a trailing 256-colour palette or 24-bit stored
// as three colour planes. ReadHeader checks the fixed-size header, derives the geometry, loads the
// palette and notes where the pixel data starts. ReadFrame seeks back to that point, expands one
// line at a time and passes it to EmitPixels with the caller's buffer. ReadHeader must therefore
// run first, on the same stream; until it accepts a format, dataPos_ stays at -1 and ReadFrame
// answers ImgNotReady.
constexpr uint32_t kHeaderSize = 128;
constexpr uint8_t kManufacturer = 10;
constexpr uint8_t kPaletteMarker = 12;

// One encoded line into line: a byte with both top bits set repeats the next byte (its low six
// bits) times, any other byte stands for itself. A run that would pass the line's end is cut.
bool DecodeLine(InputStream* s, uint8_t* line, int32_t length)
{
    for (int32_t x = 0; x < length;) {
        uint8_t b;
        if (s->ReadByte(&b) != StreamOk) return false;
        if ((b & 0xC0) != 0xC0) {
            line[x++] = b;
            continue;
        }
        uint8_t v;
        if (s->ReadByte(&v) != StreamOk) return false;
        // The bytes C5 07 stand for five sevens; with only two bytes left in the line the count
        // drops from 5 to 2, so memset stays inside the buffer. A single pixel of C0 or above has
        // to be coded as a run, such as C1 FF.
        int32_t n = b & 0x3F;
        if (n > length - x) n = length - x;
        std::memset(line + x, v, size_t(n));
        x += n;
    }
    return true;
}

} // namespace

CPcxFlt::CPcxFlt() : CImageFlt(3802, 3902, 3702) {}

CImageFlt* CPcxFlt::CreateInstance() const { return new (std::nothrow) CPcxFlt; }

uint32_t CPcxFlt::GetTag() const { return ImageTag("PCX "); }

bool CPcxFlt::Probe(InputStream*, uint32_t first4) { return (first4 & 0xFF) == kManufacturer; }

int32_t CPcxFlt::ReadHeader(InputStream* stream)
{
    dataPos_ = -1;
    const int64_t start = stream->Tell();
    uint8_t h[kHeaderSize];
    if (stream->ReadBlock(h, kHeaderSize) != StreamOk || h[0] != kManufacturer)
        return ImgUnknownFormat;
    // The corners are inclusive, so 0 and 319 give a width of 320. Crossed corners give zero or
    // less and are refused below.
    const int32_t width = int32_t(FltLe16(h + 8)) - FltLe16(h + 4) + 1;
    const int32_t height = int32_t(FltLe16(h + 10)) - FltLe16(h + 6) + 1;
    if (width < 1 || height < 1) return ImgUnknownFormat;
    width_ = width;
    height_ = height;
    encoded_ = h[2] != 0;
    bitsPerPlane_ = h[3];
    planes_ = h[65];
    bytesPerLine_ = FltLe16(h + 66);
    pitch_ = planes_ * bytesPerLine_;
    depth_ = bitsPerPlane_ * planes_;
    ComputeRowBytes();
    if (depth_ < 8) return ImgDepthTooLow;
    if (!(planes_ == 1 && depth_ == 8) && !(planes_ == 3 && depth_ == 24))
        return ImgUnsupportedVariant;
    dataPos_ = start + kHeaderSize;
    if (depth_ == 8) {
        if (!SetPaletteCount(256)) return ImgOutOfMemory;
        // The palette is the file's last 768 bytes behind a marker byte; a file without the
        // marker was cut short, its last bytes being pixel data.
        uint8_t rgb[1 + 768];
        // Keeps the palette block, taken from the end, from overlapping the header in a very short
        // file.
        if (stream->GetSize() < start + kHeaderSize + sizeof rgb) return ImgDataError;
        stream->Seek(-int32_t(sizeof rgb), 2);
        if (stream->ReadBlock(rgb, sizeof rgb) != StreamOk || rgb[0] != kPaletteMarker)
            return ImgDataError;
        for (int i = 0; i < 256; ++i)
            palette_->entries[i] = PaletteEntry{rgb[1 + 3 * i], rgb[2 + 3 * i], rgb[3 + 3 * i], 0};
    }
    return ImgOk;
}

int32_t CPcxFlt::ReadFrame(InputStream* stream, uint8_t* buffer, int32_t pitch, void*)
{
    if (dataPos_ < 0) return ImgNotReady;
    // A line shorter than the image would leave the row's end unread.
    if (bytesPerLine_ < width_) return ImgDataError;
    // Reading the palette left an 8-bit file's stream at its end, and an earlier frame read moves
    // it too.
    stream->Seek(int32_t(dataPos_), 0);
    const size_t lineSize = size_t(pitch_) + 16;
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[lineSize]);
    std::unique_ptr<uint8_t[]> row;
    // Each plane line holds at least width_ bytes, so lineSize also has room for width_ packed
    // three-byte pixels.
    if (planes_ == 3) row.reset(new (std::nothrow) uint8_t[lineSize]);
    if (!line || (planes_ == 3 && !row)) return ImgOutOfMemory;
    for (int32_t y = 0; y < height_; ++y, buffer += pitch) {
        std::memset(line.get(), 0, lineSize);
        if (encoded_) {
            // The length spans all planes of the line, so a run may cross from one colour into the
            // next.
            if (!DecodeLine(stream, line.get(), pitch_)) return ImgDataError;
        } else if (stream->ReadBlock(line.get(), uint32_t(pitch_)) != StreamOk) {
            return ImgDataError;
        }
        if (planes_ == 3) {
            const uint8_t* red = line.get();
            const uint8_t* green = red + bytesPerLine_;
            const uint8_t* blue = green + bytesPerLine_;
            uint8_t* p = row.get();
            for (int32_t x = 0; x < bytesPerLine_ && x < width_; ++x, p += 3) {
                p[0] = blue[x];
                p[1] = green[x];
                p[2] = red[x];
            }
            EmitPixels(buffer, row.get(), width_);
        } else {
            EmitPixels(buffer, line.get(), width_);
        }
    }
    return ImgOk;
}
