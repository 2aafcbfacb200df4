// The arithmetic of script windows that needs no window: the styles of each window kind, the
// clamping of an interactive resize, the size limits, centring, and the runs of a shape.
#pragma once

#include "core/Rect.h"

#include <cstdint>
#include <vector>

// Bits of a Window's attribute word A (the class attribute family).
namespace WindowKind {
enum : uint32_t {
    Game = 0x4, Dialog = 0x8, Resizable = 0x10, Tool = 0x20, MessageBox = 0x40, Standard = 0x80,
    Maximized = 0x100, NoSurface = 0x200, FakeChild = 0x400, NoSysMenu = 0x800,
    NoCaption = 0x1000, MinimizeBox = 0x2000, MaximizeBox = 0x4000, Minimized = 0x8000,
};
extern const uint32_t kMasks[];
} // namespace WindowKind

struct WindowStyles {
    uint32_t style;
    uint32_t exStyle;
    uint32_t wordA;
    // The system colour of the default background, -1 for the interpreter's window colour.
    int backgroundSysColor;
};

// Creation step 1 of a Window: the styles from the attribute word.
WindowStyles ComputeWindowStyles(uint32_t style, uint32_t wordA, bool hasParent);

// WM_SIZING: moves the dragged edges of the proposed outer rectangle so that its size lies
// within the limits (compared unsigned); untouched when it does already.
void ClampSizingRect(Rect* proposed, int edge, uint32_t minWidth, uint32_t minHeight,
                     uint32_t maxWidth, uint32_t maxHeight);

// SetMinSize and SetMaxSize: the limits put in order, the client size clamped so that the
// outer size lies within them. True when the size changed.
bool ApplySizeLimits(uint32_t* minWidth, uint32_t* minHeight, uint32_t* maxWidth,
                     uint32_t* maxHeight, int32_t* width, int32_t* height, int32_t bordersX,
                     int32_t bordersY);

// Centre: the window's position centred on reference and kept inside bounds.
void CenterIn(const Rect& reference, const Rect& bounds, int32_t outerWidth, int32_t outerHeight,
              int32_t* x, int32_t* y);

// The rectangles of a shape: each run of non-black pixels of a row, a run equal in x to the
// last rectangle made and just below it extending that rectangle. pixelAt(x, y) gives 0 for
// black.
template <typename PixelAt>
std::vector<Rect> RegionRuns(int32_t width, int32_t height, PixelAt pixelAt)
{
    std::vector<Rect> rects;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width;) {
            if (!pixelAt(x, y)) {
                ++x;
                continue;
            }
            const int32_t start = x;
            while (x < width && pixelAt(x, y))
                ++x;
            if (!rects.empty() && rects.back().left == start && rects.back().right == x &&
                rects.back().bottom == y) {
                rects.back().bottom = y + 1;
            } else {
                Rect r;
                r.Set(start, y, x, y + 1);
                rects.push_back(r);
            }
        }
    }
    return rects;
}
