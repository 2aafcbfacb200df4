// The interpreter's display state: the 3D display interface the program uses with its device
// and driver, the colour depths of surfaces and images, and the batch of polygon updates that
// the Display class opens around a series of polygon changes.
#include "core/Interpretor.h"

#include "core/AppContainer.h"
#include "core/ContainerFormat.h"
#include "core/ImageBank.h"
#include "core/Memory.h"
#include "core/Refresh.h"

#include <cstring>

namespace {

// The batch array grows and shrinks in steps of this many records, so its capacity is a multiple
// of 16.
constexpr uint32_t PolygonBlock = 16;

// Without a registry no interface counts as available, which sends GetDisplayInterface to the
// software one.
bool ApiAvailable(int32_t index)
{
    const RenderApiRegistry* registry = GetRenderApiRegistry();
    return registry && registry->isAvailable(index);
}

} // namespace

void CInterpretor::BindDisplayInterfaces()
{
    for (int i = 0; i < DisplayInterfaceCount; ++i)
        m_displayInterfaces[i].Bind(true, i);
}

// A negative index means that nothing is chosen yet. The choice is kept, but nothing is acquired
// here: that is left to SelectDisplayInterface.
int32_t CInterpretor::GetDisplayInterface()
{
    if (m_displayInterface < 0) {
        if (ApiAvailable(DISPLAY_Direct3D))
            m_displayInterface = DISPLAY_Direct3D;
        else if (ApiAvailable(DISPLAY_OpenGL))
            m_displayInterface = DISPLAY_OpenGL;
        else
            m_displayInterface = DISPLAY_Software;
    }
    return m_displayInterface;
}

// The fields are written only once Acquire has given an object, so a failed try leaves the
// previous device and driver readable for the fallback in SelectDisplayInterface.
bool CInterpretor::TryDisplayInterface(int32_t index, int32_t device, int32_t driver)
{
    LAPICLBK* object = m_displayInterfaces[index].Acquire(false);
    if (!object)
        return false;
    m_displayInterface = index;
    m_displayDevice = device;
    m_displayDriver = driver;
    m_renderDriver = object;
    return true;
}

void CInterpretor::SelectDisplayInterface(int32_t index, int32_t device, int32_t driver)
{
    if (index < 0 || index >= DisplayInterfaceCount)
        RaiseError(108);
    const int32_t old = GetDisplayInterface();
    // This check comes before any release, so error 116 leaves the current interface in use.
    for (CIRefresh* object : m_refreshList) {
        if (object->IsSurface() && object->ShowsView3D())
            RaiseError(116);
    }
    // The same interface only takes the new indices. The test of m_renderDriver lets the first
    // call from GetRenderAPIDriver, which passes the current index, go on to acquire it.
    if (index == old && m_renderDriver) {
        m_displayDevice = device;
        m_displayDriver = driver;
        return;
    }
    // The software interface is passed over because m_softwareDriver may still hold the object
    // acquired from it, and nothing here clears that pointer.
    for (int i = 0; i < DisplayInterfaceCount; ++i) {
        if (i != DISPLAY_Software && m_displayInterfaces[i].IsAcquired())
            m_displayInterfaces[i].Release();
    }
    m_displayInterface = -1;
    m_renderDriver = nullptr;
    if (TryDisplayInterface(index, device, driver))
        return;
    // When the requested interface fails, the old one is tried with its own device and driver,
    // then Direct3D and OpenGL with -1 for both, each only if not tried already. Going from
    // Direct3D to a failing OpenGL thus retries Direct3D once and then ends at software.
    const int32_t oldDevice = m_displayDevice;
    const int32_t oldDriver = m_displayDriver;
    if (index != old && TryDisplayInterface(old, oldDevice, oldDriver))
        return;
    if (index != DISPLAY_Direct3D && old != DISPLAY_Direct3D &&
        TryDisplayInterface(DISPLAY_Direct3D, -1, -1))
        return;
    if (index != DISPLAY_OpenGL && old != DISPLAY_OpenGL &&
        TryDisplayInterface(DISPLAY_OpenGL, -1, -1))
        return;
    // This last resort sets the index only: m_renderDriver stays null, so the next
    // GetRenderAPIDriver call tries to acquire again.
    m_displayInterface = DISPLAY_Software;
    m_displayDevice = -1;
    m_displayDriver = -1;
}

// The result can still be null when no interface could be acquired.
LAPICLBK* CInterpretor::GetRenderAPIDriver()
{
    if (!m_renderDriver)
        SelectDisplayInterface(GetDisplayInterface(), -1, -1);
    return m_renderDriver;
}

// This object is kept apart from m_renderDriver, so asking for it does not change the selected
// interface.
LAPICLBK* CInterpretor::GetSoftwareRenderAPIDriver()
{
    if (!m_softwareDriver)
        m_softwareDriver = m_displayInterfaces[DISPLAY_Software].Acquire(false);
    return m_softwareDriver;
}

int32_t CInterpretor::GetDisplayDeviceIndex() const
{
    return m_displayDevice < 0 ? 0 : m_displayDevice;
}

// Unlike GetDisplayDriverIndex, this acquires nothing: it answers null until a driver is held and
// a device was chosen explicitly.
void* CInterpretor::GetDisplayDeviceInfo()
{
    const RenderApiRegistry* registry = GetRenderApiRegistry();
    if (m_displayDevice < 0 || !registry || !m_renderDriver)
        return nullptr;
    return registry->device(m_renderDriver, m_displayDevice);
}

void* CInterpretor::GetDisplayDriverInfo()
{
    const RenderApiRegistry* registry = GetRenderApiRegistry();
    void* device = GetDisplayDeviceInfo();
    // A device that is not null implies a registry, so the registry needs no test of its own.
    if (!device || m_displayDriver < 0)
        return nullptr;
    return registry->deviceDriver(device, m_displayDriver);
}

int32_t CInterpretor::GetDisplayDriverIndex()
{
    if (m_displayDriver >= 0)
        return m_displayDriver;
    const RenderApiRegistry* registry = GetRenderApiRegistry();
    // GetRenderAPIDriver is called for its effect too: it fills m_renderDriver, which the device
    // look-up below reads.
    if (!registry || !GetRenderAPIDriver())
        return 0;
    void* device = registry->device(m_renderDriver, GetDisplayDeviceIndex());
    if (!device)
        return 0;
    const int32_t position = registry->currentDriverPosition(device);
    return position < 0 ? 0 : position;
}

// Without reload, only the depth is recorded and the banks keep theirs.
void CInterpretor::SetImageDepth(int depth, bool reload)
{
    if (depth == m_imageDepth)
        return;
    m_imageDepth = depth;
    if (!reload || !m_container)
        return;
    for (const auto& section : m_container->GetSections()) {
        // The cast gives null for a section that has no picture bank, and such a section is
        // skipped.
        auto* bank = dynamic_cast<CImageBank*>(section->FindBank(ContainerFormat::kBankPictures));
        if (!bank)
            continue;
        for (uint32_t i = 0; i < bank->GetCount(); ++i)
            bank->UnloadElement(i);
        bank->SetDepth(static_cast<uint32_t>(depth));
    }
}

// Loaded elements and m_imageDepth are left alone, so a later SetImageDepth still compares with
// the depth recorded before.
void CInterpretor::SetImageBankDepths(int depth)
{
    if (!m_container)
        return;
    for (const auto& section : m_container->GetSections()) {
        if (auto* bank = dynamic_cast<CImageBank*>(section->FindBank(ContainerFormat::kBankPictures)))
            bank->SetDepth(static_cast<uint32_t>(depth));
    }
}

bool CInterpretor::IsVerticalBlankWaitDue() const
{
    return m_inRefresh && m_verticalSync && m_verticalBlankDue;
}

// ---- polygon-update batch -----------------------------------------------------------------

void CInterpretor::ChangePolygonBatch(bool open)
{
    if (open) {
        ++m_polygonLevel;
        return;
    }
    // Batches nest: after two opens, one close leaves level 1 and the records stay. A close
    // without an open keeps the level at 0.
    if (m_polygonLevel > 0)
        --m_polygonLevel;
    // Closing the outermost batch discards the records without applying them, so whatever they ask
    // for has to be done before this.
    if (m_polygonLevel == 0) {
        FreeMem(&m_polygonUpdates);
        m_polygonCount = 0;
        m_polygonCapacity = 0;
    }
}

// Outside a batch the object is updated at once, bounds before rebuild. Inside one the request is
// only recorded; -1 means that the array could not grow.
int CInterpretor::QueuePolygonUpdate(CPolygonUpdateTarget* object, bool bounds, bool rebuild)
{
    if (m_polygonLevel == 0) {
        if (bounds)
            object->UpdateBounds();
        if (rebuild)
            object->Rebuild(1);
        object->UpdateFromEngine();
        return 0;
    }
    // An object has one record at most, and its flags add up: a bounds request followed by a
    // rebuild request leaves both set.
    for (uint32_t i = 0; i < m_polygonCount; ++i) {
        PolygonUpdate& record = m_polygonUpdates[i];
        if (record.object == object) {
            record.bounds = record.bounds || bounds;
            record.rebuild = record.rebuild || rebuild;
            return 0;
        }
    }
    if (m_polygonCount == m_polygonCapacity) {
        // The local pointer keeps the old array and its capacity valid if the reallocation fails.
        PolygonUpdate* grown = m_polygonUpdates;
        if (!ReallocMem((m_polygonCapacity + PolygonBlock) * sizeof(PolygonUpdate), &grown))
            return -1;
        m_polygonUpdates = grown;
        m_polygonCapacity += PolygonBlock;
    }
    m_polygonUpdates[m_polygonCount++] = PolygonUpdate{object, bounds, rebuild};
    return 0;
}

void CInterpretor::DropPolygonUpdates(CPolygonUpdateTarget* object)
{
    for (uint32_t i = 0; i < m_polygonCount; ++i) {
        if (m_polygonUpdates[i].object == object) {
            RemovePolygonUpdateAt(i);
            return;
        }
    }
}

void CInterpretor::RemovePolygonUpdateAt(uint32_t index)
{
    if (index >= m_polygonCount)
        return;
    // The ranges overlap, hence memmove; the remaining records keep their order, and removing the
    // last one moves nothing.
    std::memmove(&m_polygonUpdates[index], &m_polygonUpdates[index + 1],
                 (m_polygonCount - index - 1) * sizeof(PolygonUpdate));
    --m_polygonCount;
    // The extra record of slack avoids reallocating back and forth at a block's edge: with
    // capacity 32, a count of 16 keeps the array and 15 shrinks it to 16. If shrinking fails, the
    // larger array simply stays.
    if (m_polygonCapacity - m_polygonCount >= PolygonBlock + 1) {
        PolygonUpdate* shrunk = m_polygonUpdates;
        if (ReallocMem((m_polygonCapacity - PolygonBlock) * sizeof(PolygonUpdate), &shrunk)) {
            m_polygonUpdates = shrunk;
            m_polygonCapacity -= PolygonBlock;
        }
    }
}
