// The driver registry: its four kinds in registry order, and the software driver's catalogue.
#include "render/LAPIRegistry.h"
#include "surface/SurfaceLibrary.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sends the driver back through the registry instead of deleting it directly. unique_ptr skips the
// deleter for null, so kinds that cannot be made need no special case.
struct DriverDeleter {
    void operator()(LAPICLBK* driver) const { LAPIRegistry::DestroyAPI(driver); }
};
using Driver = std::unique_ptr<LAPICatalogueDriver, DriverDeleter>;

TEST(LAPIRegistry, OnlyTheSoftwareKindCanBeMadeSoFar)
{
    InitSurfaceLibrary();
    // Indexed by registry position.
    const int available[] = {0, 0, 0, 1};
    for (int32_t i = 0; i < LAPIRegistry::Count; ++i) {
        EXPECT_EQ(LAPIRegistry::IsAPIAvailable(i), available[i]) << i;
        // Destroyed at the end of each round, so no driver is left when the surface library is
        // closed.
        Driver driver(LAPIRegistry::CreateAPI(i));
        EXPECT_EQ(driver != nullptr, available[i] == 1) << i;
    }
    EXPECT_EQ(LAPIRegistry::IsAPIAvailable(-1), 0);
    EXPECT_EQ(LAPIRegistry::IsAPIAvailable(4), 0);
    EXPECT_EQ(LAPIRegistry::CreateAPI(4), nullptr);
    ExitSurfaceLibrary();
}

TEST(LAPIRegistry, SoftwareCatalogueIsOneWindowedDefaultDevice)
{
    InitSurfaceLibrary();
    Driver driver(LAPIRegistry::CreateAPI(3));
    ASSERT_NE(driver, nullptr);
    // Room for two characters and the terminator.
    char name[3];
    driver->GetName(name, sizeof name);
    EXPECT_STREQ(name, "DI");  // cut to the buffer, terminated
    ASSERT_EQ(driver->GetDisplayDrivers().size(), 1u);
    const LDisplayDriverInfo& display = *driver->GetDisplayDrivers()[0];
    EXPECT_EQ(display.name, "Default");
    ASSERT_EQ(display.devices.size(), 1u);
    EXPECT_EQ(display.defaultDevice, 0);
    EXPECT_EQ(display.devices[0]->name, "Default");
    EXPECT_TRUE(display.devices[0]->windowed);
    ExitSurfaceLibrary();
}

TEST(LAPIRegistry, AModeOfOneSizeAndDepthIsKeptOnce)
{
    // Five additions leave three modes: 640 x 480 x 8, 640 x 480 x 16 and 800 x 600 x 8. The 800
    // wide one therefore sits at index 2, in the order of first addition.
    LAPICatalogueDriver driver(3);
    LDeviceInfo* device = driver.AddDevice(driver.AddDisplayDriver("Default"), "Default", true);
    const int32_t modes[][3] = {{640, 480, 8}, {640, 480, 16}, {640, 480, 8}, {800, 600, 8}, {640, 480, 16}};
    for (const auto& m : modes)
        driver.AddDisplayMode(device, m[0], m[1], m[2]);
    ASSERT_EQ(device->modes.size(), 3u);
    EXPECT_EQ(device->modes[2].width, 800);
    driver.AddDisplayMode(nullptr, 1, 1, 1);  // no device: nothing
    // A null display driver gives a null device, so the nested calls used above can pass a failure
    // along.
    EXPECT_EQ(driver.AddDevice(nullptr, "x", true), nullptr);
}

}  // namespace
