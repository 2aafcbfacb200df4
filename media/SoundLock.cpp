// The process-wide sound lock.
#include "media/SoundLock.h"

std::recursive_mutex& GetSoundLock() {
  static std::recursive_mutex lock;
  return lock;
}
