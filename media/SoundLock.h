// The process-wide sound lock: it guards the device and buffer lists and every DirectSound
// object of the sound library. Recursive, as the paths that hold it call one another.
#pragma once

#include <mutex>

std::recursive_mutex& GetSoundLock();

// Holds the sound lock for a scope.
class SoundLockGuard {
public:
  SoundLockGuard() : m_lock(GetSoundLock()) {}

private:
  std::lock_guard<std::recursive_mutex> m_lock;
};
