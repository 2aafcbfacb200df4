#include "core/DisplayInterface.h"

namespace {

const RenderApiRegistry* g_registry = nullptr;

} // namespace

void SetRenderApiRegistry(const RenderApiRegistry* registry) { g_registry = registry; }

const RenderApiRegistry* GetRenderApiRegistry() { return g_registry; }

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

bool DisplayInterfaceInfo::IsAvailable() const
{
    if (!m_bound)
        return true;
    return g_registry && g_registry->isAvailable(m_interfaceNumber);
}

bool DisplayInterfaceInfo::IsAcquired() const { return !m_bound || m_useCount != 0; }

LAPICLBK* DisplayInterfaceInfo::Acquire(bool)
{
    if (m_interfaceNumber == -1)
        return nullptr;
    if (!m_bound)
        return m_driver;
    if (!m_driver && IsAvailable())
        m_driver = g_registry->create(m_interfaceNumber);
    if (!m_driver)
        return nullptr;
    ++m_useCount;
    return m_driver;
}

void DisplayInterfaceInfo::Release()
{
    if (!m_bound || m_useCount == 0)
        return;
    if (--m_useCount == 0) {
        if (m_driver && g_registry)
            g_registry->destroy(m_driver);
        m_driver = nullptr;
    }
}
