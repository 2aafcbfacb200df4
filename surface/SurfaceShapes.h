// Geometry shared by the shape drawing: line clipping and the pen inset that keeps an outline
// inside its rectangle.
#pragma once

#include <cstdint>

// Cohen-Sutherland clipping to inclusive bounds; false when nothing of the line is inside.
bool ClipLine(int& x1, int& y1, int& x2, int& y2, int left, int top, int right, int bottom);

// Moves {left, top, right, bottom} inwards for a pen of width w: w / 2 on the left and top,
// (w - 1) / 2 on the right and bottom.
void InsetForPen(int32_t* rect, int penWidth);

// Calls plot(x, y) along the Bresenham path from (x1, y1) to (x2, y2), both ends included.
template <typename Plot> void WalkLine(int x1, int y1, int x2, int y2, Plot plot)
{
    const int dx = x2 - x1, dy = y2 - y1;
    const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    if (2 * ax > 2 * ay) {
        int err = 2 * ay - ax;
        for (int x = x1, y = y1, i = 0; i <= ax; ++i, x += sx) {
            plot(x, y);
            if (err >= 0) {
                y += sy;
                err -= 2 * ax;
            }
            err += 2 * ay;
        }
    } else {
        int err = 2 * ax - ay;
        for (int x = x1, y = y1, i = 0; i <= ay; ++i, y += sy) {
            plot(x, y);
            if (err >= 0) {
                x += sx;
                err -= 2 * ay;
            }
            err += 2 * ax;
        }
    }
}
