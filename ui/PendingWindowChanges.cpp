/*
 * Turns recorded changes into window calls in a fixed order and then returns to the idle state.
 * Position, size and z-order share one flag word in which a cleared bit means pending: a move
 * alone makes 0x17 into 0x15, so the size and z-order stay untouched.
 */
#include "ui/PendingWindowChanges.h"

using namespace WindowCalls;

void PendingWindowChanges::AddShow(int command)
{
    if (command == SwShow)
        m_show[SwHide] = false;
    else if (command == SwHide)
        m_show[SwShow] = false;
    // The command is used as an index, so it must lie in 0 to 11.
    m_show[command] = true;
    m_showPending = true;
}

void PendingWindowChanges::ApplyShow(IWindowCalls& calls)
{
    if (!m_showPending)
        return;
    // Read before the loop, which clears the entry.
    const bool normal = m_show[SwShowNormal];
    for (int command = 0; command < kShowCommands; ++command) {
        if (m_show[command]) {
            calls.ShowWindow(command);
            m_show[command] = false;
        }
    }
    m_showPending = false;
    if (normal) {
        calls.SetWindowPos(HwndTopMost, 0, 0, 0, 0, SwpNoMove | SwpNoSize);
        calls.SetWindowPos(HwndNoTopMost, 0, 0, 0, 0, SwpNoMove | SwpNoSize);
    }
}

void PendingWindowChanges::Apply(IWindowCalls& calls, const Placement& placement)
{
    ApplyShow(calls);
    bool moved = false;
    if (m_swpFlags != kNothingPending) {
        // HwndTop is also the resting target, so a move without a z-order request takes this path
        // too.
        const bool top = m_zOrder == HwndTop;
        if (top)
            calls.SetWindowPos(HwndTopMost, 0, 0, 0, 0, SwpNoMove | SwpNoSize);
        calls.SetWindowPos(m_zOrder, placement.x, placement.y, placement.outerWidth,
                           placement.outerHeight, m_swpFlags);
        if (top)
            calls.SetWindowPos(HwndNoTopMost, 0, 0, 0, 0, SwpNoMove | SwpNoSize);
        moved = true;
    }
    const bool styled = m_stylePending || m_exStylePending;
    if (m_stylePending)
        calls.SetWindowStyle(GwlStyle, placement.style);
    if (m_exStylePending)
        calls.SetWindowStyle(GwlExStyle, placement.exStyle);
    // With nothing pending at all, the window is still repainted.
    if (!moved || styled)
        calls.InvalidateRect(true);
    m_stylePending = m_exStylePending = false;
    m_zOrder = HwndTop;
    m_swpFlags = kNothingPending;
}
