// The sound manager's timer protocol, devices and the DirectSound device and listener, over
// the fake platform.
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <thread>

#include "core/MemoryInputStream.h"
#include "media/SoundLock.h"
#include "tests/media/SoundFixture.h"

namespace {

// 3 s of 8 kHz 16-bit mono: streamed (the ring holds 1.2 s, 19200 bytes).
std::vector<uint8_t> LongWave() { return MakeWave(1, 8000, 16, 24000); }

} // namespace

// A tick under LockTimer is dropped, but the played bytes are not lost: the first tick after
// UnlockTimer moves the write cursor by the whole backlog of 800.
TEST(SoundManager, TickDuringTimerLockIsSkippedAndTheNextServices) {
  SoundFixture f;
  auto* buffer = f.Make(LongWave());
  ASSERT_TRUE(buffer && buffer->Play());
  ASSERT_TRUE(f.Manager.IsTimerRunning());
  SoundFixture::Hardware(buffer)->Advance(800);
  f.Manager.LockTimer();
  f.Platform.Tick();
  EXPECT_EQ(buffer->GetWriteCursor(), 0u);
  f.Manager.UnlockTimer();
  f.Platform.Tick();
  EXPECT_EQ(buffer->GetWriteCursor(), 800u);
}

TEST(SoundManager, TickWhileAnotherThreadHoldsTheSoundLockIsSkipped) {
  SoundFixture f;
  auto* buffer = f.Make(LongWave());
  ASSERT_TRUE(buffer->Play());
  SoundFixture::Hardware(buffer)->Advance(800);
  std::atomic<bool> held{false}, done{false};
  std::thread holder([&] {
    // The guard lives until this lambda returns, so the lock stays held until done is set.
    SoundLockGuard lock;
    held = true;
    while (!done) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  // Tick has to return without waiting for the lock: done is set only after it, so a tick that
  // waited would hang the test.
  f.Platform.Tick();
  EXPECT_EQ(buffer->GetWriteCursor(), 0u);
  done = true;
  holder.join();
  f.Platform.Tick();
  EXPECT_EQ(buffer->GetWriteCursor(), 800u);
}

// The timer runs as long as at least one streamed buffer plays. Stopping a leaves it to b,
// stopping b kills it, and a later Play on a starts it again.
TEST(SoundManager, LastStreamedStopStopsTheTimerAndPlayRestartsIt) {
  SoundFixture f;
  auto* a = f.Make(LongWave());
  auto* b = f.Make(LongWave());
  ASSERT_TRUE(a->Play() && b->Play());
  a->Stop(0, 1);
  EXPECT_TRUE(f.Manager.IsTimerRunning()) << "b still plays";
  b->Stop(0, 1);
  EXPECT_FALSE(f.Manager.IsTimerRunning());
  EXPECT_TRUE(f.Platform.Log.Has("timer killed"));
  EXPECT_TRUE(a->Play());
  EXPECT_TRUE(f.Manager.IsTimerRunning());
  // A static buffer never starts it.
  a->Stop(1, 1);
  // 800 frames at 8 kHz last 0.1 s, short enough to be static. Both streamed buffers are stopped
  // by now, so a running timer could only come from this one.
  auto* shortOne = f.Make(MakeWave(1, 8000, 16, 800));
  ASSERT_TRUE(shortOne->IsStatic());
  EXPECT_TRUE(shortOne->Play());
  EXPECT_FALSE(f.Manager.IsTimerRunning());
}

// A sound that fails to load must not stay in the device's list. After one good file, one of
// unknown data and one of no bytes, the count is still 1.
TEST(SoundManager, UnrecognisedDataGivesNoBufferAndLeavesTheList) {
  SoundFixture f;
  f.Make(LongWave());
  EXPECT_EQ(f.Make({'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'}), nullptr);
  EXPECT_EQ(f.Make({}), nullptr);
  EXPECT_EQ(f.Device->GetBufferCount(), 1u);
}

TEST(SoundManager, CloseReleasesEveryBuffer) {
  SoundFixture f;
  auto* a = f.Make(LongWave());
  auto* b = f.Make(MakeWave(1, 8000, 16, 800));
  ASSERT_TRUE(a->Play() && b->Play());
  EXPECT_EQ(f.Platform.LiveBuffers, 3); // the primary and two
  // Close stops and releases the sounds itself, so a and b are not used after it. The live count
  // drops from three to one, while StopAll in a later test brings it to zero.
  f.Device->Close();
  EXPECT_EQ(f.Device->GetBufferCount(), 0u);
  EXPECT_EQ(f.Platform.LiveBuffers, 1);
  EXPECT_FALSE(f.Device->IsOpen());
  EXPECT_FALSE(f.Manager.IsTimerRunning());
}

TEST(SoundManager, DeviceNeverOpenedIsReachedNeitherByStopAllNorByTheTimer) {
  SoundFixture f;
  // This is a second device beside the fixture's open one. Its buffer can play, yet ticks and
  // StopAll pass it by: the write cursor stays at 0 after 800 played bytes, and IsPlaying stays
  // true.
  SoundDevice* closed = f.Manager.CreateDevice(0, nullptr);
  MemoryInputStream stream;
  std::vector<uint8_t> file = LongWave();
  stream.SetData(file.data(), static_cast<uint32_t>(file.size()));
  auto* buffer = static_cast<SoundBuffer_DirectSound*>(closed->CreateSound(&stream, 0));
  ASSERT_TRUE(buffer && buffer->Play());
  SoundFixture::Hardware(buffer)->Advance(800);
  f.Platform.Tick();
  EXPECT_EQ(buffer->GetWriteCursor(), 0u);
  f.Manager.StopAll();
  EXPECT_TRUE(buffer->IsPlaying());
  // Destroyed by hand because the fixture's destructor knows only its own Device, and because
  // stream and file, declared after f, are gone before that destructor runs.
  f.Manager.DestroyDevice(closed);
}

// The six numbers must reach the listener unchanged and in order, front vector first and then top.
// A flipped z axis would show up in the log as a front of 0 0 -1.
TEST(SoundDevice, ListenerOrientationGoesInThePositionsFrame) {
  SoundFixture f(1);
  EXPECT_EQ(f.Device->SetListenerOrientation(0, 0, 1, 0, 1, 0), 1);
  EXPECT_TRUE(f.Platform.Log.Has("listener orientation 0 0 1 0 1 0"));
  EXPECT_EQ(f.Device->SetListenerPosition(1, 2, 3), 1);
  float x = 0, y = 0, z = 0;
  EXPECT_EQ(f.Device->GetListenerPosition(&x, &y, &z), 1);
  EXPECT_EQ(y, 2.0f);
}

// Out-of-range values are clamped, not refused: the setter still returns 1, and the getter gives
// the clamped value. Rolloff 12.5 becomes 10 and doppler -1 becomes 0, while 2.5 passes as it is.
// A distance factor of 0 becomes FLT_MIN, the smallest normal positive float, so it stays above
// zero.
TEST(SoundDevice, FactorsAreClampedAndStored) {
  SoundFixture f(1);
  struct Case {
    int (SoundDevice::*set)(float);
    float (SoundDevice::*get)();
    float value;
    float stored;
    const char* call;
  } cases[] = {
      {&SoundDevice::SetRolloffFactor, &SoundDevice::GetRolloffFactor, 12.5f, 10.0f, "rolloff 10"},
      {&SoundDevice::SetDopplerFactor, &SoundDevice::GetDopplerFactor, -1.0f, 0.0f, "doppler 0"},
      {&SoundDevice::SetDopplerFactor, &SoundDevice::GetDopplerFactor, 2.5f, 2.5f, "doppler 2.5"},
      {&SoundDevice::SetDistanceFactor, &SoundDevice::GetDistanceFactor, 0.0f, FLT_MIN, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ((f.Device->*c.set)(c.value), 1);
    EXPECT_EQ((f.Device->*c.get)(), c.stored);
    // The row with a null call checks only the stored value, not the text in the log.
    if (c.call) {
      EXPECT_TRUE(f.Platform.Log.Has(c.call));
    }
  }
}

TEST(SoundDevice, WithoutListenerTheFactorSettersFailAndKeepTheOldValue) {
  // The device is left closed so that the platform can be told to offer no listener before Open
  // asks for one. Open still succeeds, but 3D is turned off.
  SoundFixture f(1, false);
  f.Platform.PrimaryHasListener = false;
  ASSERT_EQ(f.Device->Open(nullptr), 1);
  EXPECT_EQ(f.Device->Uses3D(), 0);
  // A refused setter returns 0 and leaves the stored factor at 1, not 5.
  EXPECT_EQ(f.Device->SetDistanceFactor(5.0f), 0);
  EXPECT_EQ(f.Device->GetDistanceFactor(), 1.0f);
  EXPECT_EQ(f.Device->SetListenerPosition(1, 2, 3), 0);
  // Its buffers are not 3D ones.
  auto* buffer = f.Make(LongWave(), 1);
  ASSERT_TRUE(buffer->Play());
  EXPECT_EQ(SoundFixture::Hardware(buffer)->Flags, 0x180E0u);
  EXPECT_EQ(buffer->Wants3D(), 0);
}

// Open tries 0x4011, then 0x11, then 0x1, and keeps the first that is accepted. When all three are
// refused it still returns 1 and GetPrimary gives null.
TEST(SoundDevice, PrimaryBufferFlagsFallBack) {
  struct Case {
    std::set<uint32_t> refused;
    uint32_t kept; // 0: none
  } cases[] = {
      {{}, 0x4011}, {{0x4011}, 0x11}, {{0x4011, 0x11}, 0x1}, {{0x4011, 0x11, 0x1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    // A new closed fixture for each row lets the refused flags be set before Open tries them.
    SoundFixture f(0, false);
    f.Platform.RefusedPrimaryFlags = c.refused;
    ASSERT_EQ(f.Device->Open(nullptr), 1);
    auto* device = static_cast<SoundDevice_DirectSound*>(f.Device);
    auto* primary = static_cast<FakeHardwareBuffer*>(device->GetPrimary());
    EXPECT_EQ(primary ? primary->Flags : 0u, c.kept);
    // Buffers play without a primary buffer too.
    auto* buffer = f.Make(MakeWave(1, 8000, 16, 800));
    EXPECT_TRUE(buffer->Play());
  }
}

// Two opens make one window, which outlives a because b still uses it. The manager is alive at the
// final checks, so the zero counts come from DestroyDevice and not from its destructor.
TEST(SoundDevice, DevicesWithoutWindowShareOneHiddenWindowGoneWithTheLast) {
  FakeSoundPlatform platform;
  SoundManager_DirectSound manager(&platform);
  SoundDevice* a = manager.CreateDevice(0, nullptr);
  SoundDevice* b = manager.CreateDevice(0, nullptr);
  a->Open(nullptr);
  b->Open(nullptr);
  EXPECT_EQ(platform.WindowsMade, 1);
  EXPECT_EQ(a->GetOwnerWindow(), b->GetOwnerWindow());
  manager.DestroyDevice(a);
  EXPECT_EQ(platform.LiveWindows, 1);
  manager.DestroyDevice(b);
  EXPECT_EQ(platform.LiveWindows, 0);
  EXPECT_EQ(platform.LiveOutputs, 0);
  EXPECT_EQ(platform.LiveBuffers, 0);
}

// StopAll goes further than stopping each sound: the outputs and the hardware buffers, the primary
// included, are all released. The sound objects survive, and Play on one of them brings back the
// output, the primary buffer and the listener.
TEST(SoundDevice, StopAllReleasesDirectSoundAndPlayMakesItAgain) {
  SoundFixture f(1);
  auto* a = f.Make(LongWave());
  auto* b = f.Make(MakeWave(1, 8000, 16, 800));
  ASSERT_TRUE(a->Play() && b->Play());
  f.Manager.StopAll();
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_FALSE(b->IsPlaying());
  EXPECT_EQ(f.Platform.LiveOutputs, 0);
  EXPECT_EQ(f.Platform.LiveBuffers, 0);
  EXPECT_FALSE(f.Manager.IsTimerRunning());
  EXPECT_TRUE(a->Play());
  EXPECT_EQ(f.Platform.LiveOutputs, 1);
  EXPECT_TRUE(a->IsPlaying());
  // The device's primary buffer and listener are made again.
  auto* device = static_cast<SoundDevice_DirectSound*>(f.Device);
  EXPECT_TRUE(device->GetPrimary());
  EXPECT_TRUE(device->GetListener());
}

// Without an output, sounds can still be created. Play returns 0, but settings are kept in the
// object, so a volume of 500 reads back.
TEST(SoundDevice, MissingOutputLeavesTheDeviceClosedAndSoundsSilent) {
  SoundFixture f(0, false);
  f.Platform.FailOutput = true;
  EXPECT_EQ(f.Device->Open(nullptr), 0);
  auto* buffer = f.Make(LongWave());
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->Play(), 0);
  EXPECT_EQ(buffer->IsPlaying(), 0);
  EXPECT_EQ(buffer->SetVolume(500), 1);
  EXPECT_EQ(buffer->GetVolume(), 500);
}

// The timer is first needed when a streamed sound plays, so setting FailTimer after Open is early
// enough. A failed Play must leave no hardware buffer behind.
TEST(SoundDevice, TimerThatCannotStartFailsTheStreamedPlay) {
  SoundFixture f;
  f.Platform.FailTimer = true;
  auto* buffer = f.Make(LongWave());
  EXPECT_EQ(buffer->Play(), 0);
  EXPECT_EQ(buffer->GetHardwareBuffer(), nullptr);
  EXPECT_EQ(buffer->IsPlaying(), 0);
}

// A second thread ticks about every millisecond while this one makes, plays, seeks, stops and
// releases sounds. The test is mainly that nothing hangs or crashes; the only count checked is
// that no buffer is left in the list.
TEST(SoundManager, TimerThreadServicesWhileTheScriptThreadPlaysStopsAndReleases) {
  SoundFixture f;
  std::atomic<bool> done{false};
  std::thread timer([&] {
    while (!done) {
      f.Platform.Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int round = 0; round < 40; ++round) {
    auto* a = f.Make(LongWave());
    auto* b = f.Make(MakeWave(1, 8000, 16, 6000));
    b->SetLoop(1, 2);
    ASSERT_TRUE(a->Play() && b->Play());
    for (int i = 0; i < 5; ++i) {
      SoundFixture::Hardware(a)->Advance(700);
      SoundFixture::Hardware(b)->Advance(900);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    a->SetBytePosition(4000);
    // The first argument alternates between 0 and 1, so both kinds of Stop meet the timer thread.
    // Every third round adds a StopAll, after which b has to play again from nothing.
    b->Stop(round % 2, 1);
    if (round % 3 == 0) f.Manager.StopAll();
    b->Play();
    a->Release();
    b->Release();
  }
  // The timer thread must end before f goes out of scope, since it ticks f.Platform.
  done = true;
  timer.join();
  EXPECT_EQ(f.Device->GetBufferCount(), 0u);
}
