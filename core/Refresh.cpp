// Refresh list and message hook registration.
#include "core/Refresh.h"

#include "core/Interpretor.h"

CIRefresh::CIRefresh(CInterpretor* interpretor, bool atHead) : m_refreshInterpretor(interpretor)
{
    interpretor->AddRefresh(this, atHead);
    m_registered = true;
}

CIRefresh::~CIRefresh() { Unregister(); }

int CIRefresh::Invalidate()
{
    m_needsRefresh = true;
    m_refreshInterpretor->ScheduleRefresh();
    return 1;
}

void CIRefresh::Unregister()
{
    if (m_registered)
        m_refreshInterpretor->RemoveRefresh(this);
    m_registered = false;
}

// The hook array holds 8 hooks; a ninth is not entered. A hook that is destroyed leaves it.
CIBaseMessages::CIBaseMessages(CInterpretor* interpretor) : m_hookInterpretor(interpretor)
{
    interpretor->AddMessageHook(this);
}

CIBaseMessages::~CIBaseMessages() { m_hookInterpretor->RemoveMessageHook(this); }

CMovementTick::~CMovementTick() { StopTicking(); }

void CMovementTick::StopTicking()
{
    // A reset empties the list without destroying controllers: leave only our own entry.
    if (m_tickHandle && m_tickInterpretor->GetMovement(m_tickHandle) == this)
        m_tickInterpretor->RemoveMovement(m_tickHandle);
    m_tickHandle = 0;
}

void CMovementTick::StartTicking()
{
    if (!m_tickHandle)
        m_tickHandle = m_tickInterpretor->AddMovement(this);
}
