// Picture banks decoded into surfaces: banks made by the packer with stored and compressed
// rows, masks and palette tables, read at every bank depth, and broken elements refused
// before any surface is made.
#include "core/InterpretorServices.h"
#include "surface/filters/ImageFltManager.h"
#include "tests/core/ContainerFixture.h"
#include "tests/core/ScriptRun.h"
#include "tests/ui/DecodingBanks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace ContainerFormat;

namespace {

// A w x h picture of the stored depth whose pixel (x, y) is the colour (x * 40, y * 40, 200),
// as the packer stores it (rows top first, little-endian pixels).
Pack::ElementModel Picture(const std::string& name, uint16_t w, uint16_t h, uint16_t depth,
                           bool compress, bool mask)
{
    Pack::ElementModel e;
    e.head.name = name;
    e.compress = compress;
    e.image.width = w;
    e.image.height = h;
    e.image.depth = depth;
    e.image.hotSpotX = 2;
    e.image.hotSpotY = -1;
    const uint32_t pitch = ImagePitch(w, depth);
    e.data.assign(size_t(pitch) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t r = x * 40, g = y * 40, b = 200;
            uint8_t* p = e.data.data() + size_t(y) * pitch;
            if (depth == 32 || depth == 24) {
                const int bpp = depth / 8;
                p[x * bpp] = uint8_t(b);
                p[x * bpp + 1] = uint8_t(g);
                p[x * bpp + 2] = uint8_t(r);
            } else if (depth == 16) {
                const uint16_t v = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
                p[x * 2] = uint8_t(v);
                p[x * 2 + 1] = uint8_t(v >> 8);
            } else if (depth == 8) {
                p[x] = uint8_t(x + y * w);
            }
        }
    if (mask) {
        e.image.flags = kImageFlagMask;
        e.mask.assign(size_t(w) * h, 0x5A);
    }
    return e;
}

} // namespace

TEST(ImageBank, PicturesDecodeAtEveryBankDepth)
{
    BankLibrary library;
    Pack::BankModel bank = MakeBank(kBankPictures, "Pictures", {});
    bank.elements.emplace_back(Picture("P32", 5, 4, 32, true, true));
    bank.elements.emplace_back(Picture("P24", 3, 4, 24, false, false));
    bank.elements.emplace_back(Picture("P16", 6, 2, 16, true, false));
    Pack::ElementModel indexed = Picture("P8", 4, 4, 8, true, false);
    indexed.image.paletteIndex = 0;
    bank.elements.emplace_back(indexed);
    bank.palettes.resize(1);
    for (int i = 0; i < 256; ++i) {
        bank.palettes[0][i * 4] = uint8_t(i);
        bank.palettes[0][i * 4 + 1] = 100;
        bank.palettes[0][i * 4 + 2] = uint8_t(255 - i);
    }
    AppContainerReader r(nullptr);
    ASSERT_EQ(r.Open(nullptr, WriteContainerFile("pictures.bin", MakeApp("App", {bank})).c_str(), false), 0u);
    auto* images = dynamic_cast<CSurfaceImageBank*>(r.FindBank(kBankPictures));
    ASSERT_NE(images, nullptr);
    for (uint32_t depth : {32u, 24u, 16u, 15u, 8u}) {
        SCOPED_TRACE(depth);
        images->SetDepth(depth);
        images->UnloadAll();
        for (uint32_t i = 0; i < 4; ++i) {
            auto* e = static_cast<CSurfaceImageElement*>(images->GetElement(i));
            SCOPED_TRACE(e->GetName());
            ASSERT_TRUE(images->LoadElement(i, 0));
            cSurfaceRef* s = e->GetSurface();
            EXPECT_EQ(uint32_t(s->Depth()), depth);
            EXPECT_EQ(s->Width(), bank.elements[i]->image.width);
            EXPECT_EQ(s->Height(), bank.elements[i]->image.height);
            EXPECT_EQ(e->GetHotSpotX(), 2);
            EXPECT_EQ(e->GetHotSpotY(), -1);
            // Direct pictures at 8 bits take the library's default palette: only the size counts.
            if (depth == 8 && i != 3)
                continue;
            uint32_t color = 0;
            ASSERT_TRUE(s->GetPixel(2, 1, &color));
            // 0x00BBGGRR within the precision of the bank depth.
            const uint32_t r8 = color & 0xFF, g8 = (color >> 8) & 0xFF, b8 = (color >> 16) & 0xFF;
            const int tolerance = 9;
            const int wantR = i == 3 ? 6 : 80, wantG = i == 3 ? 100 : 40, wantB = i == 3 ? 249 : 200;
            EXPECT_NEAR(int(r8), wantR, tolerance);
            EXPECT_NEAR(int(g8), wantG, tolerance);
            EXPECT_NEAR(int(b8), wantB, tolerance);
        }
        auto* masked = static_cast<CSurfaceImageElement*>(images->GetElement(0));
        EXPECT_EQ(masked->GetMask(), bank.elements[0]->mask);
    }
}

TEST(ImageBank, BrokenElementsAreRefusedBeforeAnySurfaceIsMade)
{
    BankLibrary library;
    struct Broken {
        const char* name;
        uint16_t width, height, depth, storage;
    } cases[] = {
        {"rows past the end", 200, 200, 32, 0},
        {"huge picture", 65535, 65535, 32, 0},
        {"image file without filters", 65535, 65535, 32, kImageFileStorage},
        {"bad depth", 1, 1, 12, 0},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        // A valid 1 x 1 picture whose head is then overwritten in the written bytes.
        Pack::BankModel bank = MakeBank(kBankPictures, "Pictures", {});
        Pack::ElementModel e = Picture("X", 1, 1, 8, false, false);
        e.data.assign(4, 7);
        bank.elements.emplace_back(e);
        Pack::Bytes bytes = Pack::WriteContainer(MakeApp("App", {bank}));
        const Pack::Bytes head = {2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0, 1, 0, 8, 0};
        auto at = std::search(bytes.begin(), bytes.end(), head.begin(), head.end());
        ASSERT_NE(at, bytes.end());
        const uint16_t fields[4] = {c.storage, c.width, c.height, c.depth};
        for (int k = 0; k < 4; ++k) {
            at[8 + 2 * k] = uint8_t(fields[k]);
            at[9 + 2 * k] = uint8_t(fields[k] >> 8);
        }
        AppContainerReader r(nullptr);
        ASSERT_EQ(r.Open(nullptr, WriteScratchFile("broken.bin", bytes).c_str(), false), 0u);
        auto* images = dynamic_cast<CSurfaceImageBank*>(r.FindBank(kBankPictures));
        ASSERT_NE(images, nullptr);
        EXPECT_FALSE(images->LoadElement(0, 0));
        EXPECT_NE(GetBankError(), 0u);
        EXPECT_FALSE(images->GetElement(0)->IsLoaded());
    }
}

// A picture stored as an image file is made at the size of the image in the file: a head that
// says 65535 x 65535 asks for no surface of that size (which the library would refuse).
TEST(ImageBank, AnImageFilePictureTakesTheSizeOfItsImage)
{
    BankLibrary library;
    CImageFltManager filters;
    ASSERT_EQ(filters.CreateFilters(nullptr), 0);
    // The test keeps the filters: shutdown gives them back to nothing.
    InterpretorServices services = {};
    services.deleteImageFilters = [](CImageFltManager*) {};
    SetInterpretorServices(&services);
    {
        ScriptRun run = RunScript("");
        run.interpretor->SetImageFilters(&filters);
        Pack::BankModel bank = MakeBank(kBankPictures, "Pictures", {});
        Pack::ElementModel e;
        e.head.name = "dot.bmp";
        e.image.storage = kImageFileStorage;
        e.image.width = 65535;
        e.image.height = 65535;
        e.image.depth = 24;
        // A 2 x 1 24-bit BMP, bottom-up: blue then green.
        e.data = Concat({{'B', 'M'}, U32Bytes(62), U32Bytes(0), U32Bytes(54), U32Bytes(40), U32Bytes(2),
                         U32Bytes(1), {1, 0, 24, 0}, U32Bytes(0), U32Bytes(8), U32Bytes(0), U32Bytes(0),
                         U32Bytes(0), U32Bytes(0), {255, 0, 0, 0, 255, 0, 0, 0}});
        bank.elements.emplace_back(e);
        AppContainerReader r(run.interpretor.get());
        ASSERT_EQ(r.Open(nullptr, WriteContainerFile("imagefile.bin", MakeApp("App", {bank})).c_str(), false), 0u);
        auto* images = dynamic_cast<CSurfaceImageBank*>(r.FindBank(kBankPictures));
        ASSERT_NE(images, nullptr);
        for (uint32_t depth : {32u, 16u, 8u}) {
            SCOPED_TRACE(depth);
            images->SetDepth(depth);
            images->UnloadAll();
            ASSERT_TRUE(images->LoadElement(0, 0)) << GetBankError();
            cSurfaceRef* s = static_cast<CSurfaceImageElement*>(images->GetElement(0))->GetSurface();
            EXPECT_EQ(s->Width(), 2);
            EXPECT_EQ(s->Height(), 1);
            uint32_t color = 0;
            ASSERT_TRUE(s->GetPixel(1, 0, &color));
            if (depth == 32) {
                EXPECT_EQ(color, 0x00FF00u);
            }
        }
    }
    SetInterpretorServices(nullptr);
}
