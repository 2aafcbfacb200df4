// The screen's mouse cursor as the Display class moves, shows and hides it. The Windows side
// fills it in; tests install a fake.
#pragma once

#include <cstdint>

class IMouseCursor {
public:
    virtual ~IMouseCursor() = default;
    // The cursor's position in screen coordinates; false when it cannot be read.
    virtual bool GetPos(int32_t* x, int32_t* y) = 0;
    virtual void SetPos(int32_t x, int32_t y) = 0;
    // Raises (show) or lowers the display count by one; answers the new count.
    virtual int Show(bool show) = 0;
};

// The cursor in use: the system's, until a test installs another (null restores it). Answers
// the previous one.
IMouseCursor* SetMouseCursor(IMouseCursor* cursor);
IMouseCursor& GetMouseCursor();
// The Windows cursor; off Windows, one that stays at (0, 0) with a count kept here.
IMouseCursor& GetSystemMouseCursor();
