// What the OpenGL renderer needs of the window system besides the loader's entry points: the
// window's device context, the pixel format, the buffer swap, the display settings and the
// window's style and placement. The Win32 side installs its own; tests install fakes.
#pragma once

#include <cstdint>

struct GLWindowRect {
    int32_t left, top, right, bottom;
};

struct GLWindowPlatform {
    void* (*getDC)(void* window);
    int (*releaseDC)(void* window, void* dc);  // 1 when released
    // The format of a double-buffered RGBA descriptor (flags, colour and depth bits); 0 for none.
    int (*choosePixelFormat)(void* dc, uint32_t flags, uint8_t colourBits, uint8_t depthBits);
    int (*setPixelFormat)(void* dc, int format, uint32_t flags, uint8_t colourBits, uint8_t depthBits);
    int (*swapBuffers)(void* dc);
    // The screen mode of that size and depth; a null mode restores the desktop's. 0 on success.
    int32_t (*changeDisplaySettings)(const uint32_t* widthHeightBits);
    int32_t (*getWindowStyle)(void* window);
    void (*setWindowStyle)(void* window, int32_t style);
    void (*setWindowPos)(void* window, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags);
    void (*getWindowRect)(void* window, GLWindowRect* rect);
    // The menu bar's height when the window has a menu, else 0.
    int32_t (*menuHeight)(void* window);
};

// Installs the platform (null: none; the renderer then opens nothing). The table must outlive
// its use.
void SetGLWindowPlatform(const GLWindowPlatform* platform);
const GLWindowPlatform* GetGLWindowPlatform();
