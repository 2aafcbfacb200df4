// The script class Window: creation, members, the window procedure and the modal stack.
#include "ui/win32/CIWindow.h"

#include "core/AppRunner.h"
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/HostPlatform.h"
#include "core/InputStream.h"
#include "core/Interpretor.h"
#include "surface/Palette.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "surface/filters/ImageLoader.h"
#include "surface/win32/SystemColors.h"
#include "ui/ChildWindowMembers.h"
#include "ui/CIMenu.h"
#include "ui/AppStreams.h"
#include "ui/SurfaceImageBank.h"
#include "ui/SurfaceMembers.h"
#include "ui/WindowGeometry.h"
#include "ui/win32/CIScrollBar.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace {

using namespace WindowCalls;

// The Window's own members, after the drawing members and the shared ones.
#define WINDOW_OWN_MEMBERS(X)                                                                   \
    X(GetSurface, 83) X(SetCursor, 83) X(Input, 83) X(OnDblClick, 0) X(OnSetFocus, 0)          \
    X(OnKillFocus, 0) X(OnClose, 0) X(OnSize, 0) X(OnMove, 0) X(OnDisplayChange, 0)             \
    X(OnMinimize, 0) X(OnMaximize, 0) X(OnDropFile, 0) X(OnMouseDown, 0) X(OnMouseUp, 0)        \
    X(OnMouseMove, 0) X(OnMouseWheel, 0) X(DoModal, 0) X(EndModal, 0) X(SetIcon, 83)            \
    X(EnableCloseBox, 83) X(SetAutoClose, 83) X(Center, 83) X(Maximize, 83) X(Minimize, 83)     \
    X(Restore, 83) X(IsMaximized, 83) X(IsMinimized, 83) X(SetMinSize, 83) X(SetMaxSize, 83)    \
    X(EnableDropFile, 83) X(SetFullScreenMode, 83) X(SetWindowedMode, 83)                       \
    X(GetHorizontalScrollBar, 83) X(GetVerticalScrollBar, 83) X(BeginMouseCapture, 83)          \
    X(EndMouseCapture, 83) X(HasMouseCapture, 83) X(Flash, 83) X(GetLeftBorderSize, 83)         \
    X(GetRightBorderSize, 83) X(GetTopBorderSize, 83) X(GetBottomBorderSize, 83)                \
    X(SetShape, 83)

// The window kinds count up from 0xAAD20000. The button values are the ones the mouse events pass
// to a handler, repeated in kLeftButton and its neighbours. The cursor values 0 to 10 are direct
// indexes into kCursors.
#define WINDOW_CONSTANTS(C)                                                                     \
    C(GAME, 0xAAD20000) C(DIALOG, 0xAAD20001) C(RESIZABLE, 0xAAD20002) C(TOOL, 0xAAD20003)      \
    C(MESSAGEBOX, 0xAAD20004) C(STANDARD, 0xAAD20005) C(MAXIMIZED, 0xAAD20006)                  \
    C(NOSURFACE, 0xAAD20007) C(FAKECHILD, 0xAAD20008) C(NOSYSMENU, 0xAAD20009)                  \
    C(NOCAPTION, 0xAAD2000A) C(MINIMIZEBOX, 0xAAD2000B) C(MAXIMIZEBOX, 0xAAD2000C)              \
    C(MINIMIZED, 0xAAD2000D) C(LEFTBUTTON, 0x89AF0001) C(MIDDLEBUTTON, 0x89AF0002)              \
    C(RIGHTBUTTON, 0x89AF0003) C(ARROW, 0) C(CROSS, 1) C(IBEAM, 2) C(NO, 3) C(SIZEALL, 4)       \
    C(SIZENESW, 5) C(SIZENS, 6) C(SIZENWSE, 7) C(SIZEWE, 8) C(UPARROW, 9) C(WAIT, 10)

// Each id is also the index of its record in WindowMembers: the class record is 0, then come the
// drawing members, the shared members, the Window's own, and last the constants. Execute tells the
// groups apart by range alone, so the groups must stay contiguous and in this order.
enum WindowMember : uint32_t {
    W_FirstCommon = kSurfaceDrawingMembers + 1,
    W_LastCommon = W_FirstCommon + static_cast<uint32_t>(CW_Count) - 1,
    // Restarts the count for the generated names: the next enumerator, W_GetSurface, becomes
    // W_LastCommon + 1. With 40 drawing and 30 shared members, W_FirstCommon would be 41,
    // W_LastCommon 70 and W_GetSurface 71.
    W_BeforeOwn = W_LastCommon,
#define WINDOW_OWN_ID(name, scope) W_##name,
    WINDOW_OWN_MEMBERS(WINDOW_OWN_ID)
#undef WINDOW_OWN_ID
#define WINDOW_CONSTANT_ID(name, value) W_##name,
    CHILD_WINDOW_CONSTANTS(WINDOW_CONSTANT_ID) WINDOW_CONSTANTS(WINDOW_CONSTANT_ID)
#undef WINDOW_CONSTANT_ID
#define WINDOW_SURFACE_CONSTANT_ID(name, value, scope) W_S_##name,
    SURFACE_CONSTANTS(WINDOW_SURFACE_CONSTANT_ID)
#undef WINDOW_SURFACE_CONSTANT_ID
    W_End
};

// Drawing members, shared members and own members carry the scope of CurWindow (83), except
// DoModal, EndModal and the events; the draw-mode constants are reached through Surface.
const MemberRecord WindowMembers[] = {
    {CLASS_Window, "Window", 0, 0},
#define WINDOW_DRAWING_RECORD(name) {S_##name, #name, 83, 0},
    SURFACE_DRAWING_MEMBERS(WINDOW_DRAWING_RECORD)
#undef WINDOW_DRAWING_RECORD
#define WINDOW_COMMON_RECORD(name) {W_FirstCommon + static_cast<uint32_t>(CW_##name), #name, 83, 0},
    CHILD_WINDOW_MEMBERS(WINDOW_COMMON_RECORD)
#undef WINDOW_COMMON_RECORD
#define WINDOW_OWN_RECORD(name, scope) {W_##name, #name, scope, 0},
    WINDOW_OWN_MEMBERS(WINDOW_OWN_RECORD)
#undef WINDOW_OWN_RECORD
#define WINDOW_CONSTANT_RECORD(name, value) {W_##name, #name, 0, MemberIsConstant},
    CHILD_WINDOW_CONSTANTS(WINDOW_CONSTANT_RECORD) WINDOW_CONSTANTS(WINDOW_CONSTANT_RECORD)
#undef WINDOW_CONSTANT_RECORD
#define WINDOW_SURFACE_CONSTANT_RECORD(name, value, scope)                                      \
    {W_S_##name, #name, scope, MemberIsConstant},
    SURFACE_CONSTANTS(WINDOW_SURFACE_CONSTANT_RECORD)
#undef WINDOW_SURFACE_CONSTANT_RECORD
    {0, nullptr, 0, 0},
};
// The ids 0 to W_End - 1 give W_End records, and the terminator adds one. This checks the number
// of records, not their order.
static_assert(sizeof(WindowMembers) / sizeof(WindowMembers[0]) == W_End + 1);

// In the order of the constants in the member table.
const ConstantGetter WindowConstants[] = {
#define WINDOW_CONSTANT_GETTER(name, value)                                                     \
    [](CInterpretor* in) { in->GetResult()->SetInt(static_cast<int32_t>(value)); },
    CHILD_WINDOW_CONSTANTS(WINDOW_CONSTANT_GETTER) WINDOW_CONSTANTS(WINDOW_CONSTANT_GETTER)
#undef WINDOW_CONSTANT_GETTER
#define WINDOW_SURFACE_CONSTANT_GETTER(name, value, scope)                                      \
    [](CInterpretor* in) { in->GetResult()->SetInt(static_cast<int32_t>(value)); },
    SURFACE_CONSTANTS(WINDOW_SURFACE_CONSTANT_GETTER)
#undef WINDOW_SURFACE_CONSTANT_GETTER
};
// The constants start right after SetShape, the last own member. If W_SetShape were 100 and W_End
// 160, the ids 101 to 159 would need 59 getters, which is 160 - 100 - 1. An own member added after
// SetShape must take its place in this expression.
static_assert(sizeof(WindowConstants) / sizeof(WindowConstants[0]) == W_End - W_SetShape - 1);

// Must stay equal to LEFTBUTTON, MIDDLEBUTTON and RIGHTBUTTON above, as scripts compare the button
// argument of a mouse event with those.
enum : uint32_t { kLeftButton = 0x89AF0001, kMiddleButton = 0x89AF0002, kRightButton = 0x89AF0003 };

// Cursor constants 0 to 10 in order.
// (IDC_ARROW, IDC_CROSS, IDC_IBEAM, IDC_NO, IDC_SIZEALL, IDC_SIZENESW, IDC_SIZENS,
// IDC_SIZENWSE, IDC_SIZEWE, IDC_UPARROW, IDC_WAIT).
const uint16_t kCursors[] = {32512, 32515, 32513, 32648, 32646, 32643,
                             32645, 32642, 32644, 32516, 32514};

// The modal window stack, newest first; process-wide.
std::vector<HWND> g_modalStack;

// One hook for the whole process, called by WM_ACTIVATE when a Window becomes active. It may be
// null.
WindowActivationHook g_activationHook = nullptr;

// Finds the object through the property stored on the window. Destroy removes that property, so a
// null result also tells a caller that a handler it has just run deleted the Window.
CIWindow* WindowOf(HWND hwnd)
{
    auto* object = static_cast<CIBaseClassImpl*>(GetWindowProperty(hwnd));
    if (!object || object->GetClassId() != CLASS_Window)
        return nullptr;
    return static_cast<CIWindow*>(object);
}

} // namespace

// The state of one running Input call. It lives on the stack of Input, while m_input lets the
// WM_CHAR handling and Destroy reach it.
struct CIWindow::InputLine {
    std::string typed;
    std::string prompt;
    // Input waits as long as this is true; Enter and the destruction of the window clear it.
    bool active = true;
    // Set by Destroy to tell Input that the Window must not be touched any more.
    bool windowGone = false;
    // The drawing position at which the prompt begins; every redraw starts again from here.
    int32_t startX = 0, startY = 0;
    // The extent of the last drawing, erased before the next one. A line shortened by backspace
    // would otherwise leave its old end on the surface.
    int32_t width = 0, height = 0;
};

void SetWindowActivationHook(WindowActivationHook hook) { g_activationHook = hook; }

void RegisterWindowClass()
{
    RegisterClassTable(WindowMembers);
    RegisterConstantGetters(CLASS_Window, WindowConstants);
    RegisterClassMakerOf<CIWindow>(CLASS_Window);
}

CIWindow::CIWindow(CInterpretor* interpretor)
    : CIChildWindow(interpretor, interpretor->GetClassInfo(CLASS_Window))
{
    // The kind in force until the script's arguments are parsed in Construct.
    m_settings.WordA() = WindowKind::Standard;
    AddAttributeTable(WindowKind::kMasks, WindowAttribute::kClassFamily);
}

CIWindow::~CIWindow() = default;

// ParseWindowArguments takes the arguments common to windows and leaves the others in a
// null-terminated list. The loop sorts those by type: a Menu, then up to two numbers, the
// background colour and the colour depth. Anything else, a third number included, raises error 14.
void CIWindow::Construct()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    // The extra element leaves room for the terminating null when the list is full.
    const CValue* further[WindowSettings::kFurtherArguments + 1];
    ParseWindowArguments(0x8000FFFF, further, 0, in->GetArgCount());
    // A Menu given here lends its handle: it stays unattached, and the Window does not hold it.
    HMENU menu = nullptr;
    int numbers = 0;
    uint32_t background = 0;
    int32_t depth = 0;
    for (int i = 0; further[i]; ++i) {
        const CValue* value = further[i];
        if (value->IsObjectOfClass(CLASS_Menu)) {
            menu = static_cast<HMENU>(static_cast<CIMenu*>(value->GetObject())->GetHandle());
        } else if ((value->GetType() == CValue::Int || value->GetType() == CValue::Double) &&
                   numbers < 2) {
            // The order of the numbers decides their meaning. Red and blue change places to give a
            // COLORREF, so 0xFF0000 becomes 0x0000FF, and the mask drops the top byte.
            if (numbers++ == 0)
                background = SwapRedBlue(static_cast<uint32_t>(value->GetInt())) & 0xFFFFFF;
            else
                depth = value->GetInt();
        } else {
            in->RaiseError(14);
        }
    }
    // Passing whether a number was given keeps an explicit black, which is 0, apart from an
    // omitted background.
    CreateScriptWindow(menu, depth, background, numbers > 0);
}

// Measures the frame by asking the system for the outer rectangle of a 320 by 200 client area. A
// result of {-8, -31, 328, 208} gives the borders 8, 31, 8 and 8. The styles must be final by
// then, since they decide the thickness of the frame.
void CIWindow::ComputeBorders(bool hasMenu)
{
    // A title needs a caption bar, and the style has to be there before the measurement or the top
    // border would come out too small.
    if (m_settings.text && *m_settings.text)
        m_settings.Style() |= WS_CAPTION;
    RECT r = {0, 0, 320, 200};
    AdjustWindowRectEx(&r, m_settings.Style(), hasMenu, m_settings.ExStyle());
    m_borderLeft = -r.left;
    m_borderTop = -r.top;
    m_borderRight = r.right - 320;
    m_borderBottom = r.bottom - 200;
    // A position left out is centred on the primary screen: a width of 640 on a screen of 1920
    // gives x = (1920 - 640) / 2 = 640.
    if (m_settings.x == WindowSettings::kNotSet)
        m_settings.x = (GetSystemMetrics(SM_CXSCREEN) - m_settings.width) / 2;
    if (m_settings.y == WindowSettings::kNotSet)
        m_settings.y = (GetSystemMetrics(SM_CYSCREEN) - m_settings.height) / 2;
}

// Builds the window in a fixed order: styles, borders, the system window, the surface, the
// colours, and only then the first showing, so that the window has its contents when it appears.
// The lines after each RaiseError count on it not returning.
void CIWindow::CreateScriptWindow(HMENU menu, int32_t depth, uint32_t background,
                                  bool hasBackground)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    // The kind flags and the presence of a parent are turned into system styles here. All three
    // results replace the settings, as the creation and later checks read them from there.
    const WindowStyles styles =
        ComputeWindowStyles(m_settings.Style(), m_settings.WordA(), m_parent != nullptr);
    m_settings.Style() = styles.style;
    m_settings.ExStyle() = styles.exStyle;
    m_settings.WordA() = styles.wordA;
    const uint32_t wordA = styles.wordA;
    ComputeBorders(menu != nullptr);
    const uint32_t createFlags = (wordA & WindowKind::FakeChild) ? 0x2 : 0x3;
    if (!CreateChildWindow("3DVMainClass", menu, static_cast<CIBaseClassImpl*>(this),
                           nullptr, createFlags))
        in->RaiseError(8);
    // From here on Destroy has to destroy the system window. Set only once the creation has
    // succeeded.
    m_ownWindow = true;

    if (!(wordA & WindowKind::NoSurface)) {
        RECT client = {};
        GetClientRect(m_window, &client);
        // When the client rectangle is empty, the requested size is used instead, so that the
        // surface does not get a zero width or height.
        if (client.right == 0 && client.left == 0)
            client.right = m_settings.width;
        if (client.bottom == 0 && client.top == 0)
            client.bottom = m_settings.height;
        // A depth of 0, which is also what an omitted argument gives, means the depth of the
        // screen.
        if (depth == 0)
            depth = GetScreenColourDepth();
        auto* surface = new (std::nothrow) CISurface(in);
        if (!surface)
            in->RaiseError(15);
        // The Window's own reference, given back in Destroy or in OnObjectDying.
        surface->AddReference();
        m_surface = surface;
        surface->CreateBuffer(client.right - client.left, client.bottom - client.top, depth,
                              in->GetDisplayInterface() == 1 ? 9 : 8);
        surface->SetWindow(this);
        surface->InvalidateAll();
    }

    // Without a colour from the script, the system colour chosen with the styles is used; an index
    // below 0 means there is none, and the interpretor's window colour steps in.
    if (!hasBackground)
        background = styles.backgroundSysColor >= 0 ? GetSysColor(styles.backgroundSysColor)
                                                    : in->GetWindowColour();
    m_backColor = background;
    if (m_surface) {
        // The surface gets the same colour as the brush made below, so that the parts erased by
        // the system and the parts painted by the surface match.
        m_surface->SetBackgroundColorDirect(background);
        m_surface->FillBackgroundRect(0, 0, m_surface->Width(), m_surface->Height(), true);
    }
    ReplaceBrush(background);
    in->ScheduleRefresh();

    // A plain request to show is replaced by one that fits the kind. If both MAXIMIZED and
    // MINIMIZED are set, MAXIMIZED wins. A Window that is not to be shown does not become the
    // current one.
    if (m_pending.IsShowPending(SwShow)) {
        m_pending.DropShow(SwShow);
        m_pending.AddShow((wordA & WindowKind::Maximized)   ? SwMaximize
                          : (wordA & WindowKind::Minimized) ? SwMinimize
                                                            : SwShowNormal);
        in->m_currentWindow = this;
    }
    ApplyPendingShow();
    // The message is sent by hand with the real client size, so that HandleMessage brings
    // m_settings and the surface up to the maximized size.
    if (wordA & WindowKind::Maximized) {
        RECT client = {};
        GetClientRect(m_window, &client);
        SendMessageA(m_window, WM_SIZE, SIZE_MAXIMIZED,
                     MAKELPARAM(client.right - client.left, client.bottom - client.top));
    }
    InvalidateRect(m_window, nullptr, TRUE);
    if (IsWindowVisible(m_window))
        SetActiveWindow(m_window);
    // Bars belonging to the window frame get script objects of their own. The Window holds a
    // reference to each until ForgetScrollBar clears the field.
    if (m_settings.Style() & WS_HSCROLL) {
        m_horizontalBar = CIScrollBar::CreateBar(in, m_window, SB_HORZ);
        if (m_horizontalBar)
            m_horizontalBar->AddReference();
    }
    if (m_settings.Style() & WS_VSCROLL) {
        m_verticalBar = CIScrollBar::CreateBar(in, m_window, SB_VERT);
        if (m_verticalBar)
            m_verticalBar->AddReference();
    }
    OnConstructed();
}

// Makes the current window follow the system after a window has gone. An active window that is not
// a script Window gives null; with no active window in this thread the current one stays as it is.
void CIWindow::TakeActiveWindowAsCurrent()
{
    if (HWND active = GetActiveWindow()) {
        auto* object = static_cast<CIBaseClassImpl*>(GetWindowProperty(active));
        CIBaseClassImpl::m_interpretor->m_currentWindow =
            object && object->GetClassId() == CLASS_Window ? object : nullptr;
    }
}

// Can be entered from the script's side or from WM_DESTROY through OnDestroyMessage. Fields are
// cleared before the calls that may lead back into this object, so that a nested call finds
// nothing left to release.
void CIWindow::Destroy(int flag)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    if (in->m_currentWindow == this)
        in->m_currentWindow = nullptr;
    if (m_input) {
        // An Input waiting on this window ends with what was typed.
        m_input->active = false;
        m_input->windowGone = true;
        m_input = nullptr;
    }
    if (m_window) {
        // Must run while m_window is still set, since EndModal looks the window up in the modal
        // stack by its handle.
        if (m_modal)
            EndModal();
        if (GetCapture() == m_window)
            ReleaseCapture();
        // Newest first; a child that may outlive its parent stays, without its parent.
        while (uint32_t handle = m_children.GetTail()) {
            // The child leaves the list before anything is done to it. The loop therefore always
            // advances, and a RemoveChild coming from the child's own teardown finds nothing to
            // remove.
            auto* child = static_cast<CIChildWindow*>(m_children.GetData(handle));
            m_children.Remove(handle);
            if (child->OnObjectDying(this))
                in->DestroyObject(child);
            else
                child->ClearParent();
        }
        // With the property gone, WindowOf returns null for this handle. The WM_DESTROY sent by
        // DestroyWindow below then goes to the default procedure instead of starting a second
        // destruction.
        RemoveWindowProperty(m_window);
        m_propertySet = false;
        HWND window = m_window;
        m_window = nullptr;
        // False when the system is already destroying the window, because OnDestroyMessage clears
        // the flag first; DestroyWindow must not be called again then.
        if (m_ownWindow) {
            m_ownWindow = false;
            DestroyWindow(window);
            TakeActiveWindowAsCurrent();
        }
        // Only cursors made from a picture are destroyed. Those loaded with LoadCursorA are shared
        // with the system and are just forgotten.
        if (m_ownsCursor && m_cursor)
            DestroyCursor(m_cursor);
        m_cursor = nullptr;
    }
    m_filters.clear();
    // The icons are freed after the window that showed them has been destroyed.
    if (m_bigIcon)
        DestroyIcon(m_bigIcon);
    if (m_smallIcon)
        DestroyIcon(m_smallIcon);
    m_bigIcon = m_smallIcon = nullptr;
    if (m_surface) {
        // The field is cleared first, so that OnObjectDying does not recognise the surface and
        // drop the reference a second time.
        CISurface* surface = m_surface;
        m_surface = nullptr;
        surface->DropReference();
        in->DestroyObject(surface);
    }
    CIChildWindow::Destroy(flag);
}

// A nonzero answer asks for this object to be destroyed too, as the child loop in Destroy shows.
// The loss of the surface gives 0: the Window lives on without one, and the members that need it
// raise error 10 or do nothing.
int CIWindow::OnObjectDying(CIBaseClassImpl* dying)
{
    if (m_surface && dying == m_surface) {
        m_surface->DropReference();
        m_surface = nullptr;
        return 0;
    }
    if (dying == m_activeChild)
        m_activeChild = nullptr;
    return CIChildWindow::OnObjectDying(dying);
}

// Clears whichever field points to the bar, so that the script gets error 113 or 114 afterwards
// instead of an object that has gone.
void CIWindow::ForgetScrollBar(CIScrollBar* bar)
{
    for (CIScrollBar** field : {&m_horizontalBar, &m_verticalBar})
        if (*field == bar) {
            *field = nullptr;
        }
}

// Adding at the tail makes the order of creation the order in which the focus moves from child to
// child.
void CIWindow::AddChild(CIChildWindow* child) { m_children.AddTail(child); }

void CIWindow::RemoveChild(CIChildWindow* child)
{
    // FindHandle gives 0 for a child that is not in the list, so removing one twice does nothing.
    if (uint32_t handle = m_children.FindHandle(child))
        m_children.Remove(handle);
    if (static_cast<CIChildWindow*>(m_activeChild) == child)
        m_activeChild = nullptr;
}

// The same filter may be entered several times and is then offered each message that often, until
// one of the calls handles it.
bool CIWindow::AddMessageFilter(WindowMessageFilter filter)
{
    m_filters.push_back(filter);
    return true;
}

// Takes out one entry, the first that matches, so each addition needs a removal of its own.
void CIWindow::RemoveMessageFilter(WindowMessageFilter filter)
{
    auto it = std::find(m_filters.begin(), m_filters.end(), filter);
    if (it != m_filters.end())
        m_filters.erase(it);
}

namespace {

// The child at a cursor of the child list, the cursor moved on one way.
CIChildWindow* StepChild(HandlePool& children, uint32_t* cursor, bool forward)
{
    return static_cast<CIChildWindow*>(forward ? children.Next(cursor) : children.Prev(cursor));
}

// Tries to give the focus to one child. The answer says whether the child accepts focus at all,
// not whether the system call succeeded.
bool TakesFocus(CIChildWindow* child)
{
    if (!child->IsFocusable())
        return false;
    ::SetFocus(child->GetHandle());
    return true;
}

} // namespace

// Goes from the chosen end towards the other until a child takes the focus. The cursor becomes 0
// past the last child, which ends the loop with false.
bool CIWindow::FocusEndChild(bool first)
{
    for (uint32_t cursor = first ? m_children.GetHead() : m_children.GetTail(); cursor;)
        if (TakesFocus(StepChild(m_children, &cursor, first)))
            return true;
    return false;
}

// Moves the focus to the next child that accepts it, wrapping round at the end of the list. With
// children A, B and C and a start at C going forward, the cursor runs out, restarts at A and tries
// A, then B. Coming back to C ends the search with the focus unchanged.
void CIWindow::FocusNeighbourChild(CIChildWindow* from, bool forward)
{
    const uint32_t start = m_children.FindHandle(from);
    if (!start)
        return;
    uint32_t cursor = start;
    // This first step only moves the cursor off the starting child; its result is that child
    // itself and is not needed.
    StepChild(m_children, &cursor, forward);
    for (;;) {
        if (!cursor)
            cursor = forward ? m_children.GetHead() : m_children.GetTail();
        // The comparison has to come first: StepChild moves the cursor on, and the starting child
        // must not be tried again.
        if (cursor == start || TakesFocus(StepChild(m_children, &cursor, forward)))
            return;
    }
}

// With a surface, the colour becomes its pen and acts on later drawing. Without one there is
// nothing to draw on, so the window is marked for the refresh pass. SetBackColor and ApplyFont
// follow the same pattern.
void CIWindow::SetTextColor(uint32_t colorref)
{
    CIChildWindow::SetTextColor(colorref);
    if (m_surface)
        m_surface->SetPenColorDirect(colorref);
    else
        MarkDirty();
}

void CIWindow::SetBackColor(uint32_t colorref)
{
    CIChildWindow::SetBackColor(colorref);
    if (m_surface)
        m_surface->SetBackgroundColorDirect(colorref);
    else
        MarkDirty();
}

void CIWindow::ApplyFont(CIFont* font)
{
    CIChildWindow::ApplyFont(font);
    if (m_surface)
        m_surface->SetFontObject(font);
    else
        MarkDirty();
}

// The old bar is taken off completely before the container learns of the new one, because
// RemoveMenu recognises the bar by comparing it with the container's current menu.
void CIWindow::SetMenu(CIMenu* menu)
{
    // A bar replaced by another becomes a free popup.
    if (CIMenu* old = GetMenuObject(); old && old != menu)
        RemoveMenu(old);
    CMenuContainer::SetMenu(menu);
    if (m_window)
        ::SetMenu(m_window, static_cast<HMENU>(GetMenuHandle()));
}

void CIWindow::RemoveMenu(CIMenu* menu)
{
    // Only the bar that is attached now has to be detached from the system window; for another
    // menu the container's own bookkeeping is enough.
    if (m_window && GetMenuObject() == menu) {
        ::SetMenu(m_window, nullptr);
        DrawMenuBar(m_window);
        // No longer the window's: the bar handle is ours to free before the rebuild.
        DestroyMenu(static_cast<HMENU>(menu->GetHandle()));
    }
    CMenuContainer::RemoveMenu(menu);
}

// ---- events -------------------------------------------------------------------------------

void CIWindow::Post(uint32_t function, int count, int32_t a, int32_t b)
{
    // A function of 0 means that the script has assigned no handler, so no values are built.
    if (!function)
        return;
    CValue self(static_cast<CIBaseClassImpl*>(this));
    CValue va(CIBaseClassImpl::m_interpretor, a), vb(CIBaseClassImpl::m_interpretor, b);
    // Arguments beyond count are passed as null, so a handler such as OnSetFocus gets the sender
    // alone. The event is queued here, not run.
    CIBaseClassImpl::m_interpretor->PostEvent(function, &self, count > 0 ? &va : nullptr, count > 1 ? &vb : nullptr);
}

// Queues a mouse event with the position and, unless button is 0, the button. Mouse moves pass 0
// and so reach their handler with one argument fewer.
void CIWindow::PostMouseEvent(uint32_t function, LPARAM lParam, uint32_t button)
{
    if (!function)
        return;
    CValue self(static_cast<CIBaseClassImpl*>(this));
    // The coordinates are signed 16-bit values. With the mouse captured the pointer can be left of
    // or above the client area: 0xFFFB must arrive as -5, not as 65531.
    CValue x(CIBaseClassImpl::m_interpretor, static_cast<int32_t>(static_cast<int16_t>(LOWORD(lParam))));
    CValue y(CIBaseClassImpl::m_interpretor, static_cast<int32_t>(static_cast<int16_t>(HIWORD(lParam))));
    CValue b(CIBaseClassImpl::m_interpretor, static_cast<int32_t>(button));
    CIBaseClassImpl::m_interpretor->PostEvent(function, &self, &x, &y, button ? &b : nullptr);
}

// ---- the window procedure -----------------------------------------------------------------

LRESULT CALLBACK CIWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive before the object is tied to the window or after Destroy has untied it
    // get the default treatment, and so do those during the interpretor's shutdown.
    CIWindow* window = WindowOf(hwnd);
    if (!window || window->CIBaseClassImpl::m_interpretor->IsShuttingDown())
        return DefWindowProcA(hwnd, message, wParam, lParam);
    // A script error raised as a C++ exception must not travel through the system's code that
    // called this procedure.
    try {
        return window->HandleMessage(hwnd, message, wParam, lParam);
    } catch (...) {
        // Thrown again once the dispatch is back in the pump; a modal loop of the system
        // (moving, sizing) is ended first so that the dispatch returns at once.
        HoldCallbackException();
        if (GetCapture())
            ReleaseCapture();
        return 0;
    }
}

// A message passes three stages: the modal check, the filters of the controls, and the Window's
// own switch. A stage that settles the message keeps it from the later ones.
LRESULT CIWindow::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    // Only the newest modal window takes input. The others lose clicks and commands but still
    // paint, receive timers and handle the messages not listed here.
    if (!g_modalStack.empty() && g_modalStack.front() != hwnd && message != WM_PAINT &&
        message != WM_TIMER) {
        switch (message) {
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_COMMAND:
        case WM_SYSCOMMAND: case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            return 0;
        case WM_MOUSEACTIVATE:
            // Refuses the activation and also swallows the click that caused it.
            return MA_NOACTIVATEANDEAT;
        default:
            break;
        }
    }
    if (!m_filters.empty()) {
        // A filter may remove itself: offer a copy.
        const std::vector<WindowMessageFilter> filters = m_filters;
        for (WindowMessageFilter filter : filters) {
            bool handled = false;
            // The first filter that sets handled decides the result; neither the later filters nor
            // the switch below see the message.
            const LRESULT result = filter(this, hwnd, message, wParam, lParam, &handled);
            if (handled)
                return result;
        }
    }
    switch (message) {
    case WM_DESTROY: return OnDestroyMessage(hwnd);
    case WM_MOVE:
        // WM_MOVE reports the corner of the client area, while the settings hold that of the whole
        // window. A client area at 108 with a border of 8 gives x = 100. The cast keeps positions
        // left of or above the primary screen negative.
        m_settings.x = static_cast<int16_t>(LOWORD(lParam)) - m_borderLeft;
        m_settings.y = static_cast<int16_t>(HIWORD(lParam)) - m_borderTop;
        PostMerged(m_onMove, 2, m_settings.x, m_settings.y);
        return 0;
    case WM_SIZE:
        // Minimizing reports a size of 0 by 0, which would overwrite the size the window returns
        // to.
        if (wParam != SIZE_MINIMIZED) {
            m_settings.width = static_cast<int16_t>(LOWORD(lParam));
            m_settings.height = static_cast<int16_t>(HIWORD(lParam));
            PostMerged(m_onSize, 2, m_settings.width, m_settings.height);
            // During a switch to or from full screen the surface is arranging its own size, and
            // the WM_SIZE caused by that must not resize it again.
            if (m_surface && !m_switching)
                m_surface->OnWindowSized(m_settings.width, m_settings.height);
        }
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_ACTIVE || LOWORD(wParam) == WA_CLICKACTIVE) {
            in->m_currentWindow = this;
            if (g_activationHook)
                g_activationHook(this);
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SETFOCUS:
        in->m_currentWindow = this;
        Post(m_onSetFocus);
        return 0;
    case WM_KILLFOCUS:
        Post(m_onKillFocus);
        return 0;
    case WM_PAINT:
        // Without a surface there is nothing to copy to the screen, and the default procedure
        // validates the window.
        if (!m_surface)
            return DefWindowProcA(hwnd, message, wParam, lParam);
        OnPaint(hwnd);
        return 0;
    case WM_CLOSE:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        // Leads to WM_DESTROY and from there to OnDestroyMessage. OnClose is not posted here but
        // in OnSysCommand, so a WM_CLOSE sent directly closes without that event.
        DestroyWindow(hwnd);
        return 0;
    case WM_ERASEBKGND: return OnEraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_SYSCOLORCHANGE:
        RefreshSystemColors();
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SHOWWINDOW:
        // Only Windows inside another Window keep track of the active child this way; for
        // top-level windows the system does it.
        if (m_parent) {
            if (wParam)
                ActivateAsChild();
            else
                DeactivateAsChild();
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SETCURSOR:
        // Only the client area shows the script's cursor. On the frame the default procedure must
        // choose, or the sizing arrows would be lost.
        if (LOWORD(lParam) == HTCLIENT && m_cursor) {
            ::SetCursor(m_cursor);
            return TRUE;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_MOUSEACTIVATE:
        if (m_parent)
            ActivateAsChild();
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_DISPLAYCHANGE:
        // Runs before the event is queued, so that a handler already finds the new screen mode in
        // effect.
        ScreenModeChanged();
        PostMerged(m_onDisplayChange, 3, static_cast<int32_t>(wParam), LOWORD(lParam),
                   HIWORD(lParam));
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_CHAR:
        if (m_input)
            OnInputChar(static_cast<unsigned char>(wParam));
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_COMMAND:
        // The menus are asked first; what they do not recognise goes to the default procedure.
        if (LRESULT result = 0; CIMenu::HandleMenuCommand(CIBaseClassImpl::m_interpretor, wParam,
                                                          lParam, &result))
            return result;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SYSCOMMAND: return OnSysCommand(hwnd, wParam, lParam);
    case WM_MOUSEMOVE:
        PostMouseEvent(m_onMouseMove, lParam, 0);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN: PostMouseEvent(m_onMouseDown, lParam, kLeftButton); break;
    case WM_RBUTTONDOWN: PostMouseEvent(m_onMouseDown, lParam, kRightButton); break;
    case WM_MBUTTONDOWN: PostMouseEvent(m_onMouseDown, lParam, kMiddleButton); break;
    case WM_LBUTTONUP: PostMouseEvent(m_onMouseUp, lParam, kLeftButton); break;
    case WM_RBUTTONUP: PostMouseEvent(m_onMouseUp, lParam, kRightButton); break;
    case WM_MBUTTONUP: PostMouseEvent(m_onMouseUp, lParam, kMiddleButton); break;
    case WM_LBUTTONDBLCLK: PostMouseEvent(m_onDblClick, lParam, kLeftButton); break;
    case WM_RBUTTONDBLCLK: PostMouseEvent(m_onDblClick, lParam, kRightButton); break;
    case WM_MBUTTONDBLCLK: PostMouseEvent(m_onDblClick, lParam, kMiddleButton); break;
    case WM_MOUSEWHEEL:
        // The distance is signed: one notch forward is 120, one notch back 0xFF88, which is -120.
        Post(m_onMouseWheel, 1, static_cast<int16_t>(HIWORD(wParam)));
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SIZING: return OnSizing(hwnd, wParam, reinterpret_cast<RECT*>(lParam));
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 1;
    case WM_QUERYNEWPALETTE: return OnPaletteMessage(hwnd, false);
    // If another window caused the change, this one realizes its palette in the background and
    // does not take the system colours from it.
    case WM_PALETTECHANGED: return OnPaletteMessage(hwnd, reinterpret_cast<HWND>(wParam) != hwnd);
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    // The mouse buttons.
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Entered when the system destroys a window whose object is still alive, for example after
// WM_CLOSE. The object is destroyed here, so the lines after DestroyObject may use only local
// variables and the interpretor.
LRESULT CIWindow::OnDestroyMessage(HWND hwnd)
{
    // Everything needed after the object is gone is read first.
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    const bool wasOwn = m_ownWindow;
    // Tells Destroy that the window is already on its way out, so that it does not call
    // DestroyWindow again.
    m_ownWindow = false;
    in->DestroyObject(this);
    in->RequestEnd();
    if (!wasOwn)
        RemoveWindowProperty(hwnd);
    // The same steps as TakeActiveWindowAsCurrent, written out because no member function may be
    // called on the destroyed object.
    if (HWND active = GetActiveWindow()) {
        auto* object = static_cast<CIBaseClassImpl*>(GetWindowProperty(active));
        in->m_currentWindow = object && object->GetClassId() == CLASS_Window ? object : nullptr;
    }
    return 0;
}

LRESULT CIWindow::OnSysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    // The system uses the low four bits of the command itself. A click on the close box may arrive
    // as 0xF063, and the mask turns it into 0xF060, SC_CLOSE.
    switch (wParam & 0xFFF0) {
    case SC_MINIMIZE:
        PostMerged(m_onMinimize);
        break;
    case SC_MAXIMIZE:
        PostMerged(m_onMaximize);
        break;
    case SC_CLOSE: {
        PostMerged(m_onClose);
        // With automatic closing off, the OnClose handler alone decides what happens, and the
        // window stays open.
        if (!m_autoClose)
            return 0;
        CInterpretor* in = CIBaseClassImpl::m_interpretor;
        in->DoIdleWork();
        // The idle work runs one queued handler; those queued before the close (the keys of
        // an Alt+F4 among them) would otherwise leave OnClose unrun when the window, and with
        // the last one the program, goes. Only those queued now run: handlers may queue more.
        for (uint32_t left = in->PendingEventCount(); left > 0 && in->PendingEventCount() > 0 &&
                                                      !in->IsRunningEvent() && WindowOf(hwnd);
             --left)
            in->RunNextEvent();
        // A handler run may have deleted the window.
        if (!WindowOf(hwnd))
            return 0;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        DestroyWindow(hwnd);
        return 0;
    }
    default:
        break;
    }
    // Minimizing and maximizing reach this line after their events are queued, and the default
    // procedure then carries them out.
    return DefWindowProcA(hwnd, WM_SYSCOMMAND, wParam, lParam);
}

// Called again and again while the user drags an edge. It limits the proposed outer rectangle in
// place, then works out the client size it leads to and reports that at once instead of at the end
// of the drag.
LRESULT CIWindow::OnSizing(HWND hwnd, WPARAM edge, RECT* proposed)
{
    Rect r;
    r.Set(proposed->left, proposed->top, proposed->right, proposed->bottom);
    ClampSizingRect(&r, static_cast<int>(edge), m_minWidth, m_minHeight, m_maxWidth, m_maxHeight);
    proposed->left = r.left;
    proposed->top = r.top;
    proposed->right = r.right;
    proposed->bottom = r.bottom;
    RECT window = {}, client = {};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    // Frame width is the difference between the present outer and client widths. With 408 outside
    // and 392 inside it is 16, so a proposed width of 416 means a client width of 400.
    const int32_t width = r.Width() - ((window.right - window.left) - (client.right - client.left));
    const int32_t height =
        r.Height() - ((window.bottom - window.top) - (client.bottom - client.top));
    // Moves that leave the client size unchanged, as when a limit is reached, cause no event and
    // no resizing.
    if (width == m_settings.width && height == m_settings.height)
        return TRUE;
    m_settings.width = width;
    m_settings.height = height;
    if (m_onSize) {
        PostMerged(m_onSize, 2, width, height);
        // The system runs its own message loop during the drag, so the queued OnSize handler is
        // run from here to let the script follow the movement.
        CIBaseClassImpl::m_interpretor->DoIdleWork();
        // The handler run may have deleted the window.
        if (!WindowOf(hwnd))
            return TRUE;
    }
    // Reached only after the check above, because a handler may have deleted this object together
    // with its surface.
    if (m_surface && !m_switching)
        m_surface->OnWindowSized(width, height);
    return TRUE;
}

// Copies the damaged part of the surface to the screen, then repaints the group boxes and labels
// over it. HandleMessage calls this only when a surface exists.
void CIWindow::OnPaint(HWND hwnd)
{
    PAINTSTRUCT paint;
    // BeginPaint also clears the update region; without it the system would send WM_PAINT without
    // end. It must be matched by EndPaint.
    HDC dc = BeginPaint(hwnd, &paint);
    Rect area;
    area.Set(paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom);
    m_surface->PaintWindow(dc, &area);
    for (uint32_t cursor = m_children.GetHead(); cursor;) {
        auto* child = static_cast<CIChildWindow*>(m_children.Next(&cursor));
        const int id = child->GetClassId();
        // These two classes are drawn over the parent's picture, so copying the surface would
        // leave them covered until their next own repaint.
        if ((id == CLASS_GroupBox || id == CLASS_StaticText) && child->GetHandle() &&
            IsWindowVisible(child->GetHandle()))
            RedrawWindow(child->GetHandle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    EndPaint(hwnd, &paint);
}

LRESULT CIWindow::OnEraseBackground(HWND hwnd, HDC dc)
{
    if (IsIconic(hwnd))
        return 1;
    RECT area = {};
    // With no update region pending, the whole client area is filled.
    if (!GetUpdateRect(hwnd, &area, FALSE))
        GetClientRect(hwnd, &area);
    HPALETTE palette = nullptr;
    // A display with 1 plane of 8 bits gives 8 and works with a palette; one with 32 bits per
    // pixel gives 32 and needs none. The surface must also have at most 8 bits and a palette of
    // its own.
    const int bits = GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL);
    if (bits < 9 && m_surface && m_surface->Depth() <= 8 && m_surface->BackSurface()->GetPalette())
        palette = static_cast<HPALETTE>(cPalette::GetHPalette(m_surface->BackSurface()->GetPalette()));
    HPALETTE old = palette ? SelectPalette(dc, palette, TRUE) : nullptr;
    if (palette)
        RealizePalette(dc);
    FillRect(dc, &area, m_brush);
    // The old palette goes back into the device context, so that ours is not left selected in a
    // context owned by the caller.
    if (palette)
        SelectPalette(dc, old, TRUE);
    // Tells the system that the background is done, so that it does not erase it again.
    return 1;
}

// Brings the surface's palette into the system palette. Windows without a surface, with more than
// 8 bits or without a palette have nothing to realize and return at once.
LRESULT CIWindow::OnPaletteMessage(HWND hwnd, bool background)
{
    if (!m_surface || m_surface->Depth() > 8 || !m_surface->BackSurface()->GetPalette())
        return 1;
    auto palette = static_cast<HPALETTE>(cPalette::GetHPalette(m_surface->BackSurface()->GetPalette()));
    if (!palette)
        return 1;
    HDC dc = GetDC(hwnd);
    if (!dc)
        return 1;
    HPALETTE old = SelectPalette(dc, palette, background);
    // RealizePalette returns the number of entries that were mapped anew. If there were any, the
    // pixels on the screen no longer have the right colours and the window is repainted.
    if (RealizePalette(dc))
        InvalidateRect(hwnd, nullptr, TRUE);
    SelectPalette(dc, old, TRUE);
    ReleaseDC(hwnd, dc);
    return 1;
}

// Queues one event for each dropped file, all with the same drop position. Three files therefore
// call the handler three times.
void CIWindow::OnDropFiles(HDROP drop)
{
    if (m_onDropFile) {
        POINT point = {};
        DragQueryPoint(drop, &point);
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            char name[MAX_PATH] = {};
            DragQueryFileA(drop, i, name, sizeof name);
            CValue self(static_cast<CIBaseClassImpl*>(this));
            CValue file(CIBaseClassImpl::m_interpretor, name, false);
            CValue x(CIBaseClassImpl::m_interpretor, static_cast<int32_t>(point.x));
            CValue y(CIBaseClassImpl::m_interpretor, static_cast<int32_t>(point.y));
            CIBaseClassImpl::m_interpretor->PostEvent(m_onDropFile, &self, &file, &x, &y);
        }
    }
    // Frees the memory of the drop and so has to run even when no handler is assigned.
    DragFinish(drop);
}

// Imitates for a Window inside a Window what the system does for top-level windows: the sibling
// active until now gets an inactive title bar, this one an active title bar, and the focus follows
// the mouse pointer.
void CIWindow::ActivateAsChild()
{
    CIWindow* parent = m_parent;
    if (!parent)
        return;
    // If this Window was already the active child, it gets FALSE here and TRUE below. Posted
    // messages keep their order, so it ends up active.
    if (parent->m_activeChild && parent->m_activeChild->GetHandle())
        PostMessageA(parent->m_activeChild->GetHandle(), WM_NCACTIVATE, FALSE, 0);
    parent->m_activeChild = this;
    PostMessageA(m_window, WM_NCACTIVATE, TRUE, 0);
    POINT cursor = {};
    GetCursorPos(&cursor);
    ScreenToClient(m_window, &cursor);
    // The result is the control under the pointer, the Window itself if the pointer is over its
    // empty area, or null outside it, in which case the focus stays where it is.
    if (HWND under = ChildWindowFromPointEx(m_window, cursor, CWP_SKIPINVISIBLE))
        ::SetFocus(under);
}

// Passes the active role to the first visible sibling Window in the order of the child list. If
// there is none, the parent is left without an active child.
void CIWindow::DeactivateAsChild()
{
    CIWindow* parent = m_parent;
    if (!parent)
        return;
    parent->m_activeChild = nullptr;
    for (uint32_t cursor = parent->m_children.GetHead(); cursor;) {
        auto* child = static_cast<CIChildWindow*>(parent->m_children.Next(&cursor));
        if (child != this && child->GetClassId() == CLASS_Window && child->GetHandle() &&
            IsWindowVisible(child->GetHandle())) {
            static_cast<CIWindow*>(child)->ActivateAsChild();
            return;
        }
    }
}

// ---- Input --------------------------------------------------------------------------------

void CIWindow::OnInputChar(unsigned char ch)
{
    // Each character redraws the whole line: the cursor returns to the start, the old extent is
    // erased, and the prompt and the changed text are written anew.
    InputLine* line = m_input;
    if (!line || !m_surface)
        return;
    m_surface->m_cursorX = line->startX;
    m_surface->m_cursorY = line->startY;
    m_surface->FillBackgroundRect(line->startX, line->startY, line->width, line->height, true);
    int32_t w = 0, h = 0;
    m_surface->WriteText(line->prompt.c_str(), &w, &h);
    if (ch == 8) {
        // Backspace on an empty line changes nothing, so the prompt cannot be deleted.
        if (!line->typed.empty())
            line->typed.pop_back();
    } else if (ch == 13 || ch == 10) {
        // Enter writes the text a last time as a full line and ends the wait in Input. The extent
        // is not updated, as nothing will be erased any more.
        m_surface->WriteLineText(line->typed.c_str());
        line->active = false;
        return;
    } else if (ch >= 32) {
        // Other control characters are not stored, although the line is still redrawn.
        line->typed.push_back(static_cast<char>(ch));
    }
    int32_t tw = 0, th = 0;
    m_surface->WriteText(line->typed.c_str(), &tw, &th);
    // The width covers prompt and text together, measured by how far the drawing cursor has moved;
    // the height is that of the taller of the two.
    line->width = m_surface->m_cursorX - line->startX;
    line->height = std::max(h, th);
}

// Waits in place for a line of text while messages go on being processed: WaitPumping delivers the
// WM_CHAR messages that end up in OnInputChar.
void CIWindow::Input()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    // There is a single m_input, so a second Input on the same Window, started from a handler
    // during the wait, is refused.
    if (m_input)
        in->RaiseError(67);
    if (!m_surface)
        in->RaiseError(10);
    InputLine line;
    line.prompt = in->IsArgDefault(0) ? "" : in->GetArgString(0);
    line.startX = m_surface->m_cursorX;
    line.startY = m_surface->m_cursorY;
    m_surface->WriteText(line.prompt.c_str(), &line.width, &line.height);
    line.width = m_surface->m_cursorX - line.startX;
    if (m_window)
        ::SetFocus(m_window);
    // The line lives on this frame: a Window destroyed meanwhile only marks it.
    struct Detach {
        // Its destructor also runs when an exception leaves the loop, so m_input cannot keep
        // pointing to a stack frame that has ended.
        CIWindow* window;
        InputLine* line;
        ~Detach()
        {
            // After the destruction of the Window the pointer may no longer be valid, and Destroy
            // has already cleared m_input.
            if (!line->windowGone)
                window->m_input = nullptr;
        }
    } detach{this, &line};
    m_input = &line;
    while (line.active) {
        // A true result ends the wait early; the text typed so far is then the result.
        if (in->WaitPumping(20))
            break;
    }
    // Uses only the interpretor and the local line, because the Window may have been destroyed
    // during the wait.
    in->GetResult()->SetString(line.typed.c_str());
}

// ---- members ------------------------------------------------------------------------------

void CIWindow::EndModal()
{
    // The window is removed wherever it stands in the stack, so modal windows need not end in
    // reverse order. If it is not there, nothing is removed.
    auto it = std::find(g_modalStack.begin(), g_modalStack.end(), m_window);
    if (it != g_modalStack.end())
        g_modalStack.erase(it);
    if (g_modalStack.empty())
        g_modalStack.shrink_to_fit();
    // Passes the activation back to the parent instead of leaving the choice of the next window to
    // the system.
    if (m_parent && m_parent->GetHandle())
        SetActiveWindow(m_parent->GetHandle());
    m_modal = false;
}

// Centres the Window over the one given, or else over its parent. Only the settings change here;
// the system window follows in the refresh pass.
void CIWindow::Center()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CIWindow* reference = nullptr;
    if (!in->IsArgDefault(0)) {
        if (!in->GetArg(0)->IsObjectOfClass(CLASS_Window))
            in->RaiseError(14);
        reference = static_cast<CIWindow*>(in->GetArg(0)->GetObject());
    } else {
        reference = m_parent;
    }
    // A hidden or minimized window has no useful place on the screen, so the desktop takes over as
    // the reference.
    auto usable = [](CIWindow* w) {
        return w && w->GetHandle() && IsWindowVisible(w->GetHandle()) && !IsIconic(w->GetHandle());
    };
    RECT ref = {};
    if (usable(reference))
        GetWindowRect(reference->GetHandle(), &ref);
    else
        GetWindowRect(GetDesktopWindow(), &ref);
    RECT bounds = {};
    if ((m_settings.Style() & WS_CHILD) && m_parent && m_parent->GetHandle()) {
        GetClientRect(m_parent->GetHandle(), &bounds);
        // The position of a WS_CHILD window counts from the parent's client area, so the reference
        // has to be converted from screen coordinates. With the parent's client corner at 200 on
        // the screen, a left edge of 300 becomes 100.
        MapWindowPoints(nullptr, m_parent->GetHandle(), reinterpret_cast<POINT*>(&ref), 2);
    } else {
        GetWindowRect(GetDesktopWindow(), &bounds);
    }
    RECT own = {};
    // Before the system window exists the size stays 0 by 0.
    if (m_window)
        GetWindowRect(m_window, &own);
    Rect r, b;
    r.Set(ref.left, ref.top, ref.right, ref.bottom);
    b.Set(bounds.left, bounds.top, bounds.right, bounds.bottom);
    CenterIn(r, b, own.right - own.left, own.bottom - own.top, &m_settings.x, &m_settings.y);
    m_pending.MovePending();
    MarkDirty();
}

// Accepts a picture name, a Surface or one of the cursor constants. The old cursor is given up
// first, so a call that raises an error afterwards leaves the Window without a cursor of its own.
void CIWindow::SetCursorMember()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    if (m_ownsCursor && m_cursor)
        DestroyCursor(m_cursor);
    m_cursor = nullptr;
    m_ownsCursor = false;
    CValue* arg = in->GetArg(0);
    const bool named = arg->GetType() == CValue::Text;
    if (named || arg->IsObjectOfClass(CLASS_Surface)) {
        CSurfaceImageElement* element = named ? FindPictureElement(in, arg->GetString()) : nullptr;
        if (named && !element)
            in->RaiseError(9);
        // Kept until the end of the block, as the picture it provides is read while the cursor is
        // made. It stays empty for a Surface argument.
        std::optional<PictureUse> use;
        if (element)
            use.emplace(element);
        cSurfaceRef* picture = use ? use->Picture() : static_cast<CISurface*>(arg->GetObject())->BackSurface();
        if (named && !picture)
            in->RaiseError(9);
        // The colour that becomes transparent, black when omitted, converted like the background
        // colour in Construct.
        const uint32_t transparent =
            in->IsArgDefault(1) ? 0 : SwapRedBlue(static_cast<uint32_t>(in->GetArgInt(1))) & 0xFFFFFF;
        // The point of the cursor that marks the mouse position; the default is its top left
        // corner.
        SurfacePoint hot = {in->IsArgDefault(2) ? 0 : in->GetArgInt(2),
                            in->IsArgDefault(3) ? 0 : in->GetArgInt(3)};
        if (picture) {
            m_cursor = static_cast<HCURSOR>(picture->CreateIcon(picture->Width(), picture->Height(), transparent, &hot));
            // A cursor made here belongs to the Window and is destroyed by the next SetCursor or
            // by Destroy.
            m_ownsCursor = m_cursor != nullptr;
        }
    } else {
        const int32_t shape = arg->IsDefault() ? -1 : arg->GetInt();
        // IBEAM is 2 and picks kCursors[2], 32513. An omitted or out-of-range value leaves
        // m_cursor null, and WM_SETCURSOR then falls back to the default procedure.
        if (shape >= 0 && shape <= 10)
            m_cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(kCursors[shape]));
    }
    ::SetCursor(m_cursor ? m_cursor : LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
}

// Makes icons from a Surface. A size of 0 or none sets both the big and the small one, 32 or 16
// sets just that one, and other sizes do nothing.
void CIWindow::SetIconMember()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    if (!in->GetArg(0)->IsObjectOfClass(CLASS_Surface) || !m_window)
        return;
    auto* surface = static_cast<CISurface*>(in->GetArg(0)->GetObject());
    if (!surface->BackSurface())
        return;
    const int32_t size = in->IsArgDefault(1) ? 0 : in->GetArgInt(1);
    if (size == 0 || size == 32) {
        HICON icon = static_cast<HICON>(surface->BackSurface()->CreateIcon(32, 32, 0, nullptr));
        if (icon) {
            // The window gets the new icon before the old one is destroyed, so it does not refer
            // to a destroyed handle in between.
            SendMessageA(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
            if (m_bigIcon)
                DestroyIcon(m_bigIcon);
            m_bigIcon = icon;
        }
    }
    if (size == 0 || size == 16) {
        HICON icon = static_cast<HICON>(surface->BackSurface()->CreateIcon(16, 16, 0, nullptr));
        if (icon) {
            SendMessageA(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
            if (m_smallIcon)
                DestroyIcon(m_smallIcon);
            m_smallIcon = icon;
        }
    }
}

// Looks for the picture in three places in turn: a Surface argument, a loaded picture element of
// that name, and finally a stream opened under that name and decoded here.
void CIWindow::SetShapeMember()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* arg = in->GetArg(0);
    if (!m_window)
        return;
    if (arg->IsObjectOfClass(CLASS_Surface)) {
        if (cSurfaceRef* back = static_cast<CISurface*>(arg->GetObject())->BackSurface())
            SetShapeFrom(back);
        return;
    }
    // A missing image, or one that cannot be decoded, leaves the window as it is.
    if (arg->GetType() != CValue::Text)
        return;
    if (CSurfaceImageElement* element = FindPictureElement(in, arg->GetString())) {
        // Must live until SetShapeFrom has read the pixels.
        const PictureUse use(element);
        if (use.Picture())
            SetShapeFrom(use.Picture());
        return;
    }
    std::unique_ptr<InputStream> stream = OpenNamedStream(in, arg->GetString());
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, 24, 0, 0);
    if (!stream || !prototype)
        return;
    // Starts as a single pixel; SetShapeFrom reads the size only after the image has been loaded.
    cSurfaceRef image;
    if (image.Create(1, 1, prototype) && image.IsValid() &&
        LoadImageIntoSurface(in->GetImageFilters(), &image, stream.get(), LoadKeepDepth, nullptr))
        SetShapeFrom(&image);
}

// Cuts the window to the pixels that are not black. They are gathered into rectangles and handed
// to the system as one block of region data.
void CIWindow::SetShapeFrom(cSurfaceRef* back)
{
    const int32_t width = back->Width(), height = back->Height();
    const std::vector<Rect> runs = RegionRuns(width, height, [back](int x, int y) {
        uint32_t color = 0;
        back->GetPixel(x, y, &color);
        // Just the three colour bytes count, so a pixel with only its top byte set is still black
        // and is cut away.
        return (color & 0xFFFFFF) != 0;
    });
    // The header takes 32 bytes and each rectangle 16, so three runs need 32 + 3 * 16 = 80 bytes.
    const size_t bytes = sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT);
    std::vector<uint8_t> block(bytes);
    auto* data = reinterpret_cast<RGNDATA*>(block.data());
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(runs.size());
    data->rdh.nRgnSize = static_cast<DWORD>(runs.size() * sizeof(RECT));
    SetRect(&data->rdh.rcBound, 0, 0, width, height);
    // Copies Rect objects into memory that the system reads as RECT, so both types must have the
    // same size and the same order of fields.
    std::copy(runs.begin(), runs.end(), reinterpret_cast<Rect*>(data->Buffer));
    HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(bytes), data);
    RECT box = {};
    // If the block is refused or gives an empty region, the region is put together one rectangle
    // at a time. For an entirely black picture there are no runs, and the result remains empty.
    if (!region || GetRgnBox(region, &box) == NULLREGION) {
        if (region)
            DeleteObject(region);
        region = CreateRectRgn(0, 0, 0, 0);
        for (const Rect& r : runs) {
            HRGN one = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            CombineRgn(region, region, one, RGN_OR);
            DeleteObject(one);
        }
    }
    // From here on the system owns the region, so it must not be deleted here.
    SetWindowRgn(m_window, region, IsWindowVisible(m_window));
}

// Sends a member to its group by the range of its id, as laid out in WindowMember.
void CIWindow::Execute(int memberId)
{
    const uint32_t id = static_cast<uint32_t>(memberId);
    if (id >= 1 && id <= kSurfaceDrawingMembers) {
        // On a Window without a surface the drawing members do nothing and raise no error.
        if (m_surface)
            m_surface->Execute(memberId);
        return;
    }
    if (id >= W_FirstCommon && id <= W_LastCommon) {
        // Subtracting the base gives the CW_ numbering, which starts at 0 for the first shared
        // member.
        ExecuteCommon(static_cast<int>(id - W_FirstCommon));
        return;
    }
    ExecuteOwn(memberId);
}

void CIWindow::ExecuteOwn(int memberId)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* result = in->GetResult();
    switch (static_cast<uint32_t>(memberId)) {
    case W_GetSurface:
        if (!m_surface)
            in->RaiseError(10);
        result->SetObject(m_surface);
        break;
    case W_SetCursor: SetCursorMember(); break;
    case W_Input: Input(); break;
    case W_OnDblClick: m_onDblClick = in->ParseHandlerAssignment(); break;
    case W_OnSetFocus: m_onSetFocus = in->ParseHandlerAssignment(); break;
    case W_OnKillFocus: m_onKillFocus = in->ParseHandlerAssignment(); break;
    case W_OnClose: m_onClose = in->ParseHandlerAssignment(); break;
    case W_OnSize: m_onSize = in->ParseHandlerAssignment(); break;
    case W_OnMove: m_onMove = in->ParseHandlerAssignment(); break;
    case W_OnDisplayChange: m_onDisplayChange = in->ParseHandlerAssignment(); break;
    case W_OnMinimize: m_onMinimize = in->ParseHandlerAssignment(); break;
    case W_OnMaximize: m_onMaximize = in->ParseHandlerAssignment(); break;
    case W_OnDropFile: m_onDropFile = in->ParseHandlerAssignment(); break;
    case W_OnMouseDown: m_onMouseDown = in->ParseHandlerAssignment(); break;
    case W_OnMouseUp: m_onMouseUp = in->ParseHandlerAssignment(); break;
    case W_OnMouseMove: m_onMouseMove = in->ParseHandlerAssignment(); break;
    case W_OnMouseWheel: m_onMouseWheel = in->ParseHandlerAssignment(); break;
    case W_DoModal:
        // Modal use is limited to Windows of the kind FAKECHILD; the others get error 105.
        if (!(m_settings.WordA() & WindowKind::FakeChild))
            in->RaiseError(105);
        if (m_window) {
            ::SetWindowPos(m_window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            // The front of the stack is the window that HandleMessage lets through. The call does
            // not wait: the script goes on at once, and the window stays modal until EndModal or
            // its destruction.
            g_modalStack.insert(g_modalStack.begin(), m_window);
            ::ShowWindow(m_window, SW_SHOW);
        }
        m_modal = true;
        break;
    case W_EndModal: EndModal(); break;
    case W_SetIcon: SetIconMember(); break;
    case W_EnableCloseBox:
        if (m_window)
            EnableMenuItem(GetSystemMenu(m_window, FALSE), SC_CLOSE,
                           in->GetArgInt(0) ? MF_ENABLED : MF_GRAYED | MF_DISABLED);
        break;
    case W_SetAutoClose: {
        // The value -1 stands for an omitted argument and fails the check below, so the flag has
        // to be given as 0 or 1.
        const int32_t flag = in->IsArgDefault(0) ? -1 : in->GetArgInt(0);
        if (flag != 0 && flag != 1)
            in->RaiseError(14);
        m_autoClose = flag == 1;
        break;
    }
    case W_Center: Center(); break;
    // Maximize, Minimize and Restore only note the request, which takes effect when the pending
    // changes are applied.
    case W_Maximize: m_pending.AddShow(SwMaximize); MarkDirty(); break;
    case W_Minimize: m_pending.AddShow(SwMinimize); MarkDirty(); break;
    case W_Restore: m_pending.AddShow(SwRestore); MarkDirty(); break;
    case W_IsMaximized: result->SetInt(m_window && IsZoomed(m_window)); break;
    case W_IsMinimized: result->SetInt(m_window && IsIconic(m_window)); break;
    case W_SetMinSize:
    case W_SetMaxSize: {
        // One piece of code serves both members; the id chooses which pair of limits the arguments
        // go into.
        uint32_t* w = memberId == W_SetMinSize ? &m_minWidth : &m_maxWidth;
        uint32_t* h = memberId == W_SetMinSize ? &m_minHeight : &m_maxHeight;
        // An omitted or negative value leaves the limit as it was, so width and height can be set
        // separately.
        if (!in->IsArgDefault(0) && in->GetArgInt(0) >= 0)
            *w = static_cast<uint32_t>(in->GetArgInt(0));
        if (!in->IsArgDefault(1) && in->GetArgInt(1) >= 0)
            *h = static_cast<uint32_t>(in->GetArgInt(1));
        if (ApplySizeLimits(&m_minWidth, &m_minHeight, &m_maxWidth, &m_maxHeight,
                            &m_settings.width, &m_settings.height, m_borderLeft + m_borderRight,
                            m_borderTop + m_borderBottom)) {
            // A maximized window has to be restored for the new size to show.
            if (m_window && IsZoomed(m_window))
                m_pending.AddShow(SwRestore);
            m_pending.SizePending();
            MarkDirty();
        }
        break;
    }
    case W_EnableDropFile: {
        CValue* arg = in->GetArg(0);
        const bool number = arg->GetType() == CValue::Int || arg->GetType() == CValue::Double;
        // No argument means 1, to accept files. A value that is not a number becomes -1 and raises
        // error 14.
        const int32_t flag = arg->IsDefault() ? 1 : number ? arg->GetInt() : -1;
        if (flag != 0 && flag != 1)
            in->RaiseError(14);
        if (m_window)
            DragAcceptFiles(m_window, flag);
        break;
    }
    case W_SetFullScreenMode:
        if (m_surface) {
            int32_t depth = in->IsArgDefault(2) ? 0 : in->GetArgInt(2);
            // A depth outside this list, or none, keeps the present depth of the surface.
            if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
                depth = m_surface->Depth();
            // Holds off the resizing that WM_SIZE and WM_SIZING would otherwise do to the surface
            // while it changes mode. LeaveFullScreen below needs the same.
            m_switching = true;
            m_surface->EnterFullScreen(in->IsArgDefault(0) ? m_settings.width : in->GetArgInt(0),
                                       in->IsArgDefault(1) ? m_settings.height : in->GetArgInt(1),
                                       depth);
            m_switching = false;
        }
        break;
    case W_SetWindowedMode:
        if (m_surface) {
            m_switching = true;
            m_surface->LeaveFullScreen(true);
            m_switching = false;
        }
        break;
    case W_GetHorizontalScrollBar:
        if (!m_horizontalBar)
            in->RaiseError(113);
        result->SetObject(m_horizontalBar);
        break;
    case W_GetVerticalScrollBar:
        if (!m_verticalBar)
            in->RaiseError(114);
        result->SetObject(m_verticalBar);
        break;
    case W_BeginMouseCapture:
        if (m_window)
            SetCapture(m_window);
        break;
    case W_EndMouseCapture:
        // Releases the capture only if this Window has it, so that a script cannot take it from
        // another window.
        if (m_window && GetCapture() == m_window)
            ReleaseCapture();
        break;
    case W_HasMouseCapture: result->SetInt(m_window && GetCapture() == m_window); break;
    case W_Flash:
        // Flashing is for top-level windows; with a parent the call does nothing. An omitted
        // argument counts as true.
        if (m_window && !m_parent)
            FlashWindow(m_window, in->IsArgDefault(0) ? TRUE : in->GetArgInt(0) != 0);
        break;
    case W_GetLeftBorderSize: result->SetInt(m_borderLeft); break;
    case W_GetRightBorderSize: result->SetInt(m_borderRight); break;
    case W_GetTopBorderSize: result->SetInt(m_borderTop); break;
    case W_GetBottomBorderSize: result->SetInt(m_borderBottom); break;
    case W_SetShape: SetShapeMember(); break;
    default: break;
    }
}
