// The DirectSound manager and device.
#include "media/SoundManagerDirectSound.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "media/SoundBuffer.h"
#include "media/SoundLock.h"

namespace {

// At or below the minimum gives the minimum; at or above the maximum, or not a number, the
// maximum.
float ClampFactor(float f, float minimum, float maximum) {
  // Each comparison with a NaN is false, so without the first test it would come back unchanged
  // and reach the listener. With limits 0 and 10, 25 gives 10 and -3 gives 0.
  if (std::isnan(f) || f >= maximum) return maximum;
  return f <= minimum ? minimum : f;
}

} // namespace

// --- Manager ---

SoundDevice* SoundManager_DirectSound::CreateDevice(int use3D, void* ownerWindow) {
  return new (std::nothrow) SoundDevice_DirectSound(this, use3D, ownerWindow);
}

void SoundManager_DirectSound::DestroyDevice(SoundDevice* device) { delete device; }

void SoundManager_DirectSound::StopAll() {
  SoundLockGuard lock;
  // The devices stay open and keep their counts. Only their DirectSound objects go, and they go in
  // order: the secondary buffers, the primary buffers, then the shared object that made them.
  // ReleaseDirectSoundObject takes the sound lock again, so the lock must be re-entrant.
  uint32_t cursor = m_devices.GetHead();
  while (auto* device = static_cast<SoundDevice_DirectSound*>(m_devices.Next(&cursor))) {
    device->StopBuffers(1);
    device->ReleasePrimary(); // the device keeps its listener
  }
  ReleaseDirectSoundObject();
}

void SoundManager_DirectSound::ChooseOutputFormat(const SoundWaveFormat& source, SoundWaveFormat* output) {
  *output = source;
}

// The first user makes an output only to learn whether one can be had, and drops it at once;
// CreatePrimaryBuffer makes the lasting one. A failure leaves the count alone, so the caller has
// nothing to release.
int SoundManager_DirectSound::AcquireDirectSound() {
  SoundLockGuard lock;
  if (m_userCount == 0) {
    std::unique_ptr<SoundOutput> probe;
    if (m_platform->CreateOutput(&probe) < 0 || !probe) return 0;
  }
  ++m_userCount;
  return 1;
}

// Undoes one AcquireDirectSound and clears the caller's own pointers. The shared object is left
// alone, because it is dropped by m_openCount or StopAll and not by this count.
void SoundManager_DirectSound::ReleaseDirectSound(std::unique_ptr<SoundHardwareBuffer>* primary, void** window,
                                                  std::unique_ptr<SoundListener>* listener) {
  SoundLockGuard lock;
  if (m_userCount > 0) --m_userCount;
  primary->reset();
  *window = nullptr;
  listener->reset();
}

void SoundManager_DirectSound::ReleaseDirectSoundObject() {
  SoundLockGuard lock;
  m_directSound.reset();
}

int SoundManager_DirectSound::EnsureDirectSound(std::unique_ptr<SoundHardwareBuffer>* primary, void** window,
                                                std::unique_ptr<SoundListener>* listener, int* use3D) {
  SoundLockGuard lock;
  // The shared object alone decides. The result can be 1 with a null listener, so callers test
  // that separately.
  if (!m_directSound) CreatePrimaryBuffer(primary, window, listener, use3D);
  return m_directSound ? 1 : 0;
}

// Only a missing output counts as a failure. With no primary buffer at all the result is still 0,
// and the device goes on without a listener.
int32_t SoundManager_DirectSound::CreatePrimaryBuffer(std::unique_ptr<SoundHardwareBuffer>* primary, void** window,
                                                      std::unique_ptr<SoundListener>* listener, int* use3D) {
  SoundLockGuard lock;
  primary->reset();
  // A listener kept through StopAll or a new window belongs to the old primary buffer.
  listener->reset();
  if (!m_directSound) {
    std::unique_ptr<SoundOutput> output;
    if (m_platform->CreateOutput(&output) >= 0 && output) {
      // The level is set before a buffer is made from the object. The window is that of the device
      // whose call creates the object; devices that find it already there do not change it.
      output->SetCooperativeLevel(*window, kCooperativePriority);
      m_directSound = std::move(output);
    }
  }
  if (!m_directSound) return kResultOutOfMemory;
  // Tries the richest set of capabilities first and gives up sticky focus, then 3D control. A
  // primary buffer made by the last try has no 3D control to offer a listener.
  for (uint32_t flags : {kBufferPrimary | kBufferCtrl3D | kBufferStickyFocus, kBufferPrimary | kBufferCtrl3D,
                         kBufferPrimary}) {
    if (m_directSound->CreateBuffer(flags, 0, nullptr, primary) >= 0 && *primary) break;
    primary->reset();
  }
  if (*primary && *use3D) {
    *listener = (*primary)->QueryListener();
    // The caller's own flag is cleared, so the device carries on in 2D instead of failing to open.
    if (!*listener) *use3D = 0;
  }
  return 0;
}

int SoundManager_DirectSound::RegisterOwnerClass() {
  SoundLockGuard lock;
  // The flag stays false after a failure, so the next device tries the registration again.
  if (!m_classRegistered) m_classRegistered = m_platform->RegisterOwnerClass();
  return m_classRegistered ? 1 : 0;
}

// --- Device ---

SoundDevice_DirectSound::SoundDevice_DirectSound(SoundManager_DirectSound* manager, int use3D, void* window)
    : SoundDevice(manager, use3D), m_dsManager(manager) {
  SoundLockGuard lock;
  // The class must be registered before CreateOwnerWindow can make a window of it.
  manager->RegisterOwnerClass();
  if (!manager->m_hiddenWindow) {
    // The first device settles the shared fallback window. m_windowOwned records whether the
    // window was made here, since a caller's window must not be destroyed by the last device.
    if (window) {
      manager->m_hiddenWindow = window;
      manager->m_windowOwned = false;
    } else {
      manager->m_hiddenWindow = manager->m_platform->CreateOwnerWindow();
      manager->m_windowOwned = true;
    }
  }
}

SoundDevice_DirectSound::~SoundDevice_DirectSound() {
  SoundLockGuard lock;
  // What was made from the DirectSound object goes before the object itself: sounds, listener,
  // primary buffer, and then the object if this was the last open device.
  if (m_open) {
    Close();
    m_listener.reset();
    m_primary.reset();
    if (m_dsManager->m_openCount > 0 && --m_dsManager->m_openCount == 0) m_dsManager->ReleaseDirectSoundObject();
    m_dsManager->ReleaseDirectSound(&m_primary, &m_window, &m_listener);
  }
  // The base class destructor runs after this body, so this device is still counted and 1 means it
  // is the last.
  if (m_dsManager->GetDeviceCount() == 1 && m_dsManager->m_windowOwned && m_dsManager->m_hiddenWindow) {
    m_dsManager->m_platform->DestroyOwnerWindow(m_dsManager->m_hiddenWindow);
    m_dsManager->m_hiddenWindow = nullptr;
  }
}

// An open device skips the whole setup, so the repeated opening at a reset reaches only the base
// class. The inner scope gives the sound lock back before that call.
int SoundDevice_DirectSound::Open(void* ownerWindow) {
  {
    SoundLockGuard lock;
    if (!m_open) {
      if (!m_dsManager->AcquireDirectSound()) return 0;
      m_window = ownerWindow ? ownerWindow : m_dsManager->m_hiddenWindow;
      if (m_dsManager->CreatePrimaryBuffer(&m_primary, &m_window, &m_listener, &m_use3D) != 0) {
        // Gives back the user count that AcquireDirectSound has just taken.
        m_dsManager->ReleaseDirectSound(&m_primary, &m_window, &m_listener);
        return 0;
      }
      ++m_dsManager->m_openCount;
      // A fresh listener has DirectSound's defaults, so the device's own factors are put in. They
      // start as 0, 1 and 0, which turns rolloff and Doppler off until a script sets them.
      if (m_use3D && m_listener) {
        m_listener->SetRolloffFactor(m_rolloff);
        m_listener->SetDistanceFactor(m_distance);
        m_listener->SetDopplerFactor(m_doppler);
      }
    }
  }
  return SoundDevice::Open(ownerWindow);
}

SoundBuffer* SoundDevice_DirectSound::NewBuffer() { return new (std::nothrow) SoundBuffer_DirectSound(this); }

void SoundDevice_DirectSound::SetOwnerWindow(void* window) {
  if (window == m_window) return;
  // The cooperative level belongs to the DirectSound object, so a new window needs a new object.
  // The sounds made from the old one must go first; nothing is rebuilt here, and the next
  // EnsureDirectSound uses the new m_window.
  StopBuffers(1);
  SoundLockGuard lock;
  m_primary.reset();
  m_dsManager->ReleaseDirectSoundObject();
  m_window = window ? window : m_dsManager->m_hiddenWindow;
}

int SoundDevice_DirectSound::EnsureDirectSound() {
  return m_dsManager->EnsureDirectSound(&m_primary, &m_window, &m_listener, &m_use3D);
}

SoundListener* SoundDevice_DirectSound::ReadyListener() {
  // The order matters: EnsureDirectSound may rebuild the primary buffer and clear m_use3D, so the
  // flag is read after it.
  if (!EnsureDirectSound() || !m_use3D) return nullptr;
  return m_listener.get();
}

int SoundDevice_DirectSound::SetListenerVelocity(float x, float y, float z) {
  SoundListener* listener = ReadyListener();
  // A missing listener and a negative result both give 0; other results count as success.
  return listener && listener->SetVelocity(x, y, z) >= 0 ? 1 : 0;
}

int SoundDevice_DirectSound::SetListenerPosition(float x, float y, float z) {
  SoundListener* listener = ReadyListener();
  return listener && listener->SetPosition(x, y, z) >= 0 ? 1 : 0;
}

int SoundDevice_DirectSound::SetListenerOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                                    float topZ) {
  // Vectors go unchanged, in the same frame as the positions: negating one component of the
  // top vector alone would mirror the sound field, a source on the right heard on the left.
  SoundListener* listener = ReadyListener();
  return listener && listener->SetOrientation(frontX, frontY, frontZ, topX, topY, topZ) >= 0 ? 1 : 0;
}

int SoundDevice_DirectSound::GetListenerPosition(float* x, float* y, float* z) {
  SoundListener* listener = ReadyListener();
  SoundVector position;
  // The three outputs are written only on success, so the caller's values survive a failure.
  if (!listener || listener->GetPosition(&position) < 0) return 0;
  *x = position.X;
  *y = position.Y;
  *z = position.Z;
  return 1;
}

int SoundDevice_DirectSound::SetRolloffFactor(float f) {
  if (!EnsureDirectSound() || !m_listener) return 0;
  // The clamped value is kept even if the listener then refuses it. Without a listener the call
  // has already returned and the old value stays.
  m_rolloff = ClampFactor(f, 0.0f, 10.0f);
  return m_listener->SetRolloffFactor(m_rolloff) >= 0 ? 1 : 0;
}

int SoundDevice_DirectSound::SetDopplerFactor(float f) {
  if (!EnsureDirectSound() || !m_listener) return 0;
  m_doppler = ClampFactor(f, 0.0f, 10.0f);
  return m_listener->SetDopplerFactor(m_doppler) >= 0 ? 1 : 0;
}

int SoundDevice_DirectSound::SetDistanceFactor(float f) {
  if (!EnsureDirectSound() || !m_listener) return 0;
  // The distance factor must stay above zero, so 0 or a negative value becomes FLT_MIN, the
  // smallest normal positive float.
  m_distance = ClampFactor(f, FLT_MIN, FLT_MAX);
  return m_listener->SetDistanceFactor(m_distance) >= 0 ? 1 : 0;
}

float SoundDevice_DirectSound::GetRolloffFactor() {
  // Unlike the two getters below, this one may bring DirectSound back, and it gives 0 when that
  // fails. Those two answer with the last known value.
  if (!EnsureDirectSound()) return 0.0f;
  if (m_listener) m_listener->GetRolloffFactor(&m_rolloff);
  return m_rolloff;
}

float SoundDevice_DirectSound::GetDopplerFactor() {
  if (m_listener) m_listener->GetDopplerFactor(&m_doppler);
  return m_doppler;
}

float SoundDevice_DirectSound::GetDistanceFactor() {
  if (m_listener) m_listener->GetDistanceFactor(&m_distance);
  return m_distance;
}

SoundManager* GetSoundManager() {
  // Built at the first call; the language makes that first construction happen once even if two
  // threads meet here.
  static SoundManager_DirectSound manager(GetDefaultSoundPlatform());
  return &manager;
}
