// The renderers' platform on Windows: the screen's depth through its device context, the
// display settings, the multimedia timer, and GDI presentation of a surface into a window.
#pragma once

struct RenderPlatform;

const RenderPlatform* Win32RenderPlatform();
