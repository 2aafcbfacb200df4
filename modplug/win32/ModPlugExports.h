// The entry points of "npmod32.dll", the plug-in that plays tracker modules for MODPlayer.
// Every call takes the instance first and answers 0 for a null instance.
//
// The modules are those libopenmpt reads: MOD, S3M, XM, IT and the other formats it knows.
//
// Units: a position is order × 64 + the row's place in its pattern in 64ths of the pattern
// (order × 64 + row in patterns of 64 rows), the maximum position is the number of orders × 64,
// and the song length is in whole seconds. The position is that of the row being rendered, up
// to the output's queue (about 680 ms) ahead of what is heard. Output is 48 kHz 16-bit stereo
// through waveOut, rendered on the instance's own thread.
#pragma once

#include <cstdint>

#define MODPLUG_EXPORT extern "C" __declspec(dllexport)

using ModPlugHandle = void*;

// A new instance, without a module; null when it cannot be made. The settings text is
// accepted and not read: the output format is fixed.
MODPLUG_EXPORT ModPlugHandle ModPlug_Create();
MODPLUG_EXPORT ModPlugHandle ModPlug_CreateEx(const char* settings);
// Stops the output, ends the thread and frees the instance; 1.
MODPLUG_EXPORT int32_t ModPlug_Destroy(ModPlugHandle instance);
// Stops, then loads the module file and stands at its start; 1 when it loaded. A failure
// leaves no module.
MODPLUG_EXPORT int32_t ModPlug_Load(ModPlugHandle instance, const char* file);
// Keeps the window of the host; 1.
MODPLUG_EXPORT int32_t ModPlug_SetWindow(ModPlugHandle instance, void* window);
// Plays from the current position; what was queued when the output stopped is heard first,
// so that a stop and a play continue the same sound. 1 when playing, 0 without a module or
// output device, or at the end of the song.
MODPLUG_EXPORT int32_t ModPlug_Play(ModPlugHandle instance);
// Holds the output where it is, keeping the position; 1.
MODPLUG_EXPORT int32_t ModPlug_Stop(ModPlugHandle instance);
// The version of the plug-in, 0x0100.
MODPLUG_EXPORT int32_t ModPlug_GetVersion();
// 1 when a module is loaded.
MODPLUG_EXPORT int32_t ModPlug_IsReady(ModPlugHandle instance);
// 1 from Play until a Stop or until the end of the song has been heard.
MODPLUG_EXPORT int32_t ModPlug_IsPlaying(ModPlugHandle instance);
MODPLUG_EXPORT int32_t ModPlug_GetMaxPosition(ModPlugHandle instance);
MODPLUG_EXPORT int32_t ModPlug_GetCurrentPosition(ModPlugHandle instance);
// Drops what is queued and moves to that row, with the speed and tempo in force there; 1.
MODPLUG_EXPORT int32_t ModPlug_SetCurrentPosition(ModPlugHandle instance, int32_t position);
// No callbacks are kept: 0.
MODPLUG_EXPORT int32_t ModPlug_RegisterCallback(ModPlugHandle instance, void* callback, void* data);
MODPLUG_EXPORT int32_t ModPlug_GetSongLength(ModPlugHandle instance);
// The peak level of the last block rendered, 0 to 100.
MODPLUG_EXPORT int32_t ModPlug_GetVUMeter(ModPlugHandle instance);
