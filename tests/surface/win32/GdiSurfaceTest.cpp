// The GDI surface kinds under Windows: DIB sections, display DIBs, device-context surfaces,
// GDI palettes, system colours and text.
#include "../SurfaceTestUtil.h"

#include "surface/Palette.h"
#include "surface/SurfacePlatform.h"
#include "surface/win32/DIBSurface.h"
#include "surface/win32/SystemColors.h"

#include <windows.h>
#undef DrawText

#include <cstdlib>

namespace {

// Checks the surfaces GDI can draw on by comparing two routes to the same pixels: GDI calls on a
// device context, and the surface's own raw or colour access. MakeDib supplies most of the
// surfaces. It looks up the prototype for a depth and kind, creates the surface from it and zeroes
// the raw pixels, so a pixel that later differs from 0 is one the test drew. An invalid surface is
// returned unfilled. CountChanged and NearColor then judge what the drawing left behind.
std::unique_ptr<cSurfaceRef> MakeDib(int depth, int w, int h, int kind = 1)
{
    auto ref = std::make_unique<cSurfaceRef>();
    cSurfaceRef* proto = nullptr;
    GetPrototypeSurface(&proto, depth, kind, 0);
    ref->Create(w, h, proto);
    if (ref->IsValid()) ref->Surface()->FillRectRaw(0, 0, w, h, 0);
    return ref;
}

TEST_F(SurfaceTest, DibSectionsHaveTheHeaderOfTheirDepth)
{
    auto s15 = MakeDib(15, 4, 4);
    ASSERT_TRUE(s15->IsValid());
    auto* dib = static_cast<cDIBSurface*>(s15->Surface());
    // A 15-bit pixel is stored in 16 bits. BI_RGB at that size already means five bits per
    // channel, so no colour masks are needed; the 5-6-5 layout further down does need them.
    EXPECT_EQ(dib->Header().biBitCount, 16);
    EXPECT_EQ(dib->Header().biCompression, static_cast<DWORD>(BI_RGB));
    // Four pixels of 2 bytes make 8 bytes a row, already a multiple of 4, so there is no padding.
    // The step is negative because the rows are stored bottom-up: the next row down lies at a
    // lower address.
    EXPECT_EQ(s15->Surface()->Info().rowStep, -8);
    EXPECT_EQ(s15->GetKindClass(), 1);

    auto s16 = MakeDib(16, 4, 4);
    HDC dc = static_cast<HDC>(s16->GetDC());
    ASSERT_NE(dc, nullptr);
    DIBSECTION ds{};
    // GetObject fills a whole DIBSECTION only when the selected bitmap is a DIB section; for a
    // plain bitmap it answers the smaller size of a BITMAP.
    ASSERT_EQ(GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof ds, &ds), static_cast<int>(sizeof ds));
    s16->ReleaseDC(dc);
    EXPECT_EQ(ds.dsBmih.biCompression, static_cast<DWORD>(BI_BITFIELDS));
    EXPECT_EQ(ds.dsBitfields[0], 0xF800u);
    EXPECT_EQ(ds.dsBitfields[1], 0x07E0u);
    EXPECT_EQ(ds.dsBitfields[2], 0x001Fu);

    auto display = MakeDib(32, 4, 4, 2);
    EXPECT_EQ(display->Surface()->GetKind(), kKindDisplay);
    EXPECT_EQ(display->GetKindClass(), 2);
    EXPECT_NE(display->GetDC(), nullptr);
}

TEST_F(SurfaceTest, GdiPixelsAndGenericPixelsAgree)
{
    auto s = MakeDib(32, 8, 8);
    HDC dc = static_cast<HDC>(s->GetDC());
    ASSERT_NE(dc, nullptr);
    ::SetPixel(dc, 2, 3, RGB(10, 20, 30));
    s->ReleaseDC(dc);
    uint32_t c = 0;
    ASSERT_TRUE(s->GetPixel(2, 3, &c));
    // GetPixel answers in the COLORREF layout with red in the low byte, so RGB(10, 20, 30) is
    // 0x001E140A.
    EXPECT_EQ(c, static_cast<uint32_t>(RGB(10, 20, 30)));
}

TEST_F(SurfaceTest, RasterOperationBlitsGoThroughGdi)
{
    auto a = MakeDib(32, 4, 4);
    auto b = MakeDib(32, 4, 4);
    SetRaw(*a, 1, 1, 0x00F0F0F0);
    SetRaw(*b, 1, 1, 0x000F0FF0);
    // SRCINVERT combines source and target with exclusive or: 0x00F0F0F0 ^ 0x000F0FF0 is
    // 0x00FFFF00, expected in the target b below.
    EXPECT_TRUE(a->Blit(b.get(), 0, 0, 0, 0, 4, 4, 0, 7, SRCINVERT, 0));
    a->Surface()->Lock();
    EXPECT_EQ(RawAt(*b, 1, 1), 0x00FFFF00u);
    auto mem = MakeSurface(32, 4, 4);
    // The same operation onto a memory surface is refused, as that kind has no device context for
    // GDI to draw on.
    EXPECT_FALSE(a->Blit(mem.get(), 0, 0, 0, 0, 4, 4, 0, 7, SRCINVERT, 0));
}

TEST_F(SurfaceTest, DibSetPaletteAnswersTheRealResult)
{
    auto s8 = MakeDib(8, 4, 4);
    auto s16 = MakeDib(16, 4, 4);
    // A 16-bit surface holds colours, not indices, so setting a palette must answer false.
    EXPECT_FALSE(s16->Surface()->SetPalette(s8->GetPalette(), 0));
    LogPalette lp;
    for (int i = 0; i < 256; ++i) lp.entries[i] = {static_cast<uint8_t>(i), 0, 0, 0};
    // The device context is taken before the entries change, so the colour table read through it
    // shows that the change reaches a bitmap already selected. Entry i has red i, hence 200 at
    // index 200.
    HDC dc = static_cast<HDC>(s8->GetDC());
    EXPECT_TRUE(s8->SetPaletteEntries(&lp, 0));
    RGBQUAD q{};
    GetDIBColorTable(dc, 200, 1, &q);
    EXPECT_EQ(q.rgbRed, 200);
    s8->ReleaseDC(dc);
}

// The context pointer carries the caller's counter. Returning 0 ends the enumeration, so the count
// stays at 1 however many modes the display has.
int Count(const DisplayModeRecord* mode, void* context)
{
    EXPECT_GT(mode->width, 0);
    ++*static_cast<int*>(context);
    return 0;  // stop after the first
}

TEST_F(SurfaceTest, DisplayModesAreEnumeratedUntilTheCallbackStops)
{
    auto s = MakeDib(32, 4, 4, 2);
    int count = 0;
    s->EnumDisplayModes(Count, &count);
    DEVMODEA first{};
    first.dmSize = sizeof first;
    // Asking Windows for mode 0 tells whether there is any mode to report, which decides between
    // an expected count of 1 and 0.
    EXPECT_EQ(count, EnumDisplaySettingsA(nullptr, 0, &first) ? 1 : 0);
    // Nothing to restore before a switch.
    EXPECT_EQ(s->RestoreDisplayMode(nullptr), 0);
}

TEST_F(SurfaceTest, DirectDrawIsUsableAndItsPrototypeIsHandedOut)
{
    ASSERT_TRUE(SurfacePlatform::IsDirectDrawUsable());
    cSurfaceRef* p = nullptr;
    // The call answers false yet still sets p, so the pointer has to be checked on its own.
    EXPECT_FALSE(GetPrototypeSurface(&p, 12, 1, 2));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, GetDisplayPrototype(15));
    EXPECT_EQ(p->Surface()->GetKind(), kKindDirectDraw);
}

TEST_F(SurfaceTest, WindowSurfacesDrawThroughGdiOnly)
{
    cSurfaceRef screen;
    ASSERT_NE(screen.CreateForWindow(nullptr), nullptr);
    EXPECT_EQ(screen.Surface()->GetKind(), kKindDC);
    EXPECT_TRUE(screen.Surface()->IsScreenDC());
    uint32_t c;
    // A device-context surface gives no access to its pixels, so reading one fails.
    EXPECT_FALSE(screen.GetPixel(0, 0, &c));
    const SurfaceRect clip{0, 0, 10, 10};
    EXPECT_EQ(screen.DrawText("x", 1, 0, 0, 0, &clip, 0xFFFFFF, nullptr, 0, 0, 0, 0), 0);
    auto mem = MakeSurface(32, 4, 4);
    EXPECT_FALSE(mem->Blit(&screen, 0, 0, 0, 0, 4, 4, 0, 0, 0, 0));
}

// Colours equal to within what widening 5 or 6 bits to 8 may change, channel by channel.
bool NearColor(uint32_t a, uint32_t b)
{
    // Shifts 0, 8 and 16 visit the three colour bytes; the top byte is ignored. A 5-bit channel
    // has steps of 8, so 248 against 255 passes and 240 against 255 does not.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8)
            return false;
    return true;
}

// A DIB stretched onto a device-context surface (a window's client area): growing, shrinking
// both ways (stretched in software first) and each way, at 32 and 16 bits per pixel. The device
// context here is another DIB's, whose pixels the test reads back.
TEST_F(SurfaceTest, DibsStretchOntoDeviceContexts)
{
    const struct {
        int depth, sw, sh, tw, th;
    } cases[] = {{32, 2, 2, 8, 8}, {32, 8, 8, 4, 4}, {32, 4, 8, 8, 4}, {16, 2, 4, 10, 2}, {16, 8, 6, 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << ": " << c.sw << "x" << c.sh << " to " << c.tw << "x" << c.th);
        auto source = MakeDib(c.depth, c.sw, c.sh);
        ASSERT_TRUE(source->FillRect(0, 0, c.sw / 2, c.sh, RGB(248, 0, 0)));
        // The right half takes the remaining columns, so an odd width would leave no gap.
        ASSERT_TRUE(source->FillRect(c.sw / 2, 0, c.sw - c.sw / 2, c.sh, RGB(0, 248, 0)));
        uint32_t left = 0, right = 0;
        // The expected colours are read back from the source, so any rounding at 16 bits per pixel
        // is already in them.
        ASSERT_TRUE(source->GetPixel(0, 0, &left));
        ASSERT_TRUE(source->GetPixel(c.sw - 1, c.sh - 1, &right));
        auto shown = MakeDib(32, 16, 16);
        HDC dc = static_cast<HDC>(shown->GetDC());
        ASSERT_NE(dc, nullptr);
        {
            // The inner block ends the window surface's life before the device context it draws on
            // is given back.
            cSurfaceRef window;
            ASSERT_NE(window.CreateForWindow(dc), nullptr);
            EXPECT_TRUE(source->StretchToRect(&window, 3, 2, c.tw, c.th, 0, 0, 0, 0));
        }
        shown->ReleaseDC(dc);
        // GDI may queue drawing calls; they must be finished before the DIB's memory is read
        // directly.
        GdiFlush();
        uint32_t at = 1;
        EXPECT_TRUE(shown->GetPixel(3, 2, &at) && NearColor(at, left)) << at;
        EXPECT_TRUE(shown->GetPixel(3 + c.tw - 1, 2 + c.th - 1, &at) && NearColor(at, right)) << at;
        // The picture fills columns 3 to 3 + tw - 1 and rows 2 to 2 + th - 1. For 8x8 that is 3 to
        // 10 and 2 to 9, so (11, 2), (2, 9) and (3, 10) lie just outside and must still be 0.
        EXPECT_TRUE(shown->GetPixel(3 + c.tw, 2, &at) && at == 0) << at;
        EXPECT_TRUE(shown->GetPixel(2, 2 + c.th - 1, &at) && at == 0) << at;
        EXPECT_TRUE(shown->GetPixel(3, 2 + c.th, &at) && at == 0) << at;
    }
    // A memory surface has no device context to stretch from.
    cSurfaceRef screen;
    ASSERT_NE(screen.CreateForWindow(nullptr), nullptr);
    auto mem = MakeSurface(32, 4, 4);
    EXPECT_FALSE(mem->StretchToRect(&screen, 0, 0, 8, 8, 0, 0, 0, 0));
}

TEST_F(SurfaceTest, GdiPaletteKeepsTheStaticEntriesCollapsible)
{
    auto s8 = MakeDib(8, 2, 2);
    HPALETTE hp = static_cast<HPALETTE>(cPalette::GetHPalette(s8->GetPalette()));
    ASSERT_NE(hp, nullptr);
    PALETTEENTRY e[256];
    ASSERT_EQ(GetPaletteEntries(hp, 0, 256, e), 256u);
    // Windows keeps ten static colours at each end of the system palette. Entries 5 and 250 belong
    // to them and carry no flag; entry 100 does not, and PC_NOCOLLAPSE asks for a slot of its own
    // instead of a match with an existing colour.
    EXPECT_EQ(e[5].peFlags, 0);
    EXPECT_EQ(e[100].peFlags, PC_NOCOLLAPSE);
    EXPECT_EQ(e[250].peFlags, 0);
    EXPECT_EQ(e[250].peGreen, 255);
}

TEST_F(SurfaceTest, SystemColoursComeFromTheCache)
{
    EXPECT_EQ(GetSystemColor(30), static_cast<uint32_t>(GetSysColor(30)));
    const uint32_t window = GetSystemColor(COLOR_WINDOW);
    RefreshSystemColors();
    EXPECT_EQ(GetSystemColor(COLOR_WINDOW), window);
}

// Counts the pixels that differ from 0 inside and outside a rectangle.
void CountChanged(cSurfaceRef& s, const SurfaceRect& box, int* inside, int* outside)
{
    *inside = *outside = 0;
    // The surface is locked before its raw pixels are read.
    s.Surface()->Lock();
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            if (RawAt(s, x, y) == 0) continue;
            // Right and bottom are exclusive: the box {10, 10, 60, 40} covers x 10 to 59 and y 10
            // to 39.
            const bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            ++*(in ? inside : outside);
        }
}

TEST_F(SurfaceTest, TextChangesPixelsInsideItsBoxOnly)
{
    const SurfaceRect box{10, 10, 60, 40};
    for (int effect : {0, 9}) {
        auto s = MakeDib(32, 80, 60);
        // From x 12 to the box's edge at 60 there are 48 pixels for twelve letters, 4 each, so
        // wider letters must be clipped.
        EXPECT_NE(s->DrawText("WWWWWWWWWWWW", 12, 12, 12, 0, &box, 0xFFFFFF, nullptr, 0, effect, 0, 0), 0);
        int inside, outside;
        CountChanged(*s, box, &inside, &outside);
        EXPECT_GT(inside, 0) << effect;
        EXPECT_EQ(outside, 0) << effect;
    }
    auto s = MakeDib(32, 80, 60);
    // DrawTextBox takes a pointer to a rectangle it may change, so it gets a copy and box stays
    // intact for the count.
    SurfaceRect r = box;
    EXPECT_TRUE(s->DrawTextBox("WWWWWWWWWWWWWWWWW", 17, &r, DT_WORDBREAK, 0xFFFFFF, nullptr, 0, 9, 0, 0, 2, 2, 4) > 0);
    int inside, outside;
    CountChanged(*s, box, &inside, &outside);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(SurfaceTest, MeasuringTextDrawsNothing)
{
    auto s = MakeDib(32, 80, 60);
    SurfaceRect r{0, 0, 80, 60};
    // DT_CALCRECT makes GDI work out the text's size without drawing, so the result is positive
    // while the surface stays blank.
    EXPECT_GT(s->DrawTextBox("Hello", 5, &r, DT_CALCRECT, 0xFFFFFF, nullptr, 0, 1, 64, 1, 0, 0, 0), 0);
    EXPECT_TRUE(s->Surface()->IsBlank());
}

TEST_F(SurfaceTest, BlackTextOnPalettedSurfacesUsesThePalettesBlack)
{
    auto s = MakeDib(8, 60, 30);
    // A white ground means that black pixels found later come from the text.
    s->Surface()->FillRect(0, 0, 60, 30, 0xFFFFFF);
    const SurfaceRect box{0, 0, 60, 30};
    EXPECT_NE(s->DrawText("WWW", 3, 2, 2, 0, &box, 0, nullptr, 0, 0, 0, 0), 0);
    s->Surface()->Lock();
    int black = 0, zero = 0;
    // GDI may pick any of the entries that hold the palette's black, RGB(8, 0, 0).
    const uint32_t blackColor = s->IndexToColor(s->Surface()->GetBlackIndex());
    EXPECT_EQ(blackColor, 0x000008u);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            black += s->IndexToColor(RawAt(*s, x, y)) == blackColor;
            zero += RawAt(*s, x, y) == 0;
        }
    EXPECT_GT(black, 0);
    // Text colour 0 must be translated to an index holding the palette's black; raw index 0 must
    // not appear.
    EXPECT_EQ(zero, 0);
}

} // namespace
