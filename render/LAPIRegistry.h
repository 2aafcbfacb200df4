// The process-wide registry of render-API drivers: one record per kind of drawing (in the
// order callers index them: Direct3D, DirectDraw, OpenGL, software), whether each can be used
// here, and the drivers it made and still holds.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

class LAPICLBK;
struct RenderApiRegistry;

struct LAPIRecord {
    uint32_t id;  // four characters in memory order
    LAPICLBK* (*create)();
    int (*availability)();
    const char* name;
};

class LAPIRegistry {
public:
    LAPIRegistry();
    // Releases every driver still held.
    ~LAPIRegistry();
    LAPIRegistry(const LAPIRegistry&) = delete;
    LAPIRegistry& operator=(const LAPIRegistry&) = delete;

    static LAPIRegistry& Instance();

    // A new driver of the record's kind, held in the live list; null for an index out of range
    // or when none can be made.
    LAPICLBK* CreateAPI(int32_t index);
    int IsAPIAvailable(int32_t index);
    // Releases a driver of the live list; any other is left alone.
    void DestroyAPI(LAPICLBK* driver);
    bool IsLive(const LAPICLBK* driver);

private:
    std::recursive_mutex m_lock;
    std::vector<LAPIRecord> m_records;
    std::vector<LAPICLBK*> m_drivers;
};

// The interpreter's view of the registry: drivers by index, a driver's display drivers as its
// devices and their devices as their drivers.
const RenderApiRegistry* RenderApiRegistryTable();
