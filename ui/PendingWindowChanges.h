// The changes of a script window that wait for the refresh pass: show commands, position,
// size, z-order and styles. Members record them here; the refresh applies them in one go
// through the window calls, so that a script that moves a window ten times between two passes
// moves it once.
#pragma once

#include <cstdint>

// The Win32 calls the refresh makes on one window (the window is the implementer's).
class IWindowCalls {
public:
    virtual ~IWindowCalls() = default;
    virtual void ShowWindow(int command) = 0;
    virtual void SetWindowPos(intptr_t insertAfter, int32_t x, int32_t y, int32_t width,
                              int32_t height, uint32_t flags) = 0;
    virtual void SetWindowStyle(int index, uint32_t value) = 0;
    virtual void InvalidateRect(bool erase) = 0;
};

namespace WindowCalls {
// ShowWindow commands, SetWindowPos flags and targets, SetWindowLongA indexes.
enum : int { SwHide = 0, SwShowNormal = 1, SwMaximize = 3, SwShow = 5, SwMinimize = 6, SwRestore = 9 };
enum : uint32_t { SwpNoSize = 0x1, SwpNoMove = 0x2, SwpNoZOrder = 0x4, SwpNoActivate = 0x10 };
enum : intptr_t { HwndTop = 0, HwndBottom = 1, HwndTopMost = -1, HwndNoTopMost = -2 };
enum : int { GwlStyle = -16, GwlExStyle = -20 };
} // namespace WindowCalls

class PendingWindowChanges {
public:
    static constexpr uint32_t kNothingPending = 0x17;
    static constexpr int kShowCommands = 12;

    // A show command to run at the next refresh; SW_SHOW drops a pending SW_HIDE and the
    // other way round.
    void AddShow(int command);
    void DropShow(int command) { m_show[command] = false; }
    bool IsShowPending(int command) const { return m_show[command]; }
    bool IsAnyShowPending() const { return m_showPending; }
    void MovePending() { m_swpFlags &= ~WindowCalls::SwpNoMove; }
    void SizePending() { m_swpFlags &= ~WindowCalls::SwpNoSize; }
    void ZOrderPending(intptr_t target)
    {
        m_zOrder = target;
        m_swpFlags &= ~WindowCalls::SwpNoZOrder;
    }
    void SetZOrderTarget(intptr_t target) { m_zOrder = target; }
    intptr_t ZOrderTarget() const { return m_zOrder; }
    void StylePending() { m_stylePending = true; }
    void ExStylePending() { m_exStylePending = true; }
    uint32_t SwpFlags() const { return m_swpFlags; }

    // Runs the show commands in ascending order; after SW_SHOWNORMAL the window is brought
    // over the others and put back among them. Clears them.
    void ApplyShow(IWindowCalls& calls);

    // The whole refresh: shows, then the one SetWindowPos with the outer rectangle, then the
    // styles, then a repaint unless the SetWindowPos was all there was; everything reset.
    struct Placement {
        int32_t x, y, outerWidth, outerHeight;
        uint32_t style, exStyle;
    };
    void Apply(IWindowCalls& calls, const Placement& placement);

private:
    bool m_show[kShowCommands] = {};
    bool m_showPending = false;
    bool m_stylePending = false;
    bool m_exStylePending = false;
    intptr_t m_zOrder = WindowCalls::HwndTop;
    uint32_t m_swpFlags = kNothingPending;
};
