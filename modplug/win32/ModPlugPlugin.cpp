// "npmod32.dll": instances that load a module file with libopenmpt and play it through waveOut.
// Each instance owns a thread that renders blocks into a ring of wave headers as the device
// returns them.
// Stop pauses the device with its queue intact, so Play resumes the very same sound.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "modplug/ModSong.h"
#include "modplug/win32/ModPlugExports.h"

namespace {

// Sixteen blocks of 2048 frames hold at most 32768 frames, about 683 ms of sound at 48 kHz.
constexpr int kBlocks = 16;
constexpr uint32_t kMaxFileBytes = 64u << 20;

// Whole file, or empty when it cannot be read or is larger than any module.
std::vector<uint8_t> ReadWholeFile(const char* name) {
  std::vector<uint8_t> bytes;
  HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size = {};
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= kMaxFileBytes) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size()) bytes.clear();
  }
  CloseHandle(file);
  return bytes;
}

// One player: a song, an output device and the thread that feeds it. The host's calls and the
// thread share the song and the queue under m_lock; Halt, Fill and Queued take no lock themselves
// and expect the caller to hold it, since a std::mutex cannot be locked twice by one thread. Load
// and Seek empty the queue, Stop leaves it, and Play needs both a device and a loaded song.
class Instance {
public:
  Instance() {
    m_wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = ModSong::kRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = ModSong::kRate * 4;
    // The device signals m_wake when it finishes a block. Without a device the instance still
    // loads modules and answers questions, but Play returns 0.
    if (m_wake && waveOutOpen(&m_device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(m_wake), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR)
      m_device = nullptr;
    if (m_device) {
      // Paused from the start, so that the blocks Play writes wait for waveOutRestart.
      waveOutPause(m_device);
      for (int i = 0; i < kBlocks; ++i) {
        m_headers[i].lpData = reinterpret_cast<LPSTR>(m_pcm[i]);
        m_headers[i].dwBufferLength = sizeof m_pcm[i];
        waveOutPrepareHeader(m_device, &m_headers[i], sizeof m_headers[i]);
      }
    }
    // Started last, because Run uses the device and the headers set up above.
    if (m_wake) m_thread = std::thread([this] { Run(); });
  }

  ~Instance() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_quit = true;
      SetEvent(m_wake);
    }
    // The thread has to be gone before the device, the headers and the event it uses are taken
    // down. It is joined without m_lock, which Run needs in order to see m_quit.
    if (m_thread.joinable()) m_thread.join();
    if (m_device) {
      // The reset makes the device give back its queued blocks; a header still queued cannot be
      // unprepared.
      waveOutReset(m_device);
      for (WAVEHDR& header : m_headers) waveOutUnprepareHeader(m_device, &header, sizeof header);
      waveOutClose(m_device);
    }
    if (m_wake) CloseHandle(m_wake);
  }

  bool IsUsable() const { return m_wake && m_thread.joinable(); }

  int32_t Load(const char* name) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Halted before the song is replaced, so that no sound of the old module stays in the queue.
    // The lock is held during the file read too, so other calls wait for it.
    Halt();
    const std::vector<uint8_t> bytes = name ? ReadWholeFile(name) : std::vector<uint8_t>();
    return m_song.Load(bytes.data(), bytes.size()) ? 1 : 0;
  }

  int32_t Play() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_device || !m_song.IsLoaded()) return 0;
    if (m_playing) return 1;
    // After a Stop the blocks still queued are skipped here and only returned ones are filled. If
    // nothing is queued afterwards there is nothing to hear, as at the end of the song.
    Fill();
    if (!Queued()) return 0;
    m_playing = true;
    waveOutRestart(m_device);
    return 1;
  }

  void Stop() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_playing) return;
    m_playing = false;
    waveOutPause(m_device);
  }

  void Seek(int32_t position) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Also ends playing: sound goes on from the new row only after another Play.
    Halt();
    m_song.SetPosition(position);
  }

  int32_t IsReady() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_song.IsLoaded() ? 1 : 0;
  }
  int32_t IsPlaying() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_playing ? 1 : 0;
  }
  int32_t GetMaxPosition() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_song.GetMaxPosition();
  }
  int32_t GetPosition() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_song.GetPosition();
  }
  int32_t GetSongLength() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_song.GetSongSeconds();
  }
  int32_t GetLevel() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_song.GetLevel();
  }

  void* window = nullptr;

private:
  // Stops the output and drops its queue.
  void Halt() {
    m_playing = false;
    if (!m_device) return;
    waveOutReset(m_device);
    // Paused again after the reset, so that the blocks Play writes next wait for waveOutRestart.
    waveOutPause(m_device);
    for (bool& queued : m_queued) queued = false;
  }

  // Counts the flags, not the device's own state; a returned block is noticed only when Fill comes
  // to it.
  int Queued() const { return static_cast<int>(std::count(std::begin(m_queued), std::end(m_queued), true)); }

  // Renders into every block the device has given back and queues it, oldest first.
  void Fill() {
    for (int n = 0; n < kBlocks; ++n) {
      const int i = (m_next + n) % kBlocks;
      // The device still has this block, so its samples must not be overwritten.
      if (m_queued[i] && !(m_headers[i].dwFlags & WHDR_DONE)) continue;
      // Cleared before rendering, so that a block with nothing more to play drops out of Queued
      // and the count can reach 0.
      m_queued[i] = false;
      const uint32_t frames = m_song.Render(m_pcm[i], ModSong::kBlockFrames);
      if (!frames) continue;
      // Four bytes per stereo frame; the song's last block may be short, and 100 frames give 400
      // bytes.
      m_headers[i].dwBufferLength = frames * 4;
      m_headers[i].dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
      if (waveOutWrite(m_device, &m_headers[i], sizeof m_headers[i]) != MMSYSERR_NOERROR) continue;
      m_queued[i] = true;
      m_next = (i + 1) % kBlocks;
    }
  }

  void Run() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    for (;;) {
      // The event resets itself and several returned blocks may share one signal, so Fill looks at
      // the headers instead of counting wakes. The 20 ms limit lets the loop look again without a
      // signal. The wait is made without the lock, which leaves the host's calls free.
      WaitForSingleObject(m_wake, 20);
      std::lock_guard<std::mutex> hold(m_lock);
      if (m_quit) return;
      if (!m_playing) continue;
      Fill();
      // The end of the song has been heard once the device has given every block back.
      if (!Queued()) m_playing = false;
    }
  }

  std::mutex m_lock;
  HANDLE m_wake = nullptr;
  HWAVEOUT m_device = nullptr;
  WAVEHDR m_headers[kBlocks] = {};
  int16_t m_pcm[kBlocks][ModSong::kBlockFrames * 2] = {};
  bool m_queued[kBlocks] = {};
  int m_next = 0;
  ModSong m_song;
  bool m_playing = false;
  bool m_quit = false;
  std::thread m_thread;
};

Instance* Of(ModPlugHandle handle) { return static_cast<Instance*>(handle); }

} // namespace

MODPLUG_EXPORT ModPlugHandle ModPlug_Create() { return ModPlug_CreateEx(""); }

MODPLUG_EXPORT ModPlugHandle ModPlug_CreateEx(const char*) {
  auto instance = std::make_unique<Instance>();
  // An instance without its event or thread is deleted here by the unique_ptr.
  return instance->IsUsable() ? instance.release() : nullptr;
}

MODPLUG_EXPORT int32_t ModPlug_Destroy(ModPlugHandle instance) {
  delete Of(instance);
  return instance ? 1 : 0;
}

MODPLUG_EXPORT int32_t ModPlug_Load(ModPlugHandle instance, const char* file) { return instance ? Of(instance)->Load(file) : 0; }

MODPLUG_EXPORT int32_t ModPlug_SetWindow(ModPlugHandle instance, void* window) {
  if (!instance) return 0;
  Of(instance)->window = window;
  return 1;
}

MODPLUG_EXPORT int32_t ModPlug_Play(ModPlugHandle instance) { return instance ? Of(instance)->Play() : 0; }

MODPLUG_EXPORT int32_t ModPlug_Stop(ModPlugHandle instance) {
  if (!instance) return 0;
  Of(instance)->Stop();
  return 1;
}

MODPLUG_EXPORT int32_t ModPlug_GetVersion() { return 0x0100; }

MODPLUG_EXPORT int32_t ModPlug_IsReady(ModPlugHandle instance) { return instance ? Of(instance)->IsReady() : 0; }

MODPLUG_EXPORT int32_t ModPlug_IsPlaying(ModPlugHandle instance) { return instance ? Of(instance)->IsPlaying() : 0; }

MODPLUG_EXPORT int32_t ModPlug_GetMaxPosition(ModPlugHandle instance) { return instance ? Of(instance)->GetMaxPosition() : 0; }

MODPLUG_EXPORT int32_t ModPlug_GetCurrentPosition(ModPlugHandle instance) { return instance ? Of(instance)->GetPosition() : 0; }

MODPLUG_EXPORT int32_t ModPlug_SetCurrentPosition(ModPlugHandle instance, int32_t position) {
  if (!instance) return 0;
  Of(instance)->Seek(position);
  return 1;
}

MODPLUG_EXPORT int32_t ModPlug_RegisterCallback(ModPlugHandle, void*, void*) { return 0; }

MODPLUG_EXPORT int32_t ModPlug_GetSongLength(ModPlugHandle instance) { return instance ? Of(instance)->GetSongLength() : 0; }

MODPLUG_EXPORT int32_t ModPlug_GetVUMeter(ModPlugHandle instance) { return instance ? Of(instance)->GetLevel() : 0; }
