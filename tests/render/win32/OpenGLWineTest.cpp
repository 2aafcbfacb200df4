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
#include "render/LAPICLBK.h"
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
#include "tests/render/win32/WindowPixels.h"

namespace {

constexpr int kW = 320, kH = 240;
constexpr GLenum kBGRA = 0x80E1;

struct WindowCloser {
    void operator()(HWND w) const { DestroyWindow(w); }
};
using Window = std::unique_ptr<std::remove_pointer_t<HWND>, WindowCloser>;

void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

Window MakeWindow(DWORD style = WS_POPUP)
{
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "OpenGLTestWindow";
        return RegisterClassA(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    Window w(CreateWindowExA(WS_EX_TOPMOST | WS_EX_NOACTIVATE, "OpenGLTestWindow", "", style, 20, 30, kW, kH, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr));
    if (w) {
        ShowWindow(w.get(), SW_SHOWNOACTIVATE);
        UpdateWindow(w.get());
        Pump();
    }
    return w;
}

using ReadPixelsFn = void(GL_ENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);

// The frame buffer as 0x00RRGGBB, top row first.
std::vector<uint32_t> ReadBack()
{
    static const auto readPixels =
        reinterpret_cast<ReadPixelsFn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), "glReadPixels")));
    std::vector<uint32_t> bottomUp(size_t(kW * kH)), out(size_t(kW * kH));
    readPixels(0, 0, kW, kH, kBGRA, GL_UNSIGNED_BYTE, bottomUp.data());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            out[size_t(y * kW + x)] = bottomUp[size_t((kH - 1 - y) * kW + x)] & 0xFFFFFF;
    return out;
}

std::vector<uint32_t> ReadWindow(HWND w) { return ReadWindowPixels(w, kW, kH); }

int Channel(uint32_t p, int i) { return int((p >> (8 * i)) & 0xFF); }
int Difference(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int i = 0; i < 3; ++i)
        d = std::max(d, std::abs(Channel(a, i) - Channel(b, i)));
    return d;
}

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
        EXPECT_EQ(status, 0);
        return status == 0 ? r : nullptr;
    }
    // A frame drawn by the caller between the clear and the read-back; the device context
    // stays with the test until EndFrame.
    // The world's context current, for uploads outside a primitive.
    void MakeCurrent()
    {
        if (!dc)
            dc = GetDC(window.get());
        gl.wglMakeCurrent(dc, world->glContext);
        LRenderAPI_OpenGL::current = renderer;
    }
    void BeginFrame()
    {
        MakeCurrent();
        renderer->BeginFrame();
        gl.glBegin(GL_TRIANGLES);
    }
    std::vector<uint32_t> EndFrame()
    {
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
    HDC dc = nullptr;
};

// An axis-aligned quadrangle of the scene: screen rectangle, depth, colour or texture.
struct Quad {
    float x0, y0, x1, y1;
    float depth;
    uint32_t flags;     // material flags
    uint32_t colour;    // red in the low byte
    uint8_t opacity;
    int texture;        // -1 none, 0 smooth, 1 keyed
    bool gouraud;
};

// Smooth textures: gradients without texel-sized detail; the keyed one has a key square of
// 8 x 8 texels in its middle.
uint32_t SmoothTexel(int x, int y) { return uint32_t(0x20 + x * 4) << 16 | uint32_t(0x40 + y * 3) << 8 | 0x90; }
uint32_t KeyedTexel(int x, int y)
{
    return (x >= 12 && x < 20 && y >= 12 && y < 20) ? 0xFF00FF : SmoothTexel(x, y);
}
constexpr int kTextureSize = 32;

// The same quadrangles as software and OpenGL polygons, with the same stored coordinates.
template <class PolygonKind>
struct ScenePolygon {
    ScenePolygon(const Quad& q, L3DObject* owner, LTexture* texture)
        : material(nullptr, "m", nullptr, q.colour, 0, nullptr), polygon(owner, 0, nullptr)
    {
        material.flags = q.flags;
        material.opacity = q.opacity;
        material.textures[0] = texture;
        const float xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
        const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        // Linear in x and y, so that every triangulation of the quadrangle shades alike.
        const uint8_t shades[4] = {255, 200, 120, 175};
        for (int i = 0; i < 4; ++i) {
            points.push_back(std::make_unique<L3DPoint>());
            L3DPoint& p = *points.back();
            p.screenPos[0] = xs[i];
            p.screenPos[1] = ys[i];
            p.screenPos[2] = q.depth;
            p.screenPos[3] = 1.0f / q.depth;
            p.screenPos[4] = q.depth / 65536.0f;
            p.storedUV[0] = us[i];
            p.storedUV[1] = vs[i];
            p.colour[0] = p.colour[1] = p.colour[2] = q.gouraud ? shades[i] : 255;
            p.colour[3] = 255;
            polygon.AddPointRef(&p);
        }
        polygon.material = &material;
        polygon.SelectDrawRoutine();
    }
    ~ScenePolygon() { material.textures[0] = nullptr; }
    void Draw() { material.drawRoutine1(polygon, camera); }

    std::vector<std::unique_ptr<L3DPoint>> points;
    LMaterial material;
    PolygonKind polygon;
    L3DCamera camera;
};

struct Comparison {
    int interiorFailures = 0;
    int worstInterior = 0;
    int differing = 0;  // pixels differing by more than their tolerance
};

Comparison Compare(const std::vector<uint32_t>& gl, const std::vector<uint32_t>& sw, const std::vector<Quad>& scene)
{
    Comparison c;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = size_t(y * kW + x);
            int tolerance = 8;
            bool interior = true;
            for (const Quad& q : scene) {
                const bool inside = x >= q.x0 - 2 && x <= q.x1 + 2 && y >= q.y0 - 2 && y <= q.y1 + 2;
                if (!inside)
                    continue;
                if (q.texture >= 0)
                    tolerance = 24;
                // Within 2 pixels of an edge.
                if (x < q.x0 + 2 || x > q.x1 - 2 || y < q.y0 + 2 || y > q.y1 - 2)
                    interior = false;
                // The key square's border is an edge too, one filtered texel wide.
                if (q.texture == 1) {
                    const float tx = (q.x1 - q.x0) / kTextureSize, ty = (q.y1 - q.y0) / kTextureSize;
                    const float kx0 = q.x0 + 12 * tx, kx1 = q.x0 + 20 * tx, ky0 = q.y0 + 12 * ty, ky1 = q.y0 + 20 * ty;
                    const bool nearX = std::fabs(x - kx0) < tx + 2 || std::fabs(x - kx1) < tx + 2;
                    const bool nearY = std::fabs(y - ky0) < ty + 2 || std::fabs(y - ky1) < ty + 2;
                    if ((nearX && y > ky0 - ty - 2 && y < ky1 + ty + 2) || (nearY && x > kx0 - tx - 2 && x < kx1 + tx + 2))
                        interior = false;
                }
            }
            const int d = Difference(gl[i], sw[i]);
            if (d > tolerance) {
                ++c.differing;
                if (interior) {
                    ++c.interiorFailures;
                    c.worstInterior = std::max(c.worstInterior, d);
                }
            }
        }
    return c;
}

TEST_F(GLWine, SceneAgreesWithTheSoftwareRenderer)
{
    const std::vector<Quad> scene = {
        {10, 10, 90, 70, 1000, kMaterialFlat, 0x2080E0, 255, -1, false},
        {110, 10, 200, 70, 1200, kMaterialFlat, 0xFFFFFF, 255, -1, true},
        {220, 10, 310, 100, 1500, kMaterialMapped, 0xFFFFFF, 255, 0, false},
        {10, 100, 120, 200, 2000, kMaterialMapped, 0xFFFFFF, 255, 1, false},
        {140, 120, 300, 220, 1100, kMaterialFlat, 0x40C040, 128, -1, false},
    };
    L3DObject gouraud("g", world.get());
    gouraud.flags |= kObjGouraud;

    // OpenGL.
    MakeCurrent();
    std::vector<uint8_t> smoothData(kTextureSize * kTextureSize * 4), keyedData(smoothData.size());
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x) {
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
        ScenePolygon<LPolygon_OpenGL> p(q, q.gouraud ? &gouraud : nullptr, q.texture >= 0 ? glTextures[q.texture] : nullptr);
        p.Draw();
    }
    const std::vector<uint32_t> glPixels = EndFrame();

    // Software, 32 bits.
    std::vector<uint32_t> swPixels(size_t(kW * kH));
    {
        SoftwareTarget target(32, kW, kH);
        target.renderer.modeFlags = 0;
        TestTexture s(32, kTextureSize, kTextureSize, SmoothTexel), k(32, kTextureSize, kTextureSize, KeyedTexel);
        k.texture.SetTransparentColor(1, 0xFF00FF);
        LTexture* swTextures[2] = {&s.texture, &k.texture};
        for (const Quad& q : scene) {
            ScenePolygon<LPolygon_Software> p(q, q.gouraud ? &gouraud : nullptr,
                                              q.texture >= 0 ? swTextures[q.texture] : nullptr);
            p.Draw();
        }
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                swPixels[size_t(y * kW + x)] = target.Get(x, y) & 0xFFFFFF;
    }
    const Comparison c = Compare(glPixels, swPixels, scene);
    EXPECT_EQ(c.interiorFailures, 0) << "worst interior difference " << c.worstInterior;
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
    int right = -1;
    for (int x = 0; x < kW; ++x)
        if (pixels[size_t(100 * kW + x)])
            right = x;
    const float expected = 300.0f / (1.0f - 1.0f / 40.0f);
    std::printf("depth 40: right edge at %d (300 unshifted, %.2f predicted)\n", right, double(expected));
    EXPECT_NEAR(float(right), expected, 1.5f);
}

TEST_F(GLWine, SpritesCoverTheirLastColumnAndFogClearsTheFrame)
{
    LSprite sprite(nullptr, nullptr);
    sprite.drawMode = 4;
    sprite.colour = 0x0000FF;
    const float xs[4] = {10, 19, 19, 10}, ys[4] = {5, 5, 9, 9};
    for (int i = 0; i < 4; ++i)
        sprite.corners[i] = {xs[i], ys[i], 0, 0};
    L3DCamera camera;
    camera.fogMode = kFogLinear;
    camera.SetFogColor(0x00FF00);  // green
    renderer->camera = &camera;
    BeginFrame();
    renderer->DrawSprite(&camera, &sprite);
    const std::vector<uint32_t> pixels = EndFrame();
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
    renderer->modeFlags |= kRenderStatistics;
    renderer->RenderFrame();
    Pump();
    const std::vector<uint32_t> screen = ReadWindow(window.get());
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
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    renderer->displayDriver = driver->firstDisplayDriver;
    const int full = renderer->SetMode(kRenderFullScreen | kRenderClear, int32_t(mode.dmPelsWidth),
                                       int32_t(mode.dmPelsHeight), 32);
    // Xvfb may refuse the change (33, nothing changed) or take it.
    EXPECT_TRUE(full == 0 || full == kRenderNoFurtherMode) << full;
    if (full == 0) {
        EXPECT_EQ(GetWindowLongA(window.get(), GWL_STYLE) & ~WS_VISIBLE, LONG(0x86000000u));
    }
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
        const int n = round == 0 ? 2 : 100;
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
