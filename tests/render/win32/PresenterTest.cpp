// The surface presenter under Wine: frames copied into a window read back from its device
// context, the palette of an 8-bit target, the statistics text, the desktop's depth and the
// software catalogue from the screen's settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <type_traits>
#include <vector>

#include "render/LAPIRegistry.h"
#include "render/RenderPlatform.h"
#include "render/software/LAPI_Surface_Win32.h"
#include "render/software/LRenderAPI_Surface_Win32.h"
#include "render/win32/RenderPlatformWin32.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "tests/render/win32/WindowPixels.h"

namespace {

// A unique_ptr calls its deleter only for a non-null pointer, so the null window that MakeWindow
// returns on failure is not passed to DestroyWindow. Stripping the pointer from HWND in the alias
// below makes the pointer type HWND again.
struct WindowCloser {
    void operator()(HWND w) const { DestroyWindow(w); }
};
using Window = std::unique_ptr<std::remove_pointer_t<HWND>, WindowCloser>;

// Handles what is queued for this thread's windows and returns once the queue is empty.
// PeekMessageA does not wait as GetMessageA would, so a test cannot hang here.
void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

constexpr int kW = 64, kH = 48;

// A top-most popup whose client area is kW x kH, shown without taking the foreground.
Window MakeWindow()
{
    // The static initialiser registers the class once per process, because a second registration
    // under the same name fails. Its result is kept too: if the first attempt fails, each later
    // call returns null.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "PresenterTestWindow";
        return RegisterClassA(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    // WS_POPUP has neither border nor caption, so the window size passed here is also the client
    // size and needs no adjustment.
    Window w(CreateWindowExA(WS_EX_TOPMOST | WS_EX_NOACTIVATE, "PresenterTestWindow", "", WS_POPUP, 40, 40, kW, kH,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
    if (w) {
        ShowWindow(w.get(), SW_SHOWNOACTIVATE);
        UpdateWindow(w.get());
        Pump();
    }
    return w;
}

std::vector<uint32_t> ReadWindow(HWND w) { return ReadWindowPixels(w, kW, kH); }

// Compares the three low bytes one by one and ignores the top byte. The tolerance is inclusive:
// with 8, 0x80 matches 0x88 but not 0x89.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Opens a kW x kH renderer on a window for the length of a test. A constructor cannot hand back
// the answer of InitDisplay, so it is kept in status, which a test must find to be 0 before it
// uses targetSurface. Declare it after the Window, so that it is destroyed first and the renderer
// goes while its window still exists.
struct Presenter {
    explicit Presenter(HWND w, int depth, uint32_t flags = 0)
    {
        InitSurfaceLibrary();
        SetRenderPlatform(Win32RenderPlatform());
        renderer = static_cast<LRenderAPI_Surface_Win32*>(driver.CreateRenderer(nullptr));
        status = renderer->InitDisplay(kW, kH, kRenderWindowed | kRenderFixedDepth | kRenderZBuffer | flags, depth, 0, w);
    }
    ~Presenter()
    {
        // The renderer goes before the platform is withdrawn, the reverse of the order in which
        // the constructor set them up.
        driver.DestroyRenderer(renderer);
        SetRenderPlatform(nullptr);
    }
    LAPI_Surface_Win32 driver;
    LRenderAPI_Surface_Win32* renderer;
    int status;
};

// The tolerance is the error allowed per colour channel. At 32 bits a channel must come back
// exactly; at 16 bits a five-bit channel moves in steps of 8, so 252 may return as 248.
struct DepthCase {
    int depth;
    int tolerance;
};

TEST(SurfacePresenterWine, PresentedFrameEqualsTheTarget)
{
    for (const DepthCase& c : {DepthCase{32, 0}, DepthCase{16, 8}}) {
        SCOPED_TRACE(c.depth);
        Window w = MakeWindow();
        ASSERT_TRUE(w);
        Presenter p(w.get(), c.depth);
        ASSERT_EQ(p.status, 0);
        cSurfaceRef& s = *p.renderer->targetSurface;
        std::vector<uint32_t> want(size_t(kW * kH));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // x * 4 reaches 252 and y * 5 reaches 235, so neither spills into the next byte.
                // The colour differs at every pixel, which makes a shifted, mirrored or
                // upside-down frame show up.
                const uint32_t colour = uint32_t(x * 4) | uint32_t(y * 5) << 8 | 0x80u << 16;  // 0x00BBGGRR
                s.SetPixel(x, y, colour);
                // The read-back has red in the high byte, so the outer bytes change places. Pixel
                // (1, 2) is set as 0x800A04 and expected as 0x040A80.
                want[size_t(y * kW + x)] = (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16);
            }
        p.renderer->EndFrame();
        const std::vector<uint32_t> got = ReadWindow(w.get());
        int wrong = 0;
        // wrong goes up only when Near fails, so the first four bad pixels are reported and the
        // rest stay quiet. One report is enough to fail the test.
        for (size_t i = 0; i < got.size(); ++i)
            if (!Near(got[i], want[i], c.tolerance) && wrong++ < 4)
                ADD_FAILURE() << "pixel " << i % kW << "," << i / kW << ": " << std::hex << got[i] << " for " << want[i];
    }
}

TEST(SurfacePresenterWine, EightBitTargetLeavesTheDcPalette)
{
    Window w = MakeWindow();
    ASSERT_TRUE(w);
    Presenter p(w.get(), 8);
    ASSERT_EQ(p.status, 0);
    HDC dc = GetDC(w.get());
    // Only the handle is remembered. The context is released before the frame is drawn and fetched
    // again afterwards, so the test holds none while EndFrame runs.
    HGDIOBJ before = GetCurrentObject(dc, OBJ_PAL);
    ReleaseDC(w.get(), dc);
    p.renderer->targetSurface->Clear(0xFFFFFF);
    p.renderer->EndFrame();
    dc = GetDC(w.get());
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), before);
    ReleaseDC(w.get(), dc);
    const std::vector<uint32_t> got = ReadWindow(w.get());
    // One pixel stands for the cleared frame: (10, 10) is element 650 of the 64-wide rows. The
    // tolerance leaves room for a palette white slightly below 0xFFFFFF.
    EXPECT_TRUE(Near(got[size_t(10 * kW + 10)], 0xFFFFFF, 8)) << std::hex << got[size_t(10 * kW + 10)];
}

TEST(SurfacePresenterWine, StatisticsTextIsWhiteAtTheTopLeft)
{
    Window w = MakeWindow();
    ASSERT_TRUE(w);
    Presenter p(w.get(), 32, kRenderStatistics);
    ASSERT_EQ(p.status, 0);
    // The target is cleared to black, so the white pixels counted below can only come from what
    // EndFrame adds.
    p.renderer->targetSurface->Clear(0);
    p.renderer->EndFrame();
    const std::vector<uint32_t> got = ReadWindow(w.get());
    int whiteTop = 0, whiteBottom = 0;
    // The conditional picks which counter the comparison result, 0 or 1, is added to. Rows 0 to 15
    // count as top, rows 16 to 47 as bottom, and a blended grey edge of a letter counts in
    // neither.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            (y < 16 ? whiteTop : whiteBottom) += got[size_t(y * kW + x)] == 0xFFFFFF;
    EXPECT_GT(whiteTop, 10);
    EXPECT_EQ(whiteBottom, 0);
}

// A window target that the library cannot make (40000 x 40000 at 32 bits is past its largest
// surface) fails the opening with 30 and leaves no target; the same renderer then opens at a
// size it can make and presents.
TEST(SurfacePresenterWine, AFailedOpenAnswers30)
{
    Window w = MakeWindow();
    ASSERT_TRUE(w);
    InitSurfaceLibrary();
    SetRenderPlatform(Win32RenderPlatform());
    LAPI_Surface_Win32 driver;
    // The renderer is made by hand because Presenter calls InitDisplay just once, in its
    // constructor, and this test needs a refused call followed by a good one on the same object.
    auto* r = static_cast<LRenderAPI_Surface_Win32*>(driver.CreateRenderer(nullptr));
    const uint32_t flags = kRenderWindowed | kRenderFixedDepth | kRenderZBuffer;
    // At 4 bytes a pixel this size comes to 6,400,000,000 bytes, more than a 32-bit count can
    // hold.
    EXPECT_EQ(r->InitDisplay(40000, 40000, flags, 32, 0, w.get()), 30);
    EXPECT_EQ(r->targetSurface, nullptr);
    ASSERT_EQ(r->InitDisplay(kW, kH, flags, 32, 0, w.get()), 0);
    ASSERT_NE(r->targetSurface, nullptr);
    r->targetSurface->Clear(0x0000FF);  // red as 0x00BBGGRR
    r->EndFrame();
    const std::vector<uint32_t> got = ReadWindow(w.get());
    EXPECT_TRUE(Near(got[size_t(10 * kW + 10)], 0xFF0000, 0)) << std::hex << got[size_t(10 * kW + 10)];
    driver.DestroyRenderer(r);
    SetRenderPlatform(nullptr);
}

TEST(SurfacePresenterWine, DesktopDepthAndTheSoftwareCatalogue)
{
    SetRenderPlatform(Win32RenderPlatform());
    const int32_t d = GetRenderPlatform().desktopDepth();
    EXPECT_TRUE(d == 8 || d == 15 || d == 16 || d == 24 || d == 32) << d;
    LAPICLBK* driver = LAPIRegistry::Instance().CreateAPI(3);
    ASSERT_NE(driver, nullptr);
    int count = 0;
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    // dmSize is set again before each call because EnumDisplaySettingsA expects the caller to fill
    // it in. The loop ends when the index runs past the last setting and the call returns zero.
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i, mode.dmSize = sizeof mode) {
        bool found = false;
        // The screen can report one size and depth several times, for instance at different
        // refresh rates. Each such report is satisfied by the same catalogue entry.
        for (const LDisplayModeInfo* m = driver->firstDisplayDriver->defaultDevice->firstMode; m; m = m->next)
            found |= m->width == mode.dmPelsWidth && m->height == mode.dmPelsHeight && m->depth == int8_t(mode.dmBitsPerPel);
        EXPECT_TRUE(found) << mode.dmPelsWidth << "x" << mode.dmPelsHeight << "x" << mode.dmBitsPerPel;
    }
    // Each entry is compared only with those after it, so three modes give the pairs 1-2, 1-3 and
    // 2-3. No entry is compared with itself, and no pair is looked at twice.
    for (const LDisplayModeInfo* m = driver->firstDisplayDriver->defaultDevice->firstMode; m; m = m->next) {
        ++count;
        for (const LDisplayModeInfo* n = m->next; n; n = n->next)
            EXPECT_FALSE(n->width == m->width && n->height == m->height && n->depth == m->depth);
    }
    EXPECT_GT(count, 0);
    LAPIRegistry::Instance().DestroyAPI(driver);
    SetRenderPlatform(nullptr);
}

}  // namespace
