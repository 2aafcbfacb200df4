// The sound platform of the tests.
#include "tests/media/FakeSoundPlatform.h"

#include <algorithm>
#include <cstdio>

namespace {

// E_INVALIDARG; as a signed value it is negative, the way an HRESULT reports failure.
constexpr int32_t kInvalid = static_cast<int32_t>(0x80070057u);

// Every argument travels as a double, so formats must use %g even for integers. Unused trailing
// arguments are ignored. %g keeps six significant digits: 1234567 is logged as 1.23457e+06.
std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0, double e = 0,
                   double f = 0) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b, c, d, e, f);
  return text;
}

} // namespace

void FakeSoundLog::Add(std::string call) {
  std::lock_guard<std::mutex> lock(Mutex);
  Calls.push_back(std::move(call));
}

// Matches a whole entry, not a part: "rolloff 2" does not find "rolloff 2.5".
bool FakeSoundLog::Has(const std::string& call) {
  std::lock_guard<std::mutex> lock(Mutex);
  return std::find(Calls.begin(), Calls.end(), call) != Calls.end();
}

void FakeSoundLog::Clear() {
  std::lock_guard<std::mutex> lock(Mutex);
  Calls.clear();
}

// --- Listener and 3D buffer ---

int32_t FakeListener::SetPosition(float x, float y, float z) {
  Position = {x, y, z};
  m_log->Add(Format("listener position %g %g %g", x, y, z));
  return 0;
}
int32_t FakeListener::GetPosition(SoundVector* position) {
  *position = Position;
  return 0;
}
// Velocity and orientation leave a trace only in the log, while position and the three factors are
// also stored for their getters.
int32_t FakeListener::SetVelocity(float x, float y, float z) {
  m_log->Add(Format("listener velocity %g %g %g", x, y, z));
  return 0;
}
int32_t FakeListener::SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ) {
  m_log->Add(Format("listener orientation %g %g %g %g %g %g", frontX, frontY, frontZ, topX, topY, topZ));
  return 0;
}
int32_t FakeListener::SetRolloffFactor(float factor) {
  Rolloff = factor;
  m_log->Add(Format("rolloff %g", factor));
  return 0;
}
int32_t FakeListener::GetRolloffFactor(float* factor) {
  *factor = Rolloff;
  return 0;
}
int32_t FakeListener::SetDopplerFactor(float factor) {
  Doppler = factor;
  m_log->Add(Format("doppler %g", factor));
  return 0;
}
int32_t FakeListener::GetDopplerFactor(float* factor) {
  *factor = Doppler;
  return 0;
}
int32_t FakeListener::SetDistanceFactor(float factor) {
  Distance = factor;
  m_log->Add(Format("distance %g", factor));
  return 0;
}
int32_t FakeListener::GetDistanceFactor(float* factor) {
  *factor = Distance;
  return 0;
}

// The 3D buffer keeps no values in its setters; the log is where a test sees them.
int32_t FakeBuffer3D::SetPosition(float x, float y, float z) {
  m_log->Add(Format("3d position %g %g %g", x, y, z));
  return 0;
}
int32_t FakeBuffer3D::SetVelocity(float x, float y, float z) {
  m_log->Add(Format("3d velocity %g %g %g", x, y, z));
  return 0;
}
int32_t FakeBuffer3D::SetConeOrientation(float x, float y, float z) {
  m_log->Add(Format("3d cone orientation %g %g %g", x, y, z));
  return 0;
}
int32_t FakeBuffer3D::SetConeAngles(uint32_t inside, uint32_t outside) {
  m_log->Add(Format("3d cone angles %g %g", inside, outside));
  return 0;
}
int32_t FakeBuffer3D::SetConeOutsideVolume(int32_t volume) {
  m_log->Add(Format("3d cone outside volume %g", volume));
  return 0;
}
int32_t FakeBuffer3D::SetMinDistance(float distance) {
  m_log->Add(Format("3d min distance %g", distance));
  return 0;
}
int32_t FakeBuffer3D::SetMaxDistance(float distance) {
  m_log->Add(Format("3d max distance %g", distance));
  return 0;
}

// --- Buffers ---

FakeHardwareBuffer::FakeHardwareBuffer(FakeSoundPlatform* platform, uint32_t flags, uint32_t bytes,
                                       const SoundWaveFormat* format)
    : Flags(flags), Ring(bytes), Format(format ? *format : SoundWaveFormat{}), m_platform(platform) {
  // The buffer enters itself in the platform's list and count and leaves both when destroyed, so
  // the platform has to outlive its buffers.
  ++m_platform->LiveBuffers;
  m_platform->Buffers.push_back(this);
}

FakeHardwareBuffer::~FakeHardwareBuffer() {
  --m_platform->LiveBuffers;
  auto& list = m_platform->Buffers;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The cursor stays where it is, so a later Play goes on from there. The mutex is recursive: a
// thread that already holds it can still call these methods.
int32_t FakeHardwareBuffer::Stop() {
  std::lock_guard<std::recursive_mutex> lock(Mutex);
  Playing = false;
  return 0;
}

// The write cursor runs 10 ms ahead of the play cursor, wrapped to the ring. At 176400 bytes a
// second that is 1764 bytes: in a ring of 4096, play at 3000 gives write at 668. An empty ring
// gives 0 and avoids a modulus by zero.
int32_t FakeHardwareBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
  std::lock_guard<std::recursive_mutex> lock(Mutex);
  *play = PlayCursor;
  *write = Ring.empty() ? 0 : static_cast<uint32_t>((PlayCursor + Format.AvgBytesPerSec / 100) % Ring.size());
  return 0;
}

int32_t FakeHardwareBuffer::SetCurrentPosition(uint32_t offset) {
  std::lock_guard<std::recursive_mutex> lock(Mutex);
  // Offset 0 is accepted on an empty ring, though it is not below the size.
  if (offset >= Ring.size() && !(offset == 0 && Ring.empty())) return kInvalid;
  PlayCursor = offset;
  return 0;
}

int32_t FakeHardwareBuffer::Play(uint32_t flags) {
  std::lock_guard<std::recursive_mutex> lock(Mutex);
  // DSERR_BUFFERLOST, returned until Restore is called.
  if (Lost) return static_cast<int32_t>(0x88780096u);
  Playing = true;
  Looping = (flags & kPlayLooping) != 0;
  return 0;
}

int32_t FakeHardwareBuffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                                 uint32_t* secondBytes, uint32_t) {
  std::lock_guard<std::recursive_mutex> lock(Mutex);
  const auto size = static_cast<uint32_t>(Ring.size());
  if (Lost || Locked || offset >= size || bytes > size) return kInvalid;
  // A region that passes the end of the ring is split in two. With a ring of 1000, offset 900 and
  // 300 bytes, the first part is 100 bytes at 900 and the second 200 bytes at the start. Without a
  // wrap the second pointer is null and its size 0.
  uint32_t one = std::min(bytes, size - offset);
  m_lockedFirst = Ring.data() + offset;
  m_lockedFirstBytes = one;
  m_lockedSecond = bytes > one ? Ring.data() : nullptr;
  m_lockedSecondBytes = bytes - one;
  *first = m_lockedFirst;
  *firstBytes = m_lockedFirstBytes;
  *second = m_lockedSecond;
  *secondBytes = m_lockedSecondBytes;
  // The mutex is released on return, so this flag is what marks the region as taken and refuses a
  // second Lock before Unlock.
  Locked = true;
  return 0;
}

int32_t FakeHardwareBuffer::Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) {
  std::lock_guard<std::recursive_mutex> lock(Mutex);
  if (!Locked) return kInvalid;
  // Fewer bytes than were locked may be handed back, and the second pointer matters only if its
  // count is not 0. A mismatch still unlocks and returns success; it shows only in BadWrite, for
  // the test to read.
  if (first != m_lockedFirst || firstBytes > m_lockedFirstBytes || (secondBytes && second != m_lockedSecond) ||
      secondBytes > m_lockedSecondBytes)
    BadWrite = true;
  Locked = false;
  return 0;
}

int32_t FakeHardwareBuffer::GetStatus(uint32_t* status) {
  std::lock_guard<std::recursive_mutex> lock(Mutex);
  *status = (Playing ? kStatusPlaying : 0) | (Lost ? kStatusBufferLost : 0);
  return 0;
}

int32_t FakeHardwareBuffer::Restore() {
  std::lock_guard<std::recursive_mutex> lock(Mutex);
  // The ring's contents and cursor are kept, but playback does not resume: Lose cleared Playing,
  // so Play must be called again.
  Lost = false;
  return 0;
}

int32_t FakeHardwareBuffer::SetVolume(int32_t volume) {
  Volume = volume;
  return 0;
}
int32_t FakeHardwareBuffer::SetPan(int32_t pan) {
  Pan = pan;
  return 0;
}
int32_t FakeHardwareBuffer::SetFrequency(uint32_t frequency) {
  Frequency = frequency;
  return 0;
}
int32_t FakeHardwareBuffer::GetFormat(SoundWaveFormat* format) {
  *format = m_platform->PrimaryFormat;
  return 0;
}
int32_t FakeHardwareBuffer::SetFormat(const SoundWaveFormat& format) {
  // The format is kept on the platform, not in this buffer's Format, so it is shared by all
  // buffers and outlasts them.
  m_platform->PrimaryFormat = format;
  return 0;
}

std::unique_ptr<Sound3DBuffer> FakeHardwareBuffer::Query3DBuffer() {
  if (!(Flags & kBufferCtrl3D) || !m_platform->BuffersHave3D) return nullptr;
  return std::make_unique<FakeBuffer3D>(&m_platform->Log);
}

std::unique_ptr<SoundListener> FakeHardwareBuffer::QueryListener() {
  if (!(Flags & kBufferPrimary) || !m_platform->PrimaryHasListener) return nullptr;
  auto listener = std::make_unique<FakeListener>(&m_platform->Log);
  // A plain pointer for tests to look through; the caller owns the listener, and the pointer is
  // valid only while it lives.
  Listener = listener.get();
  return listener;
}

// Plays the ring by hand, as no real time passes here. In a looping ring of 4 with the cursor at
// 3, 3 bytes play positions 3, 0 and 1 and leave the cursor at 2. Without looping, one byte is
// played, then the buffer stops with the cursor at 0.
void FakeHardwareBuffer::Advance(uint32_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(Mutex);
  const auto size = static_cast<uint32_t>(Ring.size());
  for (; bytes && Playing && size; --bytes) {
    Played.push_back(Ring[PlayCursor]);
    if (++PlayCursor == size) {
      PlayCursor = 0;
      if (!Looping) Playing = false;
    }
  }
}

// Moves the cursor without adding to Played, whether or not the buffer is playing.
void FakeHardwareBuffer::MoveCursor(uint32_t offset) {
  std::lock_guard<std::recursive_mutex> lock(Mutex);
  PlayCursor = Ring.empty() ? 0 : offset % Ring.size();
}

void FakeHardwareBuffer::Lose() {
  std::lock_guard<std::recursive_mutex> lock(Mutex);
  Lost = true;
  Playing = false;
}

// --- Output and platform ---

FakeOutput::FakeOutput(FakeSoundPlatform* platform) : m_platform(platform) { ++m_platform->LiveOutputs; }
FakeOutput::~FakeOutput() { --m_platform->LiveOutputs; }

int32_t FakeOutput::SetCooperativeLevel(void* window, uint32_t level) {
  m_platform->Log.Add(Format("cooperative level %g %g", window ? 1 : 0, level));
  return 0;
}

int32_t FakeOutput::CreateBuffer(uint32_t flags, uint32_t bytes, const SoundWaveFormat* format,
                                 std::unique_ptr<SoundHardwareBuffer>* buffer) {
  const bool primary = (flags & kBufferPrimary) != 0;
  char call[64];
  // The request is logged before it can be refused, so failed attempts are visible too. The
  // primary text has no use for bytes.
  std::snprintf(call, sizeof call, primary ? "primary 0x%X" : "buffer 0x%X %u", flags, bytes);
  m_platform->Log.Add(call);
  // A primary buffer is refused by its exact flags, so one combination can fail while another
  // succeeds. A secondary one is refused by the switch or for a size of 0.
  if (primary ? m_platform->RefusedPrimaryFlags.count(flags) != 0 : (m_platform->FailSecondaryBuffers || !bytes))
    return kInvalid;
  *buffer = std::make_unique<FakeHardwareBuffer>(m_platform, flags, bytes, format);
  return 0;
}

int32_t FakeSoundPlatform::CreateOutput(std::unique_ptr<SoundOutput>* output) {
  if (FailOutput) return kInvalid;
  *output = std::make_unique<FakeOutput>(this);
  return 0;
}

bool FakeSoundPlatform::BeginTimerPeriod(uint32_t) { return !FailTimer; }
void FakeSoundPlatform::EndTimerPeriod(uint32_t) {}

// No timer runs: the callback is only stored, and Tick calls it. There is one slot, so a new event
// replaces the one before. A return of 0 means failure.
uint32_t FakeSoundPlatform::SetTimerEvent(uint32_t delay, uint32_t resolution, TimerCallback callback, void* context) {
  if (FailTimer) return 0;
  std::lock_guard<std::mutex> lock(m_timerMutex);
  Log.Add(Format("timer %g %g", delay, resolution));
  m_callback = callback;
  m_context = context;
  return m_nextTimer++;
}

// The id is ignored, as there is just one slot; once it is cleared, Tick returns false.
void FakeSoundPlatform::KillTimerEvent(uint32_t) {
  std::lock_guard<std::mutex> lock(m_timerMutex);
  Log.Add("timer killed");
  m_callback = nullptr;
}

bool FakeSoundPlatform::RegisterOwnerClass() { return true; }

void* FakeSoundPlatform::CreateOwnerWindow() {
  ++LiveWindows;
  ++WindowsMade;
  // A made-up handle, not null and different for each window: the first is 0x1001.
  return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + WindowsMade));
}

void FakeSoundPlatform::DestroyOwnerWindow(void*) { --LiveWindows; }

bool FakeSoundPlatform::Tick() {
  TimerCallback callback;
  void* context;
  {
    // The callback is copied under the lock but called after its release. m_timerMutex is not
    // recursive, so a callback that sets or kills the timer would otherwise deadlock.
    std::lock_guard<std::mutex> lock(m_timerMutex);
    callback = m_callback;
    context = m_context;
  }
  if (!callback) return false;
  callback(context);
  return true;
}
