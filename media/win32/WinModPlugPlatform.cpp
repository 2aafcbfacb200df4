// The plug-in library through the host platform (which looks only beside the player), its
// entry points through GetProcAddress, and the host windows.
#include <windows.h>

#include "core/HostPlatform.h"
#include "media/ModPlugPlatform.h"

namespace {

constexpr char kHostClass[] = "class_PELM_ModPlug";

// RegisterHostClass has to succeed before CreateHostWindow, which names the same class. The
// library handle passes through as void* and is not kept here, so the caller must hold it until
// FreeLibrary.
class WinModPlugPlatform final : public ModPlugPlatform {
public:
  bool RegisterHostClass() override {
    if (m_registered) return true;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kHostClass;
    // Only success is remembered: a failed registration is tried again on the next call, while a
    // repeated one would fail because the name is taken.
    m_registered = RegisterClassA(&windowClass) != 0;
    return m_registered;
  }
  void* LoadLibrary() override { return GetHostPlatform().LoadModPlug(); }
  void FreeLibrary(void* library) override { GetHostPlatform().FreeModPlug(library); }
  void* FindEntryPoint(void* library, const char* name) override {
    // Null when the library does not export the name.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
  }
  void* CreateHostWindow() override {
    // Style 0 lacks WS_VISIBLE, so the window starts hidden.
    return CreateWindowExA(0, kHostClass, "", 0, 0, 100, 100, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  void DestroyHostWindow(void* window) override { DestroyWindow(static_cast<HWND>(window)); }

private:
  bool m_registered = false;
};

} // namespace

ModPlugPlatform* GetDefaultModPlugPlatform() {
  static WinModPlugPlatform platform;
  return &platform;
}
