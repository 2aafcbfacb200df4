// The seam under the MODPlayer class: the ModPlug plug-in library ("npmod32.dll", beside the
// player), its entry points by name, and the invisible host window given to each instance.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define MODPLUG_CALL __stdcall
#else
#define MODPLUG_CALL
#endif

// An instance of the plug-in; pointer-sized, as the window handles given to it.
using ModPlugInstance = void*;

// The entry points that the class calls. Positions and lengths are the plug-in's own units.
struct ModPlugEntryPoints {
  ModPlugInstance(MODPLUG_CALL* CreateEx)(const char* settings);
  int32_t(MODPLUG_CALL* Destroy)(ModPlugInstance instance);
  int32_t(MODPLUG_CALL* Load)(ModPlugInstance instance, const char* file);
  int32_t(MODPLUG_CALL* SetWindow)(ModPlugInstance instance, void* window);
  int32_t(MODPLUG_CALL* Play)(ModPlugInstance instance);
  int32_t(MODPLUG_CALL* Stop)(ModPlugInstance instance);
  int32_t(MODPLUG_CALL* IsPlaying)(ModPlugInstance instance);
  int32_t(MODPLUG_CALL* GetMaxPosition)(ModPlugInstance instance);
  int32_t(MODPLUG_CALL* GetCurrentPosition)(ModPlugInstance instance);
  int32_t(MODPLUG_CALL* SetCurrentPosition)(ModPlugInstance instance, int32_t position);
  int32_t(MODPLUG_CALL* GetSongLength)(ModPlugInstance instance);
};

class ModPlugPlatform {
public:
  virtual ~ModPlugPlatform() = default;
  // The window class "class_PELM_ModPlug" (once per process); false when it cannot be had.
  virtual bool RegisterHostClass() = 0;
  // The library, found only beside the player; null when missing.
  virtual void* LoadLibrary() = 0;
  virtual void FreeLibrary(void* library) = 0;
  virtual void* FindEntryPoint(void* library, const char* name) = 0;
  // An invisible window of that class; null on failure.
  virtual void* CreateHostWindow() = 0;
  virtual void DestroyHostWindow(void* window) = 0;
};

// The platform of this program (Win32, or one without the plug-in off Windows).
ModPlugPlatform* GetDefaultModPlugPlatform();
// The platform that the class uses: the default unless one was set (null: the default again).
ModPlugPlatform* GetModPlugPlatform();
void SetModPlugPlatform(ModPlugPlatform* platform);
