// The base of every script class whose object owns one Win32 window: it reads the constructor
// arguments, creates the window hidden, binds it to its object through the "iobj" property,
// records most changes as pending for the refresh pass, and keeps the object in its parent
// Window's list of children.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/Refresh.h"
#include "core/Value.h"
#include "ui/CIFontContainer.h"
#include "ui/PendingWindowChanges.h"
#include "ui/WindowSettings.h"

#include <windows.h>
// The script values' GetObject, not the GDI macro.
#undef GetObject

#include <cstdint>

class CIWindow;

class CIChildWindow : public CIBaseClassImpl, public CIRefresh, public CIFontContainer {
public:
    CIChildWindow(CInterpretor* interpretor, ClassInfo* info);
    ~CIChildWindow() override;

    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    // Register: enters the parent's child list, then the base.
    void OnConstructed() override;

    virtual void SetTextColor(uint32_t colorref);
    virtual void SetBackColor(uint32_t colorref);
    void ApplyFont(CIFont* font) override;
    virtual void SetSize(int32_t width, int32_t height, bool immediate);
    virtual int32_t GetX() { return m_settings.x; }
    virtual int32_t GetY() { return m_settings.y; }
    virtual int32_t GetWidth() { return m_settings.width; }
    virtual int32_t GetHeight() { return m_settings.height; }
    virtual int32_t GetXMouse();
    virtual int32_t GetYMouse();
    virtual int32_t ClientToScreenX(int32_t x);
    virtual int32_t ScreenToClientX(int32_t x);
    virtual int32_t ClientToScreenY(int32_t y);
    virtual int32_t ScreenToClientY(int32_t y);
    virtual bool WantsTabKey() { return false; }

    // CIRefresh: applies the pending changes.
    void Refresh() override;
    bool HasWindow() override { return m_window != nullptr; }

    HWND GetHandle() const { return m_window; }
    CIWindow* GetParentWindow() const { return m_parent; }
    // A child that outlives its parent Window is detached by it: the Win32 window goes with the
    // parent's, so the child forgets it as well as the parent link.
    void ClearParent();
    // The object of a control window (lParam of a notification) when it is of the class.
    static CIChildWindow* FromControl(LPARAM control, int classId);
    // WM_CTLCOLOR*: the object's text colour, an opaque background of its colour; the answer is
    // its brush.
    LRESULT ColorDeviceContext(HDC dc);
    bool IsFocusable();
    void ShowWindowNow(int mode);
    // Runs the pending show commands now.
    void ApplyPendingShow();

    // The function of OnKeyDown (down) or OnKeyUp; 0 when none is assigned.
    uint32_t GetKeyHandler(bool down) const { return down ? m_onKeyDown : m_onKeyUp; }

protected:
    uint32_t m_onKeyDown = 0;
    uint32_t m_onKeyUp = 0;
    void SetDefaults(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style,
                     uint32_t exStyle);
    void AddAttributeTable(const uint32_t* masks, uint32_t family)
    {
        m_settings.AddAttributeTable(masks, family);
    }
    int ParseWindowArguments(uint32_t flags, const CValue** further, int first, int count);
    // Creates (or adopts) the window: flag 0x1 keeps WS_CHILD, 0x2 sets the property. Null on
    // failure.
    HWND CreateChildWindow(const char* className, HMENU menu, void* parameter, HWND existing,
                           uint32_t flags);
    void MeasureText(SIZE* size);
    void SetZOrder(intptr_t target);
    // The colour arguments of SetColor and SetBackColor as COLORREF.
    uint32_t ParseColorArguments(uint32_t current);
    CIFont* DefaultWindowFont() const;
    // Runs a member shared by every window class (ChildWindowMember index).
    void ExecuteCommon(int index);
    void MarkDirty() { Invalidate(); }
    // Posts a handler (when assigned) with the object and up to three integers, merged with
    // others of the object.
    void PostMerged(uint32_t function, int count = 0, int32_t a = 0, int32_t b = 0, int32_t c = 0);
    void ReplaceBrush(uint32_t colorref);

    WindowSettings m_settings;
    PendingWindowChanges m_pending;
    HWND m_window = nullptr;
    CIWindow* m_parent = nullptr;
    bool m_propertySet = false;
    uint32_t m_textColor;
    uint32_t m_backColor;
    HBRUSH m_brush = nullptr;
    bool m_ownsBrush = false;
    int32_t m_borderLeft = 0, m_borderTop = 0, m_borderRight = 0, m_borderBottom = 0;
    CValue m_privateData;
    bool m_hasPrivateData = false;
};
