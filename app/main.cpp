// The player's entry point: builds the application runner with the command line and runs it.
#include "core/AppRunner.h"
#include "core/BuiltinClassRegistrars.h"
#ifndef PLAYER_2D
#include "core/DisplayInterface.h"
#include "core/Interpretor.h"
#include "engine3d/TextureDirectory.h"
#include "render/LAPIRegistry.h"
#include "render/RenderPlatform.h"
#include "render/direct3d/LAPI_Direct3D.h"
#include "render/direct3d/win32/D3DPlatformWin32.h"
#include "render/opengl/GLWindowPlatform.h"
#include "render/opengl/OpenGLLoader.h"
#include "render/opengl/win32/GLPlatformWin32.h"
#include "render/win32/RenderPlatformWin32.h"
#include "script3d/TextureDisk.h"
#endif

#include <windows.h>

#include <commctrl.h>

HINSTANCE g_moduleInstance = nullptr;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    RegisterBuiltinClasses();
#ifndef PLAYER_2D
    // The 3D display interfaces: the render-API registry over the Windows platform, OpenGL's
    // libraries and window calls, DirectDraw and Direct3D.
    SetRenderPlatform(Win32RenderPlatform());
    SetGLLibraryPlatform(Win32GLLibraryPlatform());
    SetGLWindowPlatform(Win32GLWindowPlatform());
    SetD3DPlatform(Win32D3DPlatform());
    SetDirectXVersionProbe(Win32D3DPlatform()->directXVersion);
    SetRenderApiRegistry(RenderApiRegistryTable());
    // Scenes read from disk find their texture images through the Windows file search.
    SetTextureDisk(&Win32TextureDirectory());
#endif
    CAppRunner runner(commandLine);
    g_moduleInstance = instance;
    InitCommonControls();
    return runner.RunApplication();
}
