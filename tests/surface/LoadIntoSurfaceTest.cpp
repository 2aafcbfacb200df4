// Loading into surfaces that keep their size: the decoded image replaces the pixels of a memory
// surface on success only, and a failure that comes after every row was decoded still leaves
// the surface as it was.
#include "ImageTestUtil.h"
#include "SurfaceTestUtil.h"

namespace {

constexpr int kW = 24, kH = 16;

// A 24-bit JPEG of smooth colours.
Bytes SmoothJpeg()
{
    Bytes bgr(size_t(kW) * kH * 3);
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = uint8_t(30 + (i / 3 % kW) * 5 + (i / 3 / kW) * 3 + (i % 3) * 40);
    Bytes file;
    EXPECT_EQ(EncodeBytes(ImageTag("JPEG"), bgr.data(), kW, kH, 24, kW * 3, nullptr, &file), ImgOk);
    return file;
}

// The same JPEG with a second start of scan where its end should be: the library fails when
// it finishes, after every row has been decoded.
Bytes JpegFailingAtTheEnd()
{
    Bytes file = SmoothJpeg();
    if (file.size() < 2) return file;
    file.erase(file.end() - 2, file.end());  // the end-of-image marker
    const Bytes scan = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0xFF, 0xD9};
    file.insert(file.end(), scan.begin(), scan.end());
    return file;
}

Bytes SurfaceBytes(cSurfaceRef& ref)
{
    Bytes out;
    const SurfaceInfo& info = ref.Surface()->Info();
    for (int y = 0; y < info.height; ++y)
        out.insert(out.end(), info.Row(y), info.Row(y) + info.width * info.bytesPerPixel);
    return out;
}

int32_t Load(cSurfaceRef* ref, const Bytes& file, uint32_t flags)
{
    MemoryInputStream in;
    in.SetData(file.data(), uint32_t(file.size()));
    return LoadImageIntoSurface(TestManager(), ref, &in, flags, nullptr);
}

TEST_F(SurfaceTest, LoadIntoSurfaceOfTheImagesSizeKeepsTheSurfaceAndItsClip)
{
    const Bytes file = SmoothJpeg();
    const Decoded expected = DecodeBytes(file, 32);
    ASSERT_EQ(expected.read, ImgOk);
    auto ref = MakeSurface(32, kW, kH);
    ref->SetClipRect(2, 3, 10, 5);
    cSurface* before = ref->Surface();
    ASSERT_EQ(Load(ref.get(), file, LoadKeepDepth), 1);
    EXPECT_EQ(ref->Surface(), before);
    EXPECT_EQ(SurfaceBytes(*ref), expected.pixels);
    const SurfaceInfo& info = ref->Surface()->Info();
    EXPECT_EQ((std::vector<int>{info.clipLeft, info.clipTop, info.clipRight, info.clipBottom}),
              (std::vector<int>{2, 3, 12, 8}));
}

TEST_F(SurfaceTest, LoadFailingAfterTheLastRowLeavesTheSurfaceAsItWas)
{
    const Bytes file = JpegFailingAtTheEnd();
    // The fixture fails only once its rows are written.
    const Decoded decoded = DecodeBytes(file, 32, nullptr, 0xEE);
    ASSERT_EQ(decoded.read, ImgDataError);
    ASSERT_NE(decoded.pixels.back(), 0xEE);

    struct Case {
        const char* name;
        int depth, w, h;
        uint32_t flags;
    };
    const Case cases[] = {
        {"same size and depth", 32, kW, kH, LoadKeepDepth},
        {"same size, depth kept by conversion", 16, kW, kH, LoadKeepDepth},
        {"re-created at the image's depth", 16, kW, kH, 0},
        {"re-created at the image's size", 32, 5, 7, LoadKeepDepth},
    };
    for (const Case& c : cases) {
        auto ref = MakeSurface(c.depth, c.w, c.h);
        ref->Clear(0x00336699);
        cSurface* before = ref->Surface();
        const Bytes pixels = SurfaceBytes(*ref);
        EXPECT_EQ(Load(ref.get(), file, c.flags), 0) << c.name;
        EXPECT_EQ(ref->Surface(), before) << c.name;
        EXPECT_EQ(ref->Width(), c.w) << c.name;
        EXPECT_EQ(ref->Depth(), c.depth) << c.name;
        EXPECT_EQ(SurfaceBytes(*ref), pixels) << c.name;
    }
}

// Large images reach the surface past the caches; the pixels are those of the 24-bit decode
// with a fourth byte of 0.
TEST_F(SurfaceTest, LargeJpegLoadsAtThirtyTwoBitsAsItsTwentyFourBitDecode)
{
    const int w = 1024, h = 520;
    Bytes bgr(size_t(w) * h * 3);
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = uint8_t(i / 3 % w / 4 + (i / 3 / w) / 3 + (i % 3) * 50);
    Bytes file;
    ASSERT_EQ(EncodeBytes(ImageTag("JPEG"), bgr.data(), w, h, 24, w * 3, nullptr, &file), ImgOk);
    const Decoded narrow = DecodeBytes(file, 24);
    ASSERT_EQ(narrow.read, ImgOk);
    auto ref = MakeSurface(32, w, h);
    ASSERT_EQ(Load(ref.get(), file, LoadKeepDepth), 1);
    const SurfaceInfo& info = ref->Surface()->Info();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = info.At(x, y);
            const uint8_t* q = &narrow.pixels[size_t(y) * size_t(narrow.pitch) + size_t(3 * x)];
            ASSERT_EQ(Bytes(p, p + 4), (Bytes{q[0], q[1], q[2], 0})) << x << ", " << y;
        }
}

} // namespace
