/*
 * Hands out ids by advancing a counter, asking held only after the first wrap.
 */
#include "ui/MenuCommandIds.h"

uint32_t MenuCommandIds::Take(const std::function<bool(uint32_t)>& held)
{
    uint32_t first = 0;
    for (uint32_t tries = 0; tries <= kLast - kFirst; ++tries) {
        if (m_last >= kLast) {
            m_last = kFirst - 1;
            m_wrapped = true;
        }
        ++m_last;
        if (!m_wrapped || !held(m_last))
            return m_last;
        if (!first)
            first = m_last;
    }
    // With all 56535 ids held, the next call goes on after this one.
    m_last = first;
    return first;
}

MenuCommandIds& MenuCommandIds::Process()
{
    static MenuCommandIds ids;
    return ids;
}
