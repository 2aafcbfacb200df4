// The display-interface records: which render-API drivers exist, and what each offers, read
// once from the driver registry and kept for the run.
#include "core/DisplayInterface.h"


namespace {

const RenderApiRegistry* g_registry = nullptr;

} // namespace

void SetRenderApiRegistry(const RenderApiRegistry* registry) { g_registry = registry; }

const RenderApiRegistry* GetRenderApiRegistry() { return g_registry; }

// Destroys a driver that is still held at the end. After a balanced Release the count is 0 and the
// driver is already gone.
DisplayInterfaceInfo::~DisplayInterfaceInfo()
{
    if (m_bound && m_useCount && m_driver && g_registry)
        g_registry->destroy(m_driver);
}

void DisplayInterfaceInfo::Bind(bool bound, int32_t interfaceNumber)
{
    m_bound = bound;
    m_interfaceNumber = interfaceNumber;
}

// An unbound record counts as available without asking the registry.
bool DisplayInterfaceInfo::IsAvailable() const
{
    if (!m_bound)
        return true;
    return g_registry && g_registry->isAvailable(m_interfaceNumber);
}

bool DisplayInterfaceInfo::IsAcquired() const { return !m_bound || m_useCount != 0; }

// For a bound record each successful call adds one use and needs one Release. An unbound record
// hands out its pointer uncounted, and Release ignores it.
LAPICLBK* DisplayInterfaceInfo::Acquire(bool skipLoading)
{
    if (m_interfaceNumber == -1)
        return nullptr;
    if (!m_bound)
        return m_driver;
    // IsAvailable has also checked that a registry is installed, so create can be called through
    // it.
    if (!m_driver && IsAvailable())
        m_driver = g_registry->create(m_interfaceNumber);
    if (!m_driver)
        return nullptr;
    // Counted before Load, which then finds the driver present and leaves the count alone.
    ++m_useCount;
    if (!skipLoading)
        Load();
    return m_driver;
}

void DisplayInterfaceInfo::Release()
{
    if (!m_bound || m_useCount == 0)
        return;
    // Two Acquires followed by one Release leave the count at 1 and the driver alive; the second
    // Release destroys it.
    if (--m_useCount == 0) {
        if (m_driver && g_registry)
            g_registry->destroy(m_driver);
        m_driver = nullptr;
    }
}

// Fills the name and device list once. If the driver is unavailable or cannot be created, m_loaded
// stays false and a later call tries again.
void DisplayInterfaceInfo::Load()
{
    if (m_loaded || m_interfaceNumber == -1)
        return;
    if (!m_bound) {
        m_loaded = true;
        return;
    }
    bool heldHere = false;
    if (!m_driver) {
        if (!IsAvailable())
            return;
        m_driver = g_registry->create(m_interfaceNumber);
        if (!m_driver)
            return;
        // A driver created just for reading is counted as one use, so the Release below takes the
        // count from 1 to 0 and destroys it. The texts and lists stay in the record.
        ++m_useCount;
        heldHere = true;
    }
    char name[260] = {};
    g_registry->name(m_driver, name, sizeof name);
    name[sizeof name - 1] = 0;
    m_name = name;
    // A null device ends the list. Devices that fail to load are left out, so if the second of
    // three has no name, the third gets index 1 here.
    for (int32_t i = 0; void* displayDriver = g_registry->device(m_driver, i); ++i) {
        auto device = std::make_unique<DisplayDeviceInfo>();
        if (device->Load(*g_registry, displayDriver))
            m_devices.push_back(std::move(device));
    }
    if (heldHere)
        Release();
    m_loaded = true;
}

const char* DisplayInterfaceInfo::GetName()
{
    Load();
    return m_name.c_str();
}

int32_t DisplayInterfaceInfo::GetDeviceCount()
{
    Load();
    return static_cast<int32_t>(m_devices.size());
}

// A negative index is refused before Load, so it creates no driver. The device stays owned by this
// record.
const DisplayDeviceInfo* DisplayInterfaceInfo::GetDevice(int32_t index)
{
    if (index < 0)
        return nullptr;
    Load();
    return index < GetDeviceCount() ? m_devices[static_cast<size_t>(index)].get() : nullptr;
}

// Copies the name and drivers into the record, so they can be read after the render driver is
// destroyed. A device without a name is refused before its drivers are listed.
bool DisplayDeviceInfo::Load(const RenderApiRegistry& registry, void* displayDriver)
{
    const char* name = registry.deviceName(displayDriver);
    if (!name)
        return false;
    m_name = name;
    for (int32_t i = 0; void* device = registry.deviceDriver(displayDriver, i); ++i) {
        auto driver = std::make_unique<DisplayDriverInfo>();
        if (driver->Load(registry, device))
            m_drivers.push_back(std::move(driver));
    }
    return true;
}

const DisplayDriverInfo* DisplayDeviceInfo::GetDriver(int32_t index) const
{
    if (index < 0 || index >= GetDriverCount())
        return nullptr;
    return m_drivers[static_cast<size_t>(index)].get();
}

bool DisplayDriverInfo::Load(const RenderApiRegistry& registry, void* device)
{
    const char* name = registry.driverName(device);
    if (!name)
        return false;
    m_name = name;
    m_windowed = registry.driverWindowed(device);
    int32_t mode[3];
    // Each successful call fills the three numbers of one mode, and the first failure ends the
    // list.
    for (int32_t i = 0; registry.driverMode(device, i, mode); ++i)
        m_modes.push_back(DisplayScreenMode{mode[0], mode[1], mode[2]});
    return true;
}

// The result points into m_modes, so it must not be kept beyond this record or across a change to
// the list.
const DisplayScreenMode* DisplayDriverInfo::GetMode(int32_t index) const
{
    if (index < 0 || index >= GetModeCount())
        return nullptr;
    return &m_modes[static_cast<size_t>(index)];
}
