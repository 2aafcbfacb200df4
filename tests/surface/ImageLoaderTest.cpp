// Image filter framework: row conversion, palette mapping, format identification, the
// loader's argument and state checks, writing files, and loading into surfaces.
#include "ImageTestUtil.h"

#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A filter whose decoded format the test sets, to drive the base class's conversions.
class RowFlt : public CImageFlt {
public:
    // The copy goes through palette_, so SetPaletteCount has to come first. Without a palette,
    // palette_ is left alone, as suits the deep formats.
    RowFlt(int32_t depth, const LogPalette* palette) : CImageFlt(0, 0, 0)
    {
        depth_ = depth;
        width_ = 1;
        height_ = 1;
        if (palette) {
            SetPaletteCount(palette->count);
            *palette_ = *palette;
        }
    }
    // Gives the address of the filter's own record, not of the one passed to the constructor, so a
    // test can hand the very same palette back as output.
    const LogPalette* Own() const { return palette_.get(); }
    CImageFlt* CreateInstance() const override { return nullptr; }
    uint32_t GetTag() const override { return 0; }
    bool Probe(InputStream*, uint32_t) override { return false; }
    // The read methods report success without touching stream or buffer; the tests call ConvertRow
    // directly with rows of their own.
    int32_t ReadHeader(InputStream*) override { return ImgOk; }
    int32_t ReadFrame(InputStream*, uint8_t*, int32_t, void*) override { return ImgOk; }
};

TEST(ImageFlt, ConvertRowTable)
{
    LogPalette pal = GreyPalette(256);
    // The fields are red, green, blue, while pixels in memory run blue, green, red. Index 5
    // therefore stands for the bytes 0x12, 0x34, 0x56 used in the deep cases.
    pal.entries[5] = PaletteEntry{0x56, 0x34, 0x12, 0};
    struct Case {
        const char* name;
        int32_t from, to;
        Bytes in, out;
    };
    // For 0x12, 0x34, 0x56 the 16-bit value is (0x56 >> 3) << 11 | (0x34 >> 2) << 5 | 0x12 >> 3 =
    // 0x51A2, stored low byte first. Widening only shifts back, with no filling of the low bits:
    // 5-bit blue 2 becomes 0x10. From 15 to 16 bits, green 6 becomes 12, giving 0x5182.
    const Case cases[] = {
        {"24 to 16", 24, 16, {0x12, 0x34, 0x56}, {0xA2, 0x51}},
        {"24 to 15", 24, 15, {0x12, 0x34, 0x56}, {0xC2, 0x28}},
        {"32 to 16", 32, 16, {0x12, 0x34, 0x56, 0x99}, {0xA2, 0x51}},
        {"15 to 32", 15, 32, {0xC2, 0x28}, {0x10, 0x30, 0x50, 0x00}},
        {"15 to 24", 15, 24, {0xC2, 0x28}, {0x10, 0x30, 0x50}},
        {"16 to 24", 16, 24, {0xA2, 0x51}, {0x10, 0x34, 0x50}},
        {"15 to 16", 15, 16, {0xC2, 0x28}, {0x82, 0x51}},
        {"16 to 15", 16, 15, {0xA2, 0x51}, {0xC2, 0x28}},
        {"24 to 32", 24, 32, {1, 2, 3}, {1, 2, 3, 0}},
        {"32 to 24", 32, 24, {1, 2, 3, 4}, {1, 2, 3}},
        {"8 to 24", 8, 24, {5}, {0x12, 0x34, 0x56}},
        {"8 to 32", 8, 32, {5}, {0x12, 0x34, 0x56, 0}},
        {"8 to 16", 8, 16, {5}, {0xA2, 0x51}},
        {"8 to 15", 8, 15, {5}, {0xC2, 0x28}},
    };
    for (const Case& c : cases) {
        RowFlt f(c.from, c.from == 8 ? &pal : nullptr);
        ASSERT_EQ(f.SetOutputFormat(c.to, nullptr), ImgOk) << c.name;
        EXPECT_TRUE(f.NeedsConversion()) << c.name;
        // The 0xEE fill shows whether the fourth byte of 32-bit output is really written as 0.
        Bytes out(c.out.size(), 0xEE);
        f.ConvertRow(out.data(), c.in.data(), 1);
        EXPECT_EQ(out, c.out) << c.name;
    }
}

TEST(ImageFlt, OutputFormatChecks)
{
    LogPalette pal = GreyPalette(256);
    RowFlt f(24, nullptr);
    EXPECT_EQ(f.SetOutputFormat(12, nullptr), ImgBadArgument);
    // An 8-bit output needs a palette to map into, and an 8-bit index can name no more than 256
    // entries, hence the refusal of 257 below.
    EXPECT_EQ(f.SetOutputFormat(8, nullptr), ImgBadArgument);
    LogPalette tooMany = pal;
    tooMany.count = 257;
    EXPECT_EQ(f.SetOutputFormat(8, &tooMany), ImgBadArgument);
    EXPECT_EQ(f.SetOutputFormat(24, nullptr), ImgOk);
    EXPECT_FALSE(f.NeedsConversion());
}

TEST(ImageFlt, NearestIndexPrefersTheLowerIndexOnTies)
{
    LogPalette p{};
    p.count = 3;
    p.entries[0] = PaletteEntry{100, 0, 0, 0};
    p.entries[1] = PaletteEntry{0, 10, 0, 0};
    p.entries[2] = PaletteEntry{0, 0, 10, 0};
    // Entries 1 and 2 are equally far from (0, 5, 5), each off by 5 in green and in blue, so the
    // lower index wins.
    EXPECT_EQ(CImageFlt::NearestIndex(&p, 0, 5, 5), 1);
    EXPECT_EQ(CImageFlt::NearestIndex(&p, 0, 0, 10), 2);
    p.count = 0;
    // An empty palette yields index 0, not an error value.
    EXPECT_EQ(CImageFlt::NearestIndex(&p, 1, 2, 3), 0);
}

TEST(ImageFlt, EightBitImagesMapThroughTheIndexMap)
{
    LogPalette image = GreyPalette(4);
    LogPalette output = GreyPalette(256);
    output.entries[200] = PaletteEntry{3, 3, 3, 0};  // the exact colour of image entry 3
    output.entries[3] = PaletteEntry{90, 90, 90, 0};
    RowFlt f(8, &image);
    // Its own palette: no conversion at all.
    ASSERT_EQ(f.SetOutputFormat(8, f.Own()), ImgOk);
    EXPECT_FALSE(f.NeedsConversion());
    // The same colours in another record: no conversion either.
    LogPalette same = image;
    // The palettes are compared by their colours; a different address alone must not cause a
    // conversion.
    ASSERT_EQ(f.SetOutputFormat(8, &same), ImgOk);
    EXPECT_FALSE(f.NeedsConversion());
    // Other colours: each image index goes to its nearest output entry, twice in a row.
    for (int round = 0; round < 2; ++round) {
        // The second round sets an unchanged palette again, and the mapping must still be in
        // force.
        ASSERT_EQ(f.SetOutputFormat(8, &output), ImgOk);
        EXPECT_TRUE(f.NeedsConversion());
        const uint8_t in[4] = {0, 1, 2, 3};
        uint8_t out[4] = {};
        f.ConvertRow(out, in, 4);
        // Indices 0 to 2 find their own grey at the same place. Index 3 must go to 200, since
        // output entry 3 is now (90, 90, 90).
        EXPECT_EQ(Bytes(out, out + 4), (Bytes{0, 1, 2, 200})) << round;
    }
}

TEST(ImageFlt, DeepImagesMapThroughTheColourCache)
{
    LogPalette output{};
    output.count = 3;
    output.entries[0] = PaletteEntry{0, 0, 0, 0};
    output.entries[1] = PaletteEntry{255, 0, 0, 0};
    output.entries[2] = PaletteEntry{0, 0, 250, 0};
    RowFlt f(24, nullptr);
    ASSERT_EQ(f.SetOutputFormat(8, &output), ImgOk);
    // Pixels are blue, green, red: 250 red is nearest to entry 1, 250 blue equals entry 2, and
    // dark grey goes to black. The first colour returns at the end, so a repeated lookup must give
    // the same index.
    const uint8_t in[] = {0, 0, 250, /**/ 250, 0, 0, /**/ 10, 10, 10, /**/ 0, 0, 250};
    uint8_t out[4] = {};
    f.ConvertRow(out, in, 4);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 2, 0, 1}));

    RowFlt g(15, nullptr);
    ASSERT_EQ(g.SetOutputFormat(8, &output), ImgOk);
    // Red, blue, and white with bit 15 set (nearest: the blue entry).
    const uint8_t in15[] = {0x00, 0x7C, /**/ 0x1F, 0x00, /**/ 0xFF, 0xFF};
    // Widened by shifting, white is (248, 248, 248). It is off from the blue entry by 248, 248 and
    // 2, and from the red one by 7, 248 and 248, so blue wins narrowly.
    g.ConvertRow(out, in15, 3);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{1, 2, 2}));
}

TEST(ImageFltManager, ProbeTable)
{
    const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const Bytes mng = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // A bitmap is recognised by 'BM' plus the header size at offset 14, right after the file
    // header; the rest of the file header may stay zero.
    Bytes bmp = {'B', 'M'};
    bmp.resize(14);
    PutLe32(bmp, 40);
    Bytes bmpCore = {'B', 'M'};
    bmpCore.resize(14);
    PutLe32(bmpCore, 12);
    Bytes bare;
    PutLe32(bare, 40);
    Bytes bmpOther = {'B', 'M'};
    bmpOther.resize(14);
    PutLe32(bmpOther, 64);
    struct Case {
        const char* name;
        Bytes data;
        uint32_t tag;  // 0: none
    };
    // The 16-byte bitmap ends after two of the four size bytes. For JPEG the byte after the third
    // must be at least 0xC0, so 0xBF fails. MNG is served by the filter with the PNG tag.
    const Case cases[] = {
        {"BMP", bmp, ImageTag("BMP ")},
        {"BMP core header", bmpCore, ImageTag("BMP ")},
        {"BMP without file header", bare, ImageTag("BMP ")},
        {"BMP with header size 64", bmpOther, 0},
        {"BMP cut before header size", Bytes(bmp.begin(), bmp.begin() + 16), 0},
        {"JPEG", {0xFF, 0xD8, 0xFF, 0xE0}, ImageTag("JPEG")},
        {"JPEG marker below C0", {0xFF, 0xD8, 0xFF, 0xBF}, 0},
        {"JPEG cut", {0xFF, 0xD8, 0xFF}, 0},
        {"PNG", png, ImageTag("PNG ")},
        {"MNG", mng, ImageTag("PNG ")},
        {"PNG cut", {0x89, 'P', 'N'}, 0},
        {"empty", {}, 0},
        {"text", {'h', 'e', 'l', 'l', 'o'}, 0},
    };
    for (const Case& c : cases) {
        MemoryInputStream in;
        in.SetData(c.data.data(), uint32_t(c.data.size()));
        in.Seek(0, 0);
        // The caller owns the returned filter and deletes it; null means that no filter recognised
        // the data.
        CImageFlt* f = TestManager()->FindFilterByProbe(&in);
        EXPECT_EQ(f ? f->GetTag() : 0u, c.tag) << c.name;
        // Probing must put the stream back at its start whether or not a filter matched, since
        // reading the header begins there.
        EXPECT_EQ(in.Tell(), 0u) << c.name;
        delete f;
    }
}

TEST(ImageLoader, StateAndArgumentChecks)
{
    CImageLoader loader(TestManager());
    EXPECT_EQ(loader.AttachStream(nullptr), ImgNoSource);
    EXPECT_EQ(loader.OpenFile(nullptr), ImgNoSource);
    EXPECT_EQ(loader.OpenFile(TempPath("no-such-image.bmp").c_str()), ImgCannotOpen);
    uint8_t buffer[16];
    EXPECT_EQ(loader.ReadImage(buffer, 1, 1, 4, 0, nullptr, nullptr), ImgNotReady);

    const Bytes text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    MemoryInputStream in;
    in.SetData(text.data(), uint32_t(text.size()));
    // A failed identification does not keep the stream attached: the next AttachStream below works
    // without a Close.
    EXPECT_EQ(loader.AttachStream(&in), ImgUnknownFormat);

    // A 2 x 1 24-bit bitmap without file header.
    Bytes bmp;
    PutLe32(bmp, 40);
    PutLe32(bmp, 2);
    PutLe32(bmp, 1);
    PutLe16(bmp, 1);
    PutLe16(bmp, 24);
    bmp.resize(40, 0);
    // Two 24-bit pixels take 6 bytes, and bitmap rows are padded to a multiple of 4, hence 8.
    bmp.resize(40 + 8, 0x11);
    MemoryInputStream first, second;
    first.SetData(bmp.data(), uint32_t(bmp.size()));
    second.SetData(bmp.data(), uint32_t(bmp.size()));
    ASSERT_EQ(loader.AttachStream(&first), ImgOk);
    EXPECT_EQ(loader.AttachStream(&second), ImgStreamAttached);
    EXPECT_EQ(loader.ReadImage(buffer, 3, 1, 8, 0, nullptr, nullptr), ImgSizeMismatch);
    // Before any successful ReadImage there is no output format to decode into. After one, the
    // same call gets as far as the filter and fails because a bitmap has no frames to seek.
    EXPECT_EQ(loader.SeekFrame(buffer, 8, 1), ImgNoOutputFormat);
    ASSERT_EQ(loader.ReadImage(buffer, 2, 1, 8, 0, nullptr, nullptr), ImgOk);
    EXPECT_EQ(loader.SeekFrame(buffer, 8, 1), ImgNotSupported);
    EXPECT_EQ(loader.GetFrameCount(), 1);
    loader.Close();
    // The filter stays for the next stream of the same format.
    EXPECT_EQ(loader.GetWidth(), 2);
    // The stream refused while the first was attached is accepted after Close.
    EXPECT_EQ(loader.AttachStream(&second), ImgOk);
    loader.Close();

    // Only the start of a JPEG: identified, then its depth is unknown.
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0};
    MemoryInputStream j;
    j.SetData(jpeg.data(), 4);
    EXPECT_EQ(loader.AttachStream(&j), ImgDepthTooLow);
    // The failed attach must not leave the bitmap's width of 2 behind.
    EXPECT_EQ(loader.GetWidth(), 0);
}

bool FileExists(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

TEST(ImageLoader, WriteFile)
{
    const std::string path = TempPath("image-loader-write.bmp");
    // Removes a leftover of an earlier run, which would make the checks that no file exists fail.
    std::remove(path.c_str());
    CImageLoader loader(TestManager());
    uint8_t pixels[4 * 4 * 4] = {};
    // Values wrap past 255 (i = 52 gives 260, stored as 4), so the fourth byte of the pixels is
    // mostly nonzero and its loss would show in the final comparison.
    for (int i = 0; i < 64; ++i) pixels[i] = uint8_t(i * 5);
    EXPECT_EQ(loader.WriteFile(path.c_str(), pixels, 4, 4, 24, 12, nullptr, nullptr),
              ImgNoOutputFormat);
    EXPECT_EQ(loader.SelectFilterByTag(ImageTag("XYZ ")), 0);

    ASSERT_EQ(loader.SelectFilterByTag(ImageTag("PNG ")), 1);
    EXPECT_EQ(loader.WriteFile(path.c_str(), pixels, 4, 4, 15, 8, nullptr, nullptr),
              ImgDepthNotWritable);
    EXPECT_EQ(loader.WriteFile(path.c_str(), pixels, 4, 4, 12, 8, nullptr, nullptr),
              ImgDepthNotWritable);
    EXPECT_EQ(loader.WriteFile(path.c_str(), pixels, 0, 4, 24, 12, nullptr, nullptr),
              ImgBadArgument);
    EXPECT_EQ(loader.WriteFile(nullptr, pixels, 4, 4, 24, 12, nullptr, nullptr), ImgBadArgument);
    // None of the refused calls may have created the file; their arguments are checked before it
    // is opened.
    EXPECT_FALSE(FileExists(path));
    ASSERT_EQ(loader.SelectFilterByTag(ImageTag("JPEG")), 1);
    EXPECT_EQ(loader.WriteFile(path.c_str(), pixels, 4, 4, 8, 4, nullptr, nullptr),
              ImgDepthNotWritable);
    EXPECT_EQ(loader.WriteFile((TempPath("no-such-dir/") + "x.jpg").c_str(), pixels, 4, 4, 24,
                               12, nullptr, nullptr),
              ImgCannotCreate);

    // A write that fails after the file was created leaves no file behind.
    ASSERT_EQ(loader.SelectFilterByTag(ImageTag("BMP ")), 1);
    // 8-bit pixels may name any of 256 entries, so a palette of 16 is refused, here only once the
    // file exists.
    LogPalette small = GreyPalette(16);
    EXPECT_EQ(loader.WriteFile(path.c_str(), pixels, 4, 4, 8, 4, &small, nullptr),
              ImgPaletteTooSmall);
    EXPECT_FALSE(FileExists(path));

    // A written file reads back through OpenFile.
    ASSERT_EQ(loader.WriteFile(path.c_str(), pixels, 4, 4, 32, 16, nullptr, nullptr), ImgOk);
    CImageLoader reader(TestManager());
    ASSERT_EQ(reader.OpenFile(path.c_str()), ImgOk);
    EXPECT_EQ(reader.GetDepth(), 32);
    uint8_t back[64] = {};
    ASSERT_EQ(reader.ReadImage(back, 4, 4, 16, 0, nullptr, nullptr), ImgOk);
    EXPECT_EQ(0, std::memcmp(back, pixels, 64));
    reader.Close();
    std::remove(path.c_str());
}

// Each test runs between InitSurfaceLibrary and ExitSurfaceLibrary. Surfaces are locals of the
// test bodies, so they are gone before TearDown runs.
class LoadIntoSurface : public ::testing::Test {
protected:
    void SetUp() override { InitSurfaceLibrary(); }
    void TearDown() override { ExitSurfaceLibrary(); }

    // The new surface takes its format from a prototype of the wanted depth. A failing ASSERT here
    // leaves only this helper, not the test that called it.
    static void MakeSurface(cSurfaceRef* ref, int w, int h, int depth)
    {
        cSurfaceRef* proto = nullptr;
        ASSERT_TRUE(GetPrototypeSurface(&proto, depth, 0, 0));
        ASSERT_NE(ref->Create(w, h, proto), nullptr);
    }

    // A 3 x 2 8-bit bitmap whose palette entry i is (i, 2i, 3i) and whose pixels are 1..6.
    static Bytes EightBitBmp()
    {
        LogPalette pal{};
        for (int i = 0; i < 256; ++i)
            pal.entries[i] = PaletteEntry{uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0};
        // Each row has three pixels and one padding byte, matching the pitch of 4 passed below.
        const uint8_t px[8] = {1, 2, 3, 0, 4, 5, 6, 0};
        Bytes file;
        EncodeBytes(ImageTag("BMP "), px, 3, 2, 8, 4, &pal, &file);
        return file;
    }
};

TEST_F(LoadIntoSurface, TakesTheImagesDepthSizeAndPalette)
{
    const Bytes file = EightBitBmp();
    cSurfaceRef ref;
    MakeSurface(&ref, 10, 10, 32);
    MemoryInputStream in;
    in.SetData(file.data(), uint32_t(file.size()));
    // A bogus non-null value, never dereferenced: only a write by the loader can turn it into the
    // null expected for an image without alpha.
    uint8_t* mask = reinterpret_cast<uint8_t*>(0x1);
    ASSERT_EQ(LoadImageIntoSurface(TestManager(), &ref, &in, 0, &mask), 1);
    EXPECT_EQ(mask, nullptr);
    EXPECT_EQ(ref.Width(), 3);
    EXPECT_EQ(ref.Height(), 2);
    EXPECT_EQ(ref.Depth(), 8);
    uint32_t v = 0;
    // x 2, y 1 is the last pixel of the second row, so this also shows that the rows are not
    // upside down.
    ASSERT_TRUE(ref.GetPixelIndex(2, 1, &v));
    EXPECT_EQ(v, 6u);
    PaletteEntry e[1];
    ASSERT_EQ(ref.GetPaletteEntries(e, 5, 1), 1);
    EXPECT_EQ(e[0].green, 10);
}

TEST_F(LoadIntoSurface, KeepDepthConvertsIntoTheSurface)
{
    const Bytes file = EightBitBmp();
    cSurfaceRef ref;
    // The surface already has the image's size, so the pixels can be converted into the existing
    // cSurface, whose address must not change.
    MakeSurface(&ref, 3, 2, 32);
    cSurface* before = ref.Surface();
    MemoryInputStream in;
    in.SetData(file.data(), uint32_t(file.size()));
    ASSERT_EQ(LoadImageIntoSurface(TestManager(), &ref, &in, LoadKeepDepth, nullptr), 1);
    EXPECT_EQ(ref.Surface(), before);
    EXPECT_EQ(ref.Depth(), 32);
    const uint8_t* p = ref.Surface()->Info().At(0, 1);
    EXPECT_EQ(Bytes(p, p + 4), (Bytes{12, 8, 4, 0}));  // entry 4: blue 12, green 8, red 4
}

TEST_F(LoadIntoSurface, FailureLeavesTheSurfaceAsItWas)
{
    Bytes file = EightBitBmp();
    // The headers stay whole, so the image is still identified and the failure comes while its
    // pixels are being read.
    file.resize(file.size() - 3);  // the last pixel row is cut
    cSurfaceRef ref;
    MakeSurface(&ref, 5, 5, 16);
    // A known colour in the old surface lets the pixel comparison notice a partial overwrite.
    ref.Clear(0x00FFFFFF);
    cSurface* before = ref.Surface();
    uint32_t pixelBefore = 0;
    ref.GetPixel(1, 1, &pixelBefore);
    MemoryInputStream in;
    in.SetData(file.data(), uint32_t(file.size()));
    EXPECT_EQ(LoadImageIntoSurface(TestManager(), &ref, &in, 0, nullptr), 0);
    EXPECT_EQ(ref.Surface(), before);
    EXPECT_EQ(ref.Width(), 5);
    EXPECT_EQ(ref.Depth(), 16);
    uint32_t pixelAfter = 0;
    ref.GetPixel(1, 1, &pixelAfter);
    EXPECT_EQ(pixelAfter, pixelBefore);

    // Here the failure comes earlier: five bytes that no filter recognises. The surface must again
    // stay the same object.
    const Bytes none = {1, 2, 3, 4, 5};
    in.SetData(none.data(), uint32_t(none.size()));
    EXPECT_EQ(LoadImageIntoSurface(TestManager(), &ref, &in, 0, nullptr), 0);
    EXPECT_EQ(ref.Surface(), before);
}

} // namespace
