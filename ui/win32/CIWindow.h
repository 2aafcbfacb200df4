// The script class Window: a top-level or child window of "3DVMainClass" that holds controls,
// a menu and a back Surface whose drawing members it forwards. Its procedure turns Windows
// messages into script events, offers control notifications to the filters the control
// classes register, and blocks the other windows while a modal window is up.
#pragma once

#include "core/HandlePool.h"
#include "ui/CISurface.h"
#include "ui/CMenuContainer.h"
#include "ui/win32/CIChildWindow.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

class CIScrollBar;
class CIWindow;

// A control class's view of its parent's messages: sets handled and answers the result when
// the message is its own.
using WindowMessageFilter = LRESULT (*)(CIWindow* window, HWND hwnd, UINT message, WPARAM wParam,
                                        LPARAM lParam, bool* handled);

// Called on every activation of a Window: the game input binds itself to the active window.
using WindowActivationHook = void (*)(CIWindow* window);
void SetWindowActivationHook(WindowActivationHook hook);

class CIWindow : public CIChildWindow, public CMenuContainer, public ISurfaceOwner {
public:
    explicit CIWindow(CInterpretor* interpretor);
    ~CIWindow() override;

    void Execute(int memberId) override;
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    void Construct() override;
    bool IsReferenced() override { return true; }

    void SetTextColor(uint32_t colorref) override;
    void SetBackColor(uint32_t colorref) override;
    void ApplyFont(CIFont* font) override;
    void SetMenu(CIMenu* menu) override;
    void RemoveMenu(CIMenu* menu) override;
    void* MenuBarWindow() override { return m_window; }

    // ISurfaceOwner.
    CIBaseClassImpl* OwnerObject() override { return this; }
    void* OwnerWindowHandle() override { return m_window; }
    void OwnerSetTextColor(uint32_t colorref) override { SetTextColor(colorref); }
    void OwnerSetBackColor(uint32_t colorref) override { SetBackColor(colorref); }
    void OwnerClientSize(int32_t* width, int32_t* height) override
    {
        *width = GetWidth();
        *height = GetHeight();
    }
    void OwnerSurfaceGone() override { m_surface = nullptr; }

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // The children in creation order; a child leaves when it is destroyed.
    void AddChild(CIChildWindow* child);
    void RemoveChild(CIChildWindow* child);
    // One entry per registration: removing takes out one entry of the filter.
    bool AddMessageFilter(WindowMessageFilter filter);
    void RemoveMessageFilter(WindowMessageFilter filter);
    // Focus moves of the TAB key: true when a child took the focus.
    bool FocusFirstChild() { return FocusEndChild(true); }
    bool FocusLastChild() { return FocusEndChild(false); }
    void FocusNextChild(CIChildWindow* child) { FocusNeighbourChild(child, true); }
    void FocusPrevChild(CIChildWindow* child) { FocusNeighbourChild(child, false); }

    CISurface* GetSurface() const { return m_surface; }
    // The object of the Window's own horizontal or vertical bar, null when there is none.
    CIScrollBar* GetScrollBar(bool vertical) const
    {
        return vertical ? m_verticalBar : m_horizontalBar;
    }
    // A bar being destroyed: the Window no longer answers it.
    void ForgetScrollBar(CIScrollBar* bar);
    bool IsModal() const { return m_modal; }

private:
    // The first focusable child from one end of the list takes the focus (first: the head).
    bool FocusEndChild(bool first);
    // The next focusable child after one, one way round the list, takes the focus.
    void FocusNeighbourChild(CIChildWindow* from, bool forward);
    struct InputLine;

    void CreateScriptWindow(HMENU menu, int32_t depth, uint32_t background, bool hasBackground);
    void ComputeBorders(bool hasMenu);
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroyMessage(HWND hwnd);
    LRESULT OnSizing(HWND hwnd, WPARAM edge, RECT* proposed);
    LRESULT OnSysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam);
    void OnPaint(HWND hwnd);
    LRESULT OnEraseBackground(HWND hwnd, HDC dc);
    LRESULT OnPaletteMessage(HWND hwnd, bool background);
    void OnDropFiles(HDROP drop);
    void ActivateAsChild();
    void DeactivateAsChild();
    void PostMouseEvent(uint32_t function, LPARAM lParam, uint32_t button);
    void Post(uint32_t function, int count = 0, int32_t a = 0, int32_t b = 0);
    void OnInputChar(unsigned char ch);
    void Input();
    void EndModal();
    void Center();
    void SetCursorMember();
    void SetIconMember();
    void SetShapeMember();
    // The window's region: the picture's pixels that are not black.
    void SetShapeFrom(cSurfaceRef* picture);
    void ExecuteOwn(int index);
    // The current window after this one went: the object of the active window, if any.
    void TakeActiveWindowAsCurrent();

    std::vector<WindowMessageFilter> m_filters;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    bool m_autoClose = true;
    InputLine* m_input = nullptr;  // the Input running on this window, owned by its call
    bool m_modal = false;
    CIScrollBar* m_horizontalBar = nullptr;
    CIScrollBar* m_verticalBar = nullptr;
    CIWindow* m_activeChild = nullptr;
    uint32_t m_minWidth = 0, m_minHeight = 0;
    uint32_t m_maxWidth = 0xFFFFFFFF, m_maxHeight = 0xFFFFFFFF;
    HandlePool m_children;
    CISurface* m_surface = nullptr;  // one counted reference held
    bool m_switching = false;
    uint32_t m_onDblClick = 0, m_onSetFocus = 0, m_onKillFocus = 0, m_onClose = 0, m_onSize = 0,
             m_onMove = 0, m_onDisplayChange = 0, m_onMinimize = 0, m_onMaximize = 0,
             m_onDropFile = 0, m_onMouseDown = 0, m_onMouseUp = 0, m_onMouseMove = 0,
             m_onMouseWheel = 0;
    bool m_ownWindow = false;
    HCURSOR m_cursor = nullptr;
    bool m_ownsCursor = false;
};

void RegisterWindowClass();
