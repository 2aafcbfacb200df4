/*
 * Checks textures from pixels to file. Images are fitted to powers of two or to a renderer's
 * limit, scaled in several depths and copied out, and a PNG written on the spot tests that alpha
 * survives loading. The texture list is tested for finding files through an in-memory directory
 * tree, for loading through a callback, and for saving only textures that no material uses. The
 * last test gives a texture its own renderer for a camera. Pixel buffers passed to SetPixels are
 * handed over and not freed here.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ChunkBytes.h"
#include "RecordingRenderer.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LTexture.h"
#include "engine3d/TextureDirectory.h"
#include "engine3d/LRenderAPICLBK.h"
#include "engine3d/QsbChunkWriter.h"
#include "surface/filters/ImageFltManager.h"

namespace {

// Pixels numbered 0, 1, 2, ... in every byte, owned by the texture.
uint8_t* Numbered(size_t n)
{
    // Values wrap after 255, so byte 256 is 0 again.
    auto* p = new uint8_t[n];
    for (size_t i = 0; i < n; ++i)
        p[i] = uint8_t(i);
    return p;
}

// Stands in for a device whose textures may be at most 256 pixels on a side.
class LimitedRenderer : public LRenderAPICLBK {
public:
    LimitedRenderer() : LRenderAPICLBK(nullptr, nullptr) {}
    int32_t GetMaxTextureWidth() const override { return 256; }
    int32_t GetMaxTextureHeight() const override { return 256; }
};

}  // namespace

TEST(Texture, FitsToPowersOfTwo)
{
    struct Case {
        int32_t width, height, bits;
        int32_t fittedWidth, fittedHeight;
    };
    // Sizes round up to the next power of two, with 2 as the least: 100 becomes 128, 5 becomes 8,
    // and 1 becomes 2 although it is a power of two itself.
    const Case cases[] = {
        {100, 60, 24, 128, 64}, {1, 1, 8, 2, 2}, {256, 256, 16, 256, 256}, {3, 5, 15, 4, 8}, {40000, 1, 8, 65536, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        RecordingWorld w;
        LTexture t(&w.world, "t", nullptr);
        // Whole bytes per pixel, with rows padded to four bytes: 3 pixels of 15 bits take 2 * 3 =
        // 6 bytes, padded to 8.
        const int32_t pitch = ((c.bits + 7) / 8 * c.width + 3) & ~3;
        uint8_t* pixels = Numbered(size_t(pitch) * size_t(c.height));
        t.SetPixels(pixels, pitch, nullptr, 0, c.width, c.height, 1, c.bits, nullptr);
        EXPECT_EQ(t.width, c.fittedWidth);
        EXPECT_EQ(t.height, c.fittedHeight);
        EXPECT_EQ(t.imagePitch, ((c.bits + 7) / 8 * c.fittedWidth + 3) & ~3);
        // An image that already fits keeps its buffer; any other gets a new one. The old pointer
        // is only compared and not read, since it may be gone by now.
        EXPECT_EQ(t.pixels == pixels, c.width == c.fittedWidth && c.height == c.fittedHeight);
    }
    // A renderer's limit: 1000 x 300 becomes 256 x 256, alpha plane included.
    RecordingWorld w;
    LTexture t(&w.world, "t", nullptr);
    // Both planes are passed with a pitch of 1000, so each has to be scaled by its own pitch.
    t.SetPixels(Numbered(1000 * 300), 1000, Numbered(1000 * 300), 1000, 1000, 300, 1, 8, nullptr);
    LimitedRenderer r;
    t.FitToRenderer(&r);
    EXPECT_EQ(t.width, 256);
    EXPECT_EQ(t.height, 256);
    EXPECT_EQ(t.alphaRowPitch, 256);
    ASSERT_NE(t.alphaPlane, nullptr);
}

namespace {

// libpng hands the file over in pieces, so each one is appended to the vector registered with
// png_set_write_fn.
void AppendPng(png_structp png, png_bytep data, size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// An RGBA PNG file of w x h pixels with the given alpha per pixel, rows top down.
void WriteRgbaPng(const std::string& path, uint32_t w, uint32_t h, const std::vector<uint8_t>& alpha)
{
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point with a nonzero value. FAIL returns
    // from this function only, which is why it returns void; the calling test goes on.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        FAIL() << "libpng";
    }
    png_set_write_fn(png, &bytes, AppendPng, nullptr);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(w) * 4);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            row[x * 4] = uint8_t(40 * x);
            row[x * 4 + 1] = uint8_t(30 * y);
            // Blue is the same in every pixel, so it stays 200 however the image is scaled, and
            // the test can use it to check the byte order.
            row[x * 4 + 2] = 200;
            // The alpha values are packed without row padding, so pixel (x, y) is at y * w + x.
            row[x * 4 + 3] = alpha[y * w + x];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

}  // namespace

// A 32-bit texture loaded from an RGBA PNG keeps the alpha through fitting to powers of two:
// the PNG filter reports no alpha plane, so the alpha stays the fourth byte of each pixel
// (blue, green, red, alpha) and is scaled with it.
TEST(Texture, PngAlphaSurvivesFitting)
{
    const uint32_t w = 3, h = 5;
    std::vector<uint8_t> alpha(w * h);
    // Fifteen pixels give 0, 17, up to 14 * 17 = 238: all different and none wrapped, so a
    // misplaced pixel shows.
    for (uint32_t i = 0; i < w * h; ++i)
        alpha[i] = uint8_t(i * 17);
    const std::string path = ::testing::TempDir() + "graded_alpha.png";
    WriteRgbaPng(path, w, h, alpha);
    CImageFltManager filters;
    // The filters must exist before the texture is filled, because the world only holds a pointer
    // to this manager.
    filters.CreateFilters(nullptr);
    RecordingWorld world;
    world.world.imageFilters = &filters;
    LTexture t(&world.world, "glass", nullptr);
    // Set before loading, so that the image is taken in with four bytes per pixel and has room for
    // alpha.
    t.bitsPerPixel = 32;
    ASSERT_EQ(world.world.textures->FillTexture(&t, path.c_str()), 1);
    std::remove(path.c_str());
    ASSERT_EQ(t.width, 4);
    ASSERT_EQ(t.height, 8);
    EXPECT_EQ(t.alphaPlane, nullptr);
    std::vector<uint8_t> expected(4 * 8);
    // Scales the alpha alone as an 8-bit image with a pitch of 3. If whole pixels are moved, each
    // texture pixel's fourth byte must match this result.
    ScaleImage(expected.data(), 4, 8, 4, alpha.data(), w, h, int32_t(w), 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            // Steps by the texture's own pitch, and four bytes per pixel within the row.
            const uint8_t* pixel = t.pixels + y * t.imagePitch + x * 4;
            EXPECT_EQ(pixel[3], expected[size_t(y * 4 + x)]) << x << "," << y;
            EXPECT_EQ(pixel[0], 200);
        }
    // The corners come through unchanged.
    EXPECT_EQ(t.pixels[3], alpha[0]);
    // Row 7, column 3, fourth byte: the bottom right pixel, which should hold 238.
    EXPECT_EQ(t.pixels[7 * t.imagePitch + 3 * 4 + 3], alpha[w * h - 1]);
}

TEST(Texture, ScalesPixelsInEveryDepth)
{
    for (int32_t bits : {8, 15, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        // Rounds up to whole bytes, so 15 and 16 bits both take two.
        const size_t b = size_t((bits + 7) / 8);
        // 4 pixels to 8 repeat each one twice.
        std::vector<uint8_t> four(4 * b), eight(8 * b, 0xEE);
        for (size_t i = 0; i < four.size(); ++i)
            four[i] = uint8_t(i + 1);
        // The target was filled with 0xEE, a value absent from the source, so a byte left
        // unwritten would fail the comparison. Target pixel 5 comes from source pixel 5 / 2 = 2.
        ScaleImage(eight.data(), 8, 1, int32_t(8 * b), four.data(), 4, 1, int32_t(4 * b), bits);
        for (size_t x = 0; x < 8; ++x)
            EXPECT_EQ(std::memcmp(&eight[x * b], &four[x / 2 * b], b), 0) << x;
        // 8 to 4 keep the first of each pair.
        std::vector<uint8_t> back(4 * b, 0xEE);
        for (size_t i = 0; i < eight.size(); ++i)
            eight[i] = uint8_t(i + 1);
        // Target pixel 3 must equal source pixel 6, the first of the pair 6 and 7.
        ScaleImage(back.data(), 4, 1, int32_t(4 * b), eight.data(), 8, 1, int32_t(8 * b), bits);
        for (size_t x = 0; x < 4; ++x)
            EXPECT_EQ(std::memcmp(&back[x * b], &eight[x * 2 * b], b), 0) << x;
    }
    // Rows: shrinking keeps the second row of a pair; enlarging repeats rows.
    const uint8_t column[4] = {1, 2, 3, 4};
    uint8_t half[2] = {0, 0};
    // Unlike columns, rows shrink to the later one of each pair: 1, 2, 3, 4 gives 2 and 4.
    ScaleImage(half, 1, 2, 1, column, 1, 4, 1, 8);
    EXPECT_EQ(half[0], 2);
    EXPECT_EQ(half[1], 4);
    uint8_t twice[8] = {};
    ScaleImage(twice, 1, 8, 1, column, 1, 4, 1, 8);
    const uint8_t expected[8] = {1, 1, 2, 2, 3, 3, 4, 4};
    EXPECT_EQ(std::memcmp(twice, expected, 8), 0);
    // A size of 0 writes nothing.
    uint8_t untouched = 0xAB;
    // The source width is 0 here, while the target still has one pixel that could be written.
    ScaleImage(&untouched, 1, 1, 1, column, 0, 4, 1, 8);
    EXPECT_EQ(untouched, 0xAB);
}

TEST(Texture, CopiesPixelsOut)
{
    RecordingWorld w;
    LTexture t(&w.world, "t", nullptr);
    uint8_t out[64] = {};
    // A texture without pixels answers 2; once it has some, the answer is 0.
    EXPECT_EQ(t.CopyPixelsTo(out, 8, 2), 2);
    t.SetPixels(Numbered(4 * 2), 4, nullptr, 0, 4, 2, 1, 8, nullptr);
    EXPECT_EQ(t.CopyPixelsTo(out, 8, 5), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[8], 4);  // each row at its own pitch
    // The row has four bytes but the target pitch is eight, so bytes 4 to 7 stay as they were.
    EXPECT_EQ(out[4], 0);
}

namespace {

// A directory tree in memory: paths with '\' to their entries.
class FakeDirectory : public TextureDirectory {
public:
    // Returns the length without the terminator, or 0 when the path and its terminator do not fit.
    uint32_t GetCurrent(char* buffer, uint32_t size) override
    {
        if (current.size() + 1 > size)
            return 0;
        std::memcpy(buffer, current.c_str(), current.size() + 1);
        return uint32_t(current.size());
    }
    int SetCurrent(const char* path) override
    {
        std::string p(path);
        // Drops one closing backslash so that "D:\tex\" matches the stored "D:\tex", but keeps it
        // after a drive's colon, where it names the root.
        if (p.size() > 1 && p.back() == '\\' && p[p.size() - 2] != ':')
            p.pop_back();
        // An unknown directory leaves the current one unchanged and answers 0.
        if (!directories.count(p))
            return 0;
        current = p;
        visited.push_back(p);
        return 1;
    }
    // The comparison is exact, so upper and lower case differ.
    bool Contains(const char* name) override { return files.count(current + "\\" + name) != 0; }
    void ListDirectories(std::vector<std::string>& out) override
    {
        // Lists direct children only. From "C:\game" the entry "C:\game\art" gives "art", while
        // "C:\game\art\walls" has a further backslash and is passed over. Directories starting
        // with '.' are listed too, so leaving them out is up to the search.
        for (const std::string& d : directories)
            if (d.size() > current.size() + 1 && d.compare(0, current.size() + 1, current + "\\") == 0 &&
                d.find('\\', current.size() + 1) == std::string::npos)
                out.push_back(d.substr(current.size() + 1));
    }

    std::string current = "C:\\game";
    std::set<std::string> directories = {"C:\\game", "C:\\game\\.hidden", "C:\\game\\art", "C:\\game\\art\\walls",
                                         "D:\\tex"};
    std::set<std::string> files = {"C:\\game\\.hidden\\secret.bmp", "C:\\game\\art\\walls\\brick.bmp",
                                   "D:\\tex\\brick.bmp", "C:\\game\\top.bmp"};
    std::vector<std::string> visited;
};

int g_callbackCalls = 0;
std::string g_callbackPath;
// The callback is a plain function, so what it saw is kept in globals. It supplies a 2 x 2 image
// of 16 bits, which needs no fitting.
int FillFromCallback(LTexture* t, const char* path, void*)
{
    ++g_callbackCalls;
    g_callbackPath = path;
    t->SetPixels(Numbered(8), 4, nullptr, 0, 2, 2, 1, 16, nullptr);
    return 1;
}

}  // namespace

TEST(TextureSearch, FindsFilesInTheDirectoryTree)
{
    struct Case {
        const char* directory;
        const char* name;
        const char* path;  // null: not found
    };
    // The search covers the set directory if it exists and otherwise starts from the current one,
    // going down through subdirectories. A path in the name is ignored: only "top.bmp" of the
    // second case counts.
    const Case cases[] = {
        {"", "brick.bmp", "C:\\game\\art\\walls\\brick.bmp"},
        {"", "E:\\elsewhere\\top.bmp", "C:\\game\\top.bmp"},
        {"", "secret.bmp", nullptr},  // '.' directories are never entered
        {"", "BRICK.BMP", nullptr},   // exactly as given
        {"D:\\tex\\", "brick.bmp", "D:\\tex\\brick.bmp"},
        {"D:\\none", "top.bmp", "C:\\game\\top.bmp"},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.directory) + " " + c.name);
        RecordingWorld w;
        FakeDirectory disk;
        LBaseTexture& list = *w.world.textures;
        list.disk = &disk;
        list.SetTextureDirectory(c.directory);
        char path[260] = "untouched";
        EXPECT_EQ(list.FindTextureFile(c.name, path), c.path ? 1 : 0);
        if (c.path) {
            EXPECT_STREQ(path, c.path);
        }
        EXPECT_EQ(disk.current, "C:\\game");  // restored
    }
}

TEST(TextureSearch, LoaderCallbackAndLoading)
{
    RecordingWorld w;
    LBaseTexture& list = *w.world.textures;
    list.SetTextureDirectory("data\\textures");
    // With a callback set, FindTextureFile joins directory and name and reports success without a
    // disk.
    list.loaderCallback = FillFromCallback;
    char path[260];
    EXPECT_EQ(list.FindTextureFile("wall.bmp", path), 1);
    EXPECT_STREQ(path, "data\\textureswall.bmp");  // no separator added
    // The counter is global, so it starts from 0 here to count the calls of LoadTexture alone.
    g_callbackCalls = 0;
    LTexture* t = list.LoadTexture("wall", "wall.bmp");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(g_callbackCalls, 1);
    EXPECT_EQ(g_callbackPath, "data\\textureswall.bmp");
    EXPECT_STREQ(t->fileName, "data\\textureswall.bmp");
    EXPECT_EQ(list.FindTextureByName("WALL"), t);
    EXPECT_EQ(list.textureCount, 1);
    // Names of any length are cut to their fields.
    const std::string longName(300, 'n');
    list.SetTextureDirectory(longName.c_str());
    EXPECT_EQ(std::strlen(list.textureDirectory), 255u);
    // The 255 characters of the directory leave room for 4 of the name: 259 plus the terminator
    // fill the buffer of 260.
    EXPECT_EQ(list.FindTextureFile(longName.c_str(), path), 1);
    EXPECT_EQ(std::strlen(path), 259u);
    // Without a disk nor a callback nothing is found.
    list.loaderCallback = nullptr;
    EXPECT_EQ(list.LoadTexture("x", "x.bmp"), nullptr);
}

TEST(Texture, ListAndUnusedTexturesSaved)
{
    RecordingWorld w;
    LBaseTexture& list = *w.world.textures;
    auto* used = new LTexture(&w.world, "used", nullptr);
    auto* spare = new LTexture(&w.world, "spare", nullptr);
    // The number is given at construction, before either texture is in the list.
    EXPECT_EQ(spare->number, 1);
    list.AddTexture(used);
    list.AddTexture(spare);
    EXPECT_EQ(list.AddTexture(nullptr), kStatusTexture);
    spare->SetFileName("img\\spare.png");
    spare->SetTiling(2.0f, 0.5f);
    // The material refers to the first texture, so saving has to mark that one as used and write
    // only the other.
    w.world.materials->CreateMaterial("m", used, 0, 0, nullptr);
    MemoryOutputStream stream;
    {
        QsbChunkWriter writer(stream);
        list.SaveQSB(writer, 0);
    }
    ChunkBytes e;
    // The size is not known yet; a 0 holds its place until the record is complete. The 1 after it
    // is the count of saved textures.
    e.Tag("TEXT").U32(0).U32(1);
    // The directory "img\" is cut from the file name when saving.
    e.Text("spare.png").Text("spare").U8(0).U8(0).U8(1).U32(0).U8(0);
    e.F32(0).F32(0).F32(2.0f).F32(0.5f).U8(255);
    const uint32_t size = uint32_t(e.bytes.size() - 8);
    // Bytes 4 to 7 follow the tag and hold the size, which leaves out the eight bytes of tag and
    // size.
    std::memcpy(&e.bytes[4], &size, 4);
    EXPECT_EQ(StreamBytes(stream), e.bytes);
    EXPECT_EQ(used->useMark, 1u);

    EXPECT_EQ(list.FindTextureByNameFrom(used, "SPARE"), spare);
    // The search begins after the given texture, unlike the one for sounds, so starting from the
    // match itself finds nothing.
    EXPECT_EQ(list.FindTextureByNameFrom(spare, "spare"), nullptr);
    EXPECT_EQ(list.RemoveTexture(spare), 0);
    EXPECT_EQ(list.RemoveTexture(spare), kStatusTexture);
    EXPECT_EQ(list.RemoveTextureAt(5), kStatusTexture);
    EXPECT_EQ(list.textureCount, 1);
}

TEST(Texture, RenderTargetGetsAMemoryRendererOfTheCamera)
{
    RendererDriver driver;
    L3DWorld world;
    // The world needs its driver and the camera its world before a target is allocated, since the
    // renderer is made through them.
    world.driver = &driver;
    L3DCamera camera;
    camera.world = &world;
    {
        LTexture t(&world, "CameraTex 1", nullptr);
        // A render target keeps its exact size of 3 x 2 without rounding to powers of two. Three
        // pixels of three bytes take 9, padded to a pitch of 12, and two such rows make the 24
        // zeroed bytes checked below.
        t.AllocateRenderTarget(&camera, 3, 2, 24);
        EXPECT_EQ(t.bufferPitch, 12);
        EXPECT_EQ(t.imagePitch, 12);
        EXPECT_EQ(t.bufferRowLength, 3);
        EXPECT_EQ(t.width, 3);
        EXPECT_EQ(t.height, 2);
        EXPECT_EQ(t.bitsPerPixel, 24u);
        EXPECT_EQ(t.camera, &camera);
        ASSERT_NE(t.pixels, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(t.pixels, t.pixels + 24), std::vector<uint8_t>(24, 0));
        LRenderAPICLBK* r = t.cameraRenderer;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->modeFlags, uint32_t(kRenderClear | kRenderMemory | kRenderZBuffer));
        EXPECT_EQ(r->target, &t);
        EXPECT_EQ(r->width, 3u);
        EXPECT_EQ(r->camera, &camera);
        EXPECT_EQ(camera.currentRenderer, r);
        // Again: a new image, the same renderer.
        t.AllocateRenderTarget(&camera, 8, 8, 32);
        EXPECT_EQ(t.cameraRenderer, r);
        EXPECT_EQ(t.bufferPitch, 32);
        EXPECT_EQ(driver.renderers.size(), 1u);
        // Nothing for an empty size or without a camera.
        t.AllocateRenderTarget(&camera, 0, 8, 32);
        t.AllocateRenderTarget(nullptr, 4, 4, 32);
        EXPECT_EQ(t.width, 8);
    }
    // The texture takes its renderer with it.
    EXPECT_TRUE(driver.renderers.empty());
}
