// The render-API driver registry. Only the software kind can be made so far; its catalogue is
// the display driver "Default" with the one windowed device "Default" and the modes that the
// 8-bit DIB-section prototype lists, each size and depth once.
#include "render/LAPIRegistry.h"

#include "core/DisplayInterface.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

struct LAPIRecord {
    uint32_t id;
    const char* name;
    int (*availability)();
};

constexpr int32_t SoftwareIndex = 3;

// In registry order; the ids spell their codes in memory order.
const LAPIRecord Records[LAPIRegistry::Count] = {
    {0x44335844, "Direct3D 6.x", [] { return 0; }},
    {0x30335844, "DirectDraw 3", [] { return 0; }},
    {0x31314C47, "OpenGL 1.1", [] { return 0; }},
    {0x32335753, "DIB", [] { return 1; }},
};

int AddMode(const DisplayModeRecord* mode, void* context)
{
    auto* pair = static_cast<std::pair<LAPICatalogueDriver*, LDeviceInfo*>*>(context);
    pair->first->AddDisplayMode(pair->second, mode->width, mode->height, mode->bitsPerPixel);
    return 1;
}

void EnumerateSoftwareModes(LAPICatalogueDriver* driver)
{
    LDisplayDriverInfo* displayDriver = driver->AddDisplayDriver("Default");
    LDeviceInfo* device = driver->AddDevice(displayDriver, "Default", true);
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, 8, 1, 0);
    if (!prototype)
        return;
    std::pair<LAPICatalogueDriver*, LDeviceInfo*> context{driver, device};
    prototype->EnumDisplayModes(AddMode, &context);
}

// The registry as the script engine's display interfaces read it.
LAPICatalogueDriver* AsCatalogue(LAPICLBK* driver) { return static_cast<LAPICatalogueDriver*>(driver); }

const RenderApiRegistry EngineTable = {
    [](int32_t index) { return LAPIRegistry::IsAPIAvailable(index) != 0; },
    [](int32_t index) -> LAPICLBK* { return LAPIRegistry::CreateAPI(index); },
    [](LAPICLBK* driver) { LAPIRegistry::DestroyAPI(driver); },
    [](LAPICLBK* driver, int32_t index) -> void* {
        const auto& list = AsCatalogue(driver)->GetDisplayDrivers();
        return index >= 0 && size_t(index) < list.size() ? list[size_t(index)].get() : nullptr;
    },
    [](void* displayDriver, int32_t index) -> void* {
        const auto& list = static_cast<LDisplayDriverInfo*>(displayDriver)->devices;
        return index >= 0 && size_t(index) < list.size() ? list[size_t(index)].get() : nullptr;
    },
    [](void* displayDriver) { return static_cast<LDisplayDriverInfo*>(displayDriver)->defaultDevice; },
    [](LAPICLBK* driver, char* buffer, size_t size) { AsCatalogue(driver)->GetName(buffer, size); },
    [](void* displayDriver) { return static_cast<LDisplayDriverInfo*>(displayDriver)->name.c_str(); },
    [](void* device) { return static_cast<LDeviceInfo*>(device)->name.c_str(); },
    [](void* device) { return static_cast<LDeviceInfo*>(device)->windowed; },
    [](void* device, int32_t index, int32_t mode[3]) {
        const auto& modes = static_cast<LDeviceInfo*>(device)->modes;
        if (index < 0 || size_t(index) >= modes.size())
            return false;
        const LDisplayModeInfo& m = modes[size_t(index)];
        mode[0] = m.width;
        mode[1] = m.height;
        mode[2] = m.depth;
        return true;
    },
};

} // namespace

const char* LAPICatalogueDriver::GetDisplayName() const { return Records[m_index].name; }

void LAPICatalogueDriver::GetName(char* buffer, size_t size) const
{
    if (size == 0)
        return;
    std::memset(buffer, 0, size);
    std::strncpy(buffer, GetDisplayName(), size - 1);
}

LDisplayDriverInfo* LAPICatalogueDriver::AddDisplayDriver(const char* name)
{
    auto record = std::make_unique<LDisplayDriverInfo>();
    record->name.assign(name, strnlen(name, 63));
    m_displayDrivers.push_back(std::move(record));
    return m_displayDrivers.back().get();
}

LDeviceInfo* LAPICatalogueDriver::AddDevice(LDisplayDriverInfo* displayDriver, const char* name, bool windowed)
{
    if (!displayDriver)
        return nullptr;
    auto record = std::make_unique<LDeviceInfo>();
    record->name.assign(name, strnlen(name, 63));
    record->windowed = windowed;
    if (displayDriver->devices.empty())
        displayDriver->defaultDevice = 0;
    displayDriver->devices.push_back(std::move(record));
    return displayDriver->devices.back().get();
}

void LAPICatalogueDriver::AddDisplayMode(LDeviceInfo* device, int32_t width, int32_t height, int32_t depth)
{
    if (!device)
        return;
    for (const LDisplayModeInfo& m : device->modes) {
        if (m.width == width && m.height == height && m.depth == depth)
            return;
    }
    device->modes.push_back(LDisplayModeInfo{width, height, depth});
}

int LAPIRegistry::IsAPIAvailable(int32_t index)
{
    return index >= 0 && index < Count ? Records[index].availability() : 0;
}

LAPICatalogueDriver* LAPIRegistry::CreateAPI(int32_t index)
{
    if (!IsAPIAvailable(index) || index != SoftwareIndex)
        return nullptr;
    auto* driver = new (std::nothrow) LAPICatalogueDriver(index);  // owned by the caller until DestroyAPI
    if (driver)
        EnumerateSoftwareModes(driver);
    return driver;
}

void LAPIRegistry::DestroyAPI(LAPICLBK* driver) { delete driver; }

void LAPIRegistry::Install() { SetRenderApiRegistry(&EngineTable); }
