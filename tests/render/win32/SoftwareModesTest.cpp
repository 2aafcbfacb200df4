// The software driver lists the display settings of the screen, each size and depth once.
#include "render/LAPIRegistry.h"
#include "surface/SurfaceLibrary.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <tuple>
#include <vector>

TEST(SoftwareCatalogue, ListsTheScreensSettingsOnceEach)
{
    InitSurfaceLibrary();
    std::vector<std::tuple<int32_t, int32_t, int32_t>> expected;
    std::set<std::tuple<int32_t, int32_t, int32_t>> seen;
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    for (DWORD n = 0; EnumDisplaySettingsA(nullptr, n, &mode); ++n) {
        auto key = std::make_tuple(int32_t(mode.dmPelsWidth), int32_t(mode.dmPelsHeight), int32_t(mode.dmBitsPerPel));
        // insert reports true only for a key not seen before, so expected keeps the order of first
        // appearance. A 1024 x 768 x 32 setting reported at 60 and 75 Hz is listed once.
        if (seen.insert(key).second)
            expected.push_back(key);
    }
    // With no settings the comparison below would pass without checking a single mode.
    ASSERT_FALSE(expected.empty());
    LAPICatalogueDriver* driver = LAPIRegistry::CreateAPI(3);
    ASSERT_NE(driver, nullptr);
    const auto& modes = driver->GetDisplayDrivers()[0]->devices[0]->modes;
    ASSERT_EQ(modes.size(), expected.size());
    // Entries are compared by position, so the catalogue must also keep the order in which the
    // screen reports its settings.
    for (size_t i = 0; i < modes.size(); ++i)
        EXPECT_EQ(std::make_tuple(modes[i].width, modes[i].height, modes[i].depth), expected[i]) << i;
    LAPIRegistry::DestroyAPI(driver);
    ExitSurfaceLibrary();
}
