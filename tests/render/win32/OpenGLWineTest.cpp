// The OpenGL renderer on Wine's OpenGL (Mesa llvmpipe): a scene drawn by it and by the
// software renderer compared pixel by pixel, the near-vertex shift of the fourth coordinate
// measured, sprites, fog and statistics read back, the switch to full screen and back, and
// the handles left after many renderers and worlds.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LSprite.h"
#include "engine3d/LAPICLBK.h"
#include "render/LAPIRegistry.h"
#include "render/RenderPlatform.h"
#include "render/opengl/GLWindowPlatform.h"
#include "render/opengl/LPolygon_OpenGL.h"
#include "render/opengl/LRenderAPI_OpenGL.h"
#include "render/opengl/LTexture_OpenGL.h"
#include "render/opengl/OpenGLLoader.h"
#include "render/opengl/win32/GLPlatformWin32.h"
#include "render/win32/RenderPlatformWin32.h"
#include "tests/render/SoftwareFixture.h"
#include "tests/render/win32/ComparisonScene.h"
#include "tests/render/win32/WindowPixels.h"

namespace {

// Drives the OpenGL renderer in a real window and judges it by pixels, window state and handle
// counts. The fixture sets the platforms, then builds window, driver, world and renderer, and
// takes them down with the platforms last. Tests that draw primitives themselves work between
// BeginFrame, which makes the world's context current and opens a triangle batch, and EndFrame,
// which closes the batch and reads the frame buffer. The two share the fixture's device context,
// so they must be paired. The other tests go through RenderFrame or SetMode and look at the
// window, its style or the process's handles.
constexpr int kW = 320, kH = 240;
// Read as unsigned bytes, this order puts blue in the low byte of a little-endian uint32_t, so a
// pixel arrives as 0xAARRGGBB and needs only its alpha masked off.
constexpr GLenum kBGRA = 0x80E1;

struct WindowCloser {
    void operator()(HWND w) const { DestroyWindow(w); }
};
using Window = std::unique_ptr<std::remove_pointer_t<HWND>, WindowCloser>;

// Empties the thread's message queue without waiting: PeekMessageA returns zero as soon as nothing
// is left.
void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

// Returns null when the class or the window cannot be made. The default pop-up style has no
// border, so the client area is the full kW x kH that the read-backs assume.
Window MakeWindow(DWORD style = WS_POPUP)
{
    // Registered once per process, since registering the same class name again would fail. The
    // result is kept, so a failure also holds for later calls.
    static const bool registered = [] {
        WNDCLASSA wc{};
        // A window of this class keeps one private device context, so GetDC returns the same one
        // each time.
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "OpenGLTestWindow";
        return RegisterClassA(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    // Topmost keeps ordinary windows from covering it; it is created and shown without activation,
    // so the focus stays where it was.
    Window w(CreateWindowExA(WS_EX_TOPMOST | WS_EX_NOACTIVATE, "OpenGLTestWindow", "", style, 20, 30, kW, kH, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr));
    if (w) {
        ShowWindow(w.get(), SW_SHOWNOACTIVATE);
        // Has the pending paint handled at once; Pump then handles what was posted to the queue.
        UpdateWindow(w.get());
        Pump();
    }
    return w;
}

using ReadPixelsFn = void(GL_ENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);

// The frame buffer as 0x00RRGGBB, top row first.
std::vector<uint32_t> ReadBack()
{
    // Looked up once. GetModuleHandleA does not load the library, so a driver must already have
    // brought opengl32.dll in, and the context to be read must be current.
    static const auto readPixels =
        reinterpret_cast<ReadPixelsFn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), "glReadPixels")));
    std::vector<uint32_t> bottomUp(size_t(kW * kH)), out(size_t(kW * kH));
    readPixels(0, 0, kW, kH, kBGRA, GL_UNSIGNED_BYTE, bottomUp.data());
    // OpenGL's first row is the bottom one, so output row 0 comes from row 239 of the buffer and
    // row 239 from row 0.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            out[size_t(y * kW + x)] = bottomUp[size_t((kH - 1 - y) * kW + x)] & 0xFFFFFF;
    return out;
}

std::vector<uint32_t> ReadWindow(HWND w) { return ReadWindowPixels(w, kW, kH); }

// The OpenGL driver of the registry with one world and a renderer opened on a window at
// 320 x 240 x 32 (clearing to black, no depth buffer: the scenes do not overlap).
class GLWine : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetRenderPlatform(Win32RenderPlatform());
        SetGLLibraryPlatform(Win32GLLibraryPlatform());
        SetGLWindowPlatform(Win32GLWindowPlatform());
        window = MakeWindow();
        ASSERT_TRUE(window);
        driver = LAPIRegistry::Instance().CreateAPI(2);
        ASSERT_NE(driver, nullptr) << "OpenGL is not available";
        world = std::make_unique<L3DWorld>();
        world->driver = driver;
        world->culling = 0;
        renderer = Open(world.get());
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a failed ASSERT in SetUp, so the driver may still be
        // null here. Renderers go before the world they were created for, and the world before the
        // driver it points to.
        if (driver)
            driver->DestroyAllRenderers();
        world.reset();
        if (driver)
            LAPIRegistry::Instance().DestroyAPI(driver);
        window.reset();
        SetGLWindowPlatform(nullptr);
        SetGLLibraryPlatform(nullptr);
        SetRenderPlatform(nullptr);
    }
    LRenderAPI_OpenGL* Open(L3DWorld* w, uint32_t flags = kRenderWindowed | kRenderClear)
    {
        auto* r = static_cast<LRenderAPI_OpenGL*>(driver->CreateRenderer(w));
        const int status = r->InitDisplay(kW, kH, flags | kRenderFixedDepth, 32, 0, window.get());
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the null result lets the caller stop.
        EXPECT_EQ(status, 0);
        return status == 0 ? r : nullptr;
    }
    // A frame drawn by the caller between the clear and the read-back; the device context
    // stays with the test until EndFrame.
    // The world's context current, for uploads outside a primitive.
    void MakeCurrent()
    {
        // A context fetched by an earlier call is kept, so a test may call this for its uploads
        // and BeginFrame may call it again.
        if (!dc)
            dc = GetDC(window.get());
        gl.wglMakeCurrent(dc, world->glContext);
        LRenderAPI_OpenGL::current = renderer;
    }
    void BeginFrame()
    {
        MakeCurrent();
        renderer->BeginFrame();
        // From here to glEnd OpenGL accepts little more than vertex data; texture uploads are
        // errors, so they belong before BeginFrame.
        gl.glBegin(GL_TRIANGLES);
    }
    std::vector<uint32_t> EndFrame()
    {
        // The batch must be closed first, as glFinish and glReadPixels are not allowed inside it.
        // The pixels are read before the device context is given back.
        gl.glEnd();
        gl.glFinish();
        std::vector<uint32_t> pixels = ReadBack();
        ReleaseDC(window.get(), dc);
        dc = nullptr;
        return pixels;
    }

    Window window;
    LAPICLBK* driver = nullptr;
    std::unique_ptr<L3DWorld> world;
    LRenderAPI_OpenGL* renderer = nullptr;
    // Held from the first MakeCurrent until EndFrame, which clears it so that the next frame
    // fetches it anew.
    HDC dc = nullptr;
};

TEST_F(GLWine, SceneAgreesWithTheSoftwareRenderer)
{
    const std::vector<Quad> scene = ComparisonQuads();
    // Gouraud shading is a flag of the owning object, so the quadrangle that wants it gets this
    // owner and the others get none.
    L3DObject gouraud("g", world.get());
    gouraud.flags |= kObjGouraud;

    // OpenGL.
    MakeCurrent();
    std::vector<uint8_t> smoothData(kTextureSize * kTextureSize * 4), keyedData(smoothData.size());
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x) {
            // Both are 0x00RRGGBB: texel (0, 0) is 0x204090 in the two textures, while (12, 12) is
            // 0xFF00FF in the keyed one. Smooth texels have a blue of 0x90, so none can match the
            // key by chance.
            const uint32_t s = SmoothTexel(x, y), k = KeyedTexel(x, y);
            std::memcpy(&smoothData[size_t((y * kTextureSize + x) * 4)], &s, 4);
            std::memcpy(&keyedData[size_t((y * kTextureSize + x) * 4)], &k, 4);
        }
    LTexture_OpenGL smooth(world.get(), "s", nullptr), keyed(world.get(), "k", nullptr);
    keyed.SetTransparentColor(1, 0xFF00FF);
    smooth.SetPixels(smoothData.data(), kTextureSize * 4, nullptr, 0, kTextureSize, kTextureSize, 0, 32, nullptr);
    keyed.SetPixels(keyedData.data(), kTextureSize * 4, nullptr, 0, kTextureSize, kTextureSize, 0, 32, nullptr);
    LTexture* glTextures[2] = {&smooth, &keyed};
    BeginFrame();
    for (const Quad& q : scene) {
        // Untextured quadrangles hold -1, so the index is tested before it is used.
        ScenePolygon<LPolygon_OpenGL> p(q, q.gouraud ? &gouraud : nullptr, q.texture >= 0 ? glTextures[q.texture] : nullptr);
        p.Draw();
    }
    const std::vector<uint32_t> glPixels = EndFrame();

    const std::vector<uint32_t> swPixels = SoftwareScenePixels(scene, gouraud);
    const Comparison c = Compare(glPixels, swPixels, scene);
    EXPECT_EQ(c.interiorFailures, 0) << "worst interior difference " << c.worstInterior;
    // Pixels near edges may differ, as the two rasterisers can round them differently, but at most
    // 1536 of the 76800.
    EXPECT_LE(c.differing, kW * kH / 50);
    std::printf("scene: %d interior pixels beyond tolerance (worst %d), %d of %d pixels differ\n", c.interiorFailures,
                c.worstInterior, c.differing, kW * kH);
    // The keyed square shows the black background.
    EXPECT_EQ(glPixels[size_t(150 * kW + 65)], 0u);
}

// The right edge of a quadrangle from x = 100 to 300 at depth 40: the fourth coordinate
// 1 - rhw moves it outward by x / (1 - rhw) - x.
TEST_F(GLWine, NearVerticesMoveOutward)
{
    const Quad q = {100, 50, 300, 150, 40, kMaterialFlat, 0xFFFFFF, 255, -1, false};
    BeginFrame();
    {
        ScenePolygon<LPolygon_OpenGL> p(q, nullptr, nullptr);
        p.Draw();
    }
    const std::vector<uint32_t> pixels = EndFrame();
    // Stays -1 if the row is black, which fails the check below. Row 100 is halfway down the
    // quadrangle, away from its top and bottom edges.
    int right = -1;
    for (int x = 0; x < kW; ++x)
        if (pixels[size_t(100 * kW + x)])
            right = x;
    // 300 / 0.975 is about 307.69, still inside the 320 columns. With the tolerance of 1.5 the
    // last lit column may be 307 to 309, so an unshifted edge fails.
    const float expected = 300.0f / (1.0f - 1.0f / 40.0f);
    std::printf("depth 40: right edge at %d (300 unshifted, %.2f predicted)\n", right, double(expected));
    EXPECT_NEAR(float(right), expected, 1.5f);
}

TEST_F(GLWine, SpritesCoverTheirLastColumnAndFogClearsTheFrame)
{
    LSprite sprite(nullptr, nullptr);
    sprite.drawMode = 4;
    // Red is the low byte here but the high one in the read-back, hence the 0xFF0000 expected
    // below.
    sprite.colour = 0x0000FF;
    // Corners at 10 and 19 must light ten columns, 10 to 19 inclusive; a plain fill between those
    // coordinates would light nine.
    const float xs[4] = {10, 19, 19, 10}, ys[4] = {5, 5, 9, 9};
    for (int i = 0; i < 4; ++i)
        sprite.corners[i] = {xs[i], ys[i], 0, 0};
    L3DCamera camera;
    camera.fogMode = kFogLinear;
    camera.SetFogColor(0x00FF00);  // green
    // Set before BeginFrame, so that its clear finds the fog colour. The pixel at (200, 200), far
    // from the sprite, must then be green, not the black background.
    renderer->camera = &camera;
    BeginFrame();
    renderer->DrawSprite(&camera, &sprite);
    const std::vector<uint32_t> pixels = EndFrame();
    // The camera is a local of this test, while the renderer lives until TearDown, so the pointer
    // must not stay behind.
    renderer->camera = nullptr;
    int covered = 0;
    for (int x = 0; x < kW; ++x)
        covered += pixels[size_t(7 * kW + x)] == 0xFF0000;
    EXPECT_EQ(covered, 10);
    EXPECT_EQ(pixels[size_t(7 * kW + 10)], 0xFF0000u);
    EXPECT_EQ(pixels[size_t(7 * kW + 19)], 0xFF0000u);
    EXPECT_EQ(pixels[size_t(200 * kW + 200)], 0x00FF00u);
}

TEST_F(GLWine, StatisticsSitOnTheBaselineAfterTheSwap)
{
    MoveToScreenReadingPlace(window.get());
    renderer->modeFlags |= kRenderStatistics;
    renderer->RenderFrame();
    Pump();
    // Read from the window, not the frame buffer, because the text is drawn after the swap.
    const std::vector<uint32_t> screen = ReadWindow(window.get());
    // The largest row holding a pure white pixel, and the number of such pixels in the top 40
    // rows. Without any text the row stays -1 and the checks fail.
    int lowest = -1, lit = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < kW; ++x)
            if (screen[size_t(y * kW + x)] == 0xFFFFFF) {
                lowest = std::max(lowest, y);
                ++lit;
            }
    EXPECT_GT(lit, 20);
    // The baseline is row 11: only descenders reach below it.
    EXPECT_GE(lowest, 9);
    EXPECT_LE(lowest, 14);
}

TEST_F(GLWine, FullScreenAndBackRestoresTheWindow)
{
    RECT before{};
    GetWindowRect(window.get(), &before);
    const LONG style = GetWindowLongA(window.get(), GWL_STYLE);
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    // The screen's current size is requested, so the switch needs no other resolution.
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    renderer->displayDriver = driver->firstDisplayDriver;
    const int full = renderer->SetMode(kRenderFullScreen | kRenderClear, int32_t(mode.dmPelsWidth),
                                       int32_t(mode.dmPelsHeight), 32);
    // Xvfb may refuse the change (33, nothing changed) or take it.
    EXPECT_TRUE(full == 0 || full == kRenderNoFurtherMode) << full;
    if (full == 0) {
        EXPECT_EQ(GetWindowLongA(window.get(), GWL_STYLE) & ~WS_VISIBLE, LONG(0x86000000u));
    }
    // Runs whether or not full screen was taken: the window must end with its old style and
    // rectangle in both cases. Visibility is masked out of the style comparison.
    EXPECT_EQ(renderer->SetMode(kRenderWindowed | kRenderClear, kW, kH, 32), 0);
    RECT after{};
    GetWindowRect(window.get(), &after);
    EXPECT_EQ(GetWindowLongA(window.get(), GWL_STYLE) & ~WS_VISIBLE, style & ~WS_VISIBLE);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(GLWine, ManyRenderersAndWorldsLeaveNoHandles)
{
    DWORD handles = 0;
    auto gdi = [] { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); };
    // One round first, for what the libraries keep once loaded.
    for (int round = 0; round < 2; ++round) {
        GetProcessHandleCount(GetCurrentProcess(), &handles);
        const DWORD gdiBefore = gdi();
        const DWORD handlesBefore = handles;
        // The counted round makes 100 renderers in each loop, so even one handle lost per renderer
        // in either loop would far exceed the margins of 2 and 4.
        const int n = round == 0 ? 2 : 100;
        // These renderers share the fixture's world and so its context; the next loop gives each
        // renderer a world of its own, which covers creating and freeing worlds as well.
        for (int i = 0; i < n; ++i) {
            LRenderAPI_OpenGL* r = Open(world.get());
            ASSERT_NE(r, nullptr);
            r->RenderFrame();
            driver->DestroyRenderer(r);
        }
        for (int i = 0; i < n; ++i) {
            auto w = std::make_unique<L3DWorld>();
            w->driver = driver;
            LRenderAPI_OpenGL* r = Open(w.get());
            ASSERT_NE(r, nullptr);
            r->RenderFrame();
            // The renderer goes first, while the world it was created for still exists.
            driver->DestroyRenderer(r);
            w.reset();
        }
        GetProcessHandleCount(GetCurrentProcess(), &handles);
        if (round == 1) {
            EXPECT_LE(gdi(), gdiBefore + 2);
            EXPECT_LE(handles, handlesBefore + 4);
        }
    }
}

}  // namespace
