// The sound manager over DirectSound under Wine, sound going to the null device: devices and
// their hidden window, playback states and positions, and the timer's refill.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/MemoryInputStream.h"
#include "media/SoundBuffer.h"
#include "media/SoundManagerDirectSound.h"
#include "tests/media/SoundFixture.h"

namespace {

// Polls until the condition holds or the time is up; the null device plays faster than real time.
template <typename F> bool WaitFor(F condition, DWORD milliseconds) {
  DWORD start = GetTickCount();
  // The condition is tested before the time, so one that comes true during the last sleep still
  // counts. The unsigned difference stays right when the tick count wraps.
  while (!condition()) {
    if (GetTickCount() - start > milliseconds) return false;
    Sleep(5);
  }
  return true;
}

struct DirectSoundFixture {
  // Manager must be declared before Device, whose initializer uses it.
  SoundManager_DirectSound Manager{GetDefaultSoundPlatform()};
  SoundDevice* Device = Manager.CreateDevice(0, nullptr);
  std::vector<uint8_t> File;
  MemoryInputStream Stream;

  DirectSoundFixture() { Device->Open(nullptr); }
  ~DirectSoundFixture() {
    // The device goes while File and Stream still exist, since members are destroyed only after
    // this body, and the timer is stopped before the manager itself is destroyed.
    Manager.DestroyDevice(Device);
    Manager.StopTimer();
  }
  SoundBuffer* Make(std::vector<uint8_t> file) {
    // The bytes and the stream are members so that they outlive this call: a streamed sound is
    // still being read while it plays. Another call replaces both.
    File = std::move(file);
    Stream.SetData(File.data(), static_cast<uint32_t>(File.size()));
    return Device->CreateSound(&Stream, 0);
  }
};

} // namespace

TEST(DirectSound, DevicesWithoutWindowShareOneHiddenWindowGoneWithTheLast) {
  SoundManager_DirectSound manager(GetDefaultSoundPlatform());
  SoundDevice* a = manager.CreateDevice(0, nullptr);
  SoundDevice* b = manager.CreateDevice(0, nullptr);
  ASSERT_EQ(a->Open(nullptr), 1);
  ASSERT_EQ(b->Open(nullptr), 1);
  auto window = static_cast<HWND>(manager.GetHiddenWindow());
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(a->GetOwnerWindow(), window);
  EXPECT_EQ(b->GetOwnerWindow(), window);
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  EXPECT_STREQ(name, "SoundMgr_SoundClass");
  EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
  // The second device still uses the window, so it must survive the first one; only the last
  // device takes it away.
  manager.DestroyDevice(a);
  EXPECT_TRUE(IsWindow(window));
  manager.DestroyDevice(b);
  EXPECT_FALSE(IsWindow(window));
}

TEST(DirectSound, StreamedSoundPlaysToItsEndOnTheTimer) {
  DirectSoundFixture f;
  SoundBuffer* buffer = f.Make(MakeWave(2, 48000, 16, 48000 * 3));
  ASSERT_TRUE(buffer);
  ASSERT_FALSE(buffer->IsStatic());
  ASSERT_EQ(buffer->Play(), 1);
  EXPECT_TRUE(f.Manager.IsTimerRunning());
  // A position past 200 ms shows that playback really advances, before the wait for the end.
  EXPECT_TRUE(WaitFor([&] { return buffer->GetPositionMs() > 200; }, 5000));
  EXPECT_TRUE(buffer->IsPlaying());
  EXPECT_TRUE(WaitFor([&] { return buffer->IsCompleted() != 0; }, 10000));
  EXPECT_FALSE(buffer->IsPlaying());
  // At completion the position is the full length, 144000 frames at 48 kHz, and not a rewound 0.
  EXPECT_EQ(buffer->GetPositionMs(), 3000);
}

TEST(DirectSound, StaticSoundPlaysAndPlayAfterStopAllPlaysAgain) {
  DirectSoundFixture f;
  SoundBuffer* buffer = f.Make(MakeWave(1, 22050, 16, 22050));
  ASSERT_TRUE(buffer && buffer->IsStatic());
  ASSERT_EQ(buffer->Play(), 1);
  EXPECT_TRUE(buffer->IsPlaying());
  // StopAll also drops the manager's output, so the next Play has to obtain a new one for the same
  // SoundBuffer.
  f.Manager.StopAll();
  EXPECT_FALSE(buffer->IsPlaying());
  EXPECT_EQ(f.Manager.GetOutput(), nullptr);
  ASSERT_EQ(buffer->Play(), 1);
  EXPECT_NE(f.Manager.GetOutput(), nullptr);
  EXPECT_TRUE(buffer->IsPlaying());
  EXPECT_TRUE(WaitFor([&] { return buffer->IsCompleted() != 0; }, 5000));
}

TEST(DirectSound, ThreeDimensionalDeviceAndBuffer) {
  SoundManager_DirectSound manager(GetDefaultSoundPlatform());
  SoundDevice* device = manager.CreateDevice(1, nullptr);
  ASSERT_EQ(device->Open(nullptr), 1);
  EXPECT_EQ(device->Uses3D(), 1);
  EXPECT_EQ(device->SetListenerOrientation(0, 0, 1, 0, 1, 0), 1);
  EXPECT_EQ(device->SetRolloffFactor(12.5f), 1);
  // The factor is accepted but limited: 12.5 is stored as 10, the largest rolloff DirectSound
  // allows.
  EXPECT_EQ(device->GetRolloffFactor(), 10.0f);
  // The sound is mono because DirectSound gives 3D control only to buffers with one channel.
  std::vector<uint8_t> file = MakeWave(1, 22050, 16, 22050 * 3);
  MemoryInputStream stream;
  stream.SetData(file.data(), static_cast<uint32_t>(file.size()));
  auto* buffer = static_cast<SoundBuffer_DirectSound*>(device->CreateSound(&stream, 1));
  ASSERT_TRUE(buffer);
  ASSERT_EQ(buffer->Play(), 1);
  EXPECT_EQ(buffer->Wants3D(), 1);
  EXPECT_NE(buffer->GetHardware3DBuffer(), nullptr);
  EXPECT_EQ(buffer->SetPosition(5, 0, 0), 1);
  // The device is destroyed while its three-second sound may still be playing, with the file and
  // stream still in scope; then the timer is stopped, in the same order as in the fixture.
  manager.DestroyDevice(device);
  manager.StopTimer();
}
