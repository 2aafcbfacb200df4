// The DirectDraw presenter on Wine: the driver's availability and modes, the software frame
// copied from the back surface into the window, the background fill and the frame kept
// without it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine3d/L3DWorld.h"
#include "render/LAPIRegistry.h"
#include "render/RenderPlatform.h"
#include "render/direct3d/LAPI_Direct3D.h"
#include "render/direct3d/win32/D3DPlatformWin32.h"
#include "render/software/win32/LRenderAPI_DirectX.h"
#include "render/win32/RenderPlatformWin32.h"
#include "tests/render/win32/TestWindow.h"
#include "tests/render/win32/WindowPixels.h"

namespace {

constexpr int kW = 200, kH = 120;

TEST(DirectDrawWine, SoftwareFramesReachTheWindow)
{
    SetRenderPlatform(Win32RenderPlatform());
    SetD3DPlatform(Win32D3DPlatform());
    TestWindow window = MakeTestWindow("DirectDrawTestWindow", 40, 50, kW, kH);
    ASSERT_TRUE(window);
    MoveToScreenReadingPlace(window.get());
    ASSERT_EQ(LAPIRegistry::Instance().IsAPIAvailable(1), 1);
    LAPICLBK* driver = LAPIRegistry::Instance().CreateAPI(1);
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(driver->firstDisplayDriver, nullptr);
    ASSERT_NE(driver->firstDisplayDriver->defaultDevice, nullptr);
    EXPECT_NE(driver->firstDisplayDriver->defaultDevice->firstMode, nullptr);
    {
        L3DWorld world;
        world.driver = driver;
        auto* r = static_cast<LRenderAPI_DirectX*>(driver->CreateRenderer(&world));
        ASSERT_EQ(r->InitDisplay(kW, kH, kRenderWindowed | kRenderClear | kRenderFixedDepth, 32, 0xFF8040, window.get()),
                  0);
        EXPECT_EQ(r->depth, 32);
        ASSERT_GE(r->pitch, kW * 4);
        // Wine shows a copy into the primary surface a moment later: the frame is presented
        // again until the window shows what is wanted, for at most a second.
        auto differing = [&](uint32_t (*want)(int x, int y)) {
            int wrong = 0;
            for (int i = 0; i < 50; ++i) {
                PumpMessages();
                const std::vector<uint32_t> shown = ReadWindowPixels(window.get(), kW, kH);
                wrong = 0;
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x)
                        wrong += shown[size_t(y * kW + x)] != want(x, y);
                if (wrong == 0)
                    break;
                Sleep(20);
                r->EndFrame();
            }
            return wrong;
        };
        r->RenderFrame();
        EXPECT_EQ(differing([](int, int) { return 0x4080FFu; }), 0);
        // A pattern written into the target is what the window shows after the next frame
        // without the clear; the frame before stays where nothing is written.
        uint8_t* bits = r->LockSurface();
        ASSERT_NE(bits, nullptr);
        for (int y = 0; y < kH / 2; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t p = uint32_t(x) << 16 | uint32_t(y) << 8 | 0x33;
                std::memcpy(bits + y * r->pitch + x * 4, &p, 4);
            }
        r->UnlockSurface(bits);
        r->modeFlags &= ~kRenderClear;
        r->RenderFrame();
        EXPECT_EQ(differing([](int x, int y) {
                      return y < kH / 2 ? (uint32_t(x) << 16 | uint32_t(y) << 8 | 0x33) : 0x4080FFu;
                  }),
                  0);
        driver->DestroyRenderer(r);
    }
    LAPIRegistry::Instance().DestroyAPI(driver);
    SetD3DPlatform(nullptr);
    SetRenderPlatform(nullptr);
}

}  // namespace
