// The DirectSound manager and device. Every device shares the manager's one DirectSound
// object, which is made lazily and may be thrown away at any time by StopAll; each device has
// its own primary buffer, cooperative-level window and, when it listens in 3D, its listener.
// A hidden window serves as cooperative-level window for devices made without one.
#pragma once

#include <memory>

#include "media/SoundManager.h"
#include "media/SoundPlatform.h"

class SoundManager_DirectSound final : public SoundManager {
public:
  explicit SoundManager_DirectSound(SoundPlatform* platform) : SoundManager(platform) {}
  ~SoundManager_DirectSound() override = default;

  SoundDevice* CreateDevice(int use3D, void* ownerWindow) override;
  void DestroyDevice(SoundDevice* device) override;
  // Stops everything and releases DirectSound until the next operation needs it.
  void StopAll() override;
  void ChooseOutputFormat(const SoundWaveFormat& source, SoundWaveFormat* output) override;

  int AcquireDirectSound();
  void ReleaseDirectSound(std::unique_ptr<SoundHardwareBuffer>* primary, void** window,
                          std::unique_ptr<SoundListener>* listener);
  void ReleaseDirectSoundObject();
  int EnsureDirectSound(std::unique_ptr<SoundHardwareBuffer>* primary, void** window,
                        std::unique_ptr<SoundListener>* listener, int* use3D);
  int32_t CreatePrimaryBuffer(std::unique_ptr<SoundHardwareBuffer>* primary, void** window,
                              std::unique_ptr<SoundListener>* listener, int* use3D);
  int RegisterOwnerClass();

  SoundOutput* GetOutput() const { return m_directSound.get(); }
  void* GetHiddenWindow() const { return m_hiddenWindow; }

private:
  friend class SoundDevice_DirectSound;

  int m_userCount = 0;
  int m_openCount = 0;
  std::unique_ptr<SoundOutput> m_directSound;
  bool m_classRegistered = false;
  void* m_hiddenWindow = nullptr;
  bool m_windowOwned = true;
};

class SoundDevice_DirectSound final : public SoundDevice {
public:
  SoundDevice_DirectSound(SoundManager_DirectSound* manager, int use3D, void* window);
  ~SoundDevice_DirectSound() override;

  int Open(void* ownerWindow) override;
  SoundBuffer* NewBuffer() override;
  void SetOwnerWindow(void* window) override;
  void* GetOwnerWindow() override { return m_window; }
  int SetListenerVelocity(float x, float y, float z) override;
  int SetListenerPosition(float x, float y, float z) override;
  int SetListenerOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ) override;
  int GetListenerPosition(float* x, float* y, float* z) override;
  int SetRolloffFactor(float f) override;
  float GetRolloffFactor() override;
  int SetDopplerFactor(float f) override;
  float GetDopplerFactor() override;
  int SetDistanceFactor(float f) override;
  float GetDistanceFactor() override;

  // 1 when the manager holds DirectSound afterwards.
  int EnsureDirectSound();
  SoundManager_DirectSound* GetDirectSoundManager() const { return m_dsManager; }
  SoundHardwareBuffer* GetPrimary() const { return m_primary.get(); }
  void ReleasePrimary() { m_primary.reset(); }
  SoundListener* GetListener() const { return m_listener.get(); }

private:
  // The listener when DirectSound is there and the device listens in 3D, else null.
  SoundListener* ReadyListener();

  SoundManager_DirectSound* m_dsManager;
  std::unique_ptr<SoundHardwareBuffer> m_primary;
  void* m_window = nullptr;
  std::unique_ptr<SoundListener> m_listener;
  float m_rolloff = 0.0f;
  float m_distance = 1.0f;
  float m_doppler = 0.0f;
};
