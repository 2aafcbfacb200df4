// A sound platform for the tests: DirectSound buffers are memory rings whose play cursor the
// test moves, the timer ticks when the test says, and every call that matters is recorded.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "media/SoundPlatform.h"

struct FakeSoundLog {
  std::mutex Mutex;
  std::vector<std::string> Calls;
  void Add(std::string call);
  bool Has(const std::string& call);
  void Clear();
};

class FakeListener final : public SoundListener {
public:
  explicit FakeListener(FakeSoundLog* log) : m_log(log) {}
  int32_t SetPosition(float x, float y, float z) override;
  int32_t GetPosition(SoundVector* position) override;
  int32_t SetVelocity(float x, float y, float z) override;
  int32_t SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ) override;
  int32_t SetRolloffFactor(float factor) override;
  int32_t GetRolloffFactor(float* factor) override;
  int32_t SetDopplerFactor(float factor) override;
  int32_t GetDopplerFactor(float* factor) override;
  int32_t SetDistanceFactor(float factor) override;
  int32_t GetDistanceFactor(float* factor) override;

  SoundVector Position;
  float Rolloff = 0, Doppler = 0, Distance = 1;

private:
  FakeSoundLog* m_log;
};

class FakeBuffer3D final : public Sound3DBuffer {
public:
  explicit FakeBuffer3D(FakeSoundLog* log) : m_log(log) {}
  int32_t SetPosition(float x, float y, float z) override;
  int32_t SetVelocity(float x, float y, float z) override;
  int32_t SetConeOrientation(float x, float y, float z) override;
  int32_t SetConeAngles(uint32_t inside, uint32_t outside) override;
  int32_t SetConeOutsideVolume(int32_t volume) override;
  int32_t SetMinDistance(float distance) override;
  int32_t SetMaxDistance(float distance) override;

private:
  FakeSoundLog* m_log;
};

class FakeSoundPlatform;

class FakeHardwareBuffer final : public SoundHardwareBuffer {
public:
  FakeHardwareBuffer(FakeSoundPlatform* platform, uint32_t flags, uint32_t bytes, const SoundWaveFormat* format);
  ~FakeHardwareBuffer() override;

  int32_t Stop() override;
  int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) override;
  int32_t SetCurrentPosition(uint32_t offset) override;
  int32_t Play(uint32_t flags) override;
  int32_t Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
               uint32_t* secondBytes, uint32_t flags) override;
  int32_t Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) override;
  int32_t GetStatus(uint32_t* status) override;
  int32_t Restore() override;
  int32_t SetVolume(int32_t volume) override;
  int32_t SetPan(int32_t pan) override;
  int32_t SetFrequency(uint32_t frequency) override;
  int32_t GetFormat(SoundWaveFormat* format) override;
  int32_t SetFormat(const SoundWaveFormat& format) override;
  std::unique_ptr<Sound3DBuffer> Query3DBuffer() override;
  std::unique_ptr<SoundListener> QueryListener() override;

  // Moves the play cursor forward by bytes, appending what it passes to Played; a static
  // buffer that is not looping stops at its end.
  void Advance(uint32_t bytes);
  // The cursor moved on without a record of what it passed.
  void MoveCursor(uint32_t offset);
  void Lose();

  std::recursive_mutex Mutex;
  uint32_t Flags;
  std::vector<uint8_t> Ring;
  SoundWaveFormat Format;
  uint32_t PlayCursor = 0;
  bool Playing = false;
  bool Looping = false;
  bool Lost = false;
  bool Locked = false;
  bool BadWrite = false; // an unlock of a region other than the one locked
  int32_t Volume = 0, Pan = 0;
  uint32_t Frequency = 0;
  std::vector<uint8_t> Played;
  FakeListener* Listener = nullptr; // owned by the interface handed out

private:
  FakeSoundPlatform* m_platform;
  uint8_t* m_lockedFirst = nullptr;
  uint32_t m_lockedFirstBytes = 0;
  uint8_t* m_lockedSecond = nullptr;
  uint32_t m_lockedSecondBytes = 0;
};

class FakeOutput final : public SoundOutput {
public:
  explicit FakeOutput(FakeSoundPlatform* platform);
  ~FakeOutput() override;
  int32_t SetCooperativeLevel(void* window, uint32_t level) override;
  int32_t CreateBuffer(uint32_t flags, uint32_t bytes, const SoundWaveFormat* format,
                       std::unique_ptr<SoundHardwareBuffer>* buffer) override;

private:
  FakeSoundPlatform* m_platform;
};

class FakeSoundPlatform final : public SoundPlatform {
public:
  int32_t CreateOutput(std::unique_ptr<SoundOutput>* output) override;
  bool BeginTimerPeriod(uint32_t milliseconds) override;
  void EndTimerPeriod(uint32_t milliseconds) override;
  uint32_t SetTimerEvent(uint32_t delay, uint32_t resolution, TimerCallback callback, void* context) override;
  void KillTimerEvent(uint32_t id) override;
  bool RegisterOwnerClass() override;
  void* CreateOwnerWindow() override;
  void DestroyOwnerWindow(void* window) override;

  // The timer's callback, as the timer's thread calls it; false when no timer runs.
  bool Tick();

  FakeSoundLog Log;
  bool FailOutput = false;
  bool FailTimer = false;
  bool FailSecondaryBuffers = false;
  std::set<uint32_t> RefusedPrimaryFlags;
  bool PrimaryHasListener = true;
  bool BuffersHave3D = true;
  SoundWaveFormat PrimaryFormat = MakePcmFormat(2, 22050, 8);
  int LiveOutputs = 0;
  int LiveBuffers = 0;
  int LiveWindows = 0;
  int WindowsMade = 0;
  std::vector<FakeHardwareBuffer*> Buffers; // live buffers, oldest first

private:
  std::mutex m_timerMutex;
  TimerCallback m_callback = nullptr;
  void* m_context = nullptr;
  uint32_t m_nextTimer = 1;
};
