// Test aid: the display mode is shared by every program on the display, so tests that switch
// it take turns through one named mutex, held for the life of this object.
#pragma once

#include <windows.h>

class ExclusiveModeTurn {
public:
    ExclusiveModeTurn() : m_mutex(CreateMutexA(nullptr, FALSE, "DDSurfaceTestExclusiveMode"))
    {
        if (m_mutex) {
            const DWORD waited = WaitForSingleObject(m_mutex, 60000);
            m_owned = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        }
    }
    ~ExclusiveModeTurn()
    {
        if (m_owned) ReleaseMutex(m_mutex);
        if (m_mutex) CloseHandle(m_mutex);
    }
    ExclusiveModeTurn(const ExclusiveModeTurn&) = delete;
    ExclusiveModeTurn& operator=(const ExclusiveModeTurn&) = delete;

private:
    HANDLE m_mutex;
    bool m_owned = false;
};
