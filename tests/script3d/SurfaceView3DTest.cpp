// The renderer side of a surface with a 3D view: a new window size gives the renderer and the
// back surface that size, full screen through the renderer resizes the back surface to the
// mode and keeps it while the window changes, views on a window take the chosen display
// device's closest mode, and anti-aliasing follows the renderer's feature.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/ClassRegistry.h"
#include "engine3d/LAPICLBK.h"
#include "engine3d/LRenderAPICLBK.h"
#include "render/RenderPlatform.h"
#include "script3d/CIWorld.h"
#include "script3d/WorldView.h"
#include "surface/SurfaceRef.h"
#include "tests/core/ScriptGlobalObject.h"
#include "tests/script3d/Script3DRun.h"
#include "tests/ui/BareSurfaceOwner.h"
#include "ui/CISurface.h"

namespace {

CISurface* SurfaceOf(const ScriptRun& run, const char* name)
{
    return static_cast<CISurface*>(GlobalObject(run, name, CLASS_Surface));
}

uint32_t PixelAt(CISurface* surface, int x, int y)
{
    uint32_t colour = 0;
    surface->BackSurface()->GetPixel(x, y, &colour);
    return colour & 0xFFFFFF;
}

constexpr uint32_t kGreen = 0x00FF00;

// A green background and a brick straight ahead, filling the middle of the frame.
const char kScene[] = "s = New Surface(64, 48, 32); w = New World(s); c = New Camera(w, s); c.SetBackgroundColor(0x00FF00);"
                      "b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400); c.Render();";

// A desktop of three display settings at 32 bits.
const RenderPlatform kThreeModes = {
    [] { return int32_t(32); },
    [](void (*add)(void*, uint32_t, uint32_t, uint32_t), void* context) {
        add(context, 640, 480, 32);
        add(context, 800, 600, 32);
        add(context, 1024, 768, 32);
    },
    [] { return 0u; },
    [](void*, cSurfaceRef&, const char*) {},
};

}  // namespace

// With a display device chosen, a view opened on a window takes the device's mode closest to
// the surface (by area, at its depth) as the chosen mode, and so does its switch to full screen
// for the size asked; the renderer takes the device.
TEST(SurfaceView3D, ViewsTakeTheClosestModeOfTheChosenDevice)
{
    ScriptRun run = Run3D("Display.SetDisplayInterface(Display.SOFTWARE, 0, 0); s = New Surface(900, 700, 32);"
                          "t = New Surface(64, 48, 32); w = New World(t);",
                          [](CInterpretor&) { SetRenderPlatform(&kThreeModes); });
    ASSERT_EQ(run.code, 0) << run.message;
    CISurface* s = SurfaceOf(run, "s");
    auto* world = static_cast<CIWorld*>(GlobalObject(run, "w", CLASS_World));
    ASSERT_NE(world, nullptr);
    BareSurfaceOwner window;
    s->SetWindow(&window);
    LRenderAPICLBK* renderer = AttachWorld(s, world);
    ASSERT_NE(renderer, nullptr);
    LDisplayDriverInfo* device = renderer->displayDriver;
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->defaultDevice, nullptr);
    const auto chosen = [&] {
        const LDisplayModeInfo* m = device->defaultDevice->selectedMode;
        return m ? std::to_string(m->width) + "x" + std::to_string(m->height) : std::string("none");
    };
    EXPECT_EQ(chosen(), "800x600");
    EXPECT_FALSE(renderer->modeFlags & kRenderFullScreen);

    ASSERT_EQ(s->EnterFullScreen(1000, 760, 0), 1);
    EXPECT_EQ(chosen(), "1024x768");
    EXPECT_TRUE(renderer->modeFlags & kRenderFullScreen);
    s->LeaveFullScreen(true);
    s->SetWindow(nullptr);
    SetRenderPlatform(nullptr);
}

TEST(SurfaceView3D, FollowsTheWindowSizeAndFullScreen)
{
    ScriptRun run = Run3D(kScene);
    ASSERT_EQ(run.code, 0) << run.message;
    CISurface* s = SurfaceOf(run, "s");
    ASSERT_NE(s, nullptr);
    LRenderAPICLBK* renderer = ViewRenderer(s);
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(PixelAt(s, 32, 24), kGreen);

    s->OnWindowSized(128, 96);
    s->Refresh();
    EXPECT_EQ(s->Width(), 128);
    EXPECT_EQ(renderer->width, 128u);
    EXPECT_EQ(renderer->height, 96u);
    // The frame fills the new back surface: the brick in its middle, background at its edge.
    EXPECT_NE(PixelAt(s, 64, 48), kGreen);
    EXPECT_EQ(PixelAt(s, 120, 90), kGreen);

    ASSERT_EQ(s->EnterFullScreen(160, 120, 0), 1);
    EXPECT_TRUE(renderer->modeFlags & kRenderFullScreen);
    EXPECT_EQ(s->Width(), 160);
    EXPECT_EQ(s->Height(), 120);
    // A window size while the renderer is in full screen: the renderer's size stays.
    s->OnWindowSized(300, 200);
    s->Refresh();
    EXPECT_EQ(s->Width(), 160);
    EXPECT_EQ(renderer->width, 160u);
    EXPECT_NE(PixelAt(s, 80, 60), kGreen);
    EXPECT_EQ(PixelAt(s, 150, 110), kGreen);

    s->LeaveFullScreen(true);
    EXPECT_FALSE(renderer->modeFlags & kRenderFullScreen);
    s->OnWindowSized(64, 48);
    s->Refresh();
    EXPECT_EQ(s->Width(), 64);
    EXPECT_NE(PixelAt(s, 32, 24), kGreen);
}

namespace {

// A display of 64 x 48 at 16 and at 32 bits.
const RenderPlatform kTwoDepths = {
    [] { return int32_t(32); },
    [](void (*add)(void*, uint32_t, uint32_t, uint32_t), void* context) {
        add(context, 64, 48, 16);
        add(context, 64, 48, 32);
    },
    [] { return 0u; },
    [](void*, cSurfaceRef&, const char*) {},
};

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

}  // namespace

// A view whose renderer goes full screen at another depth, from 32 bits to 16 and back, with
// objects in the world draws its next frame for the new depth, within the rows of the new back
// surface: the brick and the background as at the first depth, up to the rounding of 16 bits.
TEST(SurfaceView3D, FrameAfterADepthChangeDrawsForTheNewDepth)
{
    for (const char* size : {"100", "1000"}) {
        SCOPED_TRACE(size);
        ScriptRun run = Run3D(std::string("s = New Surface(64, 48, 32); w = New World(s); c = New Camera(w, s);"
                                          "c.SetBackgroundColor(0x00FF00); b = w.CreateBrick(") +
                                  size + ", 100, 100); b.SetPosition(0, 0, 400); c.Render();",
                              [](CInterpretor&) { SetRenderPlatform(&kTwoDepths); });
        ASSERT_EQ(run.code, 0) << run.message;
        CISurface* s = SurfaceOf(run, "s");
        ASSERT_EQ(ViewRenderer(s)->depth, 32);
        std::vector<uint32_t> first;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                first.push_back(PixelAt(s, x, y));
        ASSERT_NE(first[24 * 64 + 32], kGreen);
        for (int depth : {16, 32}) {
            SCOPED_TRACE(depth);
            ASSERT_EQ(s->EnterFullScreen(64, 48, depth), 1);
            ASSERT_EQ(int(ViewRenderer(s)->depth), depth);
            ASSERT_EQ(s->Depth(), depth);
            s->Refresh();
            int differing = 0;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    differing += !Near(PixelAt(s, x, y), first[size_t(y * 64 + x)], 8);
            EXPECT_EQ(differing, 0);
        }
        s->LeaveFullScreen(true);
    }
    SetRenderPlatform(nullptr);
}

TEST(SurfaceView3D, AntiAliasFollowsTheRenderersFeature)
{
    ScriptRun run = Run3D(std::string(kScene) + "s.SetAntiAlias(1);");
    ASSERT_EQ(run.code, 0) << run.message;
    CISurface* s = SurfaceOf(run, "s");
    LRenderAPICLBK* renderer = ViewRenderer(s);
    ASSERT_NE(renderer, nullptr);
    // The view opens with the feature off; the surface's switch turns it on where it exists.
    EXPECT_EQ((renderer->features & 2) != 0, renderer->IsFeatureSupported(2) != 0);
    run = Run3D(std::string(kScene) + "s.SetAntiAlias(1); s.SetAntiAlias(0);");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(ViewRenderer(SurfaceOf(run, "s"))->features & 2, 0u);
}
