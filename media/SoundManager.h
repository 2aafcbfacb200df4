// The process-wide sound manager and its output devices. The manager keeps the open devices
// and runs one periodic timer of 50 ms whose callback, on the timer's thread, refills every
// streamed buffer; a device owns the buffers that play on it. The interpreter holds one device
// of the default output, opened at every reset of the run.
//
// Two threads meet here. The script thread takes the sound lock and may then wait for the
// busy flag (LockTimer, StopTimer); the timer callback takes the busy flag by exchange and the
// sound lock only by trying, skipping the tick when either is taken, so it never waits.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/HandlePool.h"
#include "core/InterpretorServices.h"
#include "media/SoundFormat.h"

class InputStream;
class SoundBuffer;
class SoundDevice;
class SoundPlatform;

class SoundManager {
public:
  static constexpr uint32_t kTimerPeriod = 50;
  static constexpr uint32_t kTimerResolution = 10;

  explicit SoundManager(SoundPlatform* platform) : m_platform(platform) {}
  virtual ~SoundManager() = default;
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  virtual SoundDevice* CreateDevice(int use3D, void* ownerWindow) = 0;
  virtual void DestroyDevice(SoundDevice* device) = 0;
  // Stops every buffer of every open device.
  virtual void StopAll();
  // The PCM format in which a buffer plays a source of the given format.
  virtual void ChooseOutputFormat(const SoundWaveFormat& source, SoundWaveFormat* output) = 0;
  // Services every open device; the caller holds the sound lock.
  virtual void ServiceAll();

  int IsAnyBufferActive();
  // 1 when the timer runs afterwards.
  int StartTimer();
  void StopTimer();
  void LockTimer();
  void UnlockTimer();
  bool IsTimerRunning() const { return m_timerRunning != 0; }
  // One tick of the timer.
  void OnTimerTick();

  SoundPlatform* GetPlatform() const { return m_platform; }
  int GetDeviceCount() const { return m_deviceCount; }

protected:
  friend class SoundDevice;

  // Takes the busy flag, sleeping 100 ms while it is held.
  void AcquireBusyFlag();

  SoundPlatform* m_platform;
  HandlePool m_devices; // the open devices
  std::atomic<int32_t> m_busy{0};
  int m_timerRunning = 0;
  uint32_t m_timerId = 0;
  int m_deviceCount = 0; // devices constructed and not yet destroyed
};

class SoundDevice : public CSoundDeviceObject {
public:
  SoundDevice(SoundManager* manager, int use3D);
  ~SoundDevice() override;
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  // The interpreter's view: deleted (flags bit 0) at its end, opened with no window at every
  // reset of the run.
  void Delete(int flags) override;
  void Reset(int) override { Open(nullptr); }

  // 1 when the device is open.
  virtual int Open(void* ownerWindow);
  virtual void Close();
  virtual SoundBuffer* NewBuffer() = 0;
  virtual void SetOwnerWindow(void* window) { m_ownerWindow = window; }
  virtual void* GetOwnerWindow() { return m_ownerWindow; }
  virtual int SetListenerVelocity(float, float, float) { return 0; }
  virtual int SetListenerPosition(float, float, float) { return 0; }
  virtual int SetListenerOrientation(float, float, float, float, float, float) { return 0; }
  virtual int GetListenerPosition(float*, float*, float*) { return 0; }
  virtual int SetRolloffFactor(float) { return 0; }
  virtual float GetRolloffFactor() { return m_rolloffFactor; }
  virtual int SetDopplerFactor(float) { return 0; }
  virtual float GetDopplerFactor() { return m_dopplerFactor; }
  virtual int SetDistanceFactor(float) { return 0; }
  virtual float GetDistanceFactor() { return m_distanceFactor; }
  // Takes the buffer out of the list (under the sound lock, as the timer walks it); it is not
  // deleted.
  virtual void RemoveBuffer(SoundBuffer* buffer);

  // A new buffer playing the sound read from the stream, or null.
  SoundBuffer* CreateSound(InputStream* stream, int want3D);
  // force 1: every buffer stops and loses its DirectSound buffer, and the timer stops when
  // nothing plays; 0: the playing and paused buffers stop.
  void StopBuffers(int force);
  int HasActiveBuffer();
  void ServiceBuffers();
  void StopTimerIfIdle();

  SoundManager* GetManager() const { return m_manager; }
  bool IsOpen() const { return m_open != 0; }
  int Uses3D() const { return m_use3D; }
  uint32_t GetBufferCount() const { return m_buffers.GetUsedCount(); }

protected:
  SoundManager* m_manager;
  int m_open = 0;
  void* m_ownerWindow = nullptr;
  int m_use3D;
  float m_rolloffFactor = 0.0f;
  float m_distanceFactor = 1.0f;
  float m_dopplerFactor = 0.0f;
  HandlePool m_buffers;
};

// The singleton over this program's platform; never null.
SoundManager* GetSoundManager();
