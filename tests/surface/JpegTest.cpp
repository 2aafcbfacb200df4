// JPEG filter: grey, colour and CMYK images, truncated and broken streams, and the writer.
#include "ImageTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// A JPEG written with libjpeg from interleaved samples of the given colour space.
Bytes MakeJpeg(int w, int h, int components, J_COLOR_SPACE space, const Bytes& samples,
               bool progressive = false)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // The memory destination starts from a null pointer and size 0, so libjpeg allocates and grows
    // the buffer itself. data and size hold the finished file only after jpeg_finish_compress has
    // returned.
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    // The defaults depend on in_color_space, so the input fields are filled in first. Quality and
    // progression come afterwards because this call would reset them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline, which both picks the row here and ends the
        // loop. The cast is needed because JSAMPROW is not const; the compressor only reads the
        // row.
        JSAMPROW row = const_cast<JSAMPLE*>(&samples[size_t(cinfo.next_scanline) * w * components]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(data, data + size);
    // jpeg_destroy_compress does not release the memory destination's buffer. It came from malloc
    // and belongs to the caller, so it is freed here once copied.
    free(data);
    return out;
}

// Smooth content, which JPEG keeps close.
uint8_t Smooth(int x, int y, int c) { return uint8_t(40 + x * 3 + y * 2 + c * 30); }

// The tolerance is inclusive: with 6, the values 100 and 106 still count as near.
bool Near(int a, int b, int tolerance) { return std::abs(a - b) <= tolerance; }

TEST(JpegFilter, GreyAndColour)
{
    const int w = 32, h = 16;
    Bytes grey(size_t(w) * h), rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The largest sample here is 40 + 31 * 3 + 15 * 2 + 2 * 30 = 223, so nothing wraps at
            // 256 and the content stays free of sharp edges that JPEG would blur.
            grey[size_t(y * w + x)] = Smooth(x, y, 0);
            for (int c = 0; c < 3; ++c) rgb[size_t((y * w + x) * 3 + c)] = Smooth(x, y, c);
        }
    struct Case {
        const char* name;
        Bytes file;
        bool isGrey;
    };
    const Case cases[] = {
        {"grey", MakeJpeg(w, h, 1, JCS_GRAYSCALE, grey), true},
        {"colour", MakeJpeg(w, h, 3, JCS_RGB, rgb), false},
        {"progressive", MakeJpeg(w, h, 3, JCS_RGB, rgb, true), false},
    };
    for (const Case& c : cases) {
        for (int32_t depth : {0, 32}) {
            Decoded d = DecodeBytes(c.file, depth);
            ASSERT_EQ(d.identify, ImgOk) << c.name;
            ASSERT_EQ(d.read, ImgOk) << c.name;
            // The reported depth is that of the image, not of the target buffer: it is 24 for grey
            // files too, and also when the pixels are decoded into 32 bits.
            EXPECT_EQ(d.depth, 24);
            EXPECT_EQ(d.width, w);
            EXPECT_EQ(d.height, h);
            const int bpp = depth == 32 ? 4 : 3;
            int bad = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = &d.pixels[size_t(y * d.pitch + x * bpp)];
                    for (int ch = 0; ch < 3; ++ch) {
                        // Decoded pixels are in BGR order, so byte 0 is compared with source
                        // component 2 and byte 2 with component 0. A grey file must give the same
                        // value in all three bytes.
                        const int want = c.isGrey ? Smooth(x, y, 0) : Smooth(x, y, 2 - ch);
                        // Misses are counted and checked once per image, so a broken decoder gives
                        // one message for the case instead of one for each sample.
                        if (!Near(p[ch], want, 6)) ++bad;
                    }
                    // The fourth byte of a 32-bit pixel has to be exactly 0, with no tolerance, as
                    // it does not come from compressed data.
                    if (bpp == 4 && p[3] != 0) ++bad;
                }
            EXPECT_EQ(bad, 0) << c.name << " into " << depth;
        }
    }
}

TEST(JpegFilter, CmykIsConvertedToRgb)
{
    // Inverted CMYK, as libjpeg writes it with an Adobe marker: 255 means no ink.
    const int w = 16, h = 16;
    Bytes cmyk(size_t(w) * h * 4);
    for (int i = 0; i < w * h; ++i) {
        cmyk[size_t(4 * i)] = 255;       // no cyan
        cmyk[size_t(4 * i + 1)] = 55;    // much magenta
        cmyk[size_t(4 * i + 2)] = 155;   // some yellow
        cmyk[size_t(4 * i + 3)] = 255;   // no black
    }
    Decoded d = DecodeBytes(MakeJpeg(w, h, 4, JCS_CMYK, cmyk));
    ASSERT_EQ(d.read, ImgOk);
    // All pixels are alike, so one inside the image is enough. With black at 255 (no ink) the
    // inverted inks equal the colours: cyan 255 gives red 255, magenta 55 gives green 55 and
    // yellow 155 gives blue 155, read back in BGR order.
    const uint8_t* p = &d.pixels[size_t(5 * d.pitch + 5 * 3)];
    EXPECT_TRUE(Near(p[2], 255, 6)) << int(p[2]);
    EXPECT_TRUE(Near(p[1], 55, 6)) << int(p[1]);
    EXPECT_TRUE(Near(p[0], 155, 6)) << int(p[0]);
}

TEST(JpegFilter, TruncatedStreamKeepsTheDecodedPart)
{
    const int w = 64, h = 64;
    Bytes rgb(size_t(w) * h * 3);
    // The pixel number i / 3 is split into column and row, and i % 3 is the channel. At this size
    // the sum passes 255 and wraps, for example 415 becomes 159, which does no harm because the
    // test compares two decodes and never the samples.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = Smooth(int(i / 3 % w), int(i / 3 / w), int(i % 3));
    const Bytes full = MakeJpeg(w, h, 3, JCS_RGB, rgb);
    Decoded whole = DecodeBytes(full);
    ASSERT_EQ(whole.read, ImgOk);
    const Bytes cut(full.begin(), full.begin() + long(full.size() * 2 / 3));
    Decoded d = DecodeBytes(cut);
    ASSERT_EQ(d.identify, ImgOk);
    // A stream that ends early still counts as a successful read, unlike the damaged scan header
    // in the next test.
    EXPECT_EQ(d.read, ImgOk);
    // Both decodes start from the same bytes, so the rows must match exactly. Only the first 8 of
    // 64 are compared, since later ones can depend on data behind the cut.
    EXPECT_EQ(0, std::memcmp(d.pixels.data(), whole.pixels.data(), size_t(8 * d.pitch)));

    // Only the start of a JPEG: identified, then the header cannot be read.
    EXPECT_EQ(DecodeBytes(Bytes{0xFF, 0xD8, 0xFF, 0xE0}).identify, ImgDepthTooLow);
}

TEST(JpegFilter, BrokenEntropyDataIsAnError)
{
    const int w = 16, h = 16;
    Bytes rgb(size_t(w) * h * 3, 128);
    Bytes file = MakeJpeg(w, h, 3, JCS_RGB, rgb);
    // The start-of-scan marker with a table selector that names no Huffman table.
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) {
            // Counted from the marker, bytes 2 and 3 are the segment length, 4 the component
            // count, 5 the first component's id and 6 its table selector. 0x33 asks for DC and AC
            // table 3, while libjpeg's default tables use numbers 0 and 1.
            file[i + 6] = 0x33;
            break;
        }
    Decoded d = DecodeBytes(file);
    // The image header in front of the scan is untouched, so identification succeeds and the
    // failure shows only when the pixels are read.
    ASSERT_EQ(d.identify, ImgOk);
    EXPECT_EQ(d.read, ImgDataError);
}

TEST(JpegFilter, WriterRoundTripAndRefusals)
{
    // Each row has 72 bytes of pixels and 4 of padding, a pitch of 76. A writer that ignored the
    // pitch would shift every row after the first.
    const int32_t w = 24, h = 8, pitch = w * 3 + 4;
    Bytes bgr(size_t(pitch) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) bgr[size_t(y * pitch + x * 3 + c)] = Smooth(x, y, c);
    Bytes file;
    ASSERT_EQ(EncodeBytes(ImageTag("JPEG"), bgr.data(), w, h, 24, pitch, nullptr, &file), ImgOk);
    Decoded d = DecodeBytes(file);
    ASSERT_EQ(d.read, ImgOk);
    EXPECT_EQ(d.width, w);
    EXPECT_EQ(d.height, h);
    int bad = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            if (!Near(d.pixels[size_t(y * d.pitch + x)], bgr[size_t(y * pitch + x)], 8)) ++bad;
    EXPECT_EQ(bad, 0);

    CImageFlt* f = TestManager()->GetFilter(1)->CreateInstance();
    ASSERT_EQ(f->GetTag(), ImageTag("JPEG"));
    // The last limit is one byte less than the file written above from the same pixels. An error
    // that appears only when the final bytes are flushed must therefore be reported as well.
    for (uint32_t limit : {0u, 100u, uint32_t(file.size() - 1)}) {
        FullAfterStream full(limit);
        EXPECT_EQ(f->WriteImage(&full, bgr.data(), w, h, 24, pitch, nullptr, nullptr),
                  ImgDataError) << limit;
    }
    // CreateInstance hands the filter over to the caller, which has to delete it.
    delete f;
}

} // namespace
