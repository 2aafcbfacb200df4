/*
 * Fills two tables of captureless lambdas that turn the OpenGL renderer's platform calls into
 * Win32 calls, so that the callers need no Windows types. Window, device-context and library
 * handles cross the tables as void pointers and are cast back here. Both tables are constants that
 * live as long as the program, and the two functions at the end hand out their addresses.
 */
#include "render/opengl/win32/GLPlatformWin32.h"

#include <windows.h>

#include "render/opengl/GLWindowPlatform.h"
#include "render/opengl/OpenGLLoader.h"

namespace {

HWND Window(void* w) { return static_cast<HWND>(w); }
HDC Dc(void* dc) { return static_cast<HDC>(dc); }

// Choosing and setting a pixel format both build their request here, so equal arguments describe
// the same format in both steps. Members not set stay zero.
PIXELFORMATDESCRIPTOR Descriptor(uint32_t flags, uint8_t colourBits, uint8_t depthBits)
{
    static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the descriptor is 40 bytes");
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = flags;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = colourBits;
    pfd.cDepthBits = depthBits;
    return pfd;
}

const GLLibraryPlatform kLibraries = {
    [](const char* name) -> void* { return LoadLibraryA(name); },
    [](void* library) { FreeLibrary(static_cast<HMODULE>(library)); },
    [](void* library, const char* name) -> void* {
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
    },
};

// The lambdas are matched to the table's members by position, so their order must follow the
// declaration of GLWindowPlatform.
const GLWindowPlatform kWindow = {
    [](void* w) -> void* { return GetDC(Window(w)); },
    [](void* w, void* dc) { return ReleaseDC(Window(w), Dc(dc)) == 1 ? 1 : 0; },
    [](void* dc, uint32_t flags, uint8_t colourBits, uint8_t depthBits) {
        const PIXELFORMATDESCRIPTOR pfd = Descriptor(flags, colourBits, depthBits);
        return ChoosePixelFormat(Dc(dc), &pfd);
    },
    [](void* dc, int format, uint32_t flags, uint8_t colourBits, uint8_t depthBits) {
        const PIXELFORMATDESCRIPTOR pfd = Descriptor(flags, colourBits, depthBits);
        return SetPixelFormat(Dc(dc), format, &pfd) ? 1 : 0;
    },
    [](void* dc) { return SwapBuffers(Dc(dc)) ? 1 : 0; },
    [](const uint32_t* mode) -> int32_t {
        // A null mode returns the screen to the settings stored in the registry.
        if (!mode)
            return ChangeDisplaySettingsA(nullptr, 0);
        DEVMODEA dm{};
        dm.dmSize = sizeof dm;
        dm.dmPelsWidth = mode[0];
        dm.dmPelsHeight = mode[1];
        // Windows counts a 15-bit mode as 16 bits per pixel here, so {640, 480, 15} asks for 640
        // by 480 at 16.
        dm.dmBitsPerPel = mode[2] == 15 ? 16 : mode[2];
        dm.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
        return ChangeDisplaySettingsA(&dm, 0);
    },
    [](void* w) { return int32_t(GetWindowLongA(Window(w), GWL_STYLE)); },
    [](void* w, int32_t style) { SetWindowLongA(Window(w), GWL_STYLE, LONG(style)); },
    [](void* w, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
        // The null handle equals HWND_TOP, so the window keeps its place in the stacking order
        // only when flags contain SWP_NOZORDER.
        SetWindowPos(Window(w), nullptr, x, y, width, height, flags);
    },
    [](void* w, GLWindowRect* r) {
        RECT rect{};
        GetWindowRect(Window(w), &rect);
        *r = {rect.left, rect.top, rect.right, rect.bottom};
    },
    [](void* w) { return GetMenu(Window(w)) ? int32_t(GetSystemMetrics(SM_CYMENU)) : 0; },
};

}  // namespace

const GLLibraryPlatform* Win32GLLibraryPlatform() { return &kLibraries; }
const GLWindowPlatform* Win32GLWindowPlatform() { return &kWindow; }
