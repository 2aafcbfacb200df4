// DirectDraw surfaces under Wine: creation and hand-out, access states, colour fills, blits to
// and from the screen, stretches, clippers, display modes and flipping.
#include "../SurfaceTestUtil.h"

#include "surface/win32/DDSurface.h"
#include "tests/surface/win32/ExclusiveModeTurn.h"

#include <type_traits>
#include <vector>

namespace {

// Exercises cDDSurface against a live DirectDraw, mostly by drawing and reading pixels back. The
// fixture makes a fresh 16 x 8 surface for each test, and tests skip themselves when DirectDraw,
// windows or a suitable display mode are not to be had. The DirectDraw object and the primary
// surface live in a per-thread record that outlasts a single surface, so a test that changes the
// mode or the primary restores it before it judges whether to skip for a lost foreground. Colours
// carry red in the low byte: 0x0000FF is red, 0xFF0000 blue.
struct WindowCloser {
    void operator()(HWND w) const { DestroyWindow(w); }
};
using Window = std::unique_ptr<std::remove_pointer_t<HWND>, WindowCloser>;

void Pump()
{
    // The null window filter takes messages for all windows of this thread; the loop ends as soon
    // as the queue is empty.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// A visible window on a black background; without a parent, top-most and shown without taking
// the foreground from other programs' tests.
Window MakeWindow(DWORD style, int x, int y, int w, int h, HWND parent = nullptr)
{
    // The class is registered once per process. If that fails, every later call returns null too,
    // and the tests that need a window skip.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "DDSurfaceTestWindow";
        return RegisterClassA(&wc) != 0;
    }();
    if (!registered) return nullptr;
    // A top-level window is created without WS_VISIBLE, so that it first appears through
    // SW_SHOWNOACTIVATE below; a child is visible from the start.
    Window window(CreateWindowExA(parent ? 0 : WS_EX_TOPMOST | WS_EX_NOACTIVATE,
                                  "DDSurfaceTestWindow", "", style | (parent ? WS_VISIBLE : 0), x,
                                  y, w, h, parent, nullptr, GetModuleHandleA(nullptr), nullptr));
    if (window) {
        if (!parent) ShowWindow(window.get(), SW_SHOWNOACTIVATE);
        // UpdateWindow has the black background painted at once, and Pump then handles whatever
        // else the creation queued.
        UpdateWindow(window.get());
        Pump();
    }
    return window;
}

// Whether no other window covers any of window's client area.
bool WhollyVisible(HWND window, HDC dc)
{
    RECT client{}, box{};
    GetClientRect(window, &client);
    // Both conditions count: a window covering only the middle leaves the bounding box equal to
    // the client area, but makes the region complex instead of simple.
    return GetClipBox(dc, &box) == SIMPLEREGION && EqualRect(&client, &box);
}

// Tests of other programs that run meanwhile may take the foreground, which minimises a window
// in the exclusive mode.
constexpr const char* kForegroundTaken = "another program took the foreground from the exclusive mode";

uint32_t PixelAt(cSurface* s, int x, int y)
{
    // A start value with a non-zero top byte, which none of the expected colours has, so a failed
    // read cannot pass as a match.
    uint32_t c = 0xdeadbeef;
    EXPECT_TRUE(s->GetPixel(x, y, &c)) << x << "," << y;
    return c;
}

// Holds the prototype and the surface under test. m_surface always comes from a new cDDSurface,
// which is what makes the downcast in Surface() valid.
class DDSurfaceTest : public SurfaceTest {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        m_proto.Init(32);
        // A null result means that DirectDraw could not deliver a surface; the test is then
        // skipped, not failed.
        m_surface.reset(cDDSurface::MakeInstance(new cDDSurface, &m_proto, 16, 8, false));
        if (!m_surface) GTEST_SKIP() << "no DirectDraw";
    }
    void TearDown() override
    {
        // The surface goes before the base class tears down, the reverse of the order in SetUp.
        m_surface.reset();
        SurfaceTest::TearDown();
    }
    cDDSurface* Surface() { return static_cast<cDDSurface*>(m_surface.get()); }
    // Makes a further surface from the same prototype. The result is null on failure, for instance
    // for a width of 0 or -1, so callers that depend on it check first.
    std::unique_ptr<cSurface> Make(int w, int h)
    {
        return std::unique_ptr<cSurface>(cDDSurface::MakeInstance(new cDDSurface, &m_proto, w, h, false));
    }

    cDDSurface m_proto;
    std::unique_ptr<cSurface> m_surface;
};

TEST_F(DDSurfaceTest, MadeWithTheThreadsObjectAndPrimary)
{
    EXPECT_EQ(m_surface->Width(), 16);
    EXPECT_EQ(m_surface->Height(), 8);
    EXPECT_NE(Surface()->DirectDrawSurface(), nullptr);
    EXPECT_NE(GetThreadDirectDraw(), nullptr);
    EXPECT_NE(GetThreadPrimarySurface(), nullptr);
    EXPECT_GT(m_surface->Depth(), 8);
    EXPECT_EQ(m_surface->GetPalette(), nullptr);
    EXPECT_EQ(m_surface->GetKind(), kKindDirectDraw);
    for (int size : {0, -1}) EXPECT_EQ(Make(size, 4), nullptr) << size;
}

// Asks DirectDraw itself where the surface lives, so the answer does not rest on the wrapper's own
// bookkeeping. The argument must be a cDDSurface.
DWORD Caps(cSurface* s)
{
    DDSCAPS caps{};
    static_cast<cDDSurface*>(s)->DirectDrawSurface()->GetCaps(&caps);
    return caps.dwCaps;
}

// The prototypes are asked for with 8 bits, yet the surfaces come out at the display's depth.
// Kinds 1 and 2 must avoid system memory and kind 3 must use it.
TEST_F(DDSurfaceTest, LibraryHandsOutVideoAndSystemMemorySurfaces)
{
    struct Case {
        int kind;
        bool systemMemory;
    } cases[] = {{1, false}, {2, false}, {3, true}};
    cSurfaceRef* plain = nullptr;
    GetPrototypeSurface(&plain, 8, 1, 2);
    for (const auto& c : cases) {
        cSurfaceRef* proto = nullptr;
        GetPrototypeSurface(&proto, 8, c.kind, 2);
        ASSERT_NE(proto, nullptr);
        cSurfaceRef s;
        ASSERT_NE(s.Create(5, 3, proto), nullptr) << c.kind;
        EXPECT_EQ(s.Surface()->GetKind(), kKindDirectDraw);
        EXPECT_EQ(s.Depth(), m_surface->Depth()) << "the display's depth";
        EXPECT_EQ((Caps(s.Surface()) & DDSCAPS_SYSTEMMEMORY) != 0, c.systemMemory) << c.kind;
        // Surfaces like this one come from the video-memory prototype.
        cSurfaceRef* like = nullptr;
        GetPrototypeSurface(&like, s.Depth(), s.GetKindClass(), s.GetDeviceClass());
        // The pointers themselves are compared. This holds for the kind 3 surface as well,
        // although its own memory is system memory.
        EXPECT_EQ(like, plain);
        ASSERT_TRUE(s.FillRect(0, 0, 5, 3, 0x102030));
        uint32_t c32 = 0;
        ASSERT_TRUE(s.GetPixel(4, 2, &c32));
        EXPECT_EQ(c32, 0x102030u);
    }
}

TEST_F(DDSurfaceTest, LocksNestAndExcludeTheDeviceContext)
{
    ASSERT_TRUE(m_surface->Lock());
    ASSERT_TRUE(m_surface->Lock());
    EXPECT_EQ(m_surface->GetDC(), nullptr);
    m_surface->Unlock();
    EXPECT_NE(m_surface->Info().row0, nullptr);  // one lock still held
    m_surface->Unlock();
    EXPECT_EQ(m_surface->Info().row0, nullptr);

    DCHandle dc = m_surface->GetDC();
    ASSERT_NE(dc, nullptr);
    // A nested GetDC returns the same handle and raises the count, so two releases are needed
    // before Lock works again.
    EXPECT_EQ(m_surface->GetDC(), dc);
    EXPECT_FALSE(m_surface->Lock());
    m_surface->ReleaseDC(dc);
    EXPECT_FALSE(m_surface->Lock());  // the second GetDC still holds it
    m_surface->ReleaseDC(dc);
    EXPECT_TRUE(m_surface->Lock());
    m_surface->Unlock();
}

TEST_F(DDSurfaceTest, UnmatchedUnlockOrReleaseLeavesTheOtherStateHeld)
{
    // A release while locked keeps the lock: the pixels stay reachable until the Unlock.
    ASSERT_TRUE(m_surface->Lock());
    m_surface->ReleaseDC(nullptr);
    EXPECT_NE(m_surface->Info().row0, nullptr);
    // This second lock brings the count to two, which shows that the stray release took nothing
    // away; two unlocks then bring row0 back to null.
    EXPECT_TRUE(m_surface->Lock());
    m_surface->Unlock();
    m_surface->Unlock();
    EXPECT_EQ(m_surface->Info().row0, nullptr);

    // An unlock while a device context is held keeps the context usable.
    HDC dc = static_cast<HDC>(m_surface->GetDC());
    ASSERT_NE(dc, nullptr);
    m_surface->Unlock();
    EXPECT_FALSE(m_surface->Lock());
    // The handle is unchanged after the stray Unlock, and the count is now two, hence the two
    // releases that follow.
    EXPECT_EQ(m_surface->GetDC(), dc);
    m_surface->ReleaseDC(dc);
    m_surface->ReleaseDC(dc);
    m_surface->Unlock();  // idle: nothing to undo
    ASSERT_TRUE(m_surface->Lock());
    m_surface->Unlock();
    // Drawing and reading both still work after the unmatched calls.
    EXPECT_TRUE(m_surface->FillRect(0, 0, 2, 2, 0x00FF00));
    EXPECT_EQ(PixelAt(m_surface.get(), 1, 1), 0x00FF00u);
}

TEST_F(DDSurfaceTest, ColourFillAndPixels)
{
    ASSERT_TRUE(m_surface->FillRect(0, 0, 16, 8, 0x336699));
    EXPECT_EQ(PixelAt(m_surface.get(), 15, 7), 0x336699u);
    // Covers columns and rows 2 to 4, so the pixel at column 5 keeps the old colour.
    ASSERT_TRUE(m_surface->FillRect(2, 2, 3, 3, 0));
    EXPECT_EQ(PixelAt(m_surface.get(), 2, 2), 0u);
    EXPECT_EQ(PixelAt(m_surface.get(), 5, 2), 0x336699u);
    // A rectangle with no pixel on the surface reports false. The second call has its right edge
    // at INT32_MIN + INT32_MAX = -1, just left of the surface, so extreme values must be clipped
    // without wrapping into it.
    EXPECT_FALSE(m_surface->FillRect(20, 20, 3, 3, 0));
    EXPECT_FALSE(m_surface->FillRect(INT32_MIN, 0, INT32_MAX, 3, 0));
    // Raw values are the pixel layout 0x00RRGGBB.
    ASSERT_TRUE(m_surface->FillRectRaw(0, 0, 1, 1, 0x123456));
    // Raw 0x123456 is red 0x12, green 0x34, blue 0x56. GetPixel gives red in the low byte, so the
    // same colour reads as 0x563412.
    EXPECT_EQ(PixelAt(m_surface.get(), 0, 0), 0x563412u);
}

TEST_F(DDSurfaceTest, FlipNeedsABackBufferView)
{
    EXPECT_FALSE(m_surface->IsPrimary());
    // The result is 0 here and also after a real flip in BackBufferViewOfAFlippingPrimaryFlips, so
    // that test looks at the screen's pixels as well.
    EXPECT_EQ(m_surface->Flip(), 0);
    // Not in a full-screen mode: no back-buffer primary either.
    EXPECT_EQ(m_surface->CreatePrimary(), nullptr);
}

TEST_F(DDSurfaceTest, AttachWindowWithoutWindowFails)
{
    EXPECT_FALSE(m_surface->AttachWindow(nullptr));
}

TEST_F(DDSurfaceTest, AttachWindowSetsAClipper)
{
    Window window = MakeWindow(WS_POPUP, 0, 0, 32, 32);
    if (!window) GTEST_SKIP() << "no window station for windows here";
    EXPECT_TRUE(m_surface->AttachWindow(window.get()));
    // The window is local and would be destroyed before the fixture's TearDown; resetting here
    // lets the surface go while the window its clipper refers to still exists.
    m_surface.reset();
}

TEST_F(DDSurfaceTest, OriginAppliesToTheDeviceContext)
{
    m_surface->SetOrigin(3, 4);
    // The origin is packed with y in the high 16 bits and x in the low 16, so (3, 4) reads as
    // 0x40003.
    EXPECT_EQ(m_surface->GetOrigin(), (4u << 16) | 3u);
    HDC dc = static_cast<HDC>(m_surface->GetDC());
    ASSERT_NE(dc, nullptr);
    POINT org{};
    // The origin reaches GDI as the window origin of the device context, so it is read back from
    // the context and not from the surface.
    GetWindowOrgEx(dc, &org);
    EXPECT_EQ(org.x, 3);
    EXPECT_EQ(org.y, 4);
    m_surface->ReleaseDC(dc);
}

TEST_F(DDSurfaceTest, FastBlitBetweenSurfacesIsClipped)
{
    std::unique_ptr<cSurface> other = Make(8, 8);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->FillRect(0, 0, 8, 8, 0x0000FF));
    ASSERT_TRUE(m_surface->FillRect(0, 0, 16, 8, 0));
    m_surface->SetClipRect(0, 0, 10, 8);
    // The red 8 x 8 square goes to (6, -2). Two rows fall off the top, leaving rows 0 to 5, and
    // the clip rectangle ends at column 10, leaving columns 6 to 9. The four probes sit just
    // inside and just outside those edges.
    ASSERT_TRUE(other->Blit(m_surface.get(), 6, -2, 0, 0, 8, 8, 0, 0, 0, 0));
    m_surface->SetClipRect(0, 0, 16, 8);
    EXPECT_EQ(PixelAt(m_surface.get(), 6, 0), 0x0000FFu);
    EXPECT_EQ(PixelAt(m_surface.get(), 9, 5), 0x0000FFu);
    EXPECT_EQ(PixelAt(m_surface.get(), 10, 0), 0u);
    EXPECT_EQ(PixelAt(m_surface.get(), 6, 6), 0u);
    EXPECT_FALSE(other->Blit(m_surface.get(), 20, 0, 0, 0, 8, 8, 0, 0, 0, 0));
    // A source x of INT32_MAX plus the width exceeds 32 bits; the call must come out as nothing to
    // draw.
    EXPECT_FALSE(other->Blit(m_surface.get(), INT32_MIN, 0, INT32_MAX, 0, 8, 8, 0, 0, 0, 0));
}

TEST_F(DDSurfaceTest, ScrollMovesPixelsWithinTheSurface)
{
    ASSERT_TRUE(m_surface->FillRect(0, 0, 16, 8, 0));
    ASSERT_TRUE(m_surface->FillRect(0, 0, 2, 2, 0x00FF00));
    // The first pair is the target and the second the source: the 2 x 2 block moves to columns 5
    // and 6, rows 3 and 4, and the check reads its last pixel.
    ASSERT_TRUE(m_surface->ScrollRect(5, 3, 0, 0, 2, 2));
    EXPECT_EQ(PixelAt(m_surface.get(), 6, 4), 0x00FF00u);
    // The source starts at column 16, one past the last, so there is nothing to move.
    EXPECT_FALSE(m_surface->ScrollRect(0, 0, 16, 0, 2, 2));
}

// Wine's primary keeps its own pixels and does not show GDI drawing, so what reached the screen
// is read back from the primary.
TEST_F(DDSurfaceTest, BlitToAWindowGoesThroughThePrimaryAtTheClientOrigin)
{
    Window window = MakeWindow(WS_POPUP, 40, 30, 64, 32);
    if (!window) GTEST_SKIP() << "no window station for windows here";
    HDC windowDC = GetDC(window.get());
    // A covering window would make the clipper withhold part of the blit, so the pixel checks mean
    // something only while the whole client area is visible.
    if (!WhollyVisible(window.get(), windowDC)) GTEST_SKIP() << "another window covers the test's";
    cSurfaceRef screen;
    ASSERT_NE(screen.CreateForWindow(windowDC), nullptr);
    std::unique_ptr<cSurface> black = Make(32, 16);
    ASSERT_TRUE(black->FillRect(0, 0, 32, 16, 0));
    ASSERT_TRUE(black->AttachWindow(window.get()));
    // Lays a known black background on the primary first, so that the probes around the picture do
    // not read what was on the screen before.
    ASSERT_TRUE(black->Blit(screen.Surface(), 0, 0, 0, 0, 32, 16, 0, 0, 0, 0));
    ASSERT_TRUE(m_surface->AttachWindow(window.get()));
    ASSERT_TRUE(m_surface->FillRect(0, 0, 16, 8, 0x0000FF));
    // Column 0 is green and the rest red, which lets the probes tell where the source's left edge
    // landed.
    ASSERT_TRUE(m_surface->FillRect(0, 0, 1, 8, 0x00FF00));
    // The source starts 10 pixels left of the surface: its column 0 lands at 5 + 10.
    EXPECT_TRUE(m_surface->Blit(screen.Surface(), 5, 3, -10, 0, 16, 8, 0, 0, 0, 0));
    // Wholly outside the surface: nothing drawn, not a failure.
    EXPECT_TRUE(m_surface->Blit(screen.Surface(), 0, 0, 16, 0, 4, 4, 0, 0, 0, 0));

    // The probe's column c, row r is the screen's (52 + c, 31 + r), the client's (12 + c, 1 + r).
    std::unique_ptr<cSurface> probe = Make(12, 12);
    ASSERT_TRUE(probe->BlitFromDC(0, 0, nullptr, 52, 31, 12, 12, 0, 0, 0));
    if (!WhollyVisible(window.get(), windowDC)) GTEST_SKIP() << "another window covers the test's";
    // The blit spans client columns 5 to 20 and rows 3 to 10, but the surface has pixels only from
    // client column 15. So probe column 3 is green, 4 to 8 are red and 9 is black again, and rows
    // 2 to 9 hold the picture.
    struct Case {
        int c, r;
        uint32_t colour;
    } cases[] = {{2, 2, 0},        {3, 2, 0x00FF00}, {4, 2, 0x0000FF}, {8, 9, 0x0000FF},
                 {9, 2, 0},        {3, 1, 0},        {3, 10, 0},       {3, 9, 0x00FF00}};
    for (const auto& c : cases)
        EXPECT_EQ(PixelAt(probe.get(), c.c, c.r), c.colour) << "client " << 12 + c.c << "," << 1 + c.r;
    // Screen (40, 30) is the client's origin. It stays black because the blit above that began at
    // source column 16 drew nothing.
    ASSERT_TRUE(probe->BlitFromDC(0, 0, nullptr, 40, 30, 4, 4, 0, 0, 0));
    EXPECT_EQ(PixelAt(probe.get(), 0, 0), 0u);
    // The screen surface was made from windowDC, so it is released before the context is handed
    // back.
    screen.Release();
    ReleaseDC(window.get(), windowDC);
}

TEST_F(DDSurfaceTest, BlitFromTheScreenIsClippedToBothSides)
{
    // Without a window the screen point is the target point itself.
    cSurfaceRef screen;
    ASSERT_NE(screen.CreateForWindow(nullptr), nullptr);
    std::unique_ptr<cSurface> pattern = Make(16, 8);
    ASSERT_TRUE(pattern->FillRect(0, 0, 16, 8, 0x00FF00));
    // Puts a known green patch at the screen's top left corner for the reads below.
    ASSERT_TRUE(pattern->Blit(screen.Surface(), 0, 0, 0, 0, 16, 8, 0, 0, 0, 0));
    ASSERT_TRUE(m_surface->FillRect(0, 0, 16, 8, 0x0000FF));
    // A source 3 pixels left of the screen moves the target 3 pixels right; the width is cut
    // at the surface's right edge.
    EXPECT_TRUE(m_surface->BlitFromDC(2, 0, nullptr, -3, 0, 20, 4, 0, 0, 0));
    EXPECT_EQ(PixelAt(m_surface.get(), 4, 0), 0x0000FFu);
    EXPECT_EQ(PixelAt(m_surface.get(), 5, 0), 0x00FF00u);
    EXPECT_EQ(PixelAt(m_surface.get(), 15, 3), 0x00FF00u);
    EXPECT_EQ(PixelAt(m_surface.get(), 15, 4), 0x0000FFu);
    EXPECT_FALSE(m_surface->BlitFromDC(16, 0, nullptr, 0, 0, 4, 4, 0, 0, 0));
    // The four source columns -4 to -1 all lie off the screen, so nothing remains. In the next
    // call the source ends at INT32_MIN + INT32_MAX = -1, again off the screen.
    EXPECT_FALSE(m_surface->BlitFromDC(0, 0, nullptr, -4, 0, 4, 4, 0, 0, 0));
    EXPECT_FALSE(m_surface->BlitFromDC(0, 0, nullptr, INT32_MIN, 0, INT32_MAX, 4, 0, 0, 0));
}

// A 32-bit DIB-section surface of w x h, black.
std::unique_ptr<cSurfaceRef> MakeDib(int w, int h)
{
    auto ref = std::make_unique<cSurfaceRef>();
    cSurfaceRef* proto = nullptr;
    GetPrototypeSurface(&proto, 32, 1, 0);
    ref->Create(w, h, proto);
    // An invalid reference is returned as it is; callers check IsValid before drawing.
    if (ref->IsValid()) ref->Clear(0);
    return ref;
}

TEST_F(DDSurfaceTest, StretchFromADeviceContext)
{
    auto dib = MakeDib(2, 2);
    ASSERT_TRUE(dib->IsValid());
    dib->Surface()->SetPixel(1, 0, 0x0000FF);
    dib->Surface()->SetPixel(0, 1, 0xFF0000);
    HDC source = static_cast<HDC>(dib->GetDC());
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(m_surface->FillRect(0, 0, 16, 8, 0x00FF00));
    // 2 x 2 pixels become 8 x 4, so each source pixel fills a block 4 wide and 2 high. Red at
    // source (1, 0) covers columns 4 to 7 of rows 0 and 1, blue at (0, 1) columns 0 to 3 of rows 2
    // and 3, and column 8 keeps the green fill.
    EXPECT_TRUE(m_surface->StretchFromDC(0, 0, 8, 4, source, 0, 0, 2, 2, 0, 0, 0));
    EXPECT_FALSE(m_surface->StretchFromDC(0, 0, 8, 4, nullptr, 0, 0, 2, 2, 0, 0, 0));
    dib->ReleaseDC(source);
    struct Probe {
        int x, y;
        uint32_t colour;
    } probes[] = {{0, 0, 0}, {3, 1, 0}, {4, 0, 0x0000FF}, {7, 1, 0x0000FF},
                  {0, 2, 0xFF0000}, {3, 3, 0xFF0000}, {4, 3, 0}, {8, 0, 0x00FF00}};
    for (const auto& p : probes) EXPECT_EQ(PixelAt(m_surface.get(), p.x, p.y), p.colour) << p.x << "," << p.y;
    // No device context while locked.
    ASSERT_TRUE(m_surface->Lock());
    source = static_cast<HDC>(dib->GetDC());
    // The source context is valid this time; the refusal comes from the target, whose lock rules
    // out a device context of its own.
    EXPECT_FALSE(m_surface->StretchFromDC(0, 0, 8, 4, source, 0, 0, 2, 2, 0, 0, 0));
    dib->ReleaseDC(source);
    m_surface->Unlock();
}

TEST_F(DDSurfaceTest, StretchBlitDCGoesThroughGdiForRasterOperationsOnly)
{
    ASSERT_TRUE(m_surface->FillRect(0, 0, 16, 8, 0));
    ASSERT_TRUE(m_surface->FillRect(1, 0, 1, 1, 0x0000FF));
    ASSERT_TRUE(m_surface->FillRect(0, 1, 1, 1, 0xFF0000));
    struct Case {
        const char* name;
        int effect;
        uint32_t param;
    } cases[] = {{"software", 0, 0}, {"GDI copy", 7, SRCCOPY}};
    for (const auto& c : cases) {
        auto dib = MakeDib(4, 4);
        ASSERT_TRUE(dib->IsValid());
        EXPECT_TRUE(m_surface->StretchBlitDC(dib->Surface(), 0, 0, 4, 4, 0, 0, 2, 2, 0, c.effect, c.param))
            << c.name;
        EXPECT_EQ(PixelAt(dib->Surface(), 0, 0), 0u) << c.name;
        EXPECT_EQ(PixelAt(dib->Surface(), 3, 1), 0x0000FFu) << c.name;
        EXPECT_EQ(PixelAt(dib->Surface(), 1, 3), 0xFF0000u) << c.name;
    }
    // A raster operation: NOTSRCCOPY inverts.
    auto dib = MakeDib(4, 4);
    EXPECT_TRUE(m_surface->StretchBlitDC(dib->Surface(), 0, 0, 4, 4, 0, 0, 2, 2, 0, 7, NOTSRCCOPY));
    // Black inverts to white, and red 0x0000FF to 0xFFFF00.
    EXPECT_EQ(PixelAt(dib->Surface(), 0, 0), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(dib->Surface(), 3, 0), 0xFFFF00u);
}

// Enumeration callback that collects modes. It copies the record into the caller's vector, so
// nothing depends on the pointer afterwards, and returns 1 to go on.
int CountModes(const DisplayModeRecord* mode, void* context)
{
    auto* modes = static_cast<std::vector<DisplayModeRecord>*>(context);
    modes->push_back(*mode);
    return 1;
}

// Counts its calls and returns 0, which ends the enumeration; the count must therefore stay at 1.
int StopAtFirst(const DisplayModeRecord*, void* context)
{
    ++*static_cast<int*>(context);
    return 0;
}

TEST_F(DDSurfaceTest, DisplayModesAreEnumeratedUntilTheCallbackStops)
{
    std::vector<DisplayModeRecord> modes;
    m_surface->EnumDisplayModes(CountModes, &modes);
    if (modes.empty()) GTEST_SKIP() << "the display reports no modes";
    for (const auto& m : modes) {
        EXPECT_GT(m.width, 0);
        EXPECT_GT(m.height, 0);
        EXPECT_GE(m.bitsPerPixel, 8);
    }
    int calls = 0;
    m_surface->EnumDisplayModes(StopAtFirst, &calls);
    EXPECT_EQ(calls, 1);
}

// A mode of the display at the current size and 32 bits, or width 0.
DisplayModeRecord CurrentSizeMode(cSurface* s)
{
    std::vector<DisplayModeRecord> modes;
    s->EnumDisplayModes(CountModes, &modes);
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    for (const auto& m : modes)
        if (m.width == w && m.height == h && m.bitsPerPixel == 32) return m;
    // Width 0 marks that no mode matched; real modes have a positive width, so callers test that
    // field alone.
    return DisplayModeRecord{0, 0, 0};
}

TEST_F(DDSurfaceTest, FullScreenModeRestylesTheTopLevelWindowUntilRestored)
{
    // Declared first, so it is destroyed after the test's windows and is held for the whole body.
    ExclusiveModeTurn turn;
    Window top = MakeWindow(WS_OVERLAPPEDWINDOW, 30, 20, 200, 150);
    if (!top) GTEST_SKIP() << "no window station for windows here";
    // The child is what SetDisplayMode receives below, while the style and size changes are
    // expected on its top-level parent.
    Window child = MakeWindow(WS_CHILD, 5, 5, 50, 40, top.get());
    ASSERT_NE(child, nullptr);
    const DisplayModeRecord mode = CurrentSizeMode(m_surface.get());
    if (mode.width == 0) GTEST_SKIP() << "no 32-bit mode at the screen's size";
    RECT before{};
    GetWindowRect(top.get(), &before);
    const LONG_PTR style = GetWindowLongPtrA(top.get(), GWL_STYLE);
    // Made before the switch; this surface later takes over the display state and does the
    // restoring.
    std::unique_ptr<cSurface> other = Make(4, 4);
    ASSERT_NE(other, nullptr);

    if (!m_surface->SetDisplayMode(child.get(), mode.width, mode.height, mode.bitsPerPixel))
        GTEST_SKIP() << "the display refuses the exclusive mode";
    Pump();
    // Style and rectangle are only recorded here and compared after the restore. If another
    // program minimised the window, the test can then still skip, with the display already back in
    // its old mode.
    const LONG_PTR fullStyle = GetWindowLongPtrA(top.get(), GWL_STYLE);
    RECT full{};
    GetWindowRect(top.get(), &full);
    EXPECT_EQ(m_surface->Width(), mode.width);
    EXPECT_EQ(m_surface->Height(), mode.height);
    EXPECT_EQ(m_surface->Depth(), 32);
    EXPECT_NE(GetThreadPrimarySurface(), nullptr);
    // The primary made here has no back buffer to hand out.
    EXPECT_EQ(m_surface->CreatePrimary(), nullptr);
    // The resized surface draws.
    EXPECT_TRUE(m_surface->FillRect(mode.width - 2, mode.height - 2, 2, 2, 0x0000FF));
    // The bottom right pixel exists only if the surface really grew from 16 x 8 to the mode's
    // size.
    EXPECT_EQ(PixelAt(m_surface.get(), mode.width - 1, mode.height - 1), 0x0000FFu);
    // A second switch keeps the first window state as the one to restore.
    const bool switchedAgain =
        m_surface->SetDisplayMode(child.get(), mode.width, mode.height, mode.bitsPerPixel);

    // The restore may be left to another surface that took the display state.
    other->TakeDisplayState(m_surface.get());
    other->RestoreDisplayMode(child.get());
    Pump();
    if ((fullStyle & WS_MINIMIZE) || IsIconic(top.get())) GTEST_SKIP() << kForegroundTaken;
    // WS_VISIBLE is masked out, so only the change to a plain popup style is compared.
    EXPECT_EQ(fullStyle & ~WS_VISIBLE, static_cast<LONG_PTR>(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.top, 0);
    EXPECT_EQ(full.right, mode.width);
    EXPECT_EQ(full.bottom, mode.height);
    EXPECT_TRUE(switchedAgain);
    // This is the style from before the first switch. Had the second switch saved its own starting
    // state, the popup style would come back instead.
    EXPECT_EQ(GetWindowLongPtrA(top.get(), GWL_STYLE), style);
    RECT after{};
    GetWindowRect(top.get(), &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_NE(GetThreadPrimarySurface(), nullptr);
    EXPECT_EQ(m_surface->CreatePrimary(), nullptr) << "no longer full screen";
    ASSERT_TRUE(other->FillRect(0, 0, 4, 4, 0x00FF00));
    // The surface that made the switch must still accept drawing although another one did the
    // restoring.
    ASSERT_TRUE(other->Blit(m_surface.get(), 0, 0, 0, 0, 4, 4, 0, 0, 0, 0));
    EXPECT_EQ(PixelAt(m_surface.get(), 3, 3), 0x00FF00u);
}

TEST_F(DDSurfaceTest, BackBufferViewOfAFlippingPrimaryFlips)
{
    ExclusiveModeTurn turn;
    Window top = MakeWindow(WS_POPUP, 0, 0, 200, 150);
    if (!top) GTEST_SKIP() << "no window station for windows here";
    const DisplayModeRecord mode = CurrentSizeMode(m_surface.get());
    if (mode.width == 0) GTEST_SKIP() << "no 32-bit mode at the screen's size";
    if (!m_surface->SetDisplayMode(top.get(), mode.width, mode.height, 32))
        GTEST_SKIP() << "the display refuses the exclusive mode";
    // The primaries made here have no back buffer: put a flipping one in the thread's record.
    IDirectDraw2* object = GetThreadDirectDraw();
    IDirectDrawSurface* plain = GetThreadPrimarySurface();
    // DirectDraw allows one primary at a time, so the plain one is released before a flipping one
    // is requested. The record is then cleared, so that it does not keep a pointer to the released
    // surface.
    plain->Release();
    SetThreadDirectDraw(object, nullptr);
    DDSURFACEDESC desc{};
    // DirectDraw checks dwSize to recognise the structure, so it must be set before CreateSurface.
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    // A flipping chain is a complex surface: with one back buffer, this single call creates both
    // the front and the back surface.
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    IDirectDrawSurface* flipping = nullptr;
    const HRESULT made = object->CreateSurface(&desc, &flipping, nullptr);
    // The record gets the new primary only on success; after a failure it stays empty and
    // CreatePrimary is not tried.
    if (SUCCEEDED(made)) SetThreadDirectDraw(object, flipping);
    std::unique_ptr<cSurface> back(SUCCEEDED(made) ? m_surface->CreatePrimary() : nullptr);
    // Neither start value can pass the checks at the end, so a step that never ran shows up as a
    // failure.
    int flipped = -1;
    uint32_t shown = 0xdeadbeef;
    if (back) {
        EXPECT_TRUE(back->IsPrimary());
        EXPECT_FALSE(m_surface->IsPrimary()) << "the maker stays a surface of its own";
        EXPECT_EQ(back->Width(), mode.width);
        EXPECT_EQ(back->Height(), mode.height);
        EXPECT_TRUE(back->FillRect(0, 0, 8, 8, 0x0000FF));
        flipped = back->Flip();
        // The picture drawn in the back buffer is now on the screen.
        std::unique_ptr<cSurface> probe = Make(4, 4);
        // The probe's pixel (3, 3) is screen pixel (5, 5), inside the 8 x 8 square drawn before
        // the flip.
        if (probe->BlitFromDC(0, 0, nullptr, 2, 2, 4, 4, 0, 0, 0)) probe->GetPixel(3, 3, &shown);
        EXPECT_TRUE(back->Lock());
        back->Unlock();
    }
    // The view of the back buffer goes before the mode is restored. Whether the window was
    // minimised is also read beforehand, since the restore may change it.
    back.reset();
    const bool taken = IsIconic(top.get());
    m_surface->RestoreDisplayMode(top.get());
    // The skips and final checks come only now, so the display is back in its old mode whichever
    // way the test ends.
    if (FAILED(made)) GTEST_SKIP() << "no flipping primary here";
    if (taken) GTEST_SKIP() << kForegroundTaken;
    EXPECT_EQ(flipped, 0);
    EXPECT_EQ(shown, 0x0000FFu);
}

TEST_F(DDSurfaceTest, LostSurfacesAreRestoredBeforeBlits)
{
    ExclusiveModeTurn turn;
    Window top = MakeWindow(WS_OVERLAPPEDWINDOW, 30, 20, 200, 150);
    if (!top) GTEST_SKIP() << "no window station for windows here";
    // The current mode: tests of other programs that share the display see no change of depth.
    const DisplayModeRecord mode = CurrentSizeMode(m_surface.get());
    if (mode.width == 0) GTEST_SKIP() << "no 32-bit mode at the screen's size";
    // One surface per case: the first blit restores the surface it uses, so a shared one would no
    // longer be lost for the next case.
    std::unique_ptr<cSurface> lost[3];
    for (auto& s : lost) {
        s.reset(m_surface->CreateCompatible(4, 4));
        ASSERT_NE(s, nullptr);
    }
    // A switch into the exclusive mode and back loses the video-memory surfaces.
    std::unique_ptr<cSurface> switcher(m_surface->CreateCompatible(4, 4));
    if (!switcher->SetDisplayMode(top.get(), mode.width, mode.height, 32))
        GTEST_SKIP() << "the display refuses the exclusive mode";
    switcher->RestoreDisplayMode(top.get());
    // Only the first surface is examined to decide on skipping; the loop asserts the loss of each
    // one before using it.
    if (static_cast<cDDSurface*>(lost[0].get())->DirectDrawSurface()->IsLost() != DDERR_SURFACELOST)
        GTEST_SKIP() << "the mode switch lost no surface";

    cSurfaceRef screen;
    ASSERT_NE(screen.CreateForWindow(nullptr), nullptr);
    // Lambdas without captures convert to plain function pointers, so everything a case needs is
    // passed in: the lost surface, the screen and the fixture's surface.
    struct Case {
        const char* name;
        bool (*blit)(cSurface* s, cSurface* screen, cSurface* dd);
    } cases[] = {
        {"to the screen",
         [](cSurface* s, cSurface* screen, cSurface*) { return s->Blit(screen, 0, 0, 0, 0, 4, 4, 0, 0, 0, 0); }},
        {"between surfaces",
         [](cSurface* s, cSurface*, cSurface* dd) { return s->Blit(dd, 0, 0, 0, 0, 4, 4, 0, 0, 0, 0); }},
        {"from the screen",
         [](cSurface* s, cSurface*, cSurface*) { return s->BlitFromDC(0, 0, nullptr, 0, 0, 4, 4, 0, 0, 0); }},
    };
    for (size_t i = 0; i < 3; ++i) {
        IDirectDrawSurface* dd = static_cast<cDDSurface*>(lost[i].get())->DirectDrawSurface();
        ASSERT_EQ(dd->IsLost(), DDERR_SURFACELOST) << cases[i].name;
        EXPECT_TRUE(cases[i].blit(lost[i].get(), screen.Surface(), m_surface.get())) << cases[i].name;
        // The blit's success alone would not show the restore, so DirectDraw is asked again
        // whether the surface is still lost.
        EXPECT_EQ(dd->IsLost(), DD_OK) << cases[i].name;
    }
}

// A refused switch must leave the surface as it was, so the old width and a working fill are
// checked after three refusals.
TEST_F(DDSurfaceTest, DisplayModeRefusedForANullWindowOrABadSize)
{
    EXPECT_FALSE(m_surface->SetDisplayMode(nullptr, 640, 480, 32));
    EXPECT_FALSE(m_surface->SetDisplayMode(nullptr, 0, 480, 32));
    EXPECT_FALSE(m_surface->SetDisplayMode(nullptr, 640, 480, -8));
    EXPECT_EQ(m_surface->Width(), 16) << "a refused switch keeps the surface";
    EXPECT_TRUE(m_surface->FillRect(0, 0, 1, 1, 0x0000FF));
}

} // namespace
