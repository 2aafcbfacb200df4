// A lock and a condition of the system's own (a slim reader-writer lock and a condition
// variable). The C++ runtime's of the Windows build ask the Wine server on every wait and every
// wake-up; these wait on the address, which Wine serves without the server. For code whose
// threads hand work to each other often.
#pragma once

#include <windows.h>

class SystemLock {
public:
    SystemLock() = default;
    SystemLock(const SystemLock&) = delete;
    SystemLock& operator=(const SystemLock&) = delete;

    // The names that std::lock_guard and std::unique_lock call.
    void lock() { AcquireSRWLockExclusive(&m_lock); }
    void unlock() { ReleaseSRWLockExclusive(&m_lock); }

private:
    friend class SystemCondition;
    SRWLOCK m_lock = SRWLOCK_INIT;
};

class SystemCondition {
public:
    SystemCondition() = default;
    SystemCondition(const SystemCondition&) = delete;
    SystemCondition& operator=(const SystemCondition&) = delete;

    // Waits, the lock held by the caller, until done() holds.
    template <typename Done>
    void Wait(SystemLock& held, Done done)
    {
        while (!done())
            SleepConditionVariableSRW(&m_condition, &held.m_lock, INFINITE, 0);
    }
    void NotifyAll() { WakeAllConditionVariable(&m_condition); }

private:
    CONDITION_VARIABLE m_condition = CONDITION_VARIABLE_INIT;
};
