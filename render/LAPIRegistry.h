// The process-wide registry of render-API drivers, in registry order: 0 Direct3D ("DX3D"),
// 1 DirectDraw ("DX30"), 2 OpenGL ("GL11"), 3 software ("SW32"). Each record answers whether
// its kind can be used here and makes drivers of it; a driver carries its display catalogue.
#pragma once

#include "render/LAPICLBK.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One display mode of a device.
struct LDisplayModeInfo {
    int32_t width;
    int32_t height;
    int32_t depth;
};

// A device of a display driver, with its modes in the order they were added.
struct LDeviceInfo {
    std::string name;
    bool windowed = true;
    std::vector<LDisplayModeInfo> modes;
};

// A display driver of the catalogue, with its devices; the first device is the default one.
struct LDisplayDriverInfo {
    std::string name;
    std::vector<std::unique_ptr<LDeviceInfo>> devices;
    int32_t defaultDevice = -1;
};

// A driver with its catalogue and the registry row it was made from.
class LAPICatalogueDriver : public LAPICLBK {
public:
    explicit LAPICatalogueDriver(int32_t index) : m_index(index) {}
    int32_t GetIndex() const { return m_index; }
    const char* GetDisplayName() const;
    // Copies the display name with its terminator into at most size bytes.
    void GetName(char* buffer, size_t size) const;
    LDisplayDriverInfo* AddDisplayDriver(const char* name);
    LDeviceInfo* AddDevice(LDisplayDriverInfo* displayDriver, const char* name, bool windowed);
    // Adds a mode unless the device has one of that size and depth already.
    void AddDisplayMode(LDeviceInfo* device, int32_t width, int32_t height, int32_t depth);
    const std::vector<std::unique_ptr<LDisplayDriverInfo>>& GetDisplayDrivers() const
    {
        return m_displayDrivers;
    }

private:
    int32_t m_index;
    std::vector<std::unique_ptr<LDisplayDriverInfo>> m_displayDrivers;
};

namespace LAPIRegistry {
constexpr int32_t Count = 4;
// 0 for an index out of range.
int IsAPIAvailable(int32_t index);
// A new driver of that kind, owned by the caller until DestroyAPI; null when none can be made.
LAPICatalogueDriver* CreateAPI(int32_t index);
void DestroyAPI(LAPICLBK* driver);
// Hands the registry to the script engine's display interfaces.
void Install();
} // namespace LAPIRegistry
