// The Direct3D renderer on Wine's Direct3D 6 (over its OpenGL): the driver's availability and
// catalogue, the comparison scene drawn by it and by the software renderer, the frame copied
// into the window, and the frame skipped without a scene.
#include <gtest/gtest.h>

#include <windows.h>
#include <ddraw.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "render/LAPIRegistry.h"
#include "render/RenderPlatform.h"
#include "render/direct3d/LAPI_Direct3D.h"
#include "render/direct3d/LPolygon_Direct3D.h"
#include "render/direct3d/LRenderAPI_Direct3D.h"
#include "render/direct3d/LTexture_Direct3D.h"
#include "render/direct3d/win32/D3DPlatformWin32.h"
#include "render/win32/RenderPlatformWin32.h"
#include "tests/render/win32/ComparisonScene.h"
#include "tests/render/win32/WindowPixels.h"

namespace {

constexpr int kW = kSceneW, kH = kSceneH;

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

Window MakeWindow()
{
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Direct3DTestWindow";
        return RegisterClassA(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    Window w(CreateWindowExA(WS_EX_TOPMOST | WS_EX_NOACTIVATE, "Direct3DTestWindow", "", WS_POPUP, 20, 30, kW, kH,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
    if (w) {
        ShowWindow(w.get(), SW_SHOWNOACTIVATE);
        UpdateWindow(w.get());
        Pump();
    }
    return w;
}

// The texels of a 32-bit image as 5-5-5 pixels.
std::vector<uint8_t> To555(uint32_t (*texel)(int, int))
{
    std::vector<uint8_t> out(size_t(kTextureSize * kTextureSize * 2));
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x) {
            const uint32_t c = texel(x, y);
            const uint32_t p = (((c >> 16) & 0xFF) >> 3) << 10 | (((c >> 8) & 0xFF) >> 3) << 5 | ((c & 0xFF) >> 3);
            out[size_t((y * kTextureSize + x) * 2)] = uint8_t(p);
            out[size_t((y * kTextureSize + x) * 2 + 1)] = uint8_t(p >> 8);
        }
    return out;
}

// The Direct3D driver of the registry with one world and a renderer opened on a window at
// 320 x 240 x 32 (clearing to black, no depth buffer: the scene does not overlap).
class D3DWine : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetRenderPlatform(Win32RenderPlatform());
        SetD3DPlatform(Win32D3DPlatform());
        window = MakeWindow();
        ASSERT_TRUE(window);
        ASSERT_EQ(LAPIRegistry::Instance().IsAPIAvailable(0), 1);
        driver = LAPIRegistry::Instance().CreateAPI(0);
        ASSERT_NE(driver, nullptr);
        world = std::make_unique<L3DWorld>();
        world->driver = driver;
        world->culling = 0;
        renderer = static_cast<LRenderAPI_Direct3D*>(driver->CreateRenderer(world.get()));
        ASSERT_EQ(renderer->InitDisplay(kW, kH, kRenderWindowed | kRenderClear | kRenderFixedDepth, 32, 0, window.get()),
                  0);
        ASSERT_NE(renderer->device, nullptr);
    }
    void TearDown() override
    {
        if (driver)
            driver->DestroyAllRenderers();
        world.reset();
        if (driver)
            LAPIRegistry::Instance().DestroyAPI(driver);
        window.reset();
        SetD3DPlatform(nullptr);
        SetRenderPlatform(nullptr);
    }
    void BeginFrame()
    {
        LRenderAPI_Direct3D::current = renderer;
        renderer->BeginFrame();
        renderer->ApplyFrameFilters(renderer->features);
        ASSERT_GE(renderer->device->BeginScene(), 0);
        renderer->ResetBlend();
    }
    void EndScene() { renderer->device->EndScene(); }
    // The render target as 0x00RRGGBB, top row first.
    std::vector<uint32_t> Target()
    {
        std::vector<uint32_t> out(size_t(kW * kH), 0xDEADBEEF);
        IDirectDrawSurface4* s = D3DSurfaceOf(*renderer->renderTarget);
        DDSURFACEDESC2 desc = {};
        desc.dwSize = sizeof desc;
        if (FAILED(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)))
            return out;
        EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint32_t p;
                std::memcpy(&p, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
                out[size_t(y * kW + x)] = p & 0xFFFFFF;
            }
        s->Unlock(nullptr);
        return out;
    }

    Window window;
    LAPICLBK* driver = nullptr;
    std::unique_ptr<L3DWorld> world;
    LRenderAPI_Direct3D* renderer = nullptr;
};

TEST_F(D3DWine, CatalogueListsWinesDevices)
{
    const LDisplayDriverInfo* display = driver->firstDisplayDriver;
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display->defaultDevice, nullptr);
    EXPECT_STREQ(display->defaultDevice->name, "Direct3D HAL");
    const auto* data = reinterpret_cast<const LD3DDeviceData*>(display->defaultDevice->data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->hardware, 1u);
    int devices = 0;
    for (const LDeviceInfo* d = display->firstDevice; d; d = d->next)
        ++devices;
    std::printf("display \"%s\": %d devices, default \"%s\"\n", display->name, devices, display->defaultDevice->name);
    EXPECT_GE(devices, 1);
    uint32_t version = 0, platform = 0;
    GetDirectXVersion(&version, &platform);
    EXPECT_EQ(version, 0x600u);
    EXPECT_EQ(platform, 2u);
    // The open enabled anisotropic filtering; the formats are Wine's.
    EXPECT_EQ(renderer->features & 0x400, 0x400u);
    EXPECT_EQ(renderer->GetTextureDepth(32), 32);
    LD3DTextureFormat f;
    EXPECT_EQ(renderer->FindTextureFormat(kD3DFormatOneBitAlpha, f, 32), 1);
    EXPECT_EQ(f.depth, 15u);
}

TEST_F(D3DWine, SceneAgreesWithTheSoftwareRenderer)
{
    renderer->EnableFeature(0x8000);
    const std::vector<Quad> scene = ComparisonQuads();
    L3DObject gouraud("g", world.get());
    gouraud.flags |= kObjGouraud;
    std::vector<uint8_t> smoothData(size_t(kTextureSize * kTextureSize * 4));
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x) {
            const uint32_t s = SmoothTexel(x, y);
            std::memcpy(&smoothData[size_t((y * kTextureSize + x) * 4)], &s, 4);
        }
    // A keyed texture is loaded at the depth of the one-bit format Wine offers (5-5-5).
    std::vector<uint8_t> keyedData = To555(KeyedTexel);
    LTexture_Direct3D smooth(world.get(), "s", nullptr), keyed(world.get(), "k", nullptr);
    keyed.SetTransparentColor(1, 0xFF00FF);
    smooth.SetPixels(smoothData.data(), kTextureSize * 4, nullptr, 0, kTextureSize, kTextureSize, 0, 32, nullptr);
    keyed.SetPixels(keyedData.data(), kTextureSize * 2, nullptr, 0, kTextureSize, kTextureSize, 0, 15, nullptr);
    LTexture* textures[2] = {&smooth, &keyed};
    BeginFrame();
    for (const Quad& q : scene) {
        ScenePolygon<LPolygon_Direct3D> p(q, q.gouraud ? &gouraud : nullptr, q.texture >= 0 ? textures[q.texture] : nullptr);
        p.Draw();
    }
    EndScene();
    EXPECT_NE(smooth.surface, nullptr);
    EXPECT_NE(keyed.surface, nullptr);
    const std::vector<uint32_t> d3dPixels = Target();
    const std::vector<uint32_t> swPixels = SoftwareScenePixels(scene, gouraud);
    const Comparison c = Compare(d3dPixels, swPixels, scene);
    EXPECT_EQ(c.interiorFailures, 0) << "worst interior difference " << c.worstInterior;
    EXPECT_LE(c.differing, kW * kH / 50);
    std::printf("scene: %d interior pixels beyond tolerance (worst %d), %d of %d pixels differ\n", c.interiorFailures,
                c.worstInterior, c.differing, kW * kH);
    // The keyed square shows the black background.
    EXPECT_EQ(d3dPixels[size_t(150 * kW + 65)], 0u);
    smooth.ReleaseRendererData();
    keyed.ReleaseRendererData();
}

TEST_F(D3DWine, FrameIsCopiedIntoTheWindow)
{
    renderer->background = 0x3060C0;  // 0x00BBGGRR
    renderer->RenderFrame();
    Pump();
    const std::vector<uint32_t> target = Target();
    EXPECT_EQ(target[0], 0xC06030u);
    const std::vector<uint32_t> shown = ReadWindowPixels(window.get(), kW, kH);
    int differing = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        differing += shown[i] != target[i];
    EXPECT_EQ(differing, 0);
    // Without the clear flag the previous frame stays.
    renderer->modeFlags &= ~kRenderClear;
    renderer->background = 0;
    renderer->RenderFrame();
    EXPECT_EQ(Target()[size_t(kW * kH / 2)], 0xC06030u);
}

}  // namespace
