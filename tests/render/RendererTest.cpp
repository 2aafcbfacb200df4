// The driver's catalogue and mode checks, the renderer interface's display set-up, viewport,
// features and statistics, and the software renderer's frame and buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LTexture.h"
#include "engine3d/LAPICLBK.h"
#include "render/RenderPlatform.h"
#include "render/software/LRenderAPI_Software.h"

namespace {

// A driver that counts the mode data it is asked to free.
class CountingDriver : public LAPICLBK {
public:
    // Adds one for a nonzero handle only, so modes listed with data 0, as DeviceWith lists them,
    // leave the count alone.
    void FreeDisplayModeData(uintptr_t data) override { freed += data != 0; }
    const char* GetDisplayName() const override { return "OpenGL 1.1"; }
    int freed = 0;
};

// Each mode is {width, height, depth}. A display driver already present is reused, so a second
// call on the same driver adds a device beside the first.
LDeviceInfo* DeviceWith(LAPICLBK& d, std::initializer_list<std::array<uint32_t, 3>> modes, uint32_t windowed = 1)
{
    LDisplayDriverInfo* dd = d.firstDisplayDriver ? d.firstDisplayDriver : d.AddDisplayDriver("Default", 0);
    LDeviceInfo* device = d.AddDevice(dd, "Default", windowed, 0);
    for (const auto& m : modes) {
        const uint32_t size[2] = {m[0], m[1]};
        d.AddDisplayMode(device, size, int8_t(m[2]), 0);
    }
    return device;
}

TEST(RenderCatalogue, DuplicateModesAreListedOnceAndTheirDataFreed)
{
    CountingDriver d;
    LDeviceInfo* device = DeviceWith(d, {});
    const uint32_t size[2] = {640, 480};
    LDisplayModeInfo* first = d.AddDisplayMode(device, size, 16, 0x1000);
    // The same size and depth again: the first entry comes back with its own data, and the
    // newcomer's 0x2000 is the one handed to FreeDisplayModeData, hence a count of 1.
    LDisplayModeInfo* second = d.AddDisplayMode(device, size, 16, 0x2000);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->data, 0x1000u);
    EXPECT_EQ(first->next, nullptr);
    EXPECT_EQ(d.freed, 1);
    EXPECT_STREQ(first->text, " 640 x 480 ( 16 BPP )");
    // Filled without a terminator, so the comparison with "Ope" holds only if GetName cuts the
    // name to three letters and writes the closing zero itself.
    char name[4] = {'x', 'x', 'x', 'x'};
    d.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Ope");
}

TEST(RenderCatalogue, ClosestModeAndModeChecks)
{
    LAPICLBK d;
    LDeviceInfo* device = DeviceWith(d, {{1024, 768, 32}, {640, 480, 16}, {800, 600, 16}});
    // From 700 x 500, the 640 x 480 mode is off by 60 and 20 and the 800 x 600 mode by 100 and
    // 100. Asked for 24 bits, the search passes over both 16-bit modes for the larger 32-bit one.
    const uint32_t size[2] = {700, 500};
    const LDisplayModeInfo* m = d.FindClosestMode(size, d.firstDisplayDriver, device, 0, 16);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->width, 640u);
    EXPECT_EQ(d.FindClosestMode(size, d.firstDisplayDriver, device, 0, 24)->width, 1024u);
    EXPECT_EQ(d.FindClosestMode(size, nullptr, device, 0, 16), nullptr);

    struct SizeCase {
        std::initializer_list<std::array<uint32_t, 3>> modes;
        uint32_t w, h;
        int32_t depth;
        int want;
    };
    // Status 0 means some mode is large enough at the wanted depth, 17 that none is. In the second
    // row 1024 x 768 would hold 800 x 600 but is 32-bit, so it does not count; in the third a
    // 15-bit mode serves a 16-bit request.
    const SizeCase sizes[] = {
        {{{1024, 768, 16}}, 800, 600, 16, 0},
        {{{640, 480, 16}, {1024, 768, 32}}, 800, 600, 16, 17},
        {{{1024, 768, 15}}, 800, 600, 16, 0},
        {{}, 800, 600, 16, 17},
    };
    for (const SizeCase& c : sizes) {
        LAPICLBK driver;
        EXPECT_EQ(LAPICLBK::CheckModeSize(DeviceWith(driver, c.modes), c.w, c.h, c.depth), c.want);
    }
    EXPECT_EQ(LAPICLBK::CheckModeSize(nullptr, 1, 1, 16), 2);

    LAPICLBK a, b;
    LDeviceInfo* windowed = DeviceWith(a, {{640, 480, 16}}, 1);
    LDeviceInfo* fullOnly = DeviceWith(b, {{640, 480, 16}}, 0);
    // The second argument is 4 for windowed and 2 for full screen; 3 is neither and gives 2.
    // Status 34 covers both a device that cannot run windowed and a depth that its modes lack.
    EXPECT_EQ(LAPICLBK::CheckDeviceMode(windowed, 4, 15), 0);
    EXPECT_EQ(LAPICLBK::CheckDeviceMode(fullOnly, 4, 15), 34);
    EXPECT_EQ(LAPICLBK::CheckDeviceMode(fullOnly, 2, 16), 0);
    EXPECT_EQ(LAPICLBK::CheckDeviceMode(windowed, 3, 16), 2);
    EXPECT_EQ(LAPICLBK::CheckDeviceMode(windowed, 2, 32), 34);
}

// A renderer that opens nothing but records that it was asked to.
class OpeningRenderer : public LRenderAPI_Software {
public:
    using LRenderAPI_Software::LRenderAPI_Software;
    // The counter shows whether InitDisplay got past its checks: a refused mode must return its
    // status with this still at 0.
    int Open() override
    {
        ++opened;
        return 0;
    }
    // Null unless a test sets lockResult, which sends RenderFrame down its path without pixels.
    uint8_t* LockSurface() override
    {
        ++locks;
        return lockResult;
    }
    void EndFrame() override { ++ends; }
    int opened = 0, locks = 0, ends = 0;
    uint8_t* lockResult = nullptr;
};

// The platform's lambdas capture nothing, so tests steer them through these globals. A value stays
// set after a test ends, so a test that depends on one must assign it first.
int32_t g_desktopDepth = 16;
uint32_t g_clock = 0;
const RenderPlatform kFakePlatform = {
    [] { return g_desktopDepth; },
    [](void (*)(void*, uint32_t, uint32_t, uint32_t), void*) {},
    [] { return g_clock; },
    [](void*, cSurfaceRef&, const char*) {},
};

// Declared first in each test that uses it, so the platform is reset only after the renderers
// declared below it are destroyed.
struct PlatformScope {
    PlatformScope() { SetRenderPlatform(&kFakePlatform); }
    ~PlatformScope() { SetRenderPlatform(nullptr); }
};

struct InitCase {
    const char* name;
    int32_t desktop;
    std::initializer_list<std::array<uint32_t, 3>> modes;
    // 4 asks for a window, 2 for full screen; 0x100 added to either imposes the requested depth.
    uint32_t flags;
    int32_t w, h, depth;
    int status, opened;
    int wantDepth;
};

TEST(RenderInterface, InitDisplayChoosesDepthAndChecksTheModes)
{
    PlatformScope platform;
    // Without 0x100 the requested depth may give way: 8 bits becomes 16, and 16 becomes 15 on a
    // 15-bit desktop. The third and fourth rows differ only in the flag: 800 x 600 exceeds the one
    // listed mode, which stops full screen with 17 before Open but not a window.
    const InitCase cases[] = {
        {"windowed at 8 bits on 16 and 32", 8, {{640, 480, 16}, {640, 480, 32}}, 4, 320, 200, 8, 0, 1, 16},
        {"a 16-bit desktop dropping green 4", 15, {{640, 480, 16}}, 4, 320, 200, 16, 0, 1, 15},
        {"full screen larger than every mode", 16, {{640, 480, 16}}, 2, 800, 600, 16, 17, 0, 16},
        {"the same size windowed", 16, {{640, 480, 16}}, 4, 800, 600, 16, 0, 1, 16},
        {"depth imposed", 32, {}, 0x100 | 4, 64, 64, 24, 0, 1, 24},
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_desktopDepth = c.desktop;
        LAPICLBK driver;
        DeviceWith(driver, c.modes);
        OpeningRenderer r(nullptr, &driver);
        EXPECT_EQ(r.InitDisplay(c.w, c.h, c.flags, c.depth, 0, nullptr), c.status);
        EXPECT_EQ(r.opened, c.opened);
        EXPECT_EQ(r.depth, c.wantDepth);
        // The software renderer keeps lighting by channels and material evaluation.
        EXPECT_EQ(r.features, 4u | 8u);
    }
}

TEST(RenderInterface, FeaturesViewportAndStatistics)
{
    PlatformScope platform;
    LRenderAPI_Software r(nullptr, nullptr);
    r.features = 16;
    // The new feature replaces the old one: 16 becomes 8, not 24.
    r.EnableFeature(8);
    EXPECT_EQ(r.features, 8u);
    r.EnableFeature(2);  // not supported
    EXPECT_EQ(r.features, 8u);
    r.width = 640;
    r.height = 480;
    // Each -1 asks for a default taken from the renderer's size, so width and height must be set
    // before this call.
    r.SetViewport(-1, -1, -1, -1, -1);
    EXPECT_EQ(r.viewport[0], 0u);
    EXPECT_EQ(r.viewport[1], 480u);
    EXPECT_EQ(r.viewport[3], 0u);
    EXPECT_EQ(r.viewport[2], 640u);
    EXPECT_EQ(r.viewport[4], 65536u);

    r.depth = 16;
    char text[64];
    std::memset(text, 'z', sizeof text);
    g_clock = 20000;
    // A size of 63 is too small for any text to be written, yet the frame is still counted; the
    // next call passes 64 and gets its text.
    r.FrameStatistics(text, 63, 0);
    EXPECT_EQ(text[0], 'z');
    EXPECT_EQ(r.statistics[4], 0u);  // more than ten seconds: the window closed with one frame
    EXPECT_EQ(r.statistics[5], 1u);
    g_clock = 20010;
    r.FrameStatistics(text, 64, 0);
    EXPECT_STREQ(text, "640*480*16 1");
    EXPECT_EQ(r.statistics[4], 1u);
}

// The detailed statistics add the world's polygons, children's included, and its driver's
// accelerated flag.
TEST(RenderInterface, DetailedStatisticsCountTheWorldsPolygons)
{
    PlatformScope platform;
    CountingDriver driver;
    L3DWorld world(&driver);
    L3DObject* crate = L3DObject::CreateBrick(&world, 10, 10, 10);
    world.AddObject(crate, 1);
    L3DObject* lid = L3DObject::CreatePyramid(&world, 10, 10, 10);
    world.AddObject(lid, 1);
    // Parenting takes the lid out of the world's top level, so index 1 is now the plane. The lid
    // is then counted through the crate, by GetPolygonCount(1), while an argument of 0 counts the
    // object's own polygons: 12 for a brick, two on each of six faces.
    lid->SetParent(crate, 0);
    world.AddObject(L3DObject::CreatePlane(&world, 10, 10, 1, 1), 1);
    const int32_t polygons = world.CountPolygons();
    EXPECT_EQ(polygons, crate->GetPolygonCount(1) + world.GetObjectAt(1)->GetPolygonCount(1));
    EXPECT_EQ(crate->GetPolygonCount(0), 12);
    // Strictly greater, because the plane adds polygons beyond the crate's and the lid's.
    EXPECT_GT(polygons, 12 + lid->GetPolygonCount(0));
    EXPECT_GT(lid->GetPolygonCount(0), 0);

    LRenderAPI_Software r(&world, &driver);
    r.width = 320;
    r.height = 200;
    r.depth = 32;
    char text[64];
    r.FrameStatistics(text, sizeof text, 1);
    // The fields are the size and depth, the frame figure, the polygon count and the accelerated
    // flag. With neither world nor driver the last two are 0.
    EXPECT_EQ(std::string(text), "320*200*32 0 " + std::to_string(polygons) + " 0");
    LRenderAPI_Software alone(nullptr, nullptr);
    alone.FrameStatistics(text, sizeof text, 1);
    EXPECT_STREQ(text, "0*0*16 0 0 0");
}

TEST(SoftwareRenderer, DepthBufferFollowsPitchAndHeight)
{
    LRenderAPI_Software r(nullptr, nullptr);
    r.depth = 16;
    r.width = 640;
    r.height = 480;
    // The pitch is in bytes and the row length in depth entries: 1280 / 2 = 640 at 16 bits. A
    // negative pitch counts by its magnitude, so -1344 gives 672.
    r.SetPitch(1280);
    r.PrepareZBuffer();
    EXPECT_EQ(r.zBufferRowLength, 640u);
    EXPECT_EQ(r.zBufferSize, 640u * 480u * 4u);
    const int32_t* buffer = r.zBuffer.get();
    // A marker: preparing again at the same size must keep the allocation but clear its contents.
    r.zBuffer[5] = 99;
    r.PrepareZBuffer();
    EXPECT_EQ(r.zBuffer.get(), buffer);
    EXPECT_EQ(r.zBuffer[5], 0);
    r.SetPitch(-1344);
    r.PrepareZBuffer();
    EXPECT_EQ(r.zBufferRowLength, 672u);
    r.height = 200;
    r.PrepareZBuffer();
    EXPECT_EQ(r.zBufferHeight, 200u);
    EXPECT_EQ(r.zBufferSize, 672u * 200u * 4u);
}

TEST(SoftwareRenderer, FrameWithoutPixelsStillEnds)
{
    OpeningRenderer r(nullptr, nullptr);
    L3DCamera camera;
    r.width = 32;
    r.height = 8;
    r.depth = 32;
    r.SetPitch(128);
    r.modeFlags = 16;
    // The scan-line buffers get one entry per row here, so the height has to be set first.
    r.AttachCamera(&camera);
    EXPECT_EQ(r.edgesA.size(), 8u);
    r.RenderFrame();
    EXPECT_EQ(r.locks, 1);
    EXPECT_EQ(r.ends, 1);
    EXPECT_EQ(LRenderAPI_Software::current, nullptr);
    // A target grown after the camera came: the scan-line buffers follow it.
    std::vector<uint8_t> pixels(128 * 20);
    r.height = 20;
    r.lockResult = pixels.data();
    r.RenderFrame();
    EXPECT_EQ(r.edgesA.size(), 20u);
    EXPECT_EQ(r.zBufferHeight, 20u);
    EXPECT_EQ(LRenderAPI_Software::current, nullptr);
    EXPECT_EQ(LTexture::currentRenderer, nullptr);
    r.DetachCamera();
    EXPECT_TRUE(r.edgesA.empty());
}

}  // namespace
