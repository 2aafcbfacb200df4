/*
 * Creates render-API drivers by table index and keeps a list of those still alive, so that a
 * driver can be checked or released by its address. One recursive lock guards that list and stays
 * held while a driver is created, queried or released. RenderApiRegistryTable wraps the single
 * instance in plain functions that hand out display drivers and devices as untyped pointers, which
 * callers pass back to reach the next level.
 */
#include "render/LAPIRegistry.h"

#include <algorithm>

#include "core/DisplayInterface.h"
#include "engine3d/LAPICLBK.h"
#include "render/direct3d/LAPI_Direct3D.h"
#include "render/opengl/LAPI_OpenGL.h"
#include "render/software/LAPI_Surface_Win32.h"

namespace {

int Always() { return 1; }

}  // namespace

// Each id reads as text from its low byte upwards: 0x32335753 lies in memory as 53 57 33 32, which
// is SW32.
LAPIRegistry::LAPIRegistry()
    : m_records{
          // Table order is the index the interpreter uses.
          {0x44335844, LAPI_Direct3D::Create, LAPI_Direct3D::IsAvailable, "Direct3D 6.x"},  // DX3D
          {0x30335844, CreateDirectDrawDriver, IsDirectDrawAvailable, "DirectDraw 3"},  // DX30
          {0x31314C47, LAPI_OpenGL::Create, LAPI_OpenGL::IsAvailable, "OpenGL 1.1"},  // GL11
          {0x32335753, LAPI_Surface_Win32::Create, Always, "DIB"},   // SW32
      }
{
}

LAPIRegistry::~LAPIRegistry()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    while (!m_drivers.empty()) {
        // The driver leaves the list before its release, so IsLive already denies it if the
        // release calls back in; the recursive lock lets such a call through on the same thread.
        LAPICLBK* d = m_drivers.back();
        m_drivers.pop_back();
        d->Release();
    }
}

LAPIRegistry& LAPIRegistry::Instance()
{
    // Built on the first call and destroyed at process exit, when the drivers still held are
    // released.
    static LAPIRegistry registry;
    return registry;
}

LAPICLBK* LAPIRegistry::CreateAPI(int32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_records.size())
        return nullptr;
    LAPICLBK* d = m_records[size_t(index)].create();
    // A failed creation returns null and is not recorded, so the live list holds no null entries.
    if (d)
        m_drivers.push_back(d);
    return d;
}

int LAPIRegistry::IsAPIAvailable(int32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_records.size())
        return 0;
    return m_records[size_t(index)].availability();
}

void LAPIRegistry::DestroyAPI(LAPICLBK* driver)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The pointer is looked up before it is used, so destroying a driver that has already left the
    // list does nothing.
    auto it = std::find(m_drivers.begin(), m_drivers.end(), driver);
    if (it == m_drivers.end())
        return;
    m_drivers.erase(it);
    driver->Release();
}

// Compares addresses without touching the driver, so it can be asked about a pointer whose object
// is gone.
bool LAPIRegistry::IsLive(const LAPICLBK* driver)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return std::find(m_drivers.begin(), m_drivers.end(), driver) != m_drivers.end();
}

const RenderApiRegistry* RenderApiRegistryTable()
{
    // The entries are matched by position, so their order must follow the fields of
    // RenderApiRegistry.
    static const RenderApiRegistry table = {
        [](int32_t index) { return LAPIRegistry::Instance().IsAPIAvailable(index) != 0; },
        [](int32_t index) { return LAPIRegistry::Instance().CreateAPI(index); },
        [](LAPICLBK* driver) { LAPIRegistry::Instance().DestroyAPI(driver); },
        [](LAPICLBK* driver, int32_t index) -> void* {
            LDisplayDriverInfo* d = driver ? driver->firstDisplayDriver : nullptr;
            // Running off the end leaves null. A negative index skips the loop and would yield the
            // first entry, hence the test on return.
            for (int32_t i = 0; d && i < index; ++i)
                d = d->next;
            return index < 0 ? nullptr : d;
        },
        [](void* device, int32_t index) -> void* {
            // The untyped pointer must be one that the entry above returned, since the cast is not
            // checked.
            LDeviceInfo* v = device ? static_cast<LDisplayDriverInfo*>(device)->firstDevice : nullptr;
            for (int32_t i = 0; v && i < index; ++i)
                v = v->next;
            return index < 0 ? nullptr : v;
        },
        [](void* device) -> int32_t {
            const auto* d = static_cast<const LDisplayDriverInfo*>(device);
            // Counts along the same list as the entry above, so the result can be used as its
            // index; -1 means no device or no default.
            int32_t i = 0;
            for (const LDeviceInfo* v = d ? d->firstDevice : nullptr; v; v = v->next, ++i)
                if (v == d->defaultDevice)
                    return i;
            return -1;
        },
        [](LAPICLBK* driver, char* buffer, size_t size) { driver->GetName(buffer, size); },
        [](void* device) -> const char* { return static_cast<const LDisplayDriverInfo*>(device)->name; },
        [](void* driver) -> const char* { return static_cast<const LDeviceInfo*>(driver)->name; },
        [](void* driver) { return static_cast<const LDeviceInfo*>(driver)->windowed != 0; },
        [](void* driver, int32_t index, int32_t mode[3]) {
            const LDisplayModeInfo* m = static_cast<const LDeviceInfo*>(driver)->firstMode;
            for (int32_t i = 0; m && i < index; ++i)
                m = m->next;
            // A missing mode returns false and leaves the caller's array untouched.
            if (index < 0 || !m)
                return false;
            mode[0] = int32_t(m->width);
            mode[1] = int32_t(m->height);
            mode[2] = m->depth;
            return true;
        },
    };
    return &table;
}
