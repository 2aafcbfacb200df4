// The child-window base: arguments, creation, the shared members and the pending changes.
#include "ui/win32/CIChildWindow.h"

#include "core/AppRunner.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "ui/CIFont.h"
#include "ui/ChildWindowMembers.h"
#include "ui/win32/CIWindow.h"

#include <cstring>

namespace {

using namespace WindowCalls;

// The refresh's calls on a real window.
class Win32WindowCalls final : public IWindowCalls {
public:
    // Wraps a window handle for the length of one apply call. It does not own the handle, so both
    // callers build it on the stack after checking that the window exists.
    explicit Win32WindowCalls(HWND window) : m_window(window) {}
    void ShowWindow(int command) override { ::ShowWindow(m_window, command); }
    // The insertion point travels as an integer such as HwndTop and becomes an HWND again only
    // here.
    void SetWindowPos(intptr_t after, int32_t x, int32_t y, int32_t w, int32_t h,
                      uint32_t flags) override
    {
        ::SetWindowPos(m_window, reinterpret_cast<HWND>(after), x, y, w, h, flags);
    }
    // Windows keeps frame data cached, so a changed border or frame style becomes visible only
    // after a SetWindowPos with SWP_FRAMECHANGED.
    void SetWindowStyle(int index, uint32_t value) override
    {
        ::SetWindowLongA(m_window, index, static_cast<LONG>(value));
    }
    void InvalidateRect(bool erase) override { ::InvalidateRect(m_window, nullptr, erase); }

private:
    HWND m_window;
};

// Tests the optional "do it now" argument of the script calls: omitted or 0 leaves the change for
// the refresh pass. The omission test comes first, so an omitted argument is not read as an
// integer.
bool IsOmittedOrZero(CInterpretor* in, int i) { return in->IsArgDefault(i) || in->GetArgInt(i) == 0; }

// A point between client and screen coordinates of a window; unchanged without the window.
POINT Mapped(HWND window, POINT p, bool toScreen)
{
    if (window)
        toScreen ? ClientToScreen(window, &p) : ScreenToClient(window, &p);
    return p;
}

// The point starts at zero, so a failing GetCursorPos still gives a defined result. With a null
// window the answer stays in screen coordinates.
POINT MouseInClient(HWND window)
{
    POINT p = {};
    GetCursorPos(&p);
    return Mapped(window, p, false);
}

} // namespace

// The object starts without a window, clean for the refresh, and with the system window colours.
// The brush is made here so that ColorDeviceContext has one to return even if the script sets no
// colour.
CIChildWindow::CIChildWindow(CInterpretor* interpretor, ClassInfo* info)
    : CIBaseClassImpl(interpretor, info, true), CIRefresh(interpretor, false),
      CIFontContainer(interpretor), m_privateData(interpretor)
{
    m_needsRefresh = false;
    m_textColor = GetSysColor(COLOR_WINDOWTEXT);
    m_backColor = GetSysColor(COLOR_WINDOW);
    // Only the brush gets the extra high bits, and m_backColor keeps the plain COLORREF. White,
    // 0x00FFFFFF, reaches CreateSolidBrush as 0x02FFFFFF, the same form ReplaceBrush uses.
    m_brush = CreateSolidBrush(m_backColor | 0x02000000);
    m_ownsBrush = true;
    m_settings.AddAttributeTable(WindowAttribute::kCommonMasks, WindowAttribute::kCommonFamily);
    SetFont(DefaultWindowFont());
}

// Destroy sets m_brush to null after deleting it, so an object that went through Destroy does not
// delete its brush a second time here.
CIChildWindow::~CIChildWindow()
{
    if (m_ownsBrush && m_brush)
        DeleteObject(m_brush);
}

// Fills in the settings before any window exists. CIComboBox, for example, calls it from its
// constructor with 10, 10, 100, 30. Nothing is marked pending, so calling it on a live window
// would not move it by itself.
void CIChildWindow::SetDefaults(int32_t x, int32_t y, int32_t width, int32_t height,
                                uint32_t style, uint32_t exStyle)
{
    m_settings.x = x;
    m_settings.y = y;
    m_settings.width = width;
    m_settings.height = height;
    m_settings.Style() = style;
    m_settings.ExStyle() = exStyle;
}

int CIChildWindow::ParseWindowArguments(uint32_t flags, const CValue** further, int first,
                                        int count)
{
    const int next = m_settings.Parse(CIBaseClassImpl::m_interpretor, flags, further, first, count);
    // The cast is unchecked: the parent found by the parser has to be a CIWindow or null.
    m_parent = static_cast<CIWindow*>(m_settings.parent);
    return next;
}

// Settles the final style, creates or adopts the window, queues its first showing and binds it to
// this object. It needs m_parent and m_settings filled in, and has to run before
// CIChildWindow::OnConstructed, which drops the caption text.
HWND CIChildWindow::CreateChildWindow(const char* className, HMENU menu, void* parameter,
                                      HWND existing, uint32_t flags)
{
    HWND parentHandle = m_parent ? m_parent->GetHandle() : nullptr;
    // A reference, so the adjusted style is also what Refresh later passes on as the placement's
    // style.
    uint32_t& style = m_settings.Style();
    // CreateWindowExA refuses a WS_CHILD window that has no parent, so the bit goes when the
    // parent or its handle is absent, even if flag 0x1 asks for it.
    if (!(flags & 0x1) || !parentHandle)
        style &= ~static_cast<uint32_t>(WS_CHILD);
    if (m_settings.WordA() & WindowAttribute::WordAHidden)
        style &= ~static_cast<uint32_t>(WS_VISIBLE);
    else
        style |= WS_VISIBLE;
    if (m_settings.WordA() & WindowAttribute::WordANoBorder)
        style &= ~static_cast<uint32_t>(WS_BORDER);
    if (!existing) {
        // WS_VISIBLE is masked out for this call only, so the window is born hidden while the
        // stored style still says visible. The borders are added because the settings hold the
        // inner size: a width of 100 with side borders of 2 and 2 creates a window 104 wide.
        m_window = CreateWindowExA(m_settings.ExStyle(), className,
                                   m_settings.text ? m_settings.text : "",
                                   style & ~static_cast<uint32_t>(WS_VISIBLE), m_settings.x,
                                   m_settings.y,
                                   m_settings.width + m_borderLeft + m_borderRight,
                                   m_settings.height + m_borderTop + m_borderBottom, parentHandle,
                                   menu, GetModuleHandleA(nullptr), parameter);
        // A new window draws with the system font until it receives WM_SETFONT. An adopted window
        // keeps the font it has.
        if (m_window)
            ApplyFont(DefaultWindowFont());
    } else {
        m_window = existing;
    }
    // The showing is queued, and happens in Refresh or earlier through ApplyPendingShow.
    if (m_window && (style & WS_VISIBLE)) {
        m_pending.AddShow(SwShow);
        MarkDirty();
    }
    if (m_window && (flags & 0x2)) {
        // The pointer is stored as CIBaseClassImpl because FromControl reads it back as that type.
        // With several base classes, a pointer to another base could have a different address.
        SetWindowProperty(m_window, static_cast<CIBaseClassImpl*>(this));
        m_propertySet = true;
    }
    return m_window;
}

void CIChildWindow::OnConstructed()
{
    if (m_parent)
        m_parent->AddChild(this);
    // The caption served for creation only. From here on MeasureText finds no text and measures
    // "X" instead.
    m_settings.text = nullptr;
    CIBaseClassImpl::OnConstructed();
}

// Takes the window, the brush and the parent link apart, in that order, before the base class does
// its part. Each pointer is cleared as it is dealt with, so a later call or the destructor finds
// nothing left to release.
void CIChildWindow::Destroy(int flag)
{
    HWND window = m_window;
    // DestroyWindow sends messages to the window procedure before it returns. Clearing the member
    // first means that code reached from them sees an object without a window.
    m_window = nullptr;
    if (window) {
        // The property has to go while the handle is still valid.
        if (m_propertySet)
            RemoveWindowProperty(window);
        DestroyWindow(window);
    }
    if (m_ownsBrush && m_brush)
        DeleteObject(m_brush);
    m_brush = nullptr;
    if (m_parent)
        m_parent->RemoveChild(this);
    m_parent = nullptr;
    Unregister();
    CIBaseClassImpl::Destroy(flag);
}

// Forgets the window without destroying it. A later Destroy therefore skips both DestroyWindow and
// RemoveChild, but still deletes the brush, which belongs to this object.
void CIChildWindow::ClearParent()
{
    if (m_window && m_propertySet)
        RemoveWindowProperty(m_window);
    m_propertySet = false;
    m_window = nullptr;
    m_parent = nullptr;
}

// Answers null for a zero handle, a window without a bound object, or an object of another class.
// A menu command, for instance, has lParam 0. The class id test is what lets callers cast the
// result further down, as the combo box filter does to CIComboBox.
CIChildWindow* CIChildWindow::FromControl(LPARAM control, int classId)
{
    if (!control)
        return nullptr;
    auto* object = static_cast<CIBaseClassImpl*>(
        GetWindowProperty(reinterpret_cast<HWND>(control)));
    return object && object->GetClassId() == classId ? static_cast<CIChildWindow*>(object)
                                                     : nullptr;
}

// SetBkColor colours the cells behind the text and the returned brush fills the rest, so both have
// to carry the same colour. The system does not delete the returned brush; this object keeps it.
LRESULT CIChildWindow::ColorDeviceContext(HDC dc)
{
    ::SetTextColor(dc, m_textColor);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, m_backColor);
    return reinterpret_cast<LRESULT>(m_brush);
}

// A function of 0 means that no handler is assigned, and nothing is posted. The count decides how
// many integers are passed: with 1, only a goes along and the other two pointers are null.
void CIChildWindow::PostMerged(uint32_t function, int count, int32_t a, int32_t b, int32_t c)
{
    if (!function)
        return;
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue self(static_cast<CIBaseClassImpl*>(this));
    CValue va(in, a), vb(in, b), vc(in, c);
    in->PostEventMerged(function, this, &self, count > 0 ? &va : nullptr,
                        count > 1 ? &vb : nullptr, count > 2 ? &vc : nullptr);
}

// Answers 1 only when the dying object is the parent Window. Both sides are compared as
// CIBaseClassImpl pointers, since the same object can have different addresses through its
// different bases. The link itself is left alone here.
int CIChildWindow::OnObjectDying(CIBaseClassImpl* dying)
{
    return m_parent && dying == static_cast<CIBaseClassImpl*>(m_parent) ? 1 : 0;
}

// Lets a window appear before the next refresh pass, while pending moves, sizes and styles keep
// waiting. Without a window the queued commands stay queued.
void CIChildWindow::ApplyPendingShow()
{
    if (!m_window)
        return;
    Win32WindowCalls calls(m_window);
    m_pending.ApplyShow(calls);
}

void CIChildWindow::Refresh()
{
    // Cleared before the window test, so an object without a window also counts as refreshed; its
    // changes remain in m_pending.
    m_needsRefresh = false;
    if (!m_window)
        return;
    Win32WindowCalls calls(m_window);
    // The placement is built from the current settings, so several moves or sizes since the last
    // pass end in one final rectangle. Its size is the outer one, with the borders added as at
    // creation.
    const PendingWindowChanges::Placement placement = {
        m_settings.x, m_settings.y, m_settings.width + m_borderLeft + m_borderRight,
        m_settings.height + m_borderTop + m_borderBottom, m_settings.Style(),
        m_settings.ExStyle()};
    m_pending.Apply(calls, placement);
}

void CIChildWindow::SetTextColor(uint32_t colorref) { m_textColor = colorref; }

// Deletes the old brush only if the object owns it; the new one is always owned. Nothing is
// repainted here, so the caller has to mark the object dirty.
void CIChildWindow::ReplaceBrush(uint32_t colorref)
{
    if (m_ownsBrush && m_brush)
        DeleteObject(m_brush);
    m_brush = CreateSolidBrush(colorref | 0x02000000);
    m_ownsBrush = true;
}

void CIChildWindow::SetBackColor(uint32_t colorref)
{
    m_backColor = colorref;
    ReplaceBrush(colorref);
}

// The font is remembered even when there is no window to tell. A null font sends a null handle,
// which makes the control use the system font, and TRUE asks it to redraw at once.
void CIChildWindow::ApplyFont(CIFont* font)
{
    SetFont(font);
    if (m_window)
        SendMessageA(m_window, WM_SETFONT,
                     reinterpret_cast<WPARAM>(font ? font->GetHandle() : nullptr), TRUE);
}

// Stores the inner size in both modes. The immediate mode resizes the window here, adding the
// borders, and the other leaves the work to Refresh. SWP_NOMOVE and SWP_NOZORDER make the zero
// position and the null insertion point meaningless.
void CIChildWindow::SetSize(int32_t width, int32_t height, bool immediate)
{
    m_settings.width = width;
    m_settings.height = height;
    if (immediate) {
        if (m_window)
            SetWindowPos(m_window, nullptr, 0, 0, width + m_borderLeft + m_borderRight,
                         height + m_borderTop + m_borderBottom, SWP_NOMOVE | SWP_NOZORDER);
    } else {
        // A maximized window is put back to its normal state as part of the same pass that gives
        // it the new size.
        if (m_window && IsZoomed(m_window))
            m_pending.AddShow(SwRestore);
        m_pending.SizePending();
    }
    MarkDirty();
}

// Argument 0 of the running script call selects the mode, so this may be called only for members
// whose first argument is that flag. In the immediate mode nothing is recorded if there is no
// window.
void CIChildWindow::SetZOrder(intptr_t target)
{
    if (IsOmittedOrZero(CIBaseClassImpl::m_interpretor, 0)) {
        m_pending.ZOrderPending(target);
    } else if (m_window) {
        m_pending.SetZOrderTarget(target);
        const UINT keep = SWP_NOMOVE | SWP_NOSIZE;
        // Windows may not bring a window of a background program above others through HWND_TOP
        // alone. Passing through the topmost band lifts it, and the last call takes it out again.
        // ToFront(1) thus makes three calls and ToBack(1) one, and a window that was topmost is no
        // longer so after ToFront(1).
        if (target == HwndTop)
            ::SetWindowPos(m_window, HWND_TOPMOST, 0, 0, 0, 0, keep);
        ::SetWindowPos(m_window, reinterpret_cast<HWND>(target), 0, 0, 0, 0, keep);
        if (target == HwndTop)
            ::SetWindowPos(m_window, HWND_NOTOPMOST, 0, 0, 0, 0, keep);
    }
    MarkDirty();
}

void CIChildWindow::ShowWindowNow(int mode)
{
    if (m_window)
        ::ShowWindow(m_window, mode);
    MarkDirty();
}

// The tab stop comes from the stored style, the rest from the live window. IsWindowVisible also
// fails when a parent is hidden, so controls in a hidden Window are passed over.
bool CIChildWindow::IsFocusable()
{
    return (m_settings.Style() & WS_TABSTOP) && m_window && IsWindowVisible(m_window) &&
           IsWindowEnabled(m_window);
}

// Measures with the object's font on the parent's device context, or on the screen's when there is
// no parent, since GetDC accepts null. If no context is available the size stays 10 by 10.
void CIChildWindow::MeasureText(SIZE* size)
{
    size->cx = size->cy = 10;
    HWND reference = m_parent ? m_parent->GetHandle() : nullptr;
    HDC dc = GetDC(reference);
    if (!dc)
        return;
    // An empty caption would measure as nothing, so "X" stands in and gives one character's width
    // and a line's height.
    const char* text = m_settings.text && *m_settings.text ? m_settings.text : "X";
    int32_t width = 0, height = 0;
    CIFontContainer::MeasureText(dc, text, &width, &height);
    size->cx = width;
    size->cy = height;
    ReleaseDC(reference, dc);
}

int32_t CIChildWindow::GetXMouse() { return MouseInClient(m_window).x; }

int32_t CIChildWindow::GetYMouse() { return MouseInClient(m_window).y; }

// The mapping shifts each axis on its own, so the coordinate that is not asked for can be 0.
int32_t CIChildWindow::ClientToScreenX(int32_t x) { return Mapped(m_window, {x, 0}, true).x; }

int32_t CIChildWindow::ClientToScreenY(int32_t y) { return Mapped(m_window, {0, y}, true).y; }

int32_t CIChildWindow::ScreenToClientX(int32_t x) { return Mapped(m_window, {x, 0}, false).x; }

int32_t CIChildWindow::ScreenToClientY(int32_t y) { return Mapped(m_window, {0, y}, false).y; }

// One argument is a packed script colour with red in the high byte, while COLORREF has red in the
// low byte. Swapping the outer bytes turns 0x112233 into 0x332211. A single omitted argument gives
// black.
uint32_t CIChildWindow::ParseColorArguments(uint32_t current)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    if (in->GetArgCount() == 1) {
        const uint32_t script = in->IsArgDefault(0) ? 0 : static_cast<uint32_t>(in->GetArgInt(0));
        return ((script & 0xFF) << 16) | (script & 0xFF00) | ((script >> 16) & 0xFF);
    }
    // With separate channels, an omitted one keeps its current value. Starting from 0x332211, the
    // arguments 255, omitted, 0 give 0x0022FF. Each value is cut to 8 bits, so 256 becomes 0.
    uint32_t channel[3] = {current & 0xFF, (current >> 8) & 0xFF, (current >> 16) & 0xFF};
    for (int i = 0; i < 3; ++i)
        if (!in->IsArgDefault(i))
            channel[i] = static_cast<uint32_t>(in->GetArgInt(i)) & 0xFF;
    return channel[0] | (channel[1] << 8) | (channel[2] << 16);
}

// Works on the arguments and result slot of the running script call. Members that change the look
// or placement end by marking the object dirty, while enabling, text and focus act directly on the
// window. An unknown index does nothing.
void CIChildWindow::ExecuteCommon(int index)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* result = in->GetResult();
    switch (index) {
    case CW_GetX: result->SetInt(GetX()); break;
    case CW_GetY: result->SetInt(GetY()); break;
    case CW_GetWidth: result->SetInt(GetWidth()); break;
    case CW_GetHeight: result->SetInt(GetHeight()); break;
    case CW_Show:
        if (IsOmittedOrZero(in, 0)) {
            m_pending.AddShow(SwShow);
        } else if (in->GetArgInt(0) == 1) {
            // A hide still waiting in the queue would undo this showing at the next refresh, so it
            // is dropped first. CW_Hide does the same with a waiting show.
            m_pending.DropShow(SwHide);
            if (m_window)
                ::ShowWindow(m_window, SW_SHOW);
        } else {
            in->RaiseError(14);
        }
        MarkDirty();
        break;
    case CW_Hide:
        if (IsOmittedOrZero(in, 0)) {
            m_pending.AddShow(SwHide);
        } else {
            // Any value other than 0 hides at once; unlike CW_Show, no value raises an error.
            m_pending.DropShow(SwShow);
            if (m_window)
                ::ShowWindow(m_window, SW_HIDE);
        }
        MarkDirty();
        break;
    case CW_IsVisible: result->SetInt(m_window && IsWindowVisible(m_window)); break;
    case CW_SetPosition:
        // An omitted coordinate keeps its stored value, so a script can move along one axis only.
        if (!in->IsArgDefault(0))
            m_settings.x = in->GetArgInt(0);
        if (!in->IsArgDefault(1))
            m_settings.y = in->GetArgInt(1);
        if (!IsOmittedOrZero(in, 2)) {
            if (m_window)
                ::SetWindowPos(m_window, nullptr, m_settings.x, m_settings.y, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER);
        } else {
            m_pending.MovePending();
        }
        MarkDirty();
        break;
    case CW_SetSize:
        SetSize(in->IsArgDefault(0) ? m_settings.width : in->GetArgInt(0),
                in->IsArgDefault(1) ? m_settings.height : in->GetArgInt(1),
                !IsOmittedOrZero(in, 2));
        break;
    case CW_ToFront: SetZOrder(HwndTop); break;
    case CW_ToBack: SetZOrder(HwndBottom); break;
    case CW_SetTopMost:
        // Topmost order applies to top-level windows, so an object with a parent ignores the call.
        if (!m_parent)
            SetZOrder(HwndTopMost);
        break;
    case CW_Enable:
        if (m_window)
            EnableWindow(m_window, TRUE);
        break;
    case CW_Disable:
        if (m_window)
            EnableWindow(m_window, FALSE);
        break;
    case CW_IsEnabled: result->SetInt(m_window && IsWindowEnabled(m_window)); break;
    case CW_SetText:
        if (m_window && !in->IsArgDefault(0))
            SetWindowTextA(m_window, in->GetArgString(0));
        break;
    case CW_GetText: {
        if (!m_window) {
            result->SetString("");
            break;
        }
        const int length = GetWindowTextLengthA(m_window);
        char* buffer = nullptr;
        // GetWindowTextLengthA does not count the terminating zero, hence the extra byte. The
        // buffer comes from the interpreter and is not freed here.
        in->AllocTempBuffer(static_cast<size_t>(length) + 1, reinterpret_cast<void**>(&buffer));
        GetWindowTextA(m_window, buffer, length + 1);
        result->SetString(buffer);
        break;
    }
    case CW_GetXMouse: result->SetInt(GetXMouse()); break;
    case CW_GetYMouse: result->SetInt(GetYMouse()); break;
    case CW_SetColor:
        SetTextColor(ParseColorArguments(m_textColor));
        MarkDirty();
        break;
    case CW_SetBackColor:
        SetBackColor(ParseColorArguments(m_backColor));
        MarkDirty();
        break;
    case CW_GetColor:
        // The reverse of the swap in ParseColorArguments: 0x332211 goes back to the script as
        // 0x112233.
        result->SetInt(static_cast<int32_t>(((m_textColor & 0xFF) << 16) | (m_textColor & 0xFF00) |
                                            ((m_textColor >> 16) & 0xFF)));
        break;
    case CW_GetBackColor:
        result->SetInt(static_cast<int32_t>(((m_backColor & 0xFF) << 16) | (m_backColor & 0xFF00) |
                                            ((m_backColor >> 16) & 0xFF)));
        break;
    case CW_SetFont:
        ApplyFont(CIFont::FromArguments(CIBaseClassImpl::m_interpretor));
        MarkDirty();
        break;
    case CW_GetFont:
        if (GetFont())
            result->SetObject(GetFont());
        else
            result->SetInt(0);
        break;
    case CW_GetParentWindow:
        if (m_parent)
            result->SetObject(static_cast<CIBaseClassImpl*>(m_parent));
        else
            result->SetInt(0);
        break;
    case CW_HasAttribute: {
        // The lookup gives both the mask and, through target, the index of the settings word it
        // applies to.
        int target = 0;
        const uint32_t mask = m_settings.FindAttributeOrRaise(
            in, static_cast<uint32_t>(in->GetArgInt(0)), &target);
        result->SetInt((m_settings.words[target] & mask) != 0);
        break;
    }
    case CW_SetPrivateData:
        m_privateData.Assign(*in->GetArg(0));
        // The flag tells a value that was never set from one that was, so reading too early raises
        // error 41.
        m_hasPrivateData = true;
        break;
    case CW_GetPrivateData:
        if (!m_hasPrivateData)
            in->RaiseError(41);
        result->Assign(m_privateData);
        break;
    case CW_GetXScreen:
    case CW_GetYScreen:
    case CW_GetXWindow:
    case CW_GetYWindow: {
        if (in->IsArgDefault(0))
            in->RaiseError(14);
        const int32_t v = in->GetArgInt(0);
        result->SetInt(index == CW_GetXScreen   ? ClientToScreenX(v)
                       : index == CW_GetYScreen ? ClientToScreenY(v)
                       : index == CW_GetXWindow ? ScreenToClientX(v)
                                                : ScreenToClientY(v));
        break;
    }
    case CW_SetFocus:
        if (m_window)
            ::SetFocus(m_window);
        break;
    // GetFocus knows only the focus of the calling thread, so a window focused in another program
    // answers 0.
    case CW_HasFocus: result->SetInt(m_window && GetFocus() == m_window); break;
    // Only stored here; GetKeyHandler hands the function out when a key message arrives.
    case CW_OnKeyDown: m_onKeyDown = in->ParseHandlerAssignment(); break;
    case CW_OnKeyUp: m_onKeyUp = in->ParseHandlerAssignment(); break;
    default: break;
    }
}

CIFont* CIChildWindow::DefaultWindowFont() const
{
    return CIBaseClassImpl::m_interpretor->GetDefaultWindowFont();
}
