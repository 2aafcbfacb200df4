// A render-API driver: the factory of the renderers and of the scene objects of its kind, and
// the catalogue of what the display offers (display drivers, their devices, each device's
// display modes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine3d/L3DPoint.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LSprite.h"
#include "engine3d/LTexture.h"
#include "engine3d/LRenderAPICLBK.h"

struct LDisplayModeInfo {
    int8_t depth = 0;
    uint32_t width = 0, height = 0;
    char text[64] = {};
    uintptr_t data = 0;  // the driver's own data, freed through FreeDisplayModeData
    LDisplayModeInfo* next = nullptr;
    LDisplayModeInfo* previous = nullptr;
};

struct LDeviceInfo {
    char name[64] = {};
    uint32_t windowed = 0;
    uintptr_t data = 0;  // freed through FreeDeviceData
    LDisplayModeInfo* selectedMode = nullptr;
    LDisplayModeInfo* firstMode = nullptr;
    LDeviceInfo* next = nullptr;
};

struct LDisplayDriverInfo {
    char name[64] = {};
    uintptr_t key = 0;  // freed through FreeDisplayDriverData
    LDeviceInfo* defaultDevice = nullptr;
    LDeviceInfo* firstDevice = nullptr;
    LDisplayDriverInfo* next = nullptr;
    LDisplayDriverInfo* previous = nullptr;
};

class LAPICLBK {
public:
    LAPICLBK() = default;
    // The catalogue and the renderers go with the driver.
    virtual ~LAPICLBK();
    LAPICLBK(const LAPICLBK&) = delete;
    LAPICLBK& operator=(const LAPICLBK&) = delete;

    virtual void Release() { delete this; }
    virtual LSprite* CreateSprite(L3DWorld* world, LCLBKObject* callback)
    {
        return new LSprite(world, callback);  // owned by the caller, destroyed through DestroySprite
    }
    virtual LRenderAPICLBK* CreateRenderer(L3DWorld*) { return nullptr; }
    virtual L3DPoint* CreatePoint(float x, float y, float z, float u1, float v1, float u2, float v2)
    {
        L3DPoint* point = new L3DPoint;  // owned by the caller, destroyed through DestroyPoint
        point->SetValues(x, y, z, u1, v1, u2, v2);
        return point;
    }
    // The kind argument is not used.
    virtual LPolygon* CreatePolygon(L3DObject* owner, int32_t, void*) { return new LPolygon(owner); }
    virtual LTexture* CreateTexture(L3DWorld* world, const char* name, LCLBKObject* callback)
    {
        return new LTexture(world, name, callback);
    }
    // Deletes the renderer and takes it off the driver's list.
    virtual void DestroyRenderer(LRenderAPICLBK* renderer);
    virtual void DestroyPoint(L3DPoint* point) { delete point; }
    virtual void DestroyPolygon(LPolygon* polygon) { delete polygon; }
    virtual void DestroyTexture(LTexture* texture) { delete texture; }
    virtual void DestroySprite(LSprite* sprite) { delete sprite; }
    // The display name in at most size - 1 characters, padded with NULs.
    virtual void GetName(char* buffer, size_t size) const;
    virtual uint32_t GetId() const { return 0x41464544; }  // "DEFA"
    virtual int IsAccelerated() const { return 0; }
    // Every renderer loses its camera and its world.
    virtual void ReleaseRenderers();
    virtual LDisplayDriverInfo* AddDisplayDriver(const char* name, uintptr_t key);
    virtual LDeviceInfo* AddDevice(LDisplayDriverInfo* displayDriver, const char* name, uint32_t windowed,
                                   uintptr_t data);
    // A mode of a depth and size already listed is returned and the new one's data freed.
    virtual LDisplayModeInfo* AddDisplayMode(LDeviceInfo* device, const uint32_t size[2], int8_t depth,
                                             uintptr_t data);
    virtual int WaitForVerticalBlank() { return 0; }
    virtual int HandlesVerticalBlank() const { return 0; }
    virtual const char* GetDisplayName() const { return "Unknown"; }
    virtual void EnumerateModes() {}
    virtual void FreeDeviceData(uintptr_t) {}
    virtual void FreeDisplayDriverData(uintptr_t) {}
    virtual void FreeDisplayModeData(uintptr_t) {}

    void AddRenderer(LRenderAPICLBK* renderer) { renderers.push_back(renderer); }
    // The platform's display settings as the modes of one "Default" display driver and device;
    // 8-bit settings only with palettes.
    void AddPlatformModes(bool palettes);
    void DestroyAllRenderers();
    void RemoveAllDisplayDrivers();
    void RemoveDisplayDriver(LDisplayDriverInfo* displayDriver);
    // Frees an unlinked device with its modes.
    void DestroyDevice(LDeviceInfo* device);
    // The mode of the depth whose area is closest to the size (the first of equals); the
    // device's first mode when none has the depth.
    LDisplayModeInfo* FindClosestMode(const uint32_t size[2], const LDisplayDriverInfo* displayDriver,
                                      const LDeviceInfo* device, int32_t ignored, uint8_t depth) const;
    // 0 when a mode of the depth (15 and 16 alike) is at least as large; 2 without a device,
    // 17 otherwise.
    static int CheckModeSize(const LDeviceInfo* device, uint32_t width, uint32_t height, int32_t depth);
    // 0 when the device offers the depth (15 and 16 alike) for the kind (2 full screen, 4
    // windowed); 2 for a bad argument, 34 otherwise.
    static int CheckDeviceMode(const LDeviceInfo* device, int32_t kind, int32_t depth);

    std::vector<LRenderAPICLBK*> renderers;  // owned
    LDisplayDriverInfo* firstDisplayDriver = nullptr;
    LDisplayDriverInfo* lastDisplayDriver = nullptr;
    uint32_t enumerated = 0;
    uint32_t verticalBlank = 0;
};
