// Sound buffers: one playable sound on a device, read from a sound source into a DirectSound
// secondary buffer and played with its volume, pan, frequency, loop settings and, on a 3D
// device, its 3D position and cone. A short sound that does not loop a counted number of times
// lives whole in a static buffer; every other one streams through a ring of 1.2 s that the
// manager's timer refills (Refill and Service).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "media/SoundPlatform.h"
#include "media/SoundSource.h"

class InputStream;
class SoundDevice;
class SoundDevice_DirectSound;

// Volume 0..1000 and pan -1000..1000 in hundredths of decibels, truncated toward zero.
int32_t ToDirectSoundVolume(int32_t volume);
int32_t ToDirectSoundPan(int32_t pan);

class SoundBuffer {
public:
  explicit SoundBuffer(SoundDevice* device) : m_device(device) {}
  // Closes and deletes the source.
  virtual ~SoundBuffer() = default;
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  // 1 on success, 0 on failure, unless said otherwise.
  virtual int Play() = 0;
  virtual int Pause() = 0;
  virtual int Resume() = 0;
  // release: the DirectSound buffer goes too; lockAndIdle: under the timer lock, and the timer
  // stops when nothing plays any more.
  virtual void Stop(int release, int lockAndIdle) = 0;
  virtual int IsPlaying() = 0;
  virtual int SetVolume(int32_t volume) = 0;
  virtual int SetPan(int32_t pan) = 0;
  virtual int SetFrequency(int32_t frequency) = 0;
  virtual void SetBytePosition(uint32_t bytes) = 0;
  // The 3D setters answer whether a 3D buffer was asked for.
  virtual int SetVelocity(float, float, float) { return m_want3D; }
  virtual int SetPosition(float, float, float) { return m_want3D; }
  virtual int SetConeOrientation(float, float, float) { return m_want3D; }
  virtual int SetConeAngles(uint32_t, uint32_t) { return m_want3D; }
  virtual int SetConeOutsideVolume(int32_t) { return m_want3D; }
  virtual int SetMinMaxDistance(float, float) { return m_want3D; }
  virtual int GetMinMaxDistance(float*, float*) { return 0; }
  // 0 on success, 2 on failure.
  virtual int Create(InputStream* stream, int want3D);
  virtual int SetFormat(const SoundWaveFormat& format, uint32_t length);
  virtual int Refill() = 0;
  virtual void Service() = 0;
  virtual uint32_t GetBytePosition() = 0;

  // Takes the buffer off its device and deletes it.
  void Release();
  void SetPositionMs(int32_t ms);
  int32_t GetPositionMs();
  int32_t GetDurationMs();
  int IsPaused() const { return m_paused; }
  int IsCompleted();
  void SetLoop(int flag, int32_t count);
  int IsLooping() const;
  int32_t GetLoopCount() const;
  uint32_t GetFrequency() const;
  int32_t GetVolume() const { return m_volume; }
  int32_t GetPan() const { return m_pan; }
  int IsStatic() const { return m_static; }
  uint32_t GetBufferSize() const { return m_bufferSize; }
  int Wants3D() const { return m_want3D; }
  SoundSourceRef& GetSource() { return m_source; }
  SoundDevice* GetDevice() const { return m_device; }

protected:
  SoundDevice* m_device;
  SoundSourceRef m_source;
  std::atomic<uint32_t> m_position{0}; // advanced by the timer for a streamed buffer
  uint32_t m_startPosition = 0;
  int32_t m_volume = 1000;
  int32_t m_pan = 0;
  int32_t m_frequency = 0;
  uint8_t m_loopFlag = 0;
  int32_t m_loopCount = 0;
  uint8_t m_currentLoopFlag = 0;
  int32_t m_currentLoopCount = 0; // passes left; 0 endless
  // Read by the timer's thread.
  std::atomic<int32_t> m_playing{0};
  std::atomic<int32_t> m_paused{0};
  std::atomic<int32_t> m_completed{0};
  std::atomic<int32_t> m_static{0};
  uint32_t m_bufferSize = 0;
  int m_want3D = 0;
};

// The DirectSound buffer with its optional 3D interface.
struct DirectSoundBufferPair {
  std::unique_ptr<SoundHardwareBuffer> Buffer;
  std::unique_ptr<Sound3DBuffer> Buffer3D;

  bool Exists() const { return Buffer || Buffer3D; }
  void Release() {
    Buffer3D.reset();
    Buffer.reset();
  }
};

class SoundBuffer_DirectSound final : public SoundBuffer {
public:
  explicit SoundBuffer_DirectSound(SoundDevice_DirectSound* device);
  ~SoundBuffer_DirectSound() override;

  int Play() override;
  int Pause() override;
  int Resume() override;
  void Stop(int release, int lockAndIdle) override;
  int IsPlaying() override;
  int SetVolume(int32_t volume) override;
  int SetPan(int32_t pan) override;
  int SetFrequency(int32_t frequency) override;
  void SetBytePosition(uint32_t bytes) override;
  int SetVelocity(float x, float y, float z) override;
  int SetPosition(float x, float y, float z) override;
  int SetConeOrientation(float x, float y, float z) override;
  int SetConeAngles(uint32_t inside, uint32_t outside) override;
  int SetConeOutsideVolume(int32_t volume) override;
  int SetMinMaxDistance(float minimum, float maximum) override;
  int GetMinMaxDistance(float* minimum, float* maximum) override;
  int SetFormat(const SoundWaveFormat& format, uint32_t length) override;
  int Refill() override;
  void Service() override;
  uint32_t GetBytePosition() override;

  SoundHardwareBuffer* GetHardwareBuffer() const { return m_pair.Buffer.get(); }
  Sound3DBuffer* GetHardware3DBuffer() const { return m_pair.Buffer3D.get(); }
  uint32_t GetWriteCursor() const { return m_writeCursor; }
  uint32_t GetSilenceCountdown() const { return m_silenceCountdown; }
  int IsEndOfData() const { return m_endOfData; }

private:
  // Fills a region of the ring at the write side: source data, passes of a looping sound,
  // then silence once the data has ended. Answers the bytes of data written.
  uint32_t FillRegion(uint8_t* out, uint32_t bytes);
  void FillSilence(uint8_t* out, uint32_t bytes) const;
  int CreateHardwareBuffer();
  void WidenPrimaryFormat();
  void ApplySettings(bool made3D);
  bool DirectSoundReady();

  SoundDevice_DirectSound* m_dsDevice;
  std::atomic<uint32_t> m_writeCursor{0};
  uint32_t m_silenceCountdown = 0;
  int m_endOfData = 0;
  DirectSoundBufferPair m_pair;
  float m_minDistance = 1.0f;
  float m_maxDistance = 1.0e9f;
  int32_t m_coneOutsideVolume = 0;
  float m_coneInside = 360.0f;
  float m_coneOutside = 360.0f;
  SoundVector m_position3D;
  SoundVector m_coneOrientation;
  SoundVector m_velocity;
};
