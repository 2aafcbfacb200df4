// The render-API registry, the software driver's catalogue and renderers, and the surface
// presenter's targets.
#include <gtest/gtest.h>

#include <vector>

#include "core/DisplayInterface.h"
#include "engine3d/LAPICLBK.h"
#include "render/LAPIRegistry.h"
#include "render/RenderPlatform.h"
#include "render/software/LAPI_Surface_Win32.h"
#include "render/software/LPolygon_Software.h"
#include "render/software/LRenderAPI_Surface_Win32.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "tests/render/GLRecorder.h"

namespace {

// One display setting as the platform reports it: size in pixels and colour depth in bits.
struct Setting {
    uint32_t w, h, bits;
};
// Read by kSettingsPlatform while a driver builds its catalogue. It is a global because
// captureless lambdas cannot carry it, and it survives from test to test, so a test assigns the
// whole list before it creates a driver.
std::vector<Setting> g_settings;

// The entries stand in the member order of RenderPlatform. The second one calls add once per
// setting and passes context through untouched, so repeats in g_settings reach the driver and have
// to be dropped there.
const RenderPlatform kSettingsPlatform = {
    [] { return int32_t{16}; },
    [](void (*add)(void*, uint32_t, uint32_t, uint32_t), void* context) {
        for (const Setting& s : g_settings)
            add(context, s.w, s.h, s.bits);
    },
    [] { return uint32_t{0}; },
    [](void*, cSurfaceRef&, const char*) {},
};

// Two drivers of kind 3 are made so that destroying one shows that the registry tracks instances,
// not kinds: a goes while b stays live.
TEST(RenderRegistry, AvailabilityCreationAndDestruction)
{
    LAPIRegistry& r = LAPIRegistry::Instance();
    EXPECT_EQ(r.IsAPIAvailable(3), 1);
    EXPECT_EQ(r.IsAPIAvailable(4), 0);
    EXPECT_EQ(r.IsAPIAvailable(-1), 0);
    // The other kinds are not built: the interpreter's default choice falls to software.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.IsAPIAvailable(i), 0) << i;
    EXPECT_EQ(r.CreateAPI(-1), nullptr);
    EXPECT_EQ(r.CreateAPI(0), nullptr);
    LAPICLBK* a = r.CreateAPI(3);
    LAPICLBK* b = r.CreateAPI(3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a, b);
    EXPECT_TRUE(r.IsLive(a));
    EXPECT_TRUE(r.IsLive(b));
    EXPECT_EQ(a->GetId(), 0x32335753u);
    r.DestroyAPI(a);
    EXPECT_FALSE(r.IsLive(a));
    EXPECT_TRUE(r.IsLive(b));
    // This driver lives on the stack. If DestroyAPI deleted it, its destructor would run a second
    // time at the end of the test.
    LAPI_Surface_Win32 stranger;
    r.DestroyAPI(&stranger);  // not the registry's: left alone
    // Through the interpreter's table: b's display driver and its device.
    const RenderApiRegistry* table = RenderApiRegistryTable();
    // Positions count from 0 and the software driver has a single device, so position 1 gives
    // null.
    void* device = table->device(b, 0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(table->device(b, 1), nullptr);
    EXPECT_NE(table->deviceDriver(device, 0), nullptr);
    EXPECT_EQ(table->currentDriverPosition(device), 0);
    // The table works on the same registry as r, which is why IsLive sees b gone afterwards.
    table->destroy(b);
    EXPECT_FALSE(r.IsLive(b));
}

// Four settings go in and three modes come out, in the order first seen. 640 x 480 x 8 is kept
// beside 640 x 480 x 16 because the depth is part of a mode's identity.
TEST(RenderRegistry, SoftwareCatalogueListsEachSettingOnce)
{
    // Platform and settings are in place before Create, since the mode list is expected to be
    // complete as soon as Create returns.
    SetRenderPlatform(&kSettingsPlatform);
    g_settings = {{640, 480, 16}, {640, 480, 16}, {800, 600, 32}, {640, 480, 8}};
    LAPICLBK* d = LAPI_Surface_Win32::Create();
    ASSERT_NE(d->firstDisplayDriver, nullptr);
    const LDeviceInfo* device = d->firstDisplayDriver->defaultDevice;
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->name, "Default");
    EXPECT_EQ(device->windowed, 1u);
    std::vector<std::array<int, 3>> modes;
    for (const LDisplayModeInfo* m = device->firstMode; m; m = m->next)
        modes.push_back({int(m->width), int(m->height), m->depth});
    const std::vector<std::array<int, 3>> want = {{640, 480, 16}, {800, 600, 32}, {640, 480, 8}};
    EXPECT_EQ(modes, want);
    // Its renderers and polygons are the software kinds, listed in the driver.
    LRenderAPICLBK* renderer = d->CreateRenderer(nullptr);
    EXPECT_NE(dynamic_cast<LRenderAPI_Surface_Win32*>(renderer), nullptr);
    EXPECT_EQ(d->renderers.size(), 1u);
    LPolygon* polygon = d->CreatePolygon(nullptr, 0, nullptr);
    EXPECT_NE(dynamic_cast<LPolygon_Software*>(polygon), nullptr);
    d->DestroyPolygon(polygon);
    d->Release();
    SetRenderPlatform(nullptr);
}

// Kind 2 needs both libraries: with GLU32.dll refused it is reported unavailable and CreateAPI
// gives null. Once the refusal is lifted the same registry makes the driver, with no restart in
// between.
TEST(RenderRegistry, OpenGLDriverNeedsItsLibrariesAndListsNoPaletteModes)
{
    GLRecorder recorder;
    recorder.Install();
    recorder.unloadable.insert("GLU32.dll");
    EXPECT_EQ(LAPIRegistry::Instance().IsAPIAvailable(2), 0);
    EXPECT_EQ(LAPIRegistry::Instance().CreateAPI(2), nullptr);
    recorder.unloadable.clear();
    SetRenderPlatform(&kSettingsPlatform);
    // The 8 bit setting is left out of the catalogue here, although the software driver lists it,
    // so three settings give two modes.
    g_settings = {{640, 480, 16}, {640, 480, 8}, {800, 600, 32}};
    EXPECT_EQ(LAPIRegistry::Instance().IsAPIAvailable(2), 1);
    LAPICLBK* d = LAPIRegistry::Instance().CreateAPI(2);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetId(), 0x31314C47u);
    std::vector<std::array<int, 3>> modes;
    for (const LDisplayModeInfo* m = d->firstDisplayDriver->defaultDevice->firstMode; m; m = m->next)
        modes.push_back({int(m->width), int(m->height), m->depth});
    const std::vector<std::array<int, 3>> want = {{640, 480, 16}, {800, 600, 32}};
    EXPECT_EQ(modes, want);
    // The driver holds one use of the OpenGL loader. Destroying it gives that use back, and as it
    // was the last one, both libraries are released.
    EXPECT_EQ(OpenGLUserCount(), 1);
    LAPIRegistry::Instance().DestroyAPI(d);
    EXPECT_EQ(OpenGLUserCount(), 0);
    EXPECT_TRUE(recorder.loaded.empty());
    SetRenderPlatform(nullptr);
    // The recorder is a local of this test, so both platforms are taken down before it is
    // destroyed.
    SetGLLibraryPlatform(nullptr);
    SetGLWindowPlatform(nullptr);
}

TEST(SurfacePresenter, GivenSurfaceSetsThePitchAndOutlivesTheRenderer)
{
    InitSurfaceLibrary();
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, 16, 1, 0);
    ASSERT_NE(prototype, nullptr);
    cSurfaceRef surface;
    // The 16 bit prototype supplies the pixel format: 320 pixels of 2 bytes make the 640 byte
    // pitch checked below.
    surface.Create(320, 200, prototype);
    ASSERT_TRUE(surface.IsValid());
    {
        // The inner scope ends the driver and its renderer first, so the checks after it prove
        // that a surface with ownsTarget 0 is left to its owner.
        LAPI_Surface_Win32 driver;
        auto* r = static_cast<LRenderAPI_Surface_Win32*>(driver.CreateRenderer(nullptr));
        r->width = 320;
        r->height = 200;
        r->depth = 16;
        r->SetSurface(&surface);
        EXPECT_EQ(r->absPitch, 640u);
        // The pitch is signed, so its magnitude is compared and either row direction passes.
        EXPECT_EQ(std::abs(r->pitch), 640);
        EXPECT_EQ(r->viewport[1], 200u);
        EXPECT_EQ(r->viewport[2], 320u);
        EXPECT_EQ(r->ownsTarget, 0u);
        EXPECT_NE(r->LockSurface(), nullptr);
        r->UnlockSurface(nullptr);
        driver.DestroyRenderer(r);
    }
    EXPECT_TRUE(surface.IsValid());
    EXPECT_EQ(surface.Width(), 320);
}

TEST(SurfacePresenter, OpenMakesATargetOfTheSize)
{
    InitSurfaceLibrary();
    LAPI_Surface_Win32 driver;
    auto* r = static_cast<LRenderAPI_Surface_Win32*>(driver.CreateRenderer(nullptr));
    // With no surface given, the renderer makes its own: 64 pixels of 4 bytes give a pitch of 256.
    EXPECT_EQ(r->InitDisplay(64, 32, kRenderMemory | kRenderFixedDepth | kRenderZBuffer, 32, 0, nullptr), 0);
    ASSERT_NE(r->targetSurface, nullptr);
    EXPECT_EQ(r->targetSurface->Width(), 64);
    EXPECT_EQ(r->absPitch, 256u);
    // A memory renderer refuses a mode change, and the width must still be 64 rather than 10.
    EXPECT_EQ(r->SetMode(4, 10, 10, 16), kRenderMemoryOnly);
    EXPECT_EQ(r->targetSurface->Width(), 64);
    driver.DestroyRenderer(r);
}

}  // namespace
