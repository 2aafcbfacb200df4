// The cursor in use, and the stand-in off Windows.
#include "system/MouseCursor.h"

namespace {

// Holds the replaceable cursor behind GetMouseCursor; null selects the system's. The pointer is
// not owned, so an installed cursor must outlive its use.
IMouseCursor* installedCursor = nullptr;

} // namespace

IMouseCursor* SetMouseCursor(IMouseCursor* cursor)
{
    IMouseCursor* previous = installedCursor;
    installedCursor = cursor;
    return previous;
}

IMouseCursor& GetMouseCursor()
{
    return installedCursor ? *installedCursor : GetSystemMouseCursor();
}

#if !defined(_WIN32)
IMouseCursor& GetSystemMouseCursor()
{
    struct StillCursor final : IMouseCursor {
        // Lives in the static object below, so the count carries over between calls: from 0,
        // Show(false) answers -1 and Show(true) then 0.
        int count = 0;
        bool GetPos(int32_t* x, int32_t* y) override
        {
            *x = *y = 0;
            return true;
        }
        void SetPos(int32_t, int32_t) override {}
        int Show(bool show) override { return show ? ++count : --count; }
    };
    static StillCursor cursor;
    return cursor;
}
#endif
