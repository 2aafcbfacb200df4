// The OpenGL renderer's platform on Windows: the libraries through LoadLibraryA and
// GetProcAddress, and the window, pixel-format, swap and display-settings calls of GDI and USER.
#pragma once

struct GLLibraryPlatform;
struct GLWindowPlatform;

const GLLibraryPlatform* Win32GLLibraryPlatform();
const GLWindowPlatform* Win32GLWindowPlatform();
