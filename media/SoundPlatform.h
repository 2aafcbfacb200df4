// What the sound library needs of the platform: the DirectSound objects (the output, its
// buffers, their 3D interfaces and the listener), the multimedia timer and the hidden
// cooperative-level window. media/win32/ fills it in over DirectSound, the multimedia timer
// and USER; tests fake it. Results are COM results: negative is a failure. Destroying an
// object releases the interface behind it.
#pragma once

#include <cstdint>
#include <memory>

#include "media/SoundFormat.h"

// Buffer capabilities, status bits, play flags and the cooperative level, with DirectSound's
// values.
constexpr uint32_t kBufferPrimary = 0x1;
constexpr uint32_t kBufferStatic = 0x2;
constexpr uint32_t kBufferCtrl3D = 0x10;
constexpr uint32_t kBufferCtrlFrequency = 0x20;
constexpr uint32_t kBufferCtrlPan = 0x40;
constexpr uint32_t kBufferCtrlVolume = 0x80;
constexpr uint32_t kBufferStickyFocus = 0x4000;
constexpr uint32_t kBufferGlobalFocus = 0x8000;
constexpr uint32_t kBufferGetCurrentPosition2 = 0x10000;
constexpr uint32_t kStatusPlaying = 0x1;
constexpr uint32_t kStatusBufferLost = 0x2;
constexpr uint32_t kPlayLooping = 0x1;
constexpr uint32_t kCooperativePriority = 2;
constexpr int32_t kResultOutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t kResultFailed = static_cast<int32_t>(0x80004005u);

struct SoundVector {
  float X = 0, Y = 0, Z = 0;
};

// IDirectSound3DBuffer, every setter applied at once.
class Sound3DBuffer {
public:
  virtual ~Sound3DBuffer() = default;
  virtual int32_t SetPosition(float x, float y, float z) = 0;
  virtual int32_t SetVelocity(float x, float y, float z) = 0;
  virtual int32_t SetConeOrientation(float x, float y, float z) = 0;
  virtual int32_t SetConeAngles(uint32_t inside, uint32_t outside) = 0;
  virtual int32_t SetConeOutsideVolume(int32_t volume) = 0;
  virtual int32_t SetMinDistance(float distance) = 0;
  virtual int32_t SetMaxDistance(float distance) = 0;
};

// IDirectSound3DListener, every setter applied at once.
class SoundListener {
public:
  virtual ~SoundListener() = default;
  virtual int32_t SetPosition(float x, float y, float z) = 0;
  virtual int32_t GetPosition(SoundVector* position) = 0;
  virtual int32_t SetVelocity(float x, float y, float z) = 0;
  virtual int32_t SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                 float topZ) = 0;
  virtual int32_t SetRolloffFactor(float factor) = 0;
  virtual int32_t GetRolloffFactor(float* factor) = 0;
  virtual int32_t SetDopplerFactor(float factor) = 0;
  virtual int32_t GetDopplerFactor(float* factor) = 0;
  virtual int32_t SetDistanceFactor(float factor) = 0;
  virtual int32_t GetDistanceFactor(float* factor) = 0;
};

// IDirectSoundBuffer, primary or secondary.
class SoundHardwareBuffer {
public:
  virtual ~SoundHardwareBuffer() = default;
  virtual int32_t Stop() = 0;
  virtual int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
  virtual int32_t SetCurrentPosition(uint32_t offset) = 0;
  virtual int32_t Play(uint32_t flags) = 0;
  virtual int32_t Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                       uint32_t* secondBytes, uint32_t flags) = 0;
  virtual int32_t Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) = 0;
  virtual int32_t GetStatus(uint32_t* status) = 0;
  virtual int32_t Restore() = 0;
  virtual int32_t SetVolume(int32_t volume) = 0;
  virtual int32_t SetPan(int32_t pan) = 0;
  virtual int32_t SetFrequency(uint32_t frequency) = 0;
  virtual int32_t GetFormat(SoundWaveFormat* format) = 0;
  virtual int32_t SetFormat(const SoundWaveFormat& format) = 0;
  // The buffer's 3D interface; null when it has none.
  virtual std::unique_ptr<Sound3DBuffer> Query3DBuffer() = 0;
  // The primary buffer's listener; null when it has none.
  virtual std::unique_ptr<SoundListener> QueryListener() = 0;
};

// IDirectSound.
class SoundOutput {
public:
  virtual ~SoundOutput() = default;
  virtual int32_t SetCooperativeLevel(void* window, uint32_t level) = 0;
  // A buffer of flags and bytes in the format (null for a primary buffer).
  virtual int32_t CreateBuffer(uint32_t flags, uint32_t bytes, const SoundWaveFormat* format,
                               std::unique_ptr<SoundHardwareBuffer>* buffer) = 0;
};

class SoundPlatform {
public:
  using TimerCallback = void (*)(void* context);

  virtual ~SoundPlatform() = default;
  // DirectSoundCreate on the default device.
  virtual int32_t CreateOutput(std::unique_ptr<SoundOutput>* output) = 0;
  // The multimedia timer: period requests, and periodic events whose callback runs on the
  // timer's own thread (identifier 0 on failure).
  virtual bool BeginTimerPeriod(uint32_t milliseconds) = 0;
  virtual void EndTimerPeriod(uint32_t milliseconds) = 0;
  virtual uint32_t SetTimerEvent(uint32_t delay, uint32_t resolution, TimerCallback callback, void* context) = 0;
  virtual void KillTimerEvent(uint32_t id) = 0;
  // The window class of the hidden cooperative-level window, and the window itself.
  virtual bool RegisterOwnerClass() = 0;
  virtual void* CreateOwnerWindow() = 0;
  virtual void DestroyOwnerWindow(void* window) = 0;
};

// The platform of this program: DirectSound on Windows; elsewhere one without any output.
SoundPlatform* GetDefaultSoundPlatform();
