// JPEG reading and writing through libjpeg, with a source and a destination manager over the
// system's streams and an error exit that throws.
#include "surface/filters/JpegFlt.h"

#include "core/QZException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "surface/PixelOpsSse2.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr size_t kBufferSize = 4096;
// The library's fast entropy decoder runs only while the buffer holds enough for a whole MCU
// (up to 5 KB), so the input buffer is much larger than that.
constexpr size_t kSourceBufferSize = 65536;
// Decoded images of this size or more are stored past the caches.
constexpr uint64_t kStreamedImageBytes = 1 << 21;
constexpr uint32_t kLibraryErrorCode = 1234;

struct SourceManager {
    jpeg_source_mgr pub;
    InputStream* stream;
    JOCTET* buffer;
    bool startOfFile;
};

struct DestinationManager {
    jpeg_destination_mgr pub;
    JOCTET* buffer;
    OutputStream* stream;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    throw new CQZIntException(kLibraryErrorCode);
}

void InitSource(j_decompress_ptr cinfo)
{
    reinterpret_cast<SourceManager*>(cinfo->src)->startOfFile = true;
}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    uint32_t count = 0;
    src->stream->Read(src->buffer, kSourceBufferSize, &count);
    if (count == 0) {
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // Past the end the decoder is handed an end-of-image marker.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        count = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = count;
    src->startOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    while (count > long(src->bytes_in_buffer)) {
        count -= long(src->bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

void InitDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
    dest->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(j_common_ptr(cinfo), JPOOL_IMAGE, kBufferSize));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
    if (dest->stream->Write(dest->buffer, kBufferSize) != 0) ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
    const size_t used = kBufferSize - dest->pub.free_in_buffer;
    if (used > 0 && dest->stream->Write(dest->buffer, uint32_t(used)) != 0)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    if (dest->stream->Flush() != 0) ERREXIT(cinfo, JERR_FILE_WRITE);
}

inline uint8_t Scale(unsigned a, unsigned b) { return uint8_t((a * b + 127) / 255); }

// Colour samples of one scanline into blue, green, red. Inverted CMYK (written by Adobe
// applications) holds 255 - ink in every sample.
void SamplesToBgr(uint8_t* dst, const JSAMPLE* src, JDIMENSION width, int components,
                  bool inverted)
{
    if (components == 1) {
        for (JDIMENSION x = 0; x < width; ++x, dst += 3) dst[0] = dst[1] = dst[2] = src[x];
    } else if (components == 3) {
        for (JDIMENSION x = 0; x < width; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    } else {
        for (JDIMENSION x = 0; x < width; ++x, src += 4, dst += 3) {
            unsigned c = src[0], m = src[1], y = src[2], k = src[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            dst[0] = Scale(y, k);
            dst[1] = Scale(m, k);
            dst[2] = Scale(c, k);
        }
    }
}

} // namespace

struct CJpegFlt::Decoder {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    SourceManager source;
};

CJpegFlt::CJpegFlt() : CImageFlt(3805, 3905, 3705) {}

CJpegFlt::~CJpegFlt() { DestroyDecoder(); }

CImageFlt* CJpegFlt::CreateInstance() const { return new (std::nothrow) CJpegFlt; }

uint32_t CJpegFlt::GetTag() const { return ImageTag("JPEG"); }

bool CJpegFlt::Probe(InputStream*, uint32_t first4)
{
    return (first4 & 0x00FFFFFF) == 0x00FFD8FF && (first4 >> 24) >= 0xC0;
}

void CJpegFlt::DestroyDecoder()
{
    if (!decoder_) return;
    jpeg_destroy_decompress(&decoder_->cinfo);
    decoder_.reset();
}

void CJpegFlt::EndRead(InputStream*) { DestroyDecoder(); }

int32_t CJpegFlt::ReadHeader(InputStream* stream)
{
    DestroyDecoder();
    depth_ = 0;
    decoder_.reset(new (std::nothrow) Decoder{});
    if (!decoder_) return ImgOutOfMemory;
    jpeg_decompress_struct& cinfo = decoder_->cinfo;
    cinfo.err = jpeg_std_error(&decoder_->error);
    decoder_->error.error_exit = ErrorExit;
    try {
        jpeg_create_decompress(&cinfo);
        SourceManager& src = decoder_->source;
        src.stream = stream;
        src.buffer = static_cast<JOCTET*>(
            (*cinfo.mem->alloc_small)(j_common_ptr(&cinfo), JPOOL_PERMANENT, kSourceBufferSize));
        src.pub.init_source = InitSource;
        src.pub.fill_input_buffer = FillInputBuffer;
        src.pub.skip_input_data = SkipInputData;
        src.pub.resync_to_restart = jpeg_resync_to_restart;
        src.pub.term_source = TermSource;
        src.pub.bytes_in_buffer = 0;
        src.pub.next_input_byte = nullptr;
        cinfo.src = &src.pub;
        jpeg_read_header(&cinfo, TRUE);
    } catch (CQZException* e) {
        CQZException::Delete(e);
        // The depth stays unset, which the loader reports as an unreadable depth.
        DestroyDecoder();
        return ImgOk;
    }
    width_ = int32_t(cinfo.image_width);
    height_ = int32_t(cinfo.image_height);
    depth_ = 24;
    ComputeRowBytes();
    pitch_ = rowBytes_;
    return ImgOk;
}

int32_t CJpegFlt::ReadFrame(InputStream*, uint8_t* buffer, int32_t pitch, void*)
{
    if (!decoder_) return ImgNotReady;
    jpeg_decompress_struct& cinfo = decoder_->cinfo;
    const bool convert = NeedsConversion();
    // Three-component images are decoded by the library into blue, green, red order, and into
    // four-byte pixels when that is what the caller asked for.
    const bool direct = cinfo.num_components == 3 &&
                        (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB);
    const bool wide = direct && convert && GetOutputBytesPerPixel() == 4;
    // Rows to convert are decoded into the line; four-byte rows are then stored with their
    // fourth bytes cleared, bypassing the caches for large images. The library writes rows
    // that start on a 32-byte boundary past the caches, so the line starts 16 bytes off one:
    // read back at once, it must stay in them.
    const bool stream = wide && uint64_t(width_) * uint64_t(height_) * 4 >= kStreamedImageBytes;
    std::unique_ptr<uint8_t[]> line;
    uint8_t* lineStart = nullptr;
    if (convert) {
        line.reset(new (std::nothrow) uint8_t[(wide ? size_t(width_) * 4 : size_t(rowBytes_)) + 48]);
        if (!line) {
            DestroyDecoder();
            return ImgOutOfMemory;
        }
        lineStart = line.get() + ((48 - (reinterpret_cast<uintptr_t>(line.get()) & 31)) & 31);
    }
    int32_t result = ImgOk;
    try {
        if (direct) cinfo.out_color_space = wide ? JCS_EXT_BGRX : JCS_EXT_BGR;
        jpeg_start_decompress(&cinfo);
        const int components = cinfo.output_components;
        const bool known = direct || components == 1 || components == 3 ||
                           (components == 4 && cinfo.out_color_space == JCS_CMYK);
        const bool inverted = cinfo.saw_Adobe_marker;
        JSAMPARRAY samples = nullptr;
        if (!direct)
            samples = (*cinfo.mem->alloc_sarray)(j_common_ptr(&cinfo), JPOOL_IMAGE,
                                                 cinfo.output_width * JDIMENSION(components), 1);
        while (cinfo.output_scanline < cinfo.output_height) {
            uint8_t* row = buffer + intptr_t(cinfo.output_scanline) * pitch;
            uint8_t* target = convert ? lineStart : row;
            if (wide) {
                // The library fills the fourth byte with 255; ours hold 0 there.
                jpeg_read_scanlines(&cinfo, &target, 1);
                CopyClearingFourthBytesSse2(target, row, width_, stream);
                continue;
            }
            if (direct) {
                jpeg_read_scanlines(&cinfo, &target, 1);
            } else {
                jpeg_read_scanlines(&cinfo, samples, 1);
                if (!known) continue;  // other component counts leave the row as it was
                SamplesToBgr(target, samples[0], cinfo.output_width, components, inverted);
            }
            if (convert) ConvertRow(row, lineStart, width_);
        }
        jpeg_finish_decompress(&cinfo);
    } catch (CQZException* e) {
        CQZException::Delete(e);
        result = ImgDataError;
    }
    DestroyDecoder();
    return result;
}

int32_t CJpegFlt::WriteImage(OutputStream* stream, const uint8_t* pixels, int32_t width,
                             int32_t height, int32_t depth, int32_t pitch, const LogPalette*,
                             void*)
{
    if (depth != 24) return ImgDepthNotWritable;
    if (width < 1 || height < 1) return ImgBadArgument;
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[size_t(width) * 3]);
    if (!row) return ImgOutOfMemory;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    DestinationManager dest{};
    cinfo.err = jpeg_std_error(&error);
    error.error_exit = ErrorExit;
    int32_t result = ImgOk;
    try {
        jpeg_create_compress(&cinfo);
        dest.stream = stream;
        dest.pub.init_destination = InitDestination;
        dest.pub.empty_output_buffer = EmptyOutputBuffer;
        dest.pub.term_destination = TermDestination;
        cinfo.dest = &dest.pub;
        cinfo.image_width = JDIMENSION(width);
        cinfo.image_height = JDIMENSION(height);
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_start_compress(&cinfo, TRUE);
        JSAMPROW rows[1] = {row.get()};
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* src = pixels + intptr_t(y) * pitch;
            for (int32_t x = 0; x < width; ++x) {
                row[3 * x] = src[3 * x + 2];
                row[3 * x + 1] = src[3 * x + 1];
                row[3 * x + 2] = src[3 * x];
            }
            jpeg_write_scanlines(&cinfo, rows, 1);
        }
        jpeg_finish_compress(&cinfo);
    } catch (CQZException* e) {
        CQZException::Delete(e);
        result = ImgDataError;
    }
    jpeg_destroy_compress(&cinfo);
    return result;
}
