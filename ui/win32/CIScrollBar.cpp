// The ScrollBar class: own controls and a Window's bars, their members, geometry and filter.
#include "ui/win32/CIScrollBar.h"

#include "core/AppRunner.h"
#include "ui/win32/ControlTables.h"

#include <new>
#include <utility>

namespace {

// Each name here gives an M_ id that ExecuteOwn switches on. A name added without a case there
// falls to the default branch and does nothing.
#define SCROLLBAR_MEMBERS(X) X(GetPos) X(SetPos) X(SetRange) X(SetPageSize) X(OnScroll)
// The values 0 to 8 are the platform's SB_ codes, which OnScrollMessage passes to the handler
// unchanged. Paired names share a value because the platform has one code for both directions, so
// LINEUP and LINELEFT are both 0.
#define SCROLLBAR_CONSTANTS(C)                                                                  \
    C(HORZ, 0xAAD00000) C(VERT, 0xAAD00001) C(LINELEFT, 0) C(LINEUP, 0) C(LINERIGHT, 1)         \
    C(LINEDOWN, 1) C(PAGELEFT, 2) C(PAGEUP, 2) C(PAGERIGHT, 3) C(PAGEDOWN, 3)                   \
    C(THUMBPOSITION, 4) C(THUMBTRACK, 5) C(LEFT, 6) C(TOP, 6) C(RIGHT, 7) C(BOTTOM, 7)          \
    C(ENDSCROLL, 8)
CONTROL_TABLES(CLASS_ScrollBar, "ScrollBar", SCROLLBAR_MEMBERS, SCROLLBAR_CONSTANTS);

const uint32_t kScrollMasks[] = {SBS_HORZ, SBS_VERT, WindowAttribute::kTableEnd};

} // namespace

void RegisterScrollBarClass() { REGISTER_CONTROL_TABLES(CLASS_ScrollBar, CIScrollBar); }

CIScrollBar::CIScrollBar(CInterpretor* interpretor)
    : CIControl(interpretor, CLASS_ScrollBar, MessageFilter)
{
    // No width or height is set here. Construct hands the settings to BarSize together with the
    // system's bar thickness.
    SetDefaults(10, 10, WindowSettings::kNotSet, WindowSettings::kNotSet,
                WS_CHILD | WS_CLIPSIBLINGS, 0);
    AddAttributeTable(kScrollMasks, WindowAttribute::kClassFamily);
}

void CIScrollBar::Construct()
{
    ParseWindowArguments(0x4000058F, nullptr, 0, CIBaseClassImpl::m_interpretor->GetArgCount());
    // The orientation comes from the style, so the arguments must be parsed first. The size must
    // be settled before Bind creates the control.
    ControlLayout::BarSize(m_settings, (m_settings.Style() & SBS_VERT) != 0,
                           GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
    Bind(nullptr, 0);
    OnConstructed();
}

// Does for a Window's bar what Construct does for an own control, but parses no arguments. A
// non-null result says that the object exists; Bind returns nothing, so it does not prove that the
// bar is attached.
CIScrollBar* CIScrollBar::CreateBar(CInterpretor* interpretor, HWND window, int bar)
{
    auto* object = new (std::nothrow) CIScrollBar(interpretor);
    if (!object)
        return nullptr;
    object->Bind(window, bar);
    object->OnConstructed();
    return object;
}

void CIScrollBar::Bind(HWND window, int bar)
{
    if (window) {
        // Cleared first because Bar(), the creation flags below and Destroy all depend on it.
        m_ownControl = false;
        // The bar number replaces the style. SB_HORZ is 0 and SB_VERT is 1, so bit 0 is enough for
        // Bar() to find the bar again.
        m_settings.Style() = static_cast<uint32_t>(bar);
        m_settings.ExStyle() = 0;
        // The bar shows and hides with its Window: nothing of its own is made pending.
        m_settings.WordA() |= WindowAttribute::WordAHidden;
        // The class is checked before the downcast. With any other owner the parent stays null, no
        // filter is added here and the geometry getters answer from the settings.
        auto* owner = static_cast<CIBaseClassImpl*>(GetWindowProperty(window));
        m_parent = owner && owner->GetClassId() == CLASS_Window ? static_cast<CIWindow*>(owner)
                                                                : nullptr;
    }
    m_textColor = GetSysColor(COLOR_SCROLLBAR);
    if (m_ownsBrush && m_brush)
        DeleteObject(m_brush);
    // The system owns this brush and it must not be deleted, hence the cleared ownership flag. An
    // own brush held before is deleted first, or it would leak.
    m_brush = GetSysColorBrush(COLOR_SCROLLBAR);
    m_ownsBrush = false;
    if (!CreateChildWindow("SCROLLBAR", nullptr, static_cast<CIBaseClassImpl*>(this), window,
                           m_ownControl ? 0x3 : 0x1))
        return;
    if (m_parent)
        m_filterAdded = m_parent->AddMessageFilter(m_filter);
    // With a page of 1 the last reachable position is 100 - (1 - 1) = 100, so the full range can
    // be used.
    SetInfo(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 1, 0);
}

// Only the fields named in mask take effect, so callers pass 0 for the rest. SIF_DISABLENOSCROLL
// greys out a bar with nothing to scroll, where the platform would otherwise hide it.
void CIScrollBar::SetInfo(UINT mask, int32_t min, int32_t max, uint32_t page, int32_t position)
{
    if (!m_window)
        return;
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = mask | SIF_DISABLENOSCROLL;
    info.nMin = min;
    info.nMax = max;
    info.nPage = page;
    info.nPos = position;
    SetScrollInfo(m_window, Bar(), &info, TRUE);
}

void CIScrollBar::Destroy(int flag)
{
    // Must run before CIControl::Destroy, which then starts without a handle to a window that this
    // object does not own.
    if (!m_ownControl) {
        // The Window's own window stays; the Window forgets its bar.
        m_window = nullptr;
        m_propertySet = false;
        if (m_parent)
            m_parent->ForgetScrollBar(this);
    }
    CIControl::Destroy(flag);
}

void CIScrollBar::SetBackColor(uint32_t colorref)
{
    CIControl::SetBackColor(colorref);
    // From now on MessageFilter answers the colour message for this bar; until then it leaves
    // painting to the system.
    m_defaultColours = false;
}

int32_t CIScrollBar::GetX()
{
    // A Window's bar has no stored place. It is worked out from the Window's current size at each
    // call, so it follows resizing.
    if (m_ownControl || !m_parent)
        return m_settings.x;
    return WindowBar().x;
}

int32_t CIScrollBar::GetY()
{
    if (m_ownControl || !m_parent)
        return m_settings.y;
    return WindowBar().y;
}

int32_t CIScrollBar::GetWidth()
{
    if (m_ownControl || !m_parent)
        return m_settings.width;
    return WindowBar().width;
}

int32_t CIScrollBar::GetHeight()
{
    if (m_ownControl || !m_parent)
        return m_settings.height;
    return WindowBar().height;
}

// Reads m_parent unchecked: the four getters call it only after testing it.
ControlLayout::Rect CIScrollBar::WindowBar()
{
    return ControlLayout::WindowBarGeometry(Bar() == SB_VERT, m_parent->GetWidth(),
                                            m_parent->GetHeight(), GetSystemMetrics(SM_CXVSCROLL),
                                            GetSystemMetrics(SM_CYVSCROLL));
}

void CIScrollBar::ExecuteOwn(uint32_t id)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    switch (id) {
    case M_GetPos: in->GetResult()->SetInt(m_window ? GetScrollPos(m_window, Bar()) : 0); break;
    case M_SetPos: SetInfo(SIF_POS, 0, 0, 0, in->IsArgDefault(0) ? 0 : in->GetArgInt(0)); break;
    // An omitted end counts as 0, and the ends are then put in order. SetRange(10) gives min 10
    // and max 0, which becomes 0 to 10.
    case M_SetRange: {
        int32_t min = in->IsArgDefault(0) ? 0 : in->GetArgInt(0);
        int32_t max = in->IsArgDefault(1) ? 0 : in->GetArgInt(1);
        // Signed: a range from -10 to 10 stays one.
        if (min > max)
            std::swap(min, max);
        SetInfo(SIF_RANGE, min, max, 0, 0);
        break;
    }
    // An omitted page size changes nothing, while SetPos without an argument goes to 0.
    case M_SetPageSize:
        if (!in->IsArgDefault(0))
            SetInfo(SIF_PAGE, 0, 0, static_cast<uint32_t>(in->GetArgInt(0)), 0);
        break;
    case M_OnScroll: m_onScroll = in->ParseHandlerAssignment(); break;
    default: break;
    }
}

void CIScrollBar::OnScrollMessage(WPARAM wParam)
{
    const int code = LOWORD(wParam);
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    // The bar does not move by itself. The new position is worked out from its current state and
    // the scroll code, then set below.
    GetScrollInfo(m_window, Bar(), &info);
    int32_t position = ControlLayout::ScrollPosition(code, HIWORD(wParam), info.nPos,
                                                     static_cast<int32_t>(info.nPage), info.nMin,
                                                     info.nMax);
    SetScrollPos(m_window, Bar(), position, TRUE);
    // For line, page and end codes the bar is asked which position it accepted, since a step can
    // pass the end of the range. Thumb codes report the computed position.
    if (code != SB_THUMBPOSITION && code != SB_THUMBTRACK)
        position = GetScrollPos(m_window, Bar());
    PostMerged(m_onScroll, 2, position, code);
}

LRESULT CIScrollBar::MessageFilter(CIWindow* window, HWND, UINT message, WPARAM wParam,
                                   LPARAM lParam, bool* handled)
{
    if (message == WM_CTLCOLORSCROLLBAR) {
        auto* bar = static_cast<CIScrollBar*>(FromControl(lParam, CLASS_ScrollBar));
        if (!bar || bar->m_defaultColours)
            return 0;
        *handled = true;
        return bar->ColorDeviceContext(reinterpret_cast<HDC>(wParam));
    }
    if (message != WM_HSCROLL && message != WM_VSCROLL)
        return 0;
    CIScrollBar* bar = nullptr;
    // A control sends its handle in lParam, while a Window's own bar sends 0 and is found by
    // direction. Another class of control, such as a trackbar, yields null and is left to other
    // filters.
    if (lParam)
        bar = static_cast<CIScrollBar*>(FromControl(lParam, CLASS_ScrollBar));
    else
        bar = window->GetScrollBar(message == WM_VSCROLL);
    if (!bar || !bar->m_window)
        return 0;
    // Fetched before the message is handled, so nothing after DoIdleWork needs bar, which the
    // running program may have deleted.
    CInterpretor* in = bar->CIBaseClassImpl::m_interpretor;
    bar->OnScrollMessage(wParam);
    // The bar's tracking loop holds the thread during a drag: the program runs on meanwhile.
    in->DoIdleWork();
    *handled = true;
    return 0;
}
