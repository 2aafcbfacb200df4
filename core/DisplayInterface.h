// The 3D display interfaces as the interpreter keeps them: one record per render-API driver of
// the driver registry (0 Direct3D, 1 DirectDraw, 2 OpenGL, 3 software), each holding the
// driver object while someone uses it. The registry belongs to the 3D renderers, above the
// script engine core, so its functions are plugged in by the program; without them no
// interface is available and the software interface is current without a driver object.
#pragma once

#include <cstdint>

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
};

// Installs the registry (null removes it); the table must outlive its use.
void SetRenderApiRegistry(const RenderApiRegistry* registry);
// The installed registry, null when none.
const RenderApiRegistry* GetRenderApiRegistry();

class DisplayInterfaceInfo {
public:
    DisplayInterfaceInfo() = default;
    ~DisplayInterfaceInfo();
    DisplayInterfaceInfo(const DisplayInterfaceInfo&) = delete;
    DisplayInterfaceInfo& operator=(const DisplayInterfaceInfo&) = delete;

    void Bind(bool bound, int32_t interfaceNumber);
    bool IsAvailable() const;
    bool IsAcquired() const;
    // Takes one use of the interface's driver object, creating it when none is held; null
    // when it cannot be had.
    LAPICLBK* Acquire(bool skipLoading);
    // Drops one use; the last one destroys the driver object.
    void Release();
    int32_t GetInterfaceNumber() const { return m_interfaceNumber; }
    LAPICLBK* GetDriver() const { return m_driver; }

private:
    bool m_bound = false;
    int32_t m_interfaceNumber = -1;
    LAPICLBK* m_driver = nullptr;
    uint32_t m_useCount = 0;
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
