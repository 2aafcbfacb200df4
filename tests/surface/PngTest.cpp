// PNG and MNG filter: colour types and bit depths, interlacing, damaged data, MNG chunks ahead
// of the image, and the writer.
#include "ImageTestUtil.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <random>

namespace {

// libpng calls this for each piece of output, with the vector that MakePng handed to
// png_set_write_fn as the io pointer. The pieces are appended in order, so the vector ends up
// holding the whole file.
void AppendToBytes(png_structp png, png_bytep data, size_t n)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// A PNG written with libpng: sample(x, y, channel) gives each sample (16-bit for depth 16).
template <class Sample>
Bytes MakePng(uint32_t w, uint32_t h, int colourType, int bitDepth, bool interlaced,
              Sample sample, int paletteSize = 0)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, which ends the function with an empty vector
    // instead of a partial file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToBytes, nullptr);
    png_set_IHDR(png, info, w, h, bitDepth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Entry i is (i, 255 - i, 2i), with the blue value wrapping from i = 128 on. Entry 3, for
    // example, is (3, 252, 6), which PaletteIsCopiedWithItsCount relies on.
    if (paletteSize) {
        png_color pal[256];
        for (int i = 0; i < paletteSize; ++i)
            pal[i] = png_color{uint8_t(i), uint8_t(255 - i), uint8_t(i * 2)};
        png_set_PLTE(png, info, pal, paletteSize);
    }
    png_write_info(png, info);
    int channels = colourType == PNG_COLOR_TYPE_RGB ? 3
                   : colourType == PNG_COLOR_TYPE_RGBA ? 4
                   : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    const int bytesPerSample = bitDepth == 16 ? 2 : 1;
    std::vector<uint8_t> row(size_t(w) * channels * bytesPerSample + 1);
    // This returns 7 for Adam7 and 1 otherwise. Every pass is given all the full rows, and libpng
    // itself takes from them the pixels that belong to the pass.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < h; ++y) {
            // Samples below 8 bits are ORed into their byte, so the bits of the previous row must
            // be cleared first.
            std::fill(row.begin(), row.end(), 0);
            for (uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < channels; ++c) {
                    const unsigned v = sample(x, y, c);
                    if (bitDepth == 16) {
                        // PNG stores 16-bit samples with the high byte first.
                        row[(x * channels + c) * 2] = uint8_t(v >> 8);
                        row[(x * channels + c) * 2 + 1] = uint8_t(v);
                    } else if (bitDepth == 8) {
                        row[x * channels + c] = uint8_t(v);
                    } else {
                        const unsigned perByte = 8 / bitDepth;
                        // The leftmost pixel takes the highest bits. At depth 4, x = 0 is shifted
                        // by 4 and x = 1 by 0; at depth 1, x = 0 is shifted by 7. The index leaves
                        // out the channel, so this branch serves one-channel images only.
                        row[x / perByte] |= uint8_t(v << (8 - bitDepth * (x % perByte + 1)));
                    }
                }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The channel offset of 61 makes the channels of a pixel differ, so swapped channels show up. The
// sum wraps at 256: x = 4, y = 2, c = 3 gives 116 + 14 + 183 = 313, which becomes 57.
unsigned Pattern(uint32_t x, uint32_t y, int c) { return (x * 29 + y * 7 + unsigned(c) * 61) & 0xFF; }

// Lays a chunk out as PNG and MNG both do: data length, four-letter name, data, CRC. The length
// counts the data alone, and the CRC starts from the name, leaving the length field out.
Bytes Chunk(const char* name, const Bytes& data)
{
    Bytes c;
    PutBe32(c, uint32_t(data.size()));
    c.insert(c.end(), name, name + 4);
    c.insert(c.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(name), 4);
    crc = crc32(crc, data.data(), uInt(data.size()));
    PutBe32(c, uint32_t(crc));
    return c;
}

// The two sizes and five further words make 28 bytes. Another length cuts or zero-pads the data
// before Chunk measures and sums it, so a 27-byte MHDR has a matching length field and CRC and is
// wrong in its size alone.
Bytes Mhdr(uint32_t w, uint32_t h, size_t length = 28)
{
    Bytes d;
    PutBe32(d, w);
    PutBe32(d, h);
    for (int i = 0; i < 5; ++i) PutBe32(d, 1);
    d.resize(length);
    return Chunk("MHDR", d);
}

// An MNG stream: signature, the given chunks ahead of the image, the image's chunks, MEND.
Bytes MakeMng(const std::vector<Bytes>& ahead, const Bytes& png)
{
    Bytes m = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const Bytes& c : ahead) m.insert(m.end(), c.begin(), c.end());
    // The PNG's own 8-byte signature is dropped, since the MNG signature takes its place; the
    // chunks from IHDR to IEND follow unchanged. The PNG passed in must therefore hold at least
    // those 8 bytes.
    m.insert(m.end(), png.begin() + 8, png.end());
    Bytes mend = Chunk("MEND", {});
    m.insert(m.end(), mend.begin(), mend.end());
    return m;
}

// Builds a 5 by 3 image per case and recomputes each expected pixel from the same formula that
// made the samples. Cases that identify rejects stop there, so their depth of 0 is never compared.
TEST(PngFilter, ColourTypesAndDepths)
{
    struct Case {
        const char* name;
        int colourType, bitDepth;
        int32_t identify, depth;
    };
    const Case cases[] = {
        {"RGB 8", PNG_COLOR_TYPE_RGB, 8, ImgOk, 24},
        {"RGB 16 strips to 24", PNG_COLOR_TYPE_RGB, 16, ImgOk, 24},
        {"RGBA", PNG_COLOR_TYPE_RGBA, 8, ImgOk, 32},
        {"grey becomes RGB", PNG_COLOR_TYPE_GRAY, 8, ImgOk, 24},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, ImgOk, 24},
        {"grey with alpha becomes RGBA", PNG_COLOR_TYPE_GRAY_ALPHA, 8, ImgOk, 32},
        {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, ImgOk, 8},
        {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, ImgDepthTooLow, 0},
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, ImgDepthTooLow, 0},
    };
    for (const Case& c : cases) {
        auto sample = [&](uint32_t x, uint32_t y, int ch) {
            // The modulus keeps palette indices inside the 16 entries passed below and grey 1
            // samples at 0 or 1.
            if (c.colourType == PNG_COLOR_TYPE_PALETTE || c.bitDepth < 8)
                return (x + y) % (1u << std::min(c.bitDepth, 4));
            unsigned v = Pattern(x, y, ch);
            // The pattern goes into the high byte over a constant low byte, so the decoded 8-bit
            // sample must be the high byte unchanged: 0x615A has to come out as 0x61.
            return c.bitDepth == 16 ? v << 8 | 0x5A : v;
        };
        Bytes png = MakePng(5, 3, c.colourType, c.bitDepth, false, sample,
                            c.colourType == PNG_COLOR_TYPE_PALETTE ? 16 : 0);
        Decoded d = DecodeBytes(png);
        EXPECT_EQ(d.identify, c.identify) << c.name;
        if (c.identify != ImgOk) continue;
        ASSERT_EQ(d.read, ImgOk) << c.name;
        EXPECT_EQ(d.depth, c.depth) << c.name;
        EXPECT_EQ(d.width, 5);
        EXPECT_EQ(d.height, 3);
        const int bpp = c.depth / 8;
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 5; ++x) {
                const uint8_t* p = &d.pixels[y * d.pitch + x * bpp];
                if (c.depth == 8) {
                    EXPECT_EQ(p[0], (x + y) % 16) << c.name;
                    continue;
                }
                const bool grey = c.colourType == PNG_COLOR_TYPE_GRAY ||
                                  c.colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
                // Grey images have a single colour channel, which must appear in all three
                // colours. The decoded bytes lie in the order blue, green, red.
                const unsigned r = Pattern(x, y, 0), g = grey ? r : Pattern(x, y, 1),
                               b = grey ? r : Pattern(x, y, 2);
                EXPECT_EQ(p[0], b) << c.name << " blue at " << x << "," << y;
                EXPECT_EQ(p[1], g) << c.name;
                EXPECT_EQ(p[2], r) << c.name;
                if (bpp == 4) {
                    // Alpha is the last channel of the source: channel 1 after grey, channel 3
                    // after RGB.
                    EXPECT_EQ(p[3], Pattern(x, y, grey ? 1 : 3)) << c.name;
                }
            }
    }
}

TEST(PngFilter, PaletteIsCopiedWithItsCount)
{
    Bytes png = MakePng(4, 2, PNG_COLOR_TYPE_PALETTE, 8, false,
                        [](uint32_t x, uint32_t, int) { return x; }, 20);
    Decoded d = DecodeBytes(png);
    ASSERT_EQ(d.read, ImgOk);
    ASSERT_TRUE(d.hasPalette);
    EXPECT_EQ(d.palette.count, 20);
    EXPECT_EQ(d.palette.entries[3].red, 3);
    EXPECT_EQ(d.palette.entries[3].green, 252);
    EXPECT_EQ(d.palette.entries[3].blue, 6);

    // The same image into 24 bits goes through the palette.
    Decoded rgb = DecodeBytes(png, 24);
    ASSERT_EQ(rgb.read, ImgOk);
    // Bytes 9 to 11 are pixel 3 of the first row, whose index is 3; its colour (3, 252, 6) is
    // stored blue first.
    EXPECT_EQ(rgb.pixels[9], 6);
    EXPECT_EQ(rgb.pixels[10], 252);
    EXPECT_EQ(rgb.pixels[11], 3);
}

// Neither 13 nor 11 is a multiple of Adam7's 8 by 8 cell, so the passes also meet partial cells at
// the right and bottom edges. Both files hold the same samples, so the decoded buffers must be
// equal at each target depth.
TEST(PngFilter, InterlacedMatchesProgressiveOrder)
{
    const Bytes plain = MakePng(13, 11, PNG_COLOR_TYPE_RGB, 8, false, Pattern);
    const Bytes laced = MakePng(13, 11, PNG_COLOR_TYPE_RGB, 8, true, Pattern);
    for (int32_t depth : {24, 32, 16}) {
        Decoded a = DecodeBytes(plain, depth), b = DecodeBytes(laced, depth);
        ASSERT_EQ(a.read, ImgOk);
        ASSERT_EQ(b.read, ImgOk);
        EXPECT_EQ(a.pixels, b.pixels) << depth;
    }
}

TEST(PngFilter, DamagedDataIsAnError)
{
    Bytes png = MakePng(16, 16, PNG_COLOR_TYPE_RGB, 8, false, Pattern);
    // Damage the first IDAT's data (its CRC then fails).
    size_t idat = 8;
    // Steps from chunk to chunk, starting after the signature. Each takes its data length plus 12
    // bytes for length, name and CRC, so the 13-byte IHDR at 8 is followed by a chunk at 33.
    while (std::memcmp(&png[idat + 4], "IDAT", 4) != 0)
        idat += 12 + (png[idat] << 24 | png[idat + 1] << 16 | png[idat + 2] << 8 | png[idat + 3]);
    Bytes damaged = png;
    // The data starts at idat + 8, so this hits the third byte, just past the two-byte zlib
    // header. The image header stays intact, which is why identify still succeeds and only the
    // read fails.
    damaged[idat + 10] ^= 0x55;
    Decoded d = DecodeBytes(damaged);
    EXPECT_EQ(d.identify, ImgOk);
    EXPECT_EQ(d.read, ImgDataError);

    // Cut inside the image data, and cut inside the header.
    EXPECT_EQ(DecodeBytes(Bytes(png.begin(), png.begin() + long(idat) + 20)).read, ImgDataError);
    // Twenty bytes hold the signature, the IHDR's length and name, and 4 of its 13 data bytes. Six
    // bytes do not even complete the signature, so that stream counts as an unknown format and not
    // as damaged.
    EXPECT_EQ(DecodeBytes(Bytes(png.begin(), png.begin() + 20)).identify, ImgDataError);
    EXPECT_EQ(DecodeBytes(Bytes(png.begin(), png.begin() + 6)).identify, ImgUnknownFormat);

    // A text chunk after the image that claims far more bytes than the stream holds.
    Bytes huge(png.begin(), png.end() - 12);
    PutBe32(huge, 0x31313131);
    huge.insert(huge.end(), {'t', 'E', 'X', 't', 'd', 'a', 't', 'e', 0, '2'});
    EXPECT_EQ(DecodeBytes(huge).read, ImgDataError);
}

// Each pixel's index is its position, x + 6y, so a shifted or misplaced row shows at once: i = 13
// is row 2, column 1. The bad streams must already fail at identify, before any pixels are read.
TEST(PngFilter, MngWithOneImage)
{
    const Bytes png = MakePng(6, 4, PNG_COLOR_TYPE_PALETTE, 8, false,
                              [](uint32_t x, uint32_t y, int) { return x + 6 * y; }, 24);
    const Bytes need = Chunk("nEED", Bytes(8, 'x'));
    struct Case {
        const char* name;
        Bytes stream;
        int32_t identify;
    };
    Bytes badCrc = Mhdr(6, 4);
    // Only the last byte of the stored CRC changes; the header's fields remain valid.
    badCrc.back() ^= 1;
    const Case cases[] = {
        {"MHDR only", MakeMng({Mhdr(6, 4)}, png), ImgOk},
        {"MHDR and nEED", MakeMng({Mhdr(6, 4), need}, png), ImgOk},
        {"no MHDR", MakeMng({}, png), ImgOk},
        {"FRAM before IHDR", MakeMng({Mhdr(6, 4), Chunk("FRAM", {1})}, png), ImgDataError},
        {"MHDR of 27 bytes", MakeMng({Mhdr(6, 4, 27)}, png), ImgDataError},
        {"nEED of 7 bytes", MakeMng({Mhdr(6, 4), Chunk("nEED", Bytes(7, 'x'))}, png),
         ImgDataError},
        {"frame width 0", MakeMng({Mhdr(0, 4)}, png), ImgDataError},
        {"frame height 2^31", MakeMng({Mhdr(6, 0x80000000u)}, png), ImgDataError},
        {"MHDR CRC", MakeMng({badCrc}, png), ImgDataError},
    };
    for (const Case& c : cases) {
        Decoded d = DecodeBytes(c.stream);
        EXPECT_EQ(d.identify, c.identify) << c.name;
        if (c.identify != ImgOk) continue;
        EXPECT_EQ(d.read, ImgOk) << c.name;
        EXPECT_EQ(d.width, 6);
        EXPECT_EQ(d.height, 4);
        for (int i = 0; i < 24; ++i) EXPECT_EQ(d.pixels[size_t(i / 6 * d.pitch + i % 6)], i);
    }
}

TEST(PngFilter, WriterRoundTrips)
{
    // Each row has 5 bytes of padding after its 27 bytes of pixels, filled with non-zero pattern
    // bytes too. A writer that ignored the pitch would shift every row after the first. Only the
    // 27 pixel bytes are compared, as the decoded pitch may differ.
    const int32_t w = 9, h = 5, pitch = 3 * w + 5;
    Bytes bgr(size_t(pitch) * h);
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = uint8_t(i * 13 + 1);
    Bytes file;
    ASSERT_EQ(EncodeBytes(ImageTag("PNG "), bgr.data(), w, h, 24, pitch, nullptr, &file), ImgOk);
    // Byte 25 is the colour type: 8 bytes of signature, 8 of chunk length and name, 8 of width and
    // height, and 1 of bit depth come before it.
    EXPECT_EQ(file[25], PNG_COLOR_TYPE_RGB);
    Decoded d = DecodeBytes(file);
    ASSERT_EQ(d.read, ImgOk);
    EXPECT_EQ(d.depth, 24);
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(0, std::memcmp(&d.pixels[size_t(y * d.pitch)], &bgr[size_t(y * pitch)], 3 * w));

    LogPalette pal = GreyPalette(256);
    // Three different values make an exchange of red and blue visible in the blue check below.
    pal.entries[7] = PaletteEntry{1, 2, 3, 0};
    Bytes idx(size_t(w) * h);
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = uint8_t(i * 7);
    ASSERT_EQ(EncodeBytes(ImageTag("PNG "), idx.data(), w, h, 8, w, &pal, &file), ImgOk);
    EXPECT_EQ(file[25], PNG_COLOR_TYPE_PALETTE);
    d = DecodeBytes(file);
    ASSERT_EQ(d.read, ImgOk);
    EXPECT_EQ(d.depth, 8);
    EXPECT_EQ(d.palette.count, 256);
    EXPECT_EQ(d.palette.entries[7].blue, 3);
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(0, std::memcmp(&d.pixels[size_t(y * d.pitch)], &idx[size_t(y * w)], w));

    // An 8-bit image without a palette is a data error, while 16 bits is a depth the writer does
    // not offer at all; callers get different codes for the two.
    EXPECT_EQ(EncodeBytes(ImageTag("PNG "), idx.data(), w, h, 8, w, nullptr, &file), ImgDataError);
    EXPECT_EQ(EncodeBytes(ImageTag("PNG "), bgr.data(), w, h, 16, pitch, nullptr, &file),
              ImgDepthNotWritable);
}

TEST(PngFilter, FullDiskIsReported)
{
    const int32_t w = 64, h = 64;
    Bytes bgr(size_t(w) * 3 * h);
    std::minstd_rand noise(7);  // incompressible, so the data outgrows the limits
    for (uint8_t& b : bgr) b = uint8_t(noise() >> 7);
    CImageFlt* f = TestManager()->GetFilter(2)->CreateInstance();
    // The filter is fetched by its position in the manager, so the tag check guards against a
    // change in their order.
    ASSERT_EQ(f->GetTag(), ImageTag("PNG "));
    // The limits stop the output at different stages: at once, just after the 33 bytes of
    // signature and IHDR chunk, and within the image data, which comes from 12288 bytes of noise.
    // One filter instance serves all three, so a failed write must not upset the next.
    for (uint32_t limit : {0u, 40u, 2000u}) {
        FullAfterStream full(limit);
        EXPECT_EQ(f->WriteImage(&full, bgr.data(), w, h, 24, 3 * w, nullptr, nullptr),
                  ImgDataError) << limit;
    }
    delete f;
}

} // namespace
