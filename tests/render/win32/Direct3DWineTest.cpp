// The Direct3D renderer on Wine's Direct3D 6 (over its OpenGL): the driver's availability and
// catalogue, the comparison scene drawn by it and by the software renderer, the frame copied
// into the window, and the frame skipped without a scene.
#include <gtest/gtest.h>

#include <windows.h>
#include <ddraw.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "render/LAPIRegistry.h"
#include "render/RenderPlatform.h"
#include "render/direct3d/LAPI_Direct3D.h"
#include "render/direct3d/LPolygon_Direct3D.h"
#include "render/direct3d/LRenderAPI_Direct3D.h"
#include "render/direct3d/LTexture_Direct3D.h"
#include "render/direct3d/win32/D3DDeviceWin32.h"
#include "render/direct3d/win32/D3DPlatformWin32.h"
#include "render/win32/RenderPlatformWin32.h"
#include "tests/render/win32/ComparisonScene.h"
#include "tests/render/win32/TestWindow.h"
#include "tests/render/win32/WindowPixels.h"

namespace {

constexpr int kW = kSceneW, kH = kSceneH;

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

// The 32-bit surface's pixels at the points, as 0x00RRGGBB; 0xDEADBEEF when it cannot be locked.
std::vector<uint32_t> SurfacePixels(IDirectDrawSurface4* s, std::initializer_list<POINT> at)
{
    std::vector<uint32_t> out(at.size(), 0xDEADBEEF);
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof desc;
    if (FAILED(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)))
        return out;
    size_t i = 0;
    for (const POINT& p : at) {
        std::memcpy(&out[i], static_cast<uint8_t*>(desc.lpSurface) + p.y * desc.lPitch + p.x * 4, 4);
        out[i++] &= 0xFFFFFF;
    }
    s->Unlock(nullptr);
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
        window = MakeTestWindow("Direct3DTestWindow", 20, 30, kW, kH);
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

    TestWindow window;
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
    MoveToScreenReadingPlace(window.get());
    renderer->background = 0x3060C0;  // 0x00BBGGRR
    renderer->RenderFrame();
    const std::vector<uint32_t> target = Target();
    EXPECT_EQ(target[0], 0xC06030u);
    // Wine shows a copy into the primary surface a moment later: the frame is presented
    // again until the window shows it, for at most a second.
    int differing = 0;
    for (int i = 0; i < 50; ++i) {
        PumpMessages();
        const std::vector<uint32_t> shown = ReadWindowPixels(window.get(), kW, kH);
        differing = 0;
        for (size_t k = 0; k < shown.size(); ++k)
            differing += shown[k] != target[k];
        if (differing == 0)
            break;
        Sleep(20);
        renderer->EndFrame();
    }
    EXPECT_EQ(differing, 0);
    // Without the clear flag the previous frame stays.
    renderer->modeFlags &= ~kRenderClear;
    renderer->background = 0;
    renderer->RenderFrame();
    EXPECT_EQ(Target()[size_t(kW * kH / 2)], 0xC06030u);
}

// A camera drawn into a texture in the middle of another renderer's frame: its frame clears
// the top left of the renderer's target with its background and lands in the texture; the
// outer frame then goes on drawing.
TEST_F(D3DWine, TextureFrameInsideAnotherFrame)
{
    L3DCamera inner;
    LTexture_Direct3D t(world.get(), "camera", nullptr);
    LRenderAPI_Direct3D::current = renderer;
    t.AllocateRenderTarget(&inner, 64, 32, 0);
    ASSERT_NE(t.surface, nullptr);
    ASSERT_NE(t.cameraRenderer, nullptr);
    EXPECT_EQ(t.width, 64);
    EXPECT_EQ(t.bitsPerPixel, 32u);
    t.cameraRenderer->background = 0x0000FF;  // red
    BeginFrame();
    t.cameraRenderer->RenderFrame();
    const Quad q{100, 100, 200, 200, 1000, kMaterialFlat, 0x00FF00, 255, -1, false};
    {
        ScenePolygon<LPolygon_Direct3D> p(q, nullptr, nullptr);
        p.Draw();
    }
    EndScene();
    const std::vector<uint32_t> target = Target();
    EXPECT_EQ(target[size_t(150 * kW + 150)], 0x00FF00u);
    EXPECT_EQ(target[size_t(10 * kW + 10)], 0xFF0000u);
    EXPECT_EQ(target[size_t(10 * kW + 100)], 0u);
    IDirectDrawSurface4* s = static_cast<D3DTextureSurfaceWin32&>(*t.surface).Surface();
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof desc;
    ASSERT_TRUE(SUCCEEDED(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)));
    ASSERT_GE(desc.dwWidth, 64u);
    ASSERT_GE(desc.dwHeight, 32u);
    uint32_t first = 0, last = 0;
    std::memcpy(&first, desc.lpSurface, 4);
    std::memcpy(&last, static_cast<uint8_t*>(desc.lpSurface) + 31 * desc.lPitch + 63 * 4, 4);
    s->Unlock(nullptr);
    EXPECT_EQ(first & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(last & 0xFFFFFF, 0xFF0000u);
}

// A camera texture through the world's pass: a brick in front of the main camera wears a
// material's camera texture, so before the frame the texture's camera is drawn into it (its
// background and a green brick in front of it), and the main frame then starts again and shows
// the texture on the brick. Near, the brick is clipped by the view and drawn polygon by polygon;
// farther it lies inside the view and is drawn through its material caches.
TEST_F(D3DWine, CameraTextureGetsTheCamerasFrame)
{
    L3DCamera main, inner;
    main.world = inner.world = world.get();
    main.SetMaxVisibleDistance(2000);
    inner.SetMaxVisibleDistance(2000);
    inner.SetPosition(5000, 0, 0);
    LMaterial* green = world->GetDefaultMaterial();
    green->SetFlat(1);
    green->SetColor(0x00FF00);
    L3DObject* seen = L3DObject::CreateBrick(world.get(), 100, 100, 100);
    L3DObject* tv = L3DObject::CreateBrick(world.get(), 100, 100, 100);
    ASSERT_TRUE(seen && tv);
    world->AddObject(seen, 1);
    world->AddObject(tv, 1);
    tv->SetPosition(0, 0, 300);
    LRenderAPI_Direct3D::current = renderer;
    ASSERT_EQ(renderer->AttachCamera(&main), 0);
    LMaterial* screen = world->materials->CreateMaterial("screen", nullptr, 0, 0, nullptr);
    screen->SetCameraTexture(0, &inner, 64, 32);
    screen->SetMapped(1);
    auto* t = static_cast<LTexture_Direct3D*>(screen->GetTexture(0));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->surface, nullptr);
    ASSERT_NE(t->cameraRenderer, nullptr);
    EXPECT_EQ(world->cameraTextureMaterials.count, 1);
    t->cameraRenderer->background = 0x0000FF;  // red
    tv->ReplaceMaterial(green, screen, 1);
    for (const float distance : {300.0f, 500.0f, 1500.0f}) {
        seen->SetPosition(5000, 0, distance);
        renderer->RenderFrame();
        const std::vector<uint32_t> target = Target();
        // The main frame cleared its target again after the texture's frame.
        EXPECT_EQ(target[0], 0u);
        const std::vector<uint32_t> frame =
            SurfacePixels(static_cast<D3DTextureSurfaceWin32&>(*t->surface).Surface(), {{0, 0}, {32, 16}});
        const uint32_t corner = frame[0], centre = frame[1];
        EXPECT_EQ(corner, 0xFF0000u) << distance;
        EXPECT_EQ(centre, 0x00FF00u) << distance;
        // The brick in front of the main camera shows the texture's centre.
        const uint32_t shown = target[size_t(kH / 2 * kW + kW / 2)];
        std::printf("camera texture at %g: corner 0x%06X, centre 0x%06X, shown on the brick 0x%06X\n", distance,
                    corner, centre, shown);
        EXPECT_EQ(shown, 0x00FF00u) << distance;
    }
    tv->ReplaceMaterial(screen, green, 1);
    screen->SetCameraTexture(0, nullptr, 0, 0);
    EXPECT_EQ(world->cameraTextureMaterials.count, 0);
    EXPECT_EQ(inner.currentRenderer, nullptr);
    renderer->AttachCamera(nullptr);
}

// Full screen through the exclusive mode at the one mode the headless X server has: the frame
// lands in the flipping chain's back buffer, the window takes the pop-up style meanwhile and
// gets its own style back in the windowed mode. (Wine shows nothing of the flipped frame on
// the screen or in the window there, so the pixels are read from the back buffer.)
TEST_F(D3DWine, FullScreenAndBack)
{
    const LONG style = GetWindowLongA(window.get(), GWL_STYLE);
    ASSERT_EQ(renderer->SwitchFullScreen(0), 0);
    EXPECT_EQ(renderer->modeFlags & (kRenderFullScreen | kRenderWindowed), uint32_t(kRenderFullScreen));
    EXPECT_EQ(renderer->width, 1024u);
    EXPECT_EQ(renderer->height, 768u);
    EXPECT_EQ(uint32_t(GetWindowLongA(window.get(), GWL_STYLE)) & 0x86000000u, 0x86000000u);
    renderer->background = 0x3060C0;
    // Each frame flips: after two, both surfaces of the chain hold one.
    renderer->RenderFrame();
    renderer->RenderFrame();
    EXPECT_EQ(SurfacePixels(D3DSurfaceOf(*renderer->renderTarget), {{0, 0}, {512, 384}}),
              (std::vector<uint32_t>{0xC06030u, 0xC06030u}));
    ASSERT_EQ(renderer->SwitchFullScreen(1), 0);
    EXPECT_EQ(renderer->modeFlags & (kRenderFullScreen | kRenderWindowed), uint32_t(kRenderWindowed));
    EXPECT_EQ(GetWindowLongA(window.get(), GWL_STYLE), style);
}

}  // namespace
