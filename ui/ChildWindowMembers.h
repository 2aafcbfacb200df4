// The members every window class shares, in the order they take in each class's table (their
// ids are the class's own).
#pragma once

#define CHILD_WINDOW_MEMBERS(X)                                                                 \
    X(GetX) X(GetY) X(GetWidth) X(GetHeight) X(Show) X(Hide) X(IsVisible) X(SetPosition)        \
    X(SetSize) X(ToFront) X(ToBack) X(SetTopMost) X(Enable) X(Disable) X(IsEnabled) X(SetText)  \
    X(GetText) X(GetXMouse) X(GetYMouse) X(SetColor) X(SetBackColor) X(GetColor)               \
    X(GetBackColor) X(SetFont) X(GetFont) X(GetParentWindow) X(HasAttribute) X(SetPrivateData) \
    X(GetPrivateData) X(GetXScreen) X(GetYScreen) X(GetXWindow) X(GetYWindow) X(SetFocus)      \
    X(HasFocus) X(OnKeyDown) X(OnKeyUp)

// Indexes of the shared members, 0 for the first.
enum ChildWindowMember : int {
#define CHILD_WINDOW_MEMBER_INDEX(name) CW_##name,
    CHILD_WINDOW_MEMBERS(CHILD_WINDOW_MEMBER_INDEX)
#undef CHILD_WINDOW_MEMBER_INDEX
    CW_Count
};

// The common attribute constants and the key flags that every window class publishes.
#define CHILD_WINDOW_CONSTANTS(C)                                                               \
    C(NOBORDER, 0xDEB20000) C(TABSTOP, 0xDEB00001) C(STATICEDGE, 0xDEB10002)                     \
    C(VSCROLL, 0xDEB00003) C(HSCROLL, 0xDEB00004) C(HIDDEN, 0xDEB20005) C(BORDER, 0xDEB00006)    \
    C(OKF_SHIFT, 1) C(OKF_CONTROL, 2) C(OKF_ALT, 4)
