// The sound platform over DirectSound, the multimedia timer and USER: each object holds one
// interface and releases it when destroyed.
#include <windows.h>

#include <mmsystem.h>

#include <dsound.h>

#include <atomic>

#include "core/AppRunner.h"
#include "core/win32/Desktop.h"
#include "media/SoundPlatform.h"

namespace {

// Registration and window creation must use the same name, so both take it from here.
constexpr char kOwnerClassName[] = "SoundMgr_SoundClass";

// Takes the pointer by reference so that the owner's own member is cleared, which makes a second
// call harmless. Null is accepted.
template <typename T> void ReleaseInterface(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Takes over the reference that QueryInterface added in Query3DBuffer, so the constructor adds
// none and the destructor gives back exactly one. DS3D_IMMEDIATE applies each setting at once
// instead of holding it for a later commit.
class DirectSound3DBuffer final : public Sound3DBuffer {
public:
  explicit DirectSound3DBuffer(IDirectSound3DBuffer* buffer) : m_buffer(buffer) {}
  ~DirectSound3DBuffer() override { ReleaseInterface(m_buffer); }
  int32_t SetPosition(float x, float y, float z) override { return m_buffer->SetPosition(x, y, z, DS3D_IMMEDIATE); }
  int32_t SetVelocity(float x, float y, float z) override { return m_buffer->SetVelocity(x, y, z, DS3D_IMMEDIATE); }
  int32_t SetConeOrientation(float x, float y, float z) override {
    return m_buffer->SetConeOrientation(x, y, z, DS3D_IMMEDIATE);
  }
  int32_t SetConeAngles(uint32_t inside, uint32_t outside) override {
    return m_buffer->SetConeAngles(inside, outside, DS3D_IMMEDIATE);
  }
  int32_t SetConeOutsideVolume(int32_t volume) override {
    return m_buffer->SetConeOutsideVolume(volume, DS3D_IMMEDIATE);
  }
  int32_t SetMinDistance(float distance) override { return m_buffer->SetMinDistance(distance, DS3D_IMMEDIATE); }
  int32_t SetMaxDistance(float distance) override { return m_buffer->SetMaxDistance(distance, DS3D_IMMEDIATE); }

private:
  IDirectSound3DBuffer* m_buffer;
};

// Owns its listener reference in the same way, and its settings also take effect at once. Copying
// a wrapper would release the interface twice, so they are handed around by unique_ptr.
class DirectSoundListener final : public SoundListener {
public:
  explicit DirectSoundListener(IDirectSound3DListener* listener) : m_listener(listener) {}
  ~DirectSoundListener() override { ReleaseInterface(m_listener); }
  int32_t SetPosition(float x, float y, float z) override { return m_listener->SetPosition(x, y, z, DS3D_IMMEDIATE); }
  int32_t GetPosition(SoundVector* position) override {
    // Starts at zero and is copied out whatever the result, so a caller should look at the result
    // before using the position.
    D3DVECTOR v = {};
    HRESULT hr = m_listener->GetPosition(&v);
    *position = {v.x, v.y, v.z};
    return hr;
  }
  int32_t SetVelocity(float x, float y, float z) override { return m_listener->SetVelocity(x, y, z, DS3D_IMMEDIATE); }
  int32_t SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ) override {
    return m_listener->SetOrientation(frontX, frontY, frontZ, topX, topY, topZ, DS3D_IMMEDIATE);
  }
  int32_t SetRolloffFactor(float factor) override { return m_listener->SetRolloffFactor(factor, DS3D_IMMEDIATE); }
  int32_t GetRolloffFactor(float* factor) override { return m_listener->GetRolloffFactor(factor); }
  int32_t SetDopplerFactor(float factor) override { return m_listener->SetDopplerFactor(factor, DS3D_IMMEDIATE); }
  int32_t GetDopplerFactor(float* factor) override { return m_listener->GetDopplerFactor(factor); }
  int32_t SetDistanceFactor(float factor) override { return m_listener->SetDistanceFactor(factor, DS3D_IMMEDIATE); }
  int32_t GetDistanceFactor(float* factor) override { return m_listener->GetDistanceFactor(factor); }

private:
  IDirectSound3DListener* m_listener;
};

// Results are passed through as DirectSound gives them. The DWORD locals are needed because DWORD
// is unsigned long, whose pointer type does not match that of uint32_t.
class DirectSoundHardwareBuffer final : public SoundHardwareBuffer {
public:
  explicit DirectSoundHardwareBuffer(IDirectSoundBuffer* buffer) : m_buffer(buffer) {}
  ~DirectSoundHardwareBuffer() override { ReleaseInterface(m_buffer); }
  int32_t Stop() override { return m_buffer->Stop(); }
  // Both pointers are written without a test and must not be null, although DirectSound itself
  // would accept null for either.
  int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) override {
    DWORD p = 0, w = 0;
    HRESULT hr = m_buffer->GetCurrentPosition(&p, &w);
    *play = p;
    *write = w;
    return hr;
  }
  int32_t SetCurrentPosition(uint32_t offset) override { return m_buffer->SetCurrentPosition(offset); }
  int32_t Play(uint32_t flags) override { return m_buffer->Play(0, 0, flags); }
  // The buffer is a ring, so a range running past its end comes back in two parts. Locking 300
  // bytes at offset 900 of a 1000-byte buffer gives 100 bytes in the first part and 200 at the
  // buffer's start in the second. Both parts and their sizes go back through Unlock.
  int32_t Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
               uint32_t* secondBytes, uint32_t flags) override {
    DWORD n1 = 0, n2 = 0;
    HRESULT hr = m_buffer->Lock(offset, bytes, first, &n1, second, &n2, flags);
    *firstBytes = n1;
    *secondBytes = n2;
    return hr;
  }
  int32_t Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) override {
    return m_buffer->Unlock(first, firstBytes, second, secondBytes);
  }
  int32_t GetStatus(uint32_t* status) override {
    DWORD s = 0;
    HRESULT hr = m_buffer->GetStatus(&s);
    *status = s;
    return hr;
  }
  int32_t Restore() override { return m_buffer->Restore(); }
  int32_t SetVolume(int32_t volume) override { return m_buffer->SetVolume(volume); }
  int32_t SetPan(int32_t pan) override { return m_buffer->SetPan(pan); }
  int32_t SetFrequency(uint32_t frequency) override { return m_buffer->SetFrequency(frequency); }
  int32_t GetFormat(SoundWaveFormat* format) override {
    WAVEFORMATEX wave = {};
    HRESULT hr = m_buffer->GetFormat(&wave, sizeof wave, nullptr);
    // The records are copied byte for byte, so a difference in size has to stop the build.
    static_assert(sizeof(WAVEFORMATEX) == sizeof(SoundWaveFormat), "the same record");
    CopyMemory(format, &wave, sizeof wave);
    return hr;
  }
  int32_t SetFormat(const SoundWaveFormat& format) override {
    WAVEFORMATEX wave;
    CopyMemory(&wave, &format, sizeof wave);
    return m_buffer->SetFormat(&wave);
  }
  // The result holds a reference of its own, apart from the one this buffer owns. It is null when
  // the buffer does not offer the interface, as when it was created without 3D control.
  std::unique_ptr<Sound3DBuffer> Query3DBuffer() override {
    IDirectSound3DBuffer* buffer = nullptr;
    if (FAILED(m_buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&buffer))) || !buffer)
      return nullptr;
    return std::make_unique<DirectSound3DBuffer>(buffer);
  }
  // DirectSound offers the listener on a primary buffer created with 3D control; on other buffers
  // the query fails and the result is null.
  std::unique_ptr<SoundListener> QueryListener() override {
    IDirectSound3DListener* listener = nullptr;
    if (FAILED(m_buffer->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener))) ||
        !listener)
      return nullptr;
    return std::make_unique<DirectSoundListener>(listener);
  }

private:
  IDirectSoundBuffer* m_buffer;
};

class DirectSoundOutput final : public SoundOutput {
public:
  explicit DirectSoundOutput(IDirectSound* sound) : m_sound(sound) {}
  ~DirectSoundOutput() override { ReleaseInterface(m_sound); }
  int32_t SetCooperativeLevel(void* window, uint32_t level) override {
    return m_sound->SetCooperativeLevel(static_cast<HWND>(window), level);
  }
  // On failure the caller's buffer pointer is left as it was. A null format is passed on as null,
  // which DirectSound requires for a primary buffer; the local record is then neither filled nor
  // read.
  int32_t CreateBuffer(uint32_t flags, uint32_t bytes, const SoundWaveFormat* format,
                       std::unique_ptr<SoundHardwareBuffer>* buffer) override {
    WAVEFORMATEX wave;
    if (format) CopyMemory(&wave, format, sizeof wave);
    // The first description of DirectSound, whose size on this platform is that of the record.
    DSBUFFERDESC1 desc = {};
    // DirectSound tells the versions of the description apart by this size, so it must be that of
    // the type used here and not of the longer DSBUFFERDESC that the cast names.
    desc.dwSize = sizeof desc;
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = format ? &wave : nullptr;
    IDirectSoundBuffer* made = nullptr;
    HRESULT hr = m_sound->CreateSoundBuffer(reinterpret_cast<DSBUFFERDESC*>(&desc), &made, nullptr);
    // A success code without an interface is turned into a failure, so success means that a buffer
    // was made.
    if (FAILED(hr) || !made) return FAILED(hr) ? hr : kResultFailed;
    *buffer = std::make_unique<DirectSoundHardwareBuffer>(made);
    return hr;
  }

private:
  IDirectSound* m_sound;
};

// Puts the window beyond the top left corner. For a desktop starting at 0 it spans -50 to -40 in
// both directions, leaving 40 pixels between it and the visible area.
void PlaceOffDesktop(HWND window, UINT flags) {
  Rect desktop;
  GetDesktopRect(&desktop);
  SetWindowPos(window, nullptr, desktop.left - 50, desktop.top - 50, 10, 10, flags);
}

LRESULT CALLBACK SoundOwnerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_ACTIVATE:
    // The hidden window hands activation on to the next window.
    if (LOWORD(wParam) == WA_ACTIVE) {
      if (HWND next = GetWindow(window, GW_HWNDNEXT)) {
        SetActiveWindow(next);
        return 0;
      }
    }
    break;
  case WM_DISPLAYCHANGE:
    ScreenModeChanged();
    // The desktop's bounds may have changed with the mode, so the window is moved clear of the new
    // ones. SWP_NOSIZE makes the size passed by the helper irrelevant.
    PlaceOffDesktop(window, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class DirectSoundPlatform final : public SoundPlatform {
public:
  int32_t CreateOutput(std::unique_ptr<SoundOutput>* output) override {
    IDirectSound* sound = nullptr;
    // The null device selects the default playback device.
    HRESULT hr = DirectSoundCreate(nullptr, &sound, nullptr);
    if (FAILED(hr) || !sound) return FAILED(hr) ? hr : kResultFailed;
    *output = std::make_unique<DirectSoundOutput>(sound);
    return hr;
  }
  // Each successful call has to be matched by EndTimerPeriod with the same number of milliseconds.
  bool BeginTimerPeriod(uint32_t milliseconds) override { return timeBeginPeriod(milliseconds) == TIMERR_NOERROR; }
  void EndTimerPeriod(uint32_t milliseconds) override { timeEndPeriod(milliseconds); }
  uint32_t SetTimerEvent(uint32_t delay, uint32_t resolution, TimerCallback callback, void* context) override {
    // Stored before the timer starts, because the first tick can arrive on another thread before
    // timeSetEvent returns. The context must stay valid until the timer is killed; a result of 0
    // means that no timer was made.
    s_callback = callback;
    return timeSetEvent(delay, resolution, TimerProc, reinterpret_cast<DWORD_PTR>(context), TIME_PERIODIC);
  }
  void KillTimerEvent(uint32_t id) override { timeKillEvent(id); }
  bool RegisterOwnerClass() override {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC | CS_DBLCLKS;
    windowClass.lpfnWndProc = SoundOwnerWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kOwnerClassName;
    // A class that is already registered counts as success, so the call can be repeated.
    return RegisterClassExA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  void* CreateOwnerWindow() override {
    Rect desktop;
    GetDesktopRect(&desktop);
    // Visible, yet placed outside the desktop; the tool window style also keeps it off the
    // taskbar. The result is null on failure.
    return CreateWindowExA(WS_EX_TOOLWINDOW, kOwnerClassName, "", WS_VISIBLE, desktop.left - 50, desktop.top - 50,
                           10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  // Windows lets only the thread that created a window destroy it, so this has to run on the
  // thread that called CreateOwnerWindow.
  void DestroyOwnerWindow(void* window) override { DestroyWindow(static_cast<HWND>(window)); }

private:
  static void CALLBACK TimerProc(UINT, UINT, DWORD_PTR context, DWORD_PTR, DWORD_PTR) {
    // Runs on the multimedia timer's thread, hence the atomic. A single load makes sure that the
    // pointer tested is the pointer called.
    if (TimerCallback callback = s_callback.load()) callback(reinterpret_cast<void*>(context));
  }

  // Every manager's timer calls the same callback, with the manager as context.
  static inline std::atomic<TimerCallback> s_callback{nullptr};
};

} // namespace

SoundPlatform* GetDefaultSoundPlatform() {
  // Built on the first call and kept until the program ends; callers share this one object and
  // must not delete it.
  static DirectSoundPlatform platform;
  return &platform;
}
