// PNG and MNG reading and PNG writing through libpng. The MNG signature and the MHDR and
// nEED chunks ahead of the embedded image are read here; the PNG datastream goes to libpng.
#include "surface/filters/PngFlt.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>

namespace {

// Turns PNG streams, and MNG streams wrapping a single embedded image, into 8-, 24- or 32-bit
// pixels, and writes 8- and 24-bit pictures as PNG. ReadHeader consumes the signature and any MNG
// chunks, lets libpng parse the image header and sets up the pixel transformations. The libpng
// structures it leaves in png_, info_ and endInfo_ carry that state to ReadFrame, which decodes
// the pixels and frees them. Errors inside libpng or the stream callbacks are thrown as
// CPngException and become ImgDataError in the method that called the library.
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
const uint8_t kMngSignature[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

inline uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// libpng requires its error handler not to return. Throwing takes the place of its usual longjmp
// and unwinds to the try block around the library calls, so destructors of locals there still run.
[[noreturn]] void ThrowPngError(png_structp, png_const_charp) { throw new CPngFlt::CPngException; }

void IgnoreWarning(png_structp, png_const_charp) {}

// libpng has no short-read result, so a read that fails has to leave through png_error.
void ReadFromStream(png_structp png, png_bytep data, size_t length)
{
    auto* stream = static_cast<InputStream*>(png_get_io_ptr(png));
    if (stream->ReadBlock(data, uint32_t(length)) != 0) png_error(png, "Read Error");
}

void WriteToStream(png_structp png, png_bytep data, size_t length)
{
    auto* stream = static_cast<OutputStream*>(png_get_io_ptr(png));
    if (stream->Write(data, uint32_t(length)) != 0) png_error(png, "Write Error");
}

void FlushStream(png_structp png)
{
    auto* stream = static_cast<OutputStream*>(png_get_io_ptr(png));
    if (stream->Flush() != 0) png_error(png, "Write Error");
}

// Reads one chunk's data and CRC after its length and name, checking the CRC.
void ReadCheckedChunk(png_structp png, InputStream* stream, const uint8_t* name, uint8_t* data,
                      uint32_t length)
{
    uint8_t crc[4];
    if (stream->ReadBlock(data, length) != 0 || stream->ReadBlock(crc, 4) != 0)
        png_error(png, "Read Error");
    // A chunk's CRC covers its name and data but not its length, hence the two steps with the
    // running sum carried over.
    uLong sum = crc32(0, name, 4);
    sum = crc32(sum, data, length);
    if (sum != Be32(crc)) png_error(png, "CRC error");
}

// Reads the MHDR and nEED chunks that may stand ahead of the image's IHDR and leaves the
// stream at the first other chunk.
void ReadMngChunks(png_structp png, InputStream* stream)
{
    // A plain PNG comes through here as well: its first chunk is IHDR, so the loop ends on the
    // first pass with nothing consumed.
    for (;;) {
        uint8_t head[8];
        if (stream->ReadBlock(head, 8) != 0) png_error(png, "Read Error");
        const uint32_t length = Be32(head);
        const uint8_t* name = head + 4;
        if (std::memcmp(name, "MHDR", 4) == 0) {
            // The length is checked before the read because the data goes into an array of exactly
            // this size.
            if (length != 28) png_error(png, "Invalid MHDR chunk");
            uint8_t data[28];
            ReadCheckedChunk(png, stream, name, data, 28);
            // The frame size is only checked for range; the picture's dimensions come from IHDR
            // later.
            const uint32_t frameWidth = Be32(data), frameHeight = Be32(data + 4);
            if (frameWidth == 0 || frameHeight == 0 || frameWidth >= 0x80000000u ||
                frameHeight >= 0x80000000u)
                png_error(png, "Invalid image size in IHDR");
        } else if (std::memcmp(name, "nEED", 4) == 0) {
            if (length != 8) png_error(png, "Invalid nEED chunk");
            uint8_t data[8];
            ReadCheckedChunk(png, stream, name, data, 8);
        } else {
            // Steps back over the length and name just read, since libpng expects to read the
            // chunk from its start.
            stream->Seek(-8, 1);
            return;
        }
    }
}

} // namespace

CPngFlt::CPngException::~CPngException() = default;

CPngFlt::CPngFlt() : CImageFlt(3806, 3906, 3706) {}

CPngFlt::~CPngFlt() { DestroyStructures(); }

CImageFlt* CPngFlt::CreateInstance() const { return new (std::nothrow) CPngFlt; }

uint32_t CPngFlt::GetTag() const { return ImageTag("PNG "); }

bool CPngFlt::Probe(InputStream*, uint32_t first4)
{
    // The first four bytes are compared as a little-endian number: 89 50 4E 47 reads as
    // 0x474E5089, and the MNG form 8A 4D 4E 47 as 0x474E4D8A.
    return first4 == 0x474E5089u || first4 == 0x474E4D8Au;
}

// Does nothing when no structures exist, so it can be called on each exit path and again from the
// destructor. It also copes with a png_ whose info structures were never created.
void CPngFlt::DestroyStructures()
{
    if (!png_) return;
    png_structp png = png_;
    png_infop info = info_, endInfo = endInfo_;
    png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
    png_ = nullptr;
    info_ = endInfo_ = nullptr;
}

int32_t CPngFlt::ReadHeader(InputStream* stream)
{
    DestroyStructures();
    uint8_t signature[8];
    if (stream->ReadBlock(signature, 8) != 0 ||
        (std::memcmp(signature, kPngSignature, 8) != 0 &&
         std::memcmp(signature, kMngSignature, 8) != 0))
        return ImgUnknownFormat;

    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, ThrowPngError, IgnoreWarning);
    if (!png_) return ImgOutOfMemory;
    info_ = png_create_info_struct(png_);
    endInfo_ = info_ ? png_create_info_struct(png_) : nullptr;
    // endInfo_ stays null if either info structure could not be made, so one test covers both.
    if (!endInfo_) {
        DestroyStructures();
        return ImgOutOfMemory;
    }
    try {
        png_set_read_fn(png_, stream, ReadFromStream);
        // Only the chunks that shape the pixels are read; the others are passed over
        // unread, so that their lengths never size an allocation.
        png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        // Tells libpng that the signature is already consumed; it would reject the MNG one if it
        // looked for its own.
        png_set_sig_bytes(png_, 8);
        ReadMngChunks(png_, stream);
        png_read_info(png_, info_);
        png_uint_32 width, height;
        int bitDepth, colourType;
        png_get_IHDR(png_, info_, &width, &height, &bitDepth, &colourType, nullptr, nullptr,
                     nullptr);
        if (bitDepth == 16) {
            png_set_strip_16(png_);
            bitDepth = 8;
        }
        // Packed 1-, 2- and 4-bit samples are refused rather than expanded.
        if (bitDepth < 8) {
            DestroyStructures();
            return ImgDepthTooLow;
        }
        int channels;
        // Channels are counted after the transformations. A 16-bit grey image is stripped to 8
        // bits and spread over three channels, giving a depth of 24; grey with alpha gives 32.
        switch (colourType) {
        case PNG_COLOR_TYPE_PALETTE: channels = 1; break;
        case PNG_COLOR_TYPE_GRAY: png_set_gray_to_rgb(png_); channels = 3; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: png_set_gray_to_rgb(png_); channels = 4; break;
        case PNG_COLOR_TYPE_RGB: channels = 3; break;
        default: channels = 4; break;
        }
        width_ = int32_t(width);
        height_ = int32_t(height);
        depth_ = 8 * channels;
        ComputeRowBytes();
        pitch_ = rowBytes_;
        png_colorp entries;
        int count;
        if (png_get_PLTE(png_, info_, &entries, &count) == PNG_INFO_PLTE) {
            if (!SetPaletteCount(count)) {
                DestroyStructures();
                return ImgOutOfMemory;
            }
            for (int i = 0; i < count && i < 256; ++i)
                palette_->entries[i] = PaletteEntry{entries[i].red, entries[i].green,
                                                    entries[i].blue, 0};
        }
        // Pixels are delivered blue first. This setting stays in png_ and takes effect when
        // ReadFrame starts decoding.
        png_set_bgr(png_);
        png_set_interlace_handling(png_);
    } catch (CPngException* e) {
        CQZException::Delete(e);
        DestroyStructures();
        return ImgDataError;
    }
    return ImgOk;
}

// Works once per ReadHeader, because the structures are freed at the end whatever the result; a
// second call gets ImgNotReady. The data comes from the stream given to ReadHeader, which must
// still exist and stand where that call left it. After an error the buffer may hold some decoded
// rows.
int32_t CPngFlt::ReadFrame(InputStream*, uint8_t* buffer, int32_t pitch, void*)
{
    if (!png_) return ImgNotReady;
    bool convert = NeedsConversion();
    int32_t result = ImgOk;
    try {
        // Three-byte pixels asked for as four get their zero fourth byte from the library.
        if (convert && depth_ == 24 && GetOutputBytesPerPixel() == 4) {
            png_set_filler(png_, 0, PNG_FILLER_AFTER);
            convert = false;
        }
        // Applies the transformations requested so far, so the filler has to be set before it.
        png_read_update_info(png_, info_);
        if (png_get_interlace_type(png_, info_) == PNG_INTERLACE_NONE) {
            // Row by row: one decoded row is converted while it is still in the cache.
            std::unique_ptr<uint8_t[]> line;
            if (convert) {
                line.reset(new (std::nothrow) uint8_t[size_t(rowBytes_)]);
                if (!line) result = ImgOutOfMemory;
            }
            for (int32_t y = 0; result == ImgOk && y < height_; ++y) {
                uint8_t* row = buffer + intptr_t(y) * pitch;
                png_read_row(png_, convert ? line.get() : row, nullptr);
                if (convert) ConvertRow(row, line.get(), width_);
            }
        } else {
            // Interlaced passes revisit the same rows, so the whole picture must stay in memory
            // until the last pass. Conversion therefore needs a full block here instead of one
            // line.
            std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[size_t(height_)]);
            std::unique_ptr<uint8_t[]> block;
            if (convert) block.reset(new (std::nothrow) uint8_t[size_t(rowBytes_) * size_t(height_)]);
            if (!rows || (convert && !block)) {
                result = ImgOutOfMemory;
            } else {
                for (int32_t y = 0; y < height_; ++y)
                    rows[y] = convert ? block.get() + size_t(y) * size_t(rowBytes_)
                                      : buffer + intptr_t(y) * pitch;
                png_read_image(png_, rows.get());
                if (convert)
                    for (int32_t y = 0; y < height_; ++y)
                        ConvertRow(buffer + intptr_t(y) * pitch, rows[y], width_);
            }
        }
        // Reads on to the end of the image; damage found there also yields ImgDataError, although
        // the pixels are already in the buffer.
        if (result == ImgOk) png_read_end(png_, endInfo_);
    } catch (CPngException* e) {
        CQZException::Delete(e);
        result = ImgDataError;
    }
    DestroyStructures();
    return result;
}

int32_t CPngFlt::WriteImage(OutputStream* stream, const uint8_t* pixels, int32_t width,
                            int32_t height, int32_t depth, int32_t pitch,
                            const LogPalette* palette, void*)
{
    if (depth != 8 && depth != 24) return ImgDepthNotWritable;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, this, ThrowPngError, IgnoreWarning);
    if (!png) return ImgOutOfMemory;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return ImgOutOfMemory;
    }
    int32_t result = ImgOk;
    try {
        png_set_write_fn(png, stream, WriteToStream, FlushStream);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                     depth == 8 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Without a palette no PLTE is set, and libpng then refuses the 8-bit image, which ends as
        // ImgDataError. With one, all 256 entries are read.
        if (depth == 8 && palette) {
            png_color entries[256];
            for (int i = 0; i < 256; ++i)
                entries[i] = png_color{palette->entries[i].red, palette->entries[i].green,
                                       palette->entries[i].blue};
            png_set_PLTE(png, info, entries, 256);
        }
        png_write_info(png, info);
        // The caller's 24-bit rows are blue first while PNG stores red first. libpng swaps in its
        // own row copy, leaving the caller's pixels unchanged.
        png_set_bgr(png);
        for (int32_t y = 0; y < height; ++y)
            png_write_row(png, pixels + intptr_t(y) * pitch);
        png_write_end(png, info);
    } catch (CPngException* e) {
        CQZException::Delete(e);
        result = ImgDataError;
    }
    // Reached after success and after a caught error alike, so both structures are released on
    // either path.
    png_destroy_write_struct(&png, &info);
    return result;
}
