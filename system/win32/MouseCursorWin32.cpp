// The Windows mouse cursor: GetCursorPos, SetCursorPos and ShowCursor.
#include "system/MouseCursor.h"

#include <windows.h>

namespace {

// Passes cursor calls straight to Windows in screen coordinates and keeps no state, so one shared
// instance serves all callers.
class WindowsCursor final : public IMouseCursor {
public:
    bool GetPos(int32_t* x, int32_t* y) override
    {
        POINT point{};
        if (!GetCursorPos(&point))
            return false;
        *x = point.x;
        *y = point.y;
        return true;
    }
    void SetPos(int32_t x, int32_t y) override { SetCursorPos(x, y); }
    // Windows counts shows and hides: the result is the new count, and the cursor is visible while
    // it is 0 or more.
    int Show(bool show) override { return ShowCursor(show ? TRUE : FALSE); }
};

} // namespace

IMouseCursor& GetSystemMouseCursor()
{
    static WindowsCursor cursor;
    return cursor;
}
