// Sound buffers: the base operations and the DirectSound buffer's state machine. The ring's
// refill is in SoundBufferRefill.cpp.
#include "media/SoundBuffer.h"

#include <algorithm>
#include <cmath>

#include "media/SoundManagerDirectSound.h"

// Turns a sound source into audible output through a DirectSound buffer that is created on the
// first Play and kept between plays until it is released. Settings are stored in the object first
// and pushed to the hardware when it exists, so they may be set before playing. A static buffer
// holds the whole sound and is polled for its end, while a streamed one depends on the manager's
// timer. Code that changes playback state brackets itself with LockTimer and UnlockTimer, which
// must not be nested while the timer runs.
int32_t ToDirectSoundVolume(int32_t volume) {
  if (volume <= 0) return -10000;
  if (volume >= 1000) return 0;
  // Maps the scale logarithmically: 500 gives log10(0.5) x 3333.33, which truncates to -1003, and
  // 1 gives about -10000, so the curve meets both limits.
  return static_cast<int32_t>(std::log10(volume * 0.001) * 3333.3333333333335);
}

int32_t ToDirectSoundPan(int32_t pan) {
  if (pan == 0) return 0;
  if (pan <= -1000) return -10000;
  if (pan >= 1000) return 10000;
  // The factor makes 1000 reach 10000: pan 500 gives 2.69897 x 3333.33, truncated to 8996. The
  // sign is put back afterwards, as a logarithm needs a positive argument.
  double magnitude = std::log10(std::abs(pan)) * (10000.0 / std::log10(1000.0));
  return static_cast<int32_t>(pan < 0 ? -magnitude : magnitude);
}

// --- Base ---

int SoundBuffer::Create(InputStream* stream, int want3D) {
  if (m_source.Open(stream) != 0) return 2;
  SoundWaveFormat output;
  m_device->GetManager()->ChooseOutputFormat(m_source.GetFormat(), &output);
  m_source.SetOutputFormat(output);
  // SetFormat holds whole a sound shorter than two ring buffers: its length must be exact.
  int code = SetFormat(output, m_source.GetLengthWithin(2 * StreamBufferBytes(output)));
  m_want3D = want3D;
  return code;
}

int SoundBuffer::SetFormat(const SoundWaveFormat& format, uint32_t) {
  if (format.FormatTag != kWaveFormatPcm) return 2;
  m_bufferSize = StreamBufferBytes(format);
  m_static = 0;
  return 0;
}

// Leaving the device's list comes first, so that a timer tick cannot reach a deleted buffer. The
// pointer is dead after this call.
void SoundBuffer::Release() {
  m_device->RemoveBuffer(this);
  delete this;
}

void SoundBuffer::SetPositionMs(int32_t ms) {
  const SoundWaveFormat format = m_source.GetFormat();
  uint32_t length = m_source.GetLength();
  // A negative time would seek into the file's header.
  double wanted = std::max(ms, 0) * 0.001 * format.AvgBytesPerSec;
  uint32_t bytes = wanted >= length ? length : static_cast<uint32_t>(wanted);
  // Rounds down to a whole sample frame, or channels and sample bytes would be swapped: at 176400
  // bytes per second and 4-byte frames, 3 ms gives 529, then 528.
  if (format.BlockAlign) bytes -= bytes % format.BlockAlign;
  SetBytePosition(bytes);
}

namespace {

int32_t BytesToMs(uint32_t bytes, uint32_t bytesPerSecond) {
  if (!bytesPerSecond) return 0;
  return static_cast<int32_t>(bytes / (bytesPerSecond * 0.001));
}

} // namespace

int32_t SoundBuffer::GetPositionMs() { return BytesToMs(GetBytePosition(), m_source.GetFormat().AvgBytesPerSec); }

int32_t SoundBuffer::GetDurationMs() { return BytesToMs(m_source.GetLength(), m_source.GetFormat().AvgBytesPerSec); }

int SoundBuffer::IsCompleted() {
  // The timer does not service static buffers, so the IsPlaying call is what notices their end and
  // sets m_completed before it is read below.
  if (m_static && (IsPlaying() || m_paused)) return 0;
  return m_completed;
}

void SoundBuffer::SetLoop(int flag, int32_t count) {
  m_loopFlag = m_currentLoopFlag = static_cast<uint8_t>(flag);
  m_loopCount = m_currentLoopCount = count;
  // An endless loop is moved to streaming. The hardware buffer was sized for the whole sound, so
  // it is released here and the next Play creates one of ring size.
  if (m_static && flag && count == 0) {
    Stop(1, 1);
    m_static = 0;
    // The ring of a streamed buffer, not the sound's own length, which may be shorter than a
    // tick.
    m_bufferSize = StreamBufferBytes(m_source.GetFormat());
  }
}

// A count of 1 means the last pass is under way, so nothing will repeat after it.
int SoundBuffer::IsLooping() const { return m_currentLoopCount == 1 ? 0 : m_currentLoopFlag; }

int32_t SoundBuffer::GetLoopCount() const {
  // The pass being played is not counted: with three passes set, the answer is 2 during the first
  // one.
  if (m_currentLoopCount != 0 && (m_playing || m_paused)) return m_currentLoopCount - 1;
  return m_currentLoopCount;
}

uint32_t SoundBuffer::GetFrequency() const {
  return m_frequency ? static_cast<uint32_t>(m_frequency) : m_source.GetFormat().SamplesPerSec;
}

// --- DirectSound buffer ---

SoundBuffer_DirectSound::SoundBuffer_DirectSound(SoundDevice_DirectSound* device)
    : SoundBuffer(device), m_dsDevice(device) {}

SoundBuffer_DirectSound::~SoundBuffer_DirectSound() {
  if (m_playing || m_paused) Stop(1, 1);
}

bool SoundBuffer_DirectSound::DirectSoundReady() { return m_dsDevice->EnsureDirectSound() != 0; }

// The base version always chooses streaming; this one may then switch to a static buffer. For
// 8-bit mono at 22050 Hz the ring is 26460 bytes, so 52919 bytes are held whole and 52920 are
// streamed.
int SoundBuffer_DirectSound::SetFormat(const SoundWaveFormat& format, uint32_t length) {
  int code = SoundBuffer::SetFormat(format, length);
  if (code == 0 && length < 2ull * m_bufferSize && m_currentLoopCount == 0) {
    // Shorter than 2.4 s and not looping a counted number of times: held whole.
    m_bufferSize = length;
    m_static = 1;
  }
  return code;
}

int SoundBuffer_DirectSound::CreateHardwareBuffer() {
  uint32_t flags = kBufferGetCurrentPosition2 | kBufferGlobalFocus | kBufferCtrlVolume | kBufferCtrlPan |
                   kBufferCtrlFrequency;
  // DirectSound does not allow pan control and 3D control on the same buffer, so one replaces the
  // other. On a device without 3D the request is dropped for good.
  if (m_dsDevice->Uses3D() && m_want3D)
    flags = (flags & ~kBufferCtrlPan) | kBufferCtrl3D;
  else
    m_want3D = 0;
  if (m_static) flags |= kBufferStatic;
  SoundOutput* output = m_dsDevice->GetDirectSoundManager()->GetOutput();
  const SoundWaveFormat format = m_source.GetFormat();
  std::unique_ptr<SoundHardwareBuffer> buffer;
  if (!output || output->CreateBuffer(flags, m_bufferSize, &format, &buffer) < 0 || !buffer) return 0;
  m_pair.Buffer = std::move(buffer);
  m_pair.Buffer3D = m_pair.Buffer->Query3DBuffer();
  if (!m_pair.Buffer3D) m_want3D = 0;
  return 1;
}

// Raises the primary buffer's format to at least that of the source, field by field, and never
// lowers it. It does so only while no sound is playing or paused, because the primary format
// affects everything being mixed.
void SoundBuffer_DirectSound::WidenPrimaryFormat() {
  SoundHardwareBuffer* primary = m_dsDevice->GetPrimary();
  if (!primary || m_device->GetManager()->IsAnyBufferActive()) return;
  SoundWaveFormat current;
  if (primary->GetFormat(&current) < 0) return;
  const SoundWaveFormat source = m_source.GetFormat();
  if (source.BitsPerSample <= current.BitsPerSample && source.SamplesPerSec <= current.SamplesPerSec &&
      source.Channels <= current.Channels)
    return;
  current.BitsPerSample = std::max(current.BitsPerSample, source.BitsPerSample);
  current.SamplesPerSec = std::max(current.SamplesPerSec, source.SamplesPerSec);
  current.Channels = std::max(current.Channels, source.Channels);
  // The derived fields must agree with the widened ones: 16 bits and 2 channels give 4 bytes, and
  // at 44100 Hz 176400 bytes per second.
  current.BlockAlign = static_cast<uint16_t>(current.BitsPerSample / 8 * current.Channels);
  current.AvgBytesPerSec = current.BlockAlign * current.SamplesPerSec;
  primary->SetFormat(current);
}

// Pushes the stored settings to the hardware, which is how values set before the buffer existed
// take effect. The 3D values are sent only to a newly made buffer, as the setters keep an existing
// one up to date.
void SoundBuffer_DirectSound::ApplySettings(bool made3D) {
  SoundHardwareBuffer* buffer = m_pair.Buffer.get();
  buffer->SetVolume(ToDirectSoundVolume(m_volume));
  if (!m_want3D) buffer->SetPan(ToDirectSoundPan(m_pan));
  // Zero is passed through on purpose: DirectSound takes it as the buffer's original rate.
  buffer->SetFrequency(static_cast<uint32_t>(m_frequency));
  Sound3DBuffer* buffer3D = m_pair.Buffer3D.get();
  if (!made3D || !buffer3D) return;
  buffer3D->SetConeAngles(static_cast<uint32_t>(m_coneInside), static_cast<uint32_t>(m_coneOutside));
  buffer3D->SetConeOutsideVolume(m_coneOutsideVolume);
  if (buffer3D->SetMaxDistance(m_maxDistance) >= 0) buffer3D->SetMinDistance(m_minDistance);
  buffer3D->SetPosition(m_position3D.X, m_position3D.Y, m_position3D.Z);
  buffer3D->SetConeOrientation(m_coneOrientation.X, m_coneOrientation.Y, m_coneOrientation.Z);
  buffer3D->SetVelocity(m_velocity.X, m_velocity.Y, m_velocity.Z);
}

int SoundBuffer_DirectSound::Play() {
  if (!DirectSoundReady()) return 0;
  // This must precede SetBytePosition, which restarts a playing buffer by calling Play and would
  // otherwise recurse. The hardware buffer is kept for reuse.
  if (m_playing || m_paused) Stop(0, 1);
  m_source.Seek(m_startPosition);
  SetBytePosition(m_startPosition);
  // The start position serves one Play only; the next one begins at zero unless a new position is
  // set.
  m_startPosition = 0;
  m_currentLoopFlag = m_loopFlag;
  m_currentLoopCount = m_loopCount;
  // A counted loop needs the refill code to count its passes, so a static sound is turned into a
  // streamed one. SetFormat decides this from m_currentLoopCount, which therefore has to be copied
  // first.
  if (m_static && m_loopFlag && m_loopCount != 0) {
    Stop(1, 1);
    SetFormat(m_source.GetFormat(), m_source.GetLength());
  }
  bool made3D = false;
  if (!m_pair.Exists()) {
    if (!CreateHardwareBuffer()) return 0;
    made3D = m_pair.Buffer3D != nullptr;
  }
  m_silenceCountdown = 0;
  m_endOfData = 0;
  m_completed = 0;

  SoundManager* manager = m_device->GetManager();
  manager->LockTimer();
  WidenPrimaryFormat();
  ApplySettings(made3D);
  // The ring is loaded before it starts. Refill leaves the write cursor at 0, matching the
  // streamed start at offset 0 below.
  int ok = Refill();
  if (!ok) m_pair.Release();
  m_completed = 0;
  manager->UnlockTimer();
  if (!ok) return 0;

  if (!m_static) {
    // Without the timer nothing would refill the ring and its 1.2 s would repeat, so a timer
    // failure fails the whole Play.
    if (!manager->StartTimer()) {
      m_pair.Buffer->Stop();
      m_pair.Release();
      return 0;
    }
    m_pair.Buffer->SetCurrentPosition(0);
    m_pair.Buffer->Play(kPlayLooping);
  } else {
    m_pair.Buffer->SetCurrentPosition(m_position);
    m_pair.Buffer->Play(m_currentLoopFlag ? kPlayLooping : 0);
  }
  m_paused = 0;
  // Set last, since Service skips the buffer until this flag is up, even if the timer is already
  // ticking.
  m_playing = 1;
  return 1;
}

int SoundBuffer_DirectSound::Pause() {
  if (m_paused || !m_pair.Buffer) return 0;
  uint32_t status = 0;
  // Asks the hardware rather than m_playing, so a static sound that has already run out cannot be
  // paused.
  if (m_pair.Buffer->GetStatus(&status) < 0 || !(status & kStatusPlaying)) return 0;
  m_pair.Buffer->Stop();
  m_paused = 1;
  m_playing = 0;
  return 1;
}

int SoundBuffer_DirectSound::Resume() {
  if (!m_paused) return 0;
  m_paused = 0;
  if (!m_pair.Buffer) return 0;
  // A ring has to loop in hardware whatever the sound's own loop setting; a static sound loops
  // only if asked to.
  m_pair.Buffer->Play(m_currentLoopFlag || !m_static ? kPlayLooping : 0);
  m_playing = 1;
  return 1;
}

// With release 0 the hardware buffer stays for the next Play. Pass lockAndIdle 0 only when the
// caller already holds the timer lock, as taking it twice on a running timer waits forever.
void SoundBuffer_DirectSound::Stop(int release, int lockAndIdle) {
  if (!m_pair.Exists()) {
    if (lockAndIdle) m_device->StopTimerIfIdle();
    return;
  }
  SoundManager* manager = m_device->GetManager();
  if (lockAndIdle) manager->LockTimer();
  if (m_pair.Buffer) m_pair.Buffer->Stop();
  m_playing = 0;
  m_paused = 0;
  if (release) m_pair.Release();
  if (lockAndIdle) {
    manager->UnlockTimer();
    // Comes after the unlock because stopping the timer takes the same busy flag.
    m_device->StopTimerIfIdle();
  }
}

int SoundBuffer_DirectSound::IsPlaying() {
  if (!m_static) return m_playing;
  if (!m_pair.Buffer) {
    m_playing = 0;
    return 0;
  }
  if (!DirectSoundReady()) return 0;
  uint32_t status = 0;
  // A static buffer stops by itself at its end, so a raised flag with stopped hardware means the
  // sound has finished.
  if (m_playing && m_pair.Buffer->GetStatus(&status) >= 0 && !(status & kStatusPlaying)) {
    m_completed = 1;
    m_playing = 0;
  }
  return m_playing;
}

// The clamped value is kept even if the hardware call fails. With no buffer yet the answer is 1
// and Play applies the value later; pan and frequency work alike.
int SoundBuffer_DirectSound::SetVolume(int32_t volume) {
  m_volume = std::clamp(volume, 0, 1000);
  if (!m_pair.Buffer) return 1;
  if (!DirectSoundReady()) return 0;
  return m_pair.Buffer->SetVolume(ToDirectSoundVolume(m_volume)) >= 0 ? 1 : 0;
}

int SoundBuffer_DirectSound::SetPan(int32_t pan) {
  m_pan = std::clamp(pan, -1000, 1000);
  if (!m_pair.Buffer) return 1;
  if (!DirectSoundReady()) return 0;
  return m_pair.Buffer->SetPan(ToDirectSoundPan(m_pan)) >= 0 ? 1 : 0;
}

int SoundBuffer_DirectSound::SetFrequency(int32_t frequency) {
  // Zero keeps the source's own rate; other values are held to the range DirectSound accepts.
  m_frequency = frequency == 0 ? 0 : std::clamp(frequency, 100, 100000);
  if (!m_pair.Buffer) return 1;
  if (!DirectSoundReady()) return 0;
  return m_pair.Buffer->SetFrequency(static_cast<uint32_t>(m_frequency)) >= 0 ? 1 : 0;
}

// Refused, and not stored, unless the buffer is 3D and DirectSound is available. The position and
// cone setters follow the same pattern.
int SoundBuffer_DirectSound::SetVelocity(float x, float y, float z) {
  if (!m_want3D || !DirectSoundReady()) return 0;
  m_velocity = {x, y, z};
  if (!m_pair.Buffer3D) return 1;
  return m_pair.Buffer3D->SetVelocity(x, y, z) >= 0 ? 1 : 0;
}

int SoundBuffer_DirectSound::SetPosition(float x, float y, float z) {
  if (!m_want3D || !DirectSoundReady()) return 0;
  m_position3D = {x, y, z};
  if (!m_pair.Buffer3D) return 1;
  return m_pair.Buffer3D->SetPosition(x, y, z) >= 0 ? 1 : 0;
}

int SoundBuffer_DirectSound::SetConeOrientation(float x, float y, float z) {
  if (!m_want3D || !DirectSoundReady()) return 0;
  m_coneOrientation = {x, y, z};
  if (!m_pair.Buffer3D) return 1;
  // In the frame of the positions, as the listener's vectors are.
  return m_pair.Buffer3D->SetConeOrientation(x, y, z) >= 0 ? 1 : 0;
}

int SoundBuffer_DirectSound::SetConeAngles(uint32_t inside, uint32_t outside) {
  if (!m_want3D || !DirectSoundReady()) return 0;
  m_coneInside = static_cast<float>(inside);
  m_coneOutside = static_cast<float>(outside);
  if (!m_pair.Buffer3D) return 1;
  return m_pair.Buffer3D->SetConeAngles(inside, outside) >= 0 ? 1 : 0;
}

// Linear in hundredths of a decibel, unlike SetVolume: 1000 gives 0, 500 gives -5000 and 0 gives
// -10000.
int SoundBuffer_DirectSound::SetConeOutsideVolume(int32_t volume) {
  if (!m_want3D || !DirectSoundReady()) return 0;
  // On the 0..1000 scale, not clamped.
  m_coneOutsideVolume = 10 * volume - 10000;
  if (!m_pair.Buffer3D) return 1;
  return m_pair.Buffer3D->SetConeOutsideVolume(m_coneOutsideVolume) >= 0 ? 1 : 0;
}

namespace {

float ClampDistance(float d) {
  // NaN needs its own test, because every comparison with it is false and it would otherwise pass
  // through unchanged.
  if (std::isnan(d) || d > 1.0e9f) return 1.0e9f;
  return d < 1.0f ? 1.0f : d;
}

} // namespace

// Unlike the other 3D setters, this stores the values before checking DirectSound, so they survive
// a 0 caused by its absence.
int SoundBuffer_DirectSound::SetMinMaxDistance(float minimum, float maximum) {
  if (!m_want3D) return 0;
  m_minDistance = ClampDistance(minimum);
  m_maxDistance = ClampDistance(maximum);
  if (!DirectSoundReady()) return 0;
  if (!m_pair.Buffer3D) return 1;
  return m_pair.Buffer3D->SetMaxDistance(m_maxDistance) >= 0 && m_pair.Buffer3D->SetMinDistance(m_minDistance) >= 0
             ? 1
             : 0;
}

int SoundBuffer_DirectSound::GetMinMaxDistance(float* minimum, float* maximum) {
  if (!m_want3D) return 0;
  *minimum = m_minDistance;
  *maximum = m_maxDistance;
  return 1;
}

// On a playing stream this stops, seeks and starts again through Play, which picks the position up
// from m_startPosition.
void SoundBuffer_DirectSound::SetBytePosition(uint32_t bytes) {
  int wasPlaying = IsPlaying();
  SoundManager* manager = m_device->GetManager();
  manager->LockTimer();
  if (m_static) {
    if (wasPlaying) {
      m_position = bytes;
      m_pair.Buffer->SetCurrentPosition(bytes);
    }
    manager->UnlockTimer();
    return;
  }
  const uint8_t loopFlag = m_loopFlag;
  const int32_t loopCount = m_loopCount;
  // The timer lock is already held, so Stop must not take it, and the timer is left running for
  // the restart.
  if (wasPlaying) Stop(0, 0);
  m_position = m_startPosition = bytes;
  m_source.Seek(bytes);
  // A stopped stream only remembers the position; the next Play fills the ring from there.
  if (!wasPlaying && !m_paused) {
    manager->UnlockTimer();
    return;
  }
  Refill();
  if (wasPlaying) {
    // Play copies the configured loop back into the current one: the passes left carry on.
    m_loopFlag = m_currentLoopFlag;
    m_loopCount = m_currentLoopCount;
    // Play takes the timer lock itself, so it must be released first.
    manager->UnlockTimer();
    Play();
    m_loopFlag = loopFlag;
    m_loopCount = loopCount;
  } else {
    manager->UnlockTimer();
  }
}

uint32_t SoundBuffer_DirectSound::GetBytePosition() {
  if (!m_playing || !m_pair.Buffer) return m_position;
  uint32_t status = 0, play = 0, write = 0;
  m_pair.Buffer->GetStatus(&status);
  m_pair.Buffer->GetCurrentPosition(&play, &write);
  const uint32_t cursor = m_writeCursor;
  const bool lost = (status & kStatusBufferLost) != 0;
  if (play == cursor && !lost) return m_position;
  // The write cursor marks where the play cursor stood at the last refill. With a ring of 52920, a
  // cursor of 52000 and play at 1000, the wrapped distance is 1920 bytes.
  uint32_t played = play >= cursor ? play - cursor : play + m_bufferSize - cursor;
  uint64_t at = m_static ? play : uint64_t{m_position} + played;
  // The ring plays silence after the data ends, so the sum is held to the source's length.
  return static_cast<uint32_t>(std::min<uint64_t>(at, m_source.GetLength()));
}
