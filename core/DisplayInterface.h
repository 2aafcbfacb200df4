// The 3D display interfaces as the interpreter keeps them: one record per render-API driver of
// the driver registry (0 Direct3D, 1 DirectDraw, 2 OpenGL, 3 software), each holding the
// driver object while someone uses it. The registry belongs to the 3D renderers, above the
// script engine core, so its functions are plugged in by the program; without them no
// interface is available and the software interface is current without a driver object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LAPICLBK;

enum DisplayInterfaceIndex : int32_t {
    DISPLAY_Direct3D = 0,
    DISPLAY_DirectDraw = 1,
    DISPLAY_OpenGL = 2,
    DISPLAY_Software = 3,
};
constexpr int DisplayInterfaceCount = 4;

struct RenderApiRegistry {
    bool (*isAvailable)(int32_t index);
    LAPICLBK* (*create)(int32_t index);
    void (*destroy)(LAPICLBK* driver);
    // The device of a driver object at an index of its device list, null past the end.
    void* (*device)(LAPICLBK* driver, int32_t index);
    // The display driver of a device at an index of its driver list, null past the end.
    void* (*deviceDriver)(void* device, int32_t index);
    // The position of a device's current driver in its driver list, -1 when not found.
    int32_t (*currentDriverPosition)(void* device);
    // The driver object's name, copied with its terminator into at most size bytes.
    void (*name)(LAPICLBK* driver, char* buffer, size_t size);
    // The names of a device and of one of its drivers; null when there is none.
    const char* (*deviceName)(void* device);
    const char* (*driverName)(void* driver);
    // Whether the driver can render into a window.
    bool (*driverWindowed)(void* driver);
    // The driver's screen mode at an index of its mode list as {width, height, depth}; false
    // past the end.
    bool (*driverMode)(void* driver, int32_t index, int32_t mode[3]);
};

// Installs the registry (null removes it); the table must outlive its use.
void SetRenderApiRegistry(const RenderApiRegistry* registry);
// The installed registry, null when none.
const RenderApiRegistry* GetRenderApiRegistry();

// The records keep the words of the scripts: what the driver registry calls a display driver
// is a display device here, and its devices are the display drivers.
struct DisplayScreenMode {
    int32_t width;
    int32_t height;
    int32_t depth;
};

class DisplayDriverInfo {
public:
    // Copies name, windowed flag and modes of a registry device; false without a name.
    bool Load(const RenderApiRegistry& registry, void* device);
    const std::string& GetName() const { return m_name; }
    bool IsWindowed() const { return m_windowed; }
    int32_t GetModeCount() const { return static_cast<int32_t>(m_modes.size()); }
    // Null past the end.
    const DisplayScreenMode* GetMode(int32_t index) const;

private:
    std::string m_name;
    bool m_windowed = true;
    std::vector<DisplayScreenMode> m_modes;
};

class DisplayDeviceInfo {
public:
    // Copies the name and the drivers of a registry display driver; false without a name.
    bool Load(const RenderApiRegistry& registry, void* displayDriver);
    const std::string& GetName() const { return m_name; }
    int32_t GetDriverCount() const { return static_cast<int32_t>(m_drivers.size()); }
    // Null past the end.
    const DisplayDriverInfo* GetDriver(int32_t index) const;

private:
    std::string m_name;
    std::vector<std::unique_ptr<DisplayDriverInfo>> m_drivers;
};

class DisplayInterfaceInfo {
public:
    DisplayInterfaceInfo() = default;
    ~DisplayInterfaceInfo();
    DisplayInterfaceInfo(const DisplayInterfaceInfo&) = delete;
    DisplayInterfaceInfo& operator=(const DisplayInterfaceInfo&) = delete;

    void Bind(bool bound, int32_t interfaceNumber);
    bool IsAvailable() const;
    bool IsAcquired() const;
    // Takes one use of the interface's driver object, creating it when none is held, and
    // loads the record unless told not to; null when the driver cannot be had.
    LAPICLBK* Acquire(bool skipLoading);
    // Drops one use; the last one destroys the driver object.
    void Release();
    // Reads name, devices, drivers and modes once; without a held driver it makes one for the
    // time of the load. A record whose driver cannot be made stays unloaded.
    void Load();
    // After loading: the name ("" when none), the devices, a device (null when out of range).
    const char* GetName();
    int32_t GetDeviceCount();
    const DisplayDeviceInfo* GetDevice(int32_t index);
    bool IsLoaded() const { return m_loaded; }
    int32_t GetInterfaceNumber() const { return m_interfaceNumber; }
    LAPICLBK* GetDriver() const { return m_driver; }

private:
    bool m_bound = false;
    int32_t m_interfaceNumber = -1;
    LAPICLBK* m_driver = nullptr;
    uint32_t m_useCount = 0;
    bool m_loaded = false;
    std::string m_name;
    std::vector<std::unique_ptr<DisplayDeviceInfo>> m_devices;
};

// An object whose 3D shape a polygon change updates: the engine object's bounds, its rebuild
// and the script object's own update (the 3D Object class).
class CPolygonUpdateTarget {
public:
    virtual void UpdateBounds() = 0;
    virtual void Rebuild(int full) = 0;
    virtual void UpdateFromEngine() = 0;

protected:
    virtual ~CPolygonUpdateTarget() = default;
};

struct PolygonUpdate {
    CPolygonUpdateTarget* object;
    bool bounds;
    bool rebuild;
};
