// The Win32 platform: timeGetTime, the thread's message queue, MsgWaitForMultipleObjects,
// SwitchToThread, MessageBoxA and FormatMessageA.
#pragma once

#include "core/HostPlatform.h"

// Installs the Win32 platform as the one in use (the player calls it once at start).
void InstallWin32Platform();
