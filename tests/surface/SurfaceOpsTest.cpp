// Generic surface operations, the portable kinds, library start-up and the surface handle.
#include "SurfaceTestUtil.h"

#include "surface/DibHeader.h"
#include "surface/Palette.h"
#include "surface/SurfaceKinds.h"
#include "surface/SurfacePlatform.h"

#include <cstdint>
#include <vector>

namespace {

// Rows are padded to a multiple of 4 bytes: three 24-bit pixels take 9 bytes and get a pitch of
// 12. Depths 15 and 16 share the pixel size and pitch and differ only in the format index.
TEST_F(SurfaceTest, FormatAndPitchOfMemorySurfaces)
{
    struct Case {
        int depth, width, format, bpp, pitch;
    } cases[] = {{8, 3, 0, 1, 4}, {15, 32, 1, 2, 64}, {16, 32, 2, 2, 64}, {24, 3, 3, 3, 12}, {32, 3, 4, 4, 12}};
    for (const auto& c : cases) {
        auto s = MakeSurface(c.depth, c.width, 2);
        const SurfaceInfo& i = s->Surface()->Info();
        EXPECT_EQ(i.formatIndex, c.format) << c.depth;
        EXPECT_EQ(i.bytesPerPixel, c.bpp) << c.depth;
        EXPECT_EQ(i.pitch, c.pitch) << c.depth;
        // Only the start of the first row is on an 8-byte boundary; with a pitch of 12 the second
        // row is not.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(i.row0) % 8, 0u) << c.depth;
    }
    // The answer at 32 bits is 4, the same number as that depth's format index in the table above.
    EXPECT_EQ(MakeSurface(32, 2, 2)->Surface()->GetBlackIndex(), 4u);
    auto mem = MakeSurface(16, 2, 2);
    EXPECT_TRUE(mem->IsFormatSupported(5));
    EXPECT_FALSE(mem->IsFormatSupported(6));
    cSurfaceRef empty;
    // A handle without a surface supports no format, and asking it must be harmless.
    EXPECT_FALSE(empty.IsFormatSupported(0));
}

TEST_F(SurfaceTest, PaletteReferencesFollowTheSurfaces)
{
    cPalette* def = GetThreadDefaultPalette();
    // Read after the palette was fetched, so the reference that Release gives back at the end is
    // already in the count.
    const uint32_t count = def->refCount;
    {
        auto s8 = MakeSurface(8, 2, 2);
        EXPECT_EQ(s8->GetPalette(), def);
        EXPECT_EQ(def->refCount, count + 1);
        auto s16 = MakeSurface(16, 2, 2);
        // Only the 8-bit surface holds the palette; one of 16 bits adds no reference.
        EXPECT_EQ(def->refCount, count + 1);
    }
    // Destroying the surfaces has given their reference back.
    EXPECT_EQ(def->refCount, count);
    cPalette::Release(def);
}

// Each source pixel holds 1 + x + 4 * y, so the value that arrives tells which pixel was copied.
// With a target x of -2 the first visible one is (2,0), value 3; with a target y of -3 it is
// (0,3), value 13. Zero occurs nowhere in the source, so any pixel other than 0 in the target was
// written by the blit.
TEST_F(SurfaceTest, BlitClipsAtEveryEdge)
{
    struct Case {
        const char* name;
        int tx, ty, sx, sy, w, h;
        bool drawn;
        int firstX, firstY;  // target place of source (0, 0) or the first visible pixel
        uint32_t firstValue;
    } cases[] = {
        {"inside", 2, 3, 0, 0, 4, 4, true, 2, 3, 1},
        {"left edge", -2, 0, 0, 0, 4, 4, true, 0, 0, 3},
        {"top edge", 0, -3, 0, 0, 4, 4, true, 0, 0, 13},
        {"right edge", 8, 0, 0, 0, 4, 4, true, 8, 0, 1},
        {"bottom edge", 0, 9, 0, 0, 4, 4, true, 0, 9, 1},
        {"source beyond the left", 0, 0, -1, 0, 4, 4, true, 1, 0, 1},
        {"outside", 10, 10, 0, 0, 4, 4, false, 0, 0, 0},
        {"width 0", 0, 0, 0, 0, 0, 4, false, 0, 0, 0},
        // Sums of places and sizes beyond the int range.
        {"at the end of the int range", INT32_MAX - 2, 0, 0, 0, 4, 4, false, 0, 0, 0},
        {"source at the start of the int range", 0, 0, INT32_MIN, 0, 4, 4, false, 0, 0, 0},
        {"widest", -2, 0, 0, 0, INT32_MAX, 4, true, 0, 0, 3},
    };
    for (const auto& c : cases) {
        auto src = MakeSurface(8, 4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) SetRaw(*src, x, y, 1 + x + 4 * y);
        auto dst = MakeSurface(8, 10, 10);
        // Clipping has to avoid overflow: INT32_MAX - 2 plus a width of 4 does not fit an int and
        // could wrap to a place that looks visible. The widest case must give the same result as
        // the plain left edge case.
        EXPECT_EQ(src->Blit(dst.get(), c.tx, c.ty, c.sx, c.sy, c.w, c.h, 0, 0, 0, 0), c.drawn) << c.name;
        if (c.drawn) {
            EXPECT_EQ(RawAt(*dst, c.firstX, c.firstY), c.firstValue) << c.name;
        }
        // Counts the pixels written, so that a refused blit is known to have left the target
        // alone.
        int changed = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) changed += RawAt(*dst, x, y) != 0;
        if (!c.drawn) {
            EXPECT_EQ(changed, 0) << c.name;
        }
    }
}

TEST_F(SurfaceTest, BlitKeepsInsideTheTargetClipButReadsBeyondTheSourceClip)
{
    auto src = MakeSurface(32, 40, 40);
    src->Clear(0xFFFFFF);
    // A clip rectangle limits writing only, so this one of a single pixel must not shorten what is
    // read from the source.
    src->SetClipRect(0, 0, 1, 1);
    auto dst = MakeSurface(32, 40, 40);
    // The arguments are a place and a size, so columns and rows 10 to 29 are open.
    dst->SetClipRect(10, 10, 20, 20);
    EXPECT_TRUE(src->Blit(dst.get(), 0, 0, 0, 0, 40, 40, 0, 0, 0, 0));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
            ASSERT_EQ(RawAt(*dst, x, y), inside ? 0xFFFFFFu : 0u) << x << "," << y;
        }
}

TEST_F(SurfaceTest, BottomUpViewAddressesRowsThroughTheNegativeStep)
{
    // A 40-byte header followed by three rows of three 32-bit pixels, 12 bytes each. The view
    // works directly on this memory, so the vector has to outlive it.
    std::vector<uint8_t> dib(40 + 3 * 12, 0);
    BitmapInfoHeader h{40, 3, 3, 1, 32, kBiRgb, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &h, 40);
    auto* view = new cViewSurface(reinterpret_cast<BitmapInfoHeader*>(dib.data()), nullptr, false);
    cSurfaceRef ref;
    // The handle takes over the view allocated above, which is why the test does not delete it.
    cSurfaceRef::TakeSurface(&ref, view);
    const SurfaceInfo& i = view->Info();
    // A positive height means that the picture is stored from the bottom up. Row 0 is then the
    // last of the three in memory, 2 * 12 = 24 bytes after the header, and each following row lies
    // 12 bytes lower.
    EXPECT_EQ(i.row0, dib.data() + 40 + 24);
    EXPECT_EQ(i.rowStep, -12);
    ref.Surface()->SetPixel(0, 0, MakeColor(1, 2, 3));
    EXPECT_EQ(dib[40 + 24], 3);  // blue byte of the last row in memory
    // A blit into the view lands in the same rows as the handle's coordinates say.
    auto src = MakeSurface(32, 1, 2);
    SetRaw(*src, 0, 0, 0x111111);
    SetRaw(*src, 0, 1, 0x222222);
    EXPECT_TRUE(src->Blit(&ref, 1, 0, 0, 0, 1, 2, 0, 0, 0, 0));
    // Column 1 is 4 bytes into its row. Row 0 is at offset 24 and row 1 at 12, so the second
    // source pixel lands lower in memory than the first.
    EXPECT_EQ(dib[40 + 24 + 4], 0x11);
    EXPECT_EQ(dib[40 + 12 + 4], 0x22);

    // A negative height marks rows stored from the top down, so the step becomes positive. The new
    // header goes into the same buffer and a new view is built to read it.
    h.biHeight = -3;
    std::memcpy(dib.data(), &h, 40);
    cViewSurface topDown(reinterpret_cast<BitmapInfoHeader*>(dib.data()), nullptr, false);
    EXPECT_EQ(topDown.Info().rowStep, 12);
}

TEST_F(SurfaceTest, ViewHeadersAndPalettes)
{
    std::vector<uint8_t> dib(40 + 1024 + 64, 0);
    // Every call overwrites the same header and masks, so each view has to be built and checked
    // before the next call.
    auto make = [&](uint16_t bits, uint32_t compression, uint32_t r, uint32_t g, uint32_t b) {
        BitmapInfoHeader h{40, 4, 4, 1, bits, compression, 0, 0, 0, 0, 0};
        std::memcpy(dib.data(), &h, 40);
        const uint32_t masks[3] = {r, g, b};
        std::memcpy(dib.data() + 40, masks, 12);
        return reinterpret_cast<BitmapInfoHeader*>(dib.data());
    };
    // The masks decide the depth: five green bits give 15, six give 16. A mixture such as red
    // 0xF800 with green 0x03E0 is refused, and a refused header shows as a width of 0.
    EXPECT_EQ(cViewSurface(make(16, kBiBitfields, 0x7C00, 0x03E0, 0x1F), nullptr, false).Depth(), 15);
    EXPECT_EQ(cViewSurface(make(16, kBiBitfields, 0xF800, 0x07E0, 0x1F), nullptr, false).Depth(), 16);
    EXPECT_EQ(cViewSurface(make(16, kBiBitfields, 0xF800, 0x03E0, 0x1F), nullptr, false).Width(), 0);
    // Without masks, 16 bits per pixel means five bits for each colour, hence depth 15.
    EXPECT_EQ(cViewSurface(make(16, kBiRgb, 0, 0, 0), nullptr, false).Depth(), 15);
    EXPECT_EQ(cViewSurface(make(4, kBiRgb, 0, 0, 0), nullptr, false).Width(), 0);
    EXPECT_EQ(cViewSurface(nullptr, nullptr, false).Width(), 0);

    BitmapInfoHeader* h = make(8, kBiRgb, 0, 0, 0);
    // The pointer leads into the buffer, so this changes the header that both views below read.
    h->biClrUsed = 16;
    cViewSurface withPalette(h, nullptr, true);
    // Sixteen entries of 4 bytes put the pixels 64 bytes after the header.
    EXPECT_EQ(withPalette.Info().pixelBlock, dib.data() + 40 + 64);
    EXPECT_NE(withPalette.Info().palette, nullptr);
    cViewSurface without(h, nullptr, false);
    // Without a palette of its own the view ignores the 16 in the header and takes a full table of
    // 256 entries, 1024 bytes, to lie before the pixels.
    EXPECT_EQ(without.Info().pixelBlock, dib.data() + 40 + 1024);
}

TEST_F(SurfaceTest, ScrollRectMatchesACopyThroughABuffer)
{
    auto s = MakeSurface(16, 6, 6);
    auto copy = MakeSurface(16, 6, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) SetRaw(*s, x, y, 1 + x + 6 * y);
    // The copy has to be taken before the scroll, which overwrites part of its own source.
    s->CopyTo(copy.get());
    // Source and target overlap by all but one row and column. Copied from the top left, the
    // pixels would be overwritten before being read and the first ones would repeat down the
    // diagonal.
    EXPECT_TRUE(s->ScrollRect(1, 1, 0, 0, 5, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(RawAt(*s, x + 1, y + 1), RawAt(*copy, x, y));
    // From 2, five pixels reach to 7 in a surface of 6. The scroll is refused as a whole, not
    // clipped.
    EXPECT_FALSE(s->ScrollRect(2, 2, 0, 0, 5, 5));
    cSurfaceRef empty;
    EXPECT_FALSE(empty.ScrollRect(0, 0, 0, 0, 1, 1));
}

// Clearing the lowest bit of each byte before the shift keeps it from falling into the next
// component. For example 0x60 and 0x20 give 0x30 + 0x10 = 0x40.
uint32_t Average(uint32_t t, uint32_t s, uint32_t) { return ((t & 0xFEFEFE) >> 1) + ((s & 0xFEFEFE) >> 1); }

TEST_F(SurfaceTest, BlitCustomCombinesColoursAndRefusesWithoutPixels)
{
    auto src = MakeSurface(24, 2, 1);
    auto dst = MakeSurface(24, 2, 1);
    SetRaw(*src, 0, 0, 0x204060);
    SetRaw(*dst, 0, 0, 0x604020);
    SetRaw(*dst, 1, 0, 0x101010);
    // The 1 before the callback leaves out source pixels of value 0. Without it the second pixel
    // would be averaged with black and become 0x080808.
    EXPECT_TRUE(src->Surface()->BlitCustom(dst->Surface(), 0, 0, 0, 0, 2, 1, 1, Average, 0));
    EXPECT_EQ(RawAt(*dst, 0, 0), 0x404040u);
    EXPECT_EQ(RawAt(*dst, 1, 0), 0x101010u);  // transparent source pixel
}

TEST_F(SurfaceTest, OperationsAnswerFalseWhenTheSurfaceCannotBeLocked)
{
    std::vector<uint8_t> dib(40 + 4 * 12, 0);
    const BitmapInfoHeader h{40, 4, 4, 1, 24, kBiRgb, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &h, 40);
    cViewSurface view(reinterpret_cast<const BitmapInfoHeader*>(dib.data()), nullptr, false);
    // The view was built from a valid header and keeps its size, so the rectangles below are in
    // range and only the failing lock can be the reason for the answers.
    view.Info().pixelBlock = nullptr;  // Lock now fails
    auto dst = MakeSurface(24, 4, 4);
    EXPECT_FALSE(view.BlitCustom(dst->Surface(), 0, 0, 0, 0, 2, 2, 0, Average, 0));
    EXPECT_FALSE(view.ScrollRect(1, 1, 0, 0, 2, 2));
    EXPECT_FALSE(view.Blit(dst->Surface(), 0, 0, 0, 0, 2, 2, 0, 0, 0, 0));
}

TEST_F(SurfaceTest, MirrorsFillsAndBounds)
{
    auto s = MakeSurface(24, 4, 3);
    for (int x = 0; x < 4; ++x) SetRaw(*s, x, 0, x + 1);
    // Row 0 turns from 1, 2, 3, 4 into 4, 3, 2, 1.
    EXPECT_TRUE(s->MirrorXRect(0, 0, 4, 1));
    EXPECT_EQ(RawAt(*s, 0, 0), 4u);
    EXPECT_EQ(RawAt(*s, 3, 0), 1u);
    EXPECT_TRUE(s->MirrorXRect(2, 0, 1, 1));  // one pixel wide: nothing to do
    // The whole surface is mirrored, so of three rows the first becomes the last.
    EXPECT_TRUE(s->MirrorY());
    EXPECT_EQ(RawAt(*s, 0, 2), 4u);
    EXPECT_FALSE(s->MirrorXRect(4, 0, 2, 2));

    // The rectangle is cut to columns 1 to 3 and rows 1 to 2, and the value is stored without
    // colour conversion.
    EXPECT_TRUE(s->Surface()->FillRectRaw(1, 1, 10, 10, 0xABCDEF));
    EXPECT_EQ(RawAt(*s, 3, 2), 0xABCDEFu);
    EXPECT_EQ(RawAt(*s, 0, 1), 0u);
    EXPECT_FALSE(s->FillRect(5, 5, 2, 2, 1));

    auto b = MakeSurface(8, 5, 5);
    EXPECT_TRUE(b->Surface()->IsBlank());
    SurfaceRect r;
    ASSERT_TRUE(b->Surface()->GetContentBounds(&r));
    // A blank surface also answers true, but with a rectangle turned inside out: left is the last
    // column, 4, and right is 1. A caller has to check that left is less than right before using
    // it.
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.right, 1);
    SetRaw(*b, 1, 2, 7);
    SetRaw(*b, 3, 3, 7);
    ASSERT_TRUE(b->Surface()->GetContentBounds(&r));
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    // Right and bottom are exclusive: the outermost pixel is (3,3), so both are 4.
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_FALSE(b->Surface()->IsBlank());
    // The new colour comes first and the old one second, so the pixels of index 7 become 9.
    EXPECT_TRUE(b->ReplaceColor(b->IndexToColor(9), b->IndexToColor(7)));
    EXPECT_EQ(RawAt(*b, 1, 2), 9u);
}

TEST_F(SurfaceTest, PaletteOperationsOfSurfaces)
{
    auto s8 = MakeSurface(8, 2, 1);
    PaletteEntry e[16];
    // The answer is the count asked for, although only entries 250 to 255 exist from there on.
    EXPECT_EQ(s8->GetPaletteEntries(e, 250, 10), 10);
    // Without a buffer the call answers the size of the palette.
    EXPECT_EQ(s8->GetPaletteEntries(nullptr, 0, 0), 256);
    EXPECT_EQ(s8->GetPaletteEntries(e, 256, 1), 0);
    EXPECT_EQ(s8->IndexToColor(249), 0x0000FFu);
    EXPECT_EQ(s8->ColorToIndex(0x0000FF), 249u);

    auto s16 = MakeSurface(16, 2, 1);
    EXPECT_FALSE(s16->SetPalette(s8->GetPalette(), 0));
    EXPECT_EQ(s16->Status(), kSurfaceNotPossible);

    // Remapping keeps the colours: a pixel of entry 249 (red) becomes the grey palette's red.
    LogPalette lp;
    // The new palette has only shades of red, with the full red at entry 255 instead of 249.
    for (int i = 0; i < 256; ++i) lp.entries[i] = {static_cast<uint8_t>(i), 0, 0, 0};
    SetRaw(*s8, 0, 0, 249);
    // The second argument asks for remapping, so the pixel moves to the index that has its old
    // colour. Left at 249 it would show the darker red 0x0000F9.
    ASSERT_TRUE(s8->SetPaletteEntries(&lp, 1));
    EXPECT_EQ(s8->IndexToColor(RawAt(*s8, 0, 0)), 0x0000FFu);

    std::vector<uint8_t> dib(40 + 1024 + 8, 0);
    const BitmapInfoHeader h{40, 2, 2, 1, 8, kBiRgb, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &h, 40);
    cViewSurface noPalette(reinterpret_cast<BitmapInfoHeader*>(dib.data()), nullptr, false);
    // Remapping needs an old palette to read the colours from, and this view has none. Merely
    // attaching the palette, as in the next call, is possible.
    EXPECT_FALSE(noPalette.SetPalette(s8->GetPalette(), 1));
    EXPECT_TRUE(noPalette.SetPalette(s8->GetPalette(), 0));
}

TEST_F(SurfaceTest, PrototypeSelection)
{
    struct Case {
        int depth, kind, device;
        bool exact;
        int gotDepth;
    } cases[] = {
        {12, 0, 0, false, 15}, {15, 0, 0, true, 15}, {16, 1, 0, true, 16}, {24, 2, 0, true, 24},
        {32, 3, 0, true, 32},  {1, 0, 0, false, 8},  {40, 0, 0, false, 32}, {8, 0, 0, true, 8},
    };
    for (const auto& c : cases) {
        cSurfaceRef* p = nullptr;
        // The answer tells whether the depth was met exactly. Other depths are rounded to one that
        // exists, 12 to 15, 1 to 8 and 40 to 32, and the caller still gets a prototype.
        EXPECT_EQ(GetPrototypeSurface(&p, c.depth, c.kind, c.device), c.exact) << c.depth;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Depth(), c.gotDepth) << c.depth << " kind " << c.kind;
    }
    // Device 2: the DirectDraw prototypes (8 bits, the alternative one for kind 3) where
    // DirectDraw works, else the display prototype of the rounded depth.
    const bool directDraw = SurfacePlatform::IsDirectDrawUsable();
    struct DeviceCase {
        int depth, kind;
        // Expected only where DirectDraw is not usable.
        bool exactWithout;
        int depthWithout;
    } deviceCases[] = {{12, 1, false, 15}, {16, 3, true, 16}, {8, 1, true, 8}, {8, 3, true, 8}};
    for (const auto& c : deviceCases) {
        cSurfaceRef* p = nullptr;
        const bool exact = GetPrototypeSurface(&p, c.depth, c.kind, 2);
        ASSERT_NE(p, nullptr);
        if (directDraw) {
            // DirectDraw offers 8 bits alone here, so every other depth gets the 8-bit prototype
            // with the answer false.
            EXPECT_EQ(exact, c.depth == 8) << c.depth << " kind " << c.kind;
            EXPECT_EQ(p->Depth(), 8);
            EXPECT_EQ(p->GetDeviceClass(), 2);
        } else {
            EXPECT_EQ(exact, c.exactWithout) << c.depth << " kind " << c.kind;
            EXPECT_EQ(p->Depth(), c.depthWithout);
            // The same handle is expected, not just one of equal depth.
            EXPECT_EQ(p, GetDisplayPrototype(c.depth));
        }
    }
    if (directDraw) {
        cSurfaceRef *plain = nullptr, *alt = nullptr;
        GetPrototypeSurface(&plain, 8, 1, 2);
        GetPrototypeSurface(&alt, 8, 3, 2);
        EXPECT_NE(plain, alt);
    }
    for (int kind : {4, -1}) {
        // The pointer starts out neither null nor valid, to show that a kind outside 0 to 3 clears
        // it; it is not dereferenced.
        cSurfaceRef* p = reinterpret_cast<cSurfaceRef*>(0x1);
        EXPECT_FALSE(GetPrototypeSurface(&p, 16, kind, 0));
        EXPECT_EQ(p, nullptr);
    }
}

// This is a plain TEST because the counts are right only when nothing else is registered. Two
// nested calls count as one user, yet two exits are needed before that user is gone.
TEST(SurfaceLibrary, NestedRegistrationCountsAndPrototypesLiveWhileRegistered)
{
    InitSurfaceLibrary();
    InitSurfaceLibrary();
    EXPECT_EQ(SurfaceLibraryUserCount(), 1);
    ExitSurfaceLibrary();
    cSurfaceRef* p = nullptr;
    GetPrototypeSurface(&p, 16, 0, 0);
    EXPECT_TRUE(p->IsValid());
    EXPECT_EQ(SurfaceLibraryUserCount(), 1);
    ExitSurfaceLibrary();
    EXPECT_EQ(SurfaceLibraryUserCount(), 0);
    // The prototype handle still exists after the last exit, but its surface has been released.
    EXPECT_FALSE(p->IsValid());
    ExitSurfaceLibrary();  // not registered: nothing happens
    // Palettes cannot be made either once the library has no user.
    EXPECT_EQ(cPalette::FindOrCreate(&GetDefaultPalette256()), nullptr);
}

TEST_F(SurfaceTest, HandleCreationAndStatus)
{
    cSurfaceRef* proto = nullptr;
    GetPrototypeSurface(&proto, 24, 0, 0);
    cSurfaceRef h;
    // Sizes below 1 are raised to 1, not refused.
    ASSERT_NE(h.Create(0, -5, proto), nullptr);
    EXPECT_EQ(h.Width(), 1);
    EXPECT_EQ(h.Height(), 1);
    EXPECT_EQ(h.Status(), kSurfaceOk);

    cSurfaceRef empty, made;
    // A handle without a surface cannot serve as a prototype. The failure leaves the new handle
    // empty, with kind class 0 and the reason in its status.
    EXPECT_EQ(made.Create(4, 4, &empty), nullptr);
    EXPECT_EQ(made.Status(), kSurfaceCreateFailed);
    EXPECT_FALSE(made.IsValid());
    EXPECT_EQ(made.GetKindClass(), 0);

    // Resize of an empty source empties the target and keeps its status.
    h.SetStatus(0x1234);
    h.Resize(&empty, 3, 3);
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(h.Status(), 0x1234u);

    auto a = MakeSurface(32, 2, 2);
    SetRaw(*a, 1, 1, 0x42);
    const cSurface* old = a->Surface();
    // Source and target are the same handle, so the new surface has to be complete before the old
    // one is let go. Sizes below 1 do not shrink the picture to one pixel as Create would: (1,1)
    // is still there afterwards.
    a->Resize(a.get(), -1, 0);
    EXPECT_NE(a->Surface(), old);
    EXPECT_EQ(RawAt(*a, 1, 1), 0x42u);
    a->Resize(a.get(), 4, 4);
    EXPECT_EQ(a->Width(), 4);
    // Each source pixel now covers 2 by 2, so (1,1) fills the lower right quarter.
    EXPECT_EQ(RawAt(*a, 3, 3), 0x42u);
}

TEST_F(SurfaceTest, HandleBlitGoesFromThisHandleIntoTheTargetShiftedByOrigins)
{
    auto a = MakeSurface(16, 8, 8);
    a->Clear(0xFFFFFF);
    auto b = MakeSurface(16, 40, 40);
    b->SetOrigin(3, 4);
    // The target's origin is subtracted from the target place: (13,24) - (3,4) = (10,20). The
    // source handle has no origin set and is read from (0,0).
    EXPECT_TRUE(a->Blit(b.get(), 13, 24, 0, 0, 5, 5, 0, 0, 0, 0));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 15 && y >= 20 && y < 25;
            ASSERT_EQ(RawAt(*b, x, y), inside ? 0xFFFFu : 0u) << x << "," << y;
        }
    EXPECT_EQ(RawAt(*a, 0, 0), 0xFFFFu);
    uint32_t c = 0;
    // GetPixel takes handle coordinates, so (13,24) is the first pixel of the square just drawn.
    EXPECT_TRUE(b->GetPixel(13, 24, &c));
    // The 5 and 6 bits are shifted up and the low bits stay 0, so white comes back as 31 * 8 =
    // 0xF8 and 63 * 4 = 0xFC.
    EXPECT_EQ(c, 0xF8FCF8u);
    int x, y, w, hh;
    b->GetClipRect(&x, &y, &w, &hh);
    // The clip rectangle is reported in handle coordinates too, so the surface's corner (0,0)
    // appears as the origin.
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
}

TEST_F(SurfaceTest, RotationsThroughTheHandle)
{
    auto row = MakeSurface(32, 10, 1);
    for (int x = 0; x < 10; ++x) SetRaw(*row, x, 0, 0x100 + x);
    cSurfaceRef rotated;
    ASSERT_TRUE(row->RotateDegrees(&rotated, 90, 0, 0x0000FF));
    ASSERT_EQ(rotated.Width(), 1);
    ASSERT_EQ(rotated.Height(), 10);
    // Row 0 gets the background colour. Below it the source runs from its right end: y = 1 holds x
    // = 9 and y = 9 holds x = 1.
    EXPECT_EQ(RawAt(rotated, 0, 0), 0xFF0000u);
    for (int y = 1; y < 10; ++y) EXPECT_EQ(RawAt(rotated, 0, y), 0x100u + 10 - y) << y;

    cSurfaceRef minus, plus;
    // Angles are brought into one full turn, so -90 equals 270, and 720 below leaves the picture
    // as it was.
    ASSERT_TRUE(row->RotateDegrees(&minus, -90, 0, 0));
    ASSERT_TRUE(row->RotateDegrees(&plus, 270, 0, 0));
    for (int y = 0; y < 10; ++y) EXPECT_EQ(RawAt(minus, 0, y), RawAt(plus, 0, y));
    cSurfaceRef same;
    ASSERT_TRUE(row->RotateDegrees(&same, 720, 0, 0));
    EXPECT_EQ(same.Width(), 10);
    EXPECT_EQ(RawAt(same, 4, 0), 0x104u);

    auto square = MakeSurface(24, 9, 7);
    // The formula gives a different value for each of the 63 pixels, so a single misplaced one is
    // noticed.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) SetRaw(*square, x, y, x * 20 + y * 7 + 1);
    cSurfaceRef byRadians, byDegrees;
    // One radian is about 57.3 degrees. It is reduced to whole degrees, so the result must equal
    // that of 57 exactly.
    ASSERT_TRUE(square->RotateRadians(&byRadians, 1.0, 1, 0));
    ASSERT_TRUE(square->RotateDegrees(&byDegrees, 57, 1, 0));
    ASSERT_EQ(byRadians.Width(), byDegrees.Width());
    ASSERT_EQ(byRadians.Height(), byDegrees.Height());
    for (int y = 0; y < byDegrees.Height(); ++y)
        for (int x = 0; x < byDegrees.Width(); ++x) ASSERT_EQ(RawAt(byRadians, x, y), RawAt(byDegrees, x, y));

    cSurfaceRef empty, target;
    EXPECT_FALSE(empty.BlitRotated(&target, 30, 0, 0));
    // The status is set on the handle that was asked to draw, not on the target.
    EXPECT_EQ(empty.Status(), kSurfaceNotPossible);
}

TEST_F(SurfaceTest, RotatedSizes)
{
    int w, h;
    GetRotatedSize(10, 1, 90, &w, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 10);
    GetRotatedSize(10, 4, 180, &w, &h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 4);
    GetRotatedSize(11, 11, 45, &w, &h);
    // 11 * (cos 45 + sin 45) is about 15.56, which is truncated to 15.
    EXPECT_EQ(w, 15);
    EXPECT_EQ(h, 15);
}

TEST_F(SurfaceTest, RotationBy180MirrorsBothWaysAndOtherAnglesNeedOneDepth)
{
    auto s = MakeSurface(8, 3, 2);
    SetRaw(*s, 0, 0, 5);
    auto t = MakeSurface(8, 3, 2);
    EXPECT_TRUE(s->Surface()->BlitTransformed(t->Surface(), 180, 0, 0));
    // Half a turn takes (x, y) to (width - 1 - x, height - 1 - y), so (0,0) arrives at (2,1).
    EXPECT_EQ(RawAt(*t, 2, 1), 5u);
    // A quarter turn of 3 by 2 fits into 3 by 3, so the refusal comes from the different depth and
    // not from the size.
    auto deep = MakeSurface(16, 3, 3);
    EXPECT_FALSE(s->Surface()->BlitTransformed(deep->Surface(), 90, 0, 0));
}

} // namespace
