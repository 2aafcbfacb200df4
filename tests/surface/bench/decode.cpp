// Decode time of a 1920 x 1080 PNG and JPEG through the image filters into 32-bit pixels,
// against the libraries' own decode of the same file into a plain buffer.
#include "core/MemoryInputStream.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "surface/filters/ImageLoader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

// Builds one synthetic RGB picture, encodes it in memory as PNG and as JPEG, and times the
// decoding of those bytes along three paths: the bare library into 24-bit rows, CImageLoader into
// a plain buffer, and LoadImageIntoSurface into a cSurfaceRef. The encoded files and the filter
// manager are function-local statics, made on first use and shared by the benchmarks after that.
// Each benchmark fetches its file and allocates its output before the state loop, so encoding is
// not timed, while setting up and tearing down the decoder is.
constexpr int kWidth = 1920, kHeight = 1080;
using Bytes = std::vector<uint8_t>;

// A photograph-like picture: smooth gradients with some grain.
Bytes MakePicture()
{
    // The size_t cast comes first so that the whole product is computed in size_t: 1920 * 1080 * 3
    // = 6,220,800 bytes.
    Bytes rgb(size_t(kWidth) * kHeight * 3);
    // A fixed seed gives the same picture, and so the same files, in every run.
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // A linear congruential step; unsigned arithmetic wraps modulo 2^32 by definition.
            // Only the top bits are used below, because the low bits of such a generator repeat
            // after short periods.
            seed = seed * 1103515245 + 12345;
            // The shift leaves 0 to 15, so the grain runs from -8 to 7.
            const int grain = int(seed >> 28) - 8;
            uint8_t* p = &rgb[(size_t(y) * kWidth + x) * 3];
            // Clamping has to come before the narrowing: at x = 0 a grain of -8 would otherwise
            // turn into 248. At x = 1919 the gradient gives 254, and a grain of 7 makes 261, cut
            // to 255.
            p[0] = uint8_t(std::clamp(x * 255 / kWidth + grain, 0, 255));
            p[1] = uint8_t(std::clamp(y * 255 / kHeight + grain, 0, 255));
            // Diagonal bands that step every 8 pixels and start over at x + y = 2048, where 256 %
            // 256 gives 0.
            p[2] = uint8_t(std::clamp(((x + y) / 8) % 256 + grain, 0, 255));
        }
    return rgb;
}

// libpng calls this repeatedly with pieces of the file; the I/O pointer is the Bytes given to
// png_set_write_fn, which grows by each piece.
void Append(png_structp png, png_bytep data, size_t n)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

const Bytes& PngFile()
{
    static const Bytes file = [] {
        const Bytes rgb = MakePicture();
        Bytes out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, Append, nullptr);
        png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < kHeight; ++y) png_write_row(png, &rgb[size_t(y) * kWidth * 3]);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return out;
    }();
    return file;
}

const Bytes& JpegFile()
{
    static const Bytes file = [] {
        const Bytes rgb = MakePicture();
        jpeg_compress_struct cinfo;
        jpeg_error_mgr err;
        // The error manager must be in place before jpeg_create_compress, which may already report
        // through it.
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        unsigned char* data = nullptr;
        unsigned long size = 0;
        // With a null buffer and size 0, libjpeg allocates the memory itself and enlarges it as
        // needed; the caller has to free it.
        jpeg_mem_dest(&cinfo, &data, &size);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        // The defaults depend on in_color_space, so that field is set first; calling this earlier
        // would choose them from an unset value.
        jpeg_set_defaults(&cinfo);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPLE*>(&rgb[size_t(cinfo.next_scanline) * kWidth * 3]);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        // Pointer and size are final only after jpeg_finish_compress, so the copy is taken here
        // and the malloc'ed buffer freed afterwards.
        Bytes out(data, data + size);
        free(data);
        return out;
    }();
    return file;
}

// A read position in a file it does not own. Every iteration makes a new one at 0, so each decode
// starts at the first byte.
struct Reader {
    const Bytes* data;
    size_t pos;
};

void ReadBytes(png_structp png, png_bytep out, size_t n)
{
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in BM_PngLibraryOnly, so the copy below
    // never runs past the end of the data.
    if (r->pos + n > r->data->size()) png_error(png, "end of data");
    std::memcpy(out, r->data->data() + r->pos, n);
    r->pos += n;
}

const CImageFltManager& Manager()
{
    static CImageFltManager m;
    // As a static initialiser this runs once, however often Manager is called.
    static const bool made = m.CreateFilters(nullptr) == ImgOk;
    (void)made;
    return m;
}

// libpng alone: the file into RGB rows.
void BM_PngLibraryOnly(benchmark::State& state)
{
    const Bytes& file = PngFile();
    Bytes pixels(size_t(kWidth) * kHeight * 3);
    for (auto _ : state) {
        Reader r{&file, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // setjmp gives 0 when first called and non-zero when png_error jumps back here. png and
        // info were assigned before it and not changed since, so they can still be destroyed.
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            png_destroy_read_struct(&png, &info, nullptr);
            break;
        }
        png_set_read_fn(png, &r, ReadBytes);
        png_read_info(png, info);
        for (int y = 0; y < kHeight; ++y) png_read_row(png, &pixels[size_t(y) * kWidth * 3], nullptr);
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_PngLibraryOnly)->Unit(benchmark::kMillisecond);

// libjpeg alone: the file into RGB rows.
void BM_JpegLibraryOnly(benchmark::State& state)
{
    const Bytes& file = JpegFile();
    Bytes pixels(size_t(kWidth) * kHeight * 3);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        // The standard manager exits the process on a fatal error, which is why there is no
        // recovery path as in the PNG case.
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, file.data(), file.size());
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = &pixels[size_t(cinfo.output_scanline) * kWidth * 3];
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_JpegLibraryOnly)->Unit(benchmark::kMillisecond);

// The loader: the file into a 32-bit (or 16-bit) buffer laid out as a surface's rows.
void LoaderInto32(benchmark::State& state, const Bytes& file, int32_t depth = 32)
{
    // Adding 1 makes 15 bits count as two bytes: 32 gives 33 / 8 = 4, 16 gives 17 / 8 = 2.
    const int32_t bytesPerPixel = (depth + 1) / 8;
    Bytes pixels(size_t(kWidth) * kHeight * size_t(bytesPerPixel));
    for (auto _ : state) {
        MemoryInputStream in;
        in.SetData(file.data(), uint32_t(file.size()));
        CImageLoader loader(&Manager());
        // The read is tried only when the stream was attached; either failure ends the benchmark
        // with an error.
        if (loader.AttachStream(&in) != ImgOk ||
            loader.ReadImage(pixels.data(), kWidth, kHeight, kWidth * bytesPerPixel, depth, nullptr,
                             nullptr) !=
                ImgOk) {
            state.SkipWithError("decode failed");
            break;
        }
        loader.Close();
        benchmark::DoNotOptimize(pixels.data());
    }
}
void BM_PngLoaderInto32(benchmark::State& state) { LoaderInto32(state, PngFile()); }
void BM_JpegLoaderInto32(benchmark::State& state) { LoaderInto32(state, JpegFile()); }
BENCHMARK(BM_PngLoaderInto32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoaderInto32)->Unit(benchmark::kMillisecond);
void BM_JpegLoaderInto16(benchmark::State& state) { LoaderInto32(state, JpegFile(), 16); }
BENCHMARK(BM_JpegLoaderInto16)->Unit(benchmark::kMillisecond);

// LoadImageIntoSurface: into a 32-bit memory surface of the image's size, or into one of
// another size, which the load re-creates at the image's size.
void SurfaceInto32(benchmark::State& state, const Bytes& file, bool otherSize = false)
{
    InitSurfaceLibrary();
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, 32, 0, 0);
    cSurfaceRef surface;
    surface.Create(kWidth, kHeight, prototype);
    for (auto _ : state) {
        // The previous load left the surface at the image's size, so it is made small again each
        // time. This happens inside the loop, so both creations are part of the measured time.
        if (otherSize) surface.Create(4, 4, prototype);
        MemoryInputStream in;
        in.SetData(file.data(), uint32_t(file.size()));
        if (!LoadImageIntoSurface(&Manager(), &surface, &in, LoadKeepDepth, nullptr)) {
            state.SkipWithError("load failed");
            break;
        }
    }
    // Released by hand because the destructor would run only after ExitSurfaceLibrary.
    surface.Release();
    ExitSurfaceLibrary();
}
void BM_PngIntoSurface32(benchmark::State& state) { SurfaceInto32(state, PngFile()); }
void BM_JpegIntoSurface32(benchmark::State& state) { SurfaceInto32(state, JpegFile()); }
BENCHMARK(BM_PngIntoSurface32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegIntoSurface32)->Unit(benchmark::kMillisecond);
void BM_JpegIntoOtherSizeSurface32(benchmark::State& state) { SurfaceInto32(state, JpegFile(), true); }
BENCHMARK(BM_JpegIntoOtherSizeSurface32)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
