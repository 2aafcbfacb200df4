// The sound manager's timer service and the device base.
#include "media/SoundManager.h"

#include <chrono>
#include <thread>

#include "media/SoundBuffer.h"
#include "media/SoundLock.h"
#include "media/SoundPlatform.h"

namespace {

// Drives the refilling of streamed sounds from a periodic timer, each tick walking the open
// devices and then their buffers. Two guards work together: the sound lock protects the lists, and
// a busy flag keeps ticks out while another thread changes playback. Devices own their buffers,
// and the timer runs from the first streamed Play until no sound is playing or paused.
void SoundTimerProc(void* context) { static_cast<SoundManager*>(context)->OnTimerTick(); }

} // namespace

// --- Manager ---

void SoundManager::StopAll() {
  SoundLockGuard lock;
  uint32_t cursor = m_devices.GetHead();
  while (auto* device = static_cast<SoundDevice*>(m_devices.Next(&cursor)))
    device->StopBuffers(1);
}

void SoundManager::ServiceAll() {
  uint32_t cursor = m_devices.GetHead();
  while (auto* device = static_cast<SoundDevice*>(m_devices.Next(&cursor)))
    device->ServiceBuffers();
}

int SoundManager::IsAnyBufferActive() {
  SoundLockGuard lock;
  uint32_t cursor = m_devices.GetHead();
  while (auto* device = static_cast<SoundDevice*>(m_devices.Next(&cursor)))
    if (device->HasActiveBuffer()) return 1;
  return 0;
}

int SoundManager::StartTimer() {
  SoundLockGuard lock;
  if (!m_timerRunning && m_platform->BeginTimerPeriod(kTimerPeriod)) {
    // StopTimer leaves the flag set, so it is cleared before the first tick can arrive; otherwise
    // every tick would return at once.
    m_busy.store(0);
    m_timerId = m_platform->SetTimerEvent(kTimerPeriod, kTimerResolution, SoundTimerProc, this);
    if (m_timerId)
      m_timerRunning = 1;
    else
      m_platform->EndTimerPeriod(kTimerPeriod);
  }
  return m_timerRunning;
}

// Not recursive: a thread that already holds the flag would wait here forever. It retries every
// 100 ms.
void SoundManager::AcquireBusyFlag() {
  while (m_busy.exchange(1) == 1) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void SoundManager::StopTimer() {
  SoundLockGuard lock;
  if (!m_timerRunning) return;
  // The busy flag stays set: StartTimer clears it when the timer next starts.
  AcquireBusyFlag();
  // With the flag held no tick is servicing buffers, and a late one returns at once.
  m_platform->KillTimerEvent(m_timerId);
  m_platform->EndTimerPeriod(kTimerPeriod);
  m_timerRunning = 0;
}

// Does nothing while the timer is stopped. Each call needs a matching UnlockTimer.
void SoundManager::LockTimer() {
  SoundLockGuard lock;
  if (m_timerRunning) AcquireBusyFlag();
}

void SoundManager::UnlockTimer() {
  SoundLockGuard lock;
  if (m_timerRunning) m_busy.store(0);
}

void SoundManager::OnTimerTick() {
  // A tick that finds the flag taken is dropped. Service measures progress from the play cursor,
  // so the next tick makes up for it.
  if (m_busy.exchange(1) == 1) return;
  std::recursive_mutex& soundLock = GetSoundLock();
  // Must not block: LockTimer holds the sound lock while waiting for the flag this tick owns, so
  // waiting here would deadlock.
  if (soundLock.try_lock()) {
    ServiceAll();
    soundLock.unlock();
  }
  m_busy.store(0);
}

// --- Device ---

SoundDevice::SoundDevice(SoundManager* manager, int use3D) : m_manager(manager), m_use3D(use3D) {
  SoundLockGuard lock;
  ++m_manager->m_deviceCount;
}

SoundDevice::~SoundDevice() {
  SoundLockGuard lock;
  --m_manager->m_deviceCount;
  if (m_open) SoundDevice::Close();
  // A device never opened still owns the buffers made on it.
  while (auto* buffer = static_cast<SoundBuffer*>(m_buffers.GetData(m_buffers.GetHead()))) buffer->Release();
}

void SoundDevice::Delete(int flags) {
  // Only bit 0 asks for destruction; without it the call does nothing.
  if (flags & 1) m_manager->DestroyDevice(this);
}

int SoundDevice::Open(void*) {
  SoundLockGuard lock;
  if (!m_open) {
    m_rolloffFactor = 0.0f;
    m_distanceFactor = 1.0f;
    m_dopplerFactor = 0.0f;
    m_open = 1;
    m_manager->m_devices.AddTail(this);
  }
  return m_open;
}

// The device leaves the manager's list before its buffers are deleted, so ticks no longer reach
// them. The release loop ends because each Release takes the head off the list.
void SoundDevice::Close() {
  if (!m_open) return;
  StopBuffers(1);
  m_manager->LockTimer();
  {
    SoundLockGuard lock;
    m_manager->m_devices.Remove(m_manager->m_devices.FindHandle(this));
  }
  m_manager->UnlockTimer();
  while (auto* buffer = static_cast<SoundBuffer*>(m_buffers.GetData(m_buffers.GetHead()))) buffer->Release();
  m_open = 0;
}

void SoundDevice::RemoveBuffer(SoundBuffer* buffer) {
  SoundLockGuard lock;
  // A buffer that is not listed is ignored.
  if (uint32_t handle = m_buffers.FindHandle(buffer)) m_buffers.Remove(handle);
}

// The buffer is listed only once it is fully created, so the timer cannot see a half-made one. A
// failure at any step gives null.
SoundBuffer* SoundDevice::CreateSound(InputStream* stream, int want3D) {
  SoundBuffer* buffer = NewBuffer();
  if (!buffer) return nullptr;
  if (buffer->Create(stream, want3D) != 0) {
    delete buffer;
    return nullptr;
  }
  m_manager->LockTimer();
  uint32_t handle;
  {
    SoundLockGuard lock;
    handle = m_buffers.AddTail(buffer);
  }
  m_manager->UnlockTimer();
  if (!handle) {
    delete buffer;
    return nullptr;
  }
  return buffer;
}

// With force, hardware buffers are released too; without it, only active sounds stop and keep
// theirs.
void SoundDevice::StopBuffers(int force) {
  uint32_t cursor = m_buffers.GetHead();
  while (auto* buffer = static_cast<SoundBuffer*>(m_buffers.Next(&cursor))) {
    if (force)
      buffer->Stop(1, 1);
    else if (buffer->IsPlaying() || buffer->IsPaused())
      buffer->Stop(0, 1);
  }
  // Covers a device with no buffers, where no Stop call has made the idle check.
  if (force) StopTimerIfIdle();
}

int SoundDevice::HasActiveBuffer() {
  SoundLockGuard lock;
  uint32_t cursor = m_buffers.GetHead();
  while (auto* buffer = static_cast<SoundBuffer*>(m_buffers.Next(&cursor)))
    if (buffer->IsPlaying() || buffer->IsPaused()) return 1;
  return 0;
}

void SoundDevice::ServiceBuffers() {
  SoundLockGuard lock;
  uint32_t cursor = m_buffers.GetHead();
  while (auto* buffer = static_cast<SoundBuffer*>(m_buffers.Next(&cursor))) buffer->Service();
}

// Call this without the timer lock, since StopTimer acquires the busy flag.
void SoundDevice::StopTimerIfIdle() {
  if (m_manager->IsTimerRunning() && !m_manager->IsAnyBufferActive()) m_manager->StopTimer();
}
