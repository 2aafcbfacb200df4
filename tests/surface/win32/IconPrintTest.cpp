// Icons and cursors from surfaces, and stretching a device context's picture onto another.
// Wine has no printer here: the destination is a memory device context.
#include "../SurfaceTestUtil.h"

#include "surface/win32/StretchDC.h"

#include <windows.h>
#undef DrawText

namespace {

// Turns surfaces into icons and cursors and stretches one device context's picture onto another,
// then inspects the results with plain GDI calls. The icon tests take the icon apart with
// GetIconInfo, which hands over two new bitmaps that have to be deleted besides the icon itself.
// The stretch tests fill source and destination with different colours, so one pixel tells whether
// the picture reached it.
class IconTest : public SurfaceTest {};

// The mask bitmap's rows, top first; 2-byte padded rows as CreateBitmap keeps them.
std::vector<uint8_t> MaskOf(HICON icon, ICONINFO* info, int w, int h)
{
    // Rows are rounded up to 16 bits: a width of 32 gives (32 + 15) / 16 * 2 = 4 bytes. The 0xEE
    // filling matches neither an opaque nor a transparent byte, so bytes left unwritten are
    // noticed.
    std::vector<uint8_t> bits(static_cast<size_t>((w + 15) / 16 * 2) * h, 0xEE);
    if (!GetIconInfo(icon, info)) return {};
    GetBitmapBits(info->hbmMask, static_cast<LONG>(bits.size()), bits.data());
    return bits;
}

TEST_F(IconTest, WideSurfaceIsFittedAndCentred)
{
    auto s = MakeSurface(24, 64, 32);
    ASSERT_TRUE(s->IsValid());
    s->Clear(0x0000FF);
    // Fitting 64x32 into 32x32 halves it to 32x16. The 16 rows left over are split evenly, 8 above
    // and 8 below.
    HICON icon = static_cast<HICON>(s->CreateIcon(32, 32, 0xFFFFFF, nullptr));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    const std::vector<uint8_t> mask = MaskOf(icon, &info, 32, 32);
    ASSERT_FALSE(mask.empty());
    EXPECT_TRUE(info.fIcon);
    // Rows 0-7 and 24-31 are transparent, rows 8-23 opaque.
    for (int y = 0; y < 32; ++y) {
        const uint8_t expected = (y >= 8 && y < 24) ? 0x00 : 0xFF;
        for (int b = 0; b < 4; ++b) ASSERT_EQ(mask[y * 4 + b], expected) << "row " << y;
    }
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    DestroyIcon(icon);
}

TEST_F(IconTest, HotSpotMakesACursor)
{
    auto s = MakeSurface(24, 24, 24);
    const SurfacePoint hot{3, 5};
    // Passing a hot spot instead of null is what makes the result a cursor, for which Windows
    // reports fIcon as false.
    HICON cursor = static_cast<HICON>(s->CreateIcon(24, 24, 0xFFFFFF, &hot));
    ASSERT_NE(cursor, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 3u);
    EXPECT_EQ(info.yHotspot, 5u);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    DestroyCursor(cursor);
}

// A memory DC with a w x h bitmap filled with color.
struct MemoryDC {
    MemoryDC(int w, int h, COLORREF color)
    {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // The bitmap is made to match the screen; a new memory device context holds a monochrome
        // bitmap, and matching that would lose the colours.
        bitmap = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        HBRUSH brush = CreateSolidBrush(color);
        const RECT r{0, 0, w, h};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    ~MemoryDC()
    {
        // A bitmap cannot be deleted properly while selected, so the original one goes back first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

TEST(StretchDCTest, KeepAspectStretchesToTheSmallerRatio)
{
    MemoryDC source(100, 50, RGB(255, 0, 0));
    MemoryDC dest(300, 300, RGB(255, 255, 255));
    HGDIOBJ paletteBefore = GetCurrentObject(dest.dc, OBJ_PAL);
    // The ratios are 300 / 100 = 3 and 300 / 50 = 6. The smaller gives 300x150 from the top left,
    // so (299, 149) is the last pixel covered and row 150 keeps the white ground.
    ASSERT_EQ(StretchDCViaDIB(source.dc, dest.dc, 0, 0, 0, 0, 100, 50, 300, 300, 1, 1), 1);
    EXPECT_EQ(GetPixel(dest.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dest.dc, 299, 149), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dest.dc, 150, 150), RGB(255, 255, 255));
    EXPECT_EQ(GetCurrentObject(dest.dc, OBJ_PAL), paletteBefore);
}

TEST(StretchDCTest, WithoutKeepAspectFillsTheDestination)
{
    MemoryDC source(100, 50, RGB(0, 0, 255));
    MemoryDC dest(300, 300, RGB(255, 255, 255));
    ASSERT_EQ(StretchDCViaDIB(source.dc, dest.dc, 0, 0, 0, 0, 100, 50, 300, 300, 0, 0), 1);
    EXPECT_EQ(GetPixel(dest.dc, 299, 299), RGB(0, 0, 255));
}

TEST(StretchDCTest, MissingDCFails)
{
    MemoryDC dest(10, 10, RGB(255, 255, 255));
    EXPECT_EQ(StretchDCViaDIB(nullptr, dest.dc, 0, 0, 0, 0, 10, 10, 10, 10, 0, 0), 0);
}

} // namespace
