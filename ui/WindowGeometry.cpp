/*
 * Works out window styles, sizes and positions by arithmetic on the arguments alone, keeping no
 * state between calls. Styles are built from the flags of an attribute word, which is handed back
 * with the overruled window kinds removed. Size limits are compared unsigned and apply to outer
 * sizes, whereas centring uses signed coordinates.
 */
#include "ui/WindowGeometry.h"

namespace {

enum : uint32_t {
    WsPopup = 0x80000000, WsChild = 0x40000000, WsMinimize = 0x20000000,
    WsClipSiblings = 0x04000000, WsClipChildren = 0x02000000, WsMaximize = 0x01000000,
    WsCaption = 0x00C00000, WsBorder = 0x00800000, WsSysMenu = 0x00080000,
    WsThickFrame = 0x00040000, WsMinimizeBox = 0x00020000, WsMaximizeBox = 0x00010000,
    WsExToolWindow = 0x80, WsExDialog = 0x10001,  // WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME
};
constexpr int kColorBtnFace = 15;

} // namespace

namespace WindowKind {
const uint32_t kMasks[] = {0x4,   0x8,    0x10,   0x20,   0x40,   0x80,   0x100,      0x200,
                           0x400, 0x800,  0x1000, 0x2000, 0x4000, 0x8000, 0xFFFFFFFF};
} // namespace WindowKind

// The kinds are tested in a fixed order, and a kind can clear the bits of others in the word so
// that their later tests fail. Tool clears none, so Tool with Standard gets the styles of both.
WindowStyles ComputeWindowStyles(uint32_t style, uint32_t wordA, bool hasParent)
{
    using namespace WindowKind;
    WindowStyles out = {style, 0, wordA, -1};
    // Must be read before WsCaption is added, because the caption mask 0x00C00000 contains the
    // border bit 0x00800000.
    const bool hadBorder = (style & WsBorder) != 0;
    uint32_t& s = out.style;
    uint32_t& a = out.wordA;
    s |= WsCaption;
    const bool resizable = (a & Resizable) != 0;
    if (a & Game) {
        s = (s & ~static_cast<uint32_t>(WsCaption)) | WsPopup | WsClipChildren;
        a &= ~static_cast<uint32_t>(Dialog | Tool | MessageBox | Standard);
    }
    if (a & Dialog) {
        out.exStyle |= WsExDialog;
        // Popup, clip children, border and system menu; the 0x70000 added when resizable is the
        // thick frame with both the minimize and maximize boxes.
        s |= 0x82880000;
        if (resizable)
            s |= 0x70000;
        out.backgroundSysColor = kColorBtnFace;
        a &= ~static_cast<uint32_t>(MessageBox | Standard);
    }
    if (a & Tool) {
        s |= 0x82800000;
        out.exStyle |= WsExToolWindow;
        if (resizable)
            s |= WsThickFrame;
    }
    if (a & MessageBox) {
        s |= 0x82C80000;
        a &= ~static_cast<uint32_t>(Dialog | Standard);
    }
    if (a & Standard) {
        s |= 0x82880000;
        if (resizable)
            s |= 0x70000;
    }
    if (a & NoSysMenu)
        s &= ~static_cast<uint32_t>(WsSysMenu);
    // This removes the border bit too, so the next step restores it if the caller had asked for
    // it. Standard with NoCaption gives 0x82080000 from a style of 0, but 0x82880000 from a style
    // of 0x00800000.
    if (a & NoCaption)
        s &= ~static_cast<uint32_t>(WsCaption);
    if (hadBorder)
        s |= WsBorder;
    if (a & MinimizeBox)
        s |= WsMinimizeBox;
    if (a & MaximizeBox)
        s |= WsMaximizeBox;
    // Maximized wins when both flags are set.
    if ((a & Minimized) && !(a & Maximized))
        s |= WsMinimize;
    if (a & Maximized)
        s |= WsMaximize;
    if (resizable)
        s |= WsThickFrame;
    // Comes last because the kinds above set WsPopup, which Windows does not allow together with
    // WsChild. For example, 0x82C80000 becomes 0x46C80000.
    if (hasParent)
        s = (s & ~static_cast<uint32_t>(WsPopup | WsChild | WsClipSiblings)) | WsChild |
            WsClipSiblings;
    return out;
}

void ClampSizingRect(Rect* r, int edge, uint32_t minWidth, uint32_t minHeight, uint32_t maxWidth,
                     uint32_t maxHeight)
{
    // An inverted rectangle wraps to a huge unsigned width: -10 becomes 4294967286, which normally
    // counts as too wide and is cut to the maximum.
    const uint32_t width = static_cast<uint32_t>(r->right - r->left);
    const uint32_t height = static_cast<uint32_t>(r->bottom - r->top);
    if (width >= minWidth && width <= maxWidth && height >= minHeight && height <= maxHeight)
        return;
    const int32_t w = static_cast<int32_t>(width < minWidth ? minWidth : width > maxWidth ? maxWidth : width);
    const int32_t h = static_cast<int32_t>(height < minHeight ? minHeight : height > maxHeight ? maxHeight : height);
    // WMSZ_LEFT 1, RIGHT 2, TOP 3, TOPLEFT 4, TOPRIGHT 5, BOTTOM 6, BOTTOMLEFT 7, BOTTOMRIGHT 8.
    switch (edge) {
    // The side opposite the dragged one stays put. Dragging the left edge to give 350..500 with a
    // minimum of 200 moves left to 300. Corners appear in both switches, so they adjust both
    // directions.
    case 1: case 4: case 7: r->left = r->right - w; break;
    case 2: case 5: case 8: r->right = r->left + w; break;
    default: break;
    }
    switch (edge) {
    case 3: case 4: case 5: r->top = r->bottom - h; break;
    case 6: case 7: case 8: r->bottom = r->top + h; break;
    default: break;
    }
}

bool ApplySizeLimits(uint32_t* minWidth, uint32_t* minHeight, uint32_t* maxWidth,
                     uint32_t* maxHeight, int32_t* width, int32_t* height, int32_t bordersX,
                     int32_t bordersY)
{
    // Limits given in the wrong order are swapped in the caller's variables, so the clamp below
    // can rely on low <= high.
    if (*minWidth > *maxWidth) {
        const uint32_t t = *minWidth;
        *minWidth = *maxWidth;
        *maxWidth = t;
    }
    if (*minHeight > *maxHeight) {
        const uint32_t t = *minHeight;
        *minHeight = *maxHeight;
        *maxHeight = t;
    }
    auto clamp = [](int32_t* size, int32_t borders, uint32_t low, uint32_t high) {
        // The limits apply to the outer size, so the borders are added first and taken off again
        // afterwards. A client width of 100 with borders of 16 and a minimum of 200 becomes 184.
        const uint32_t outer = static_cast<uint32_t>(*size + borders);
        const uint32_t clamped = outer < low ? low : outer > high ? high : outer;
        if (clamped == outer)
            return false;
        *size = static_cast<int32_t>(clamped) - borders;
        return true;
    };
    // Both results are stored before being combined, since a direct || would skip the height
    // whenever the width changed.
    const bool x = clamp(width, bordersX, *minWidth, *maxWidth);
    const bool y = clamp(height, bordersY, *minHeight, *maxHeight);
    return x || y;
}

void CenterIn(const Rect& reference, const Rect& bounds, int32_t outerWidth, int32_t outerHeight,
              int32_t* x, int32_t* y)
{
    int32_t cx = (reference.left + reference.right) / 2 - outerWidth / 2;
    int32_t cy = (reference.top + reference.bottom) / 2 - outerHeight / 2;
    if (cx + outerWidth > bounds.right)
        cx = bounds.right - outerWidth;
    if (cy + outerHeight > bounds.bottom)
        cy = bounds.bottom - outerHeight;
    // The left and top checks run last, so a window larger than the bounds keeps its top left
    // corner inside. A width of 1000 in bounds 0..800 first gives -200, then 0.
    if (cx < bounds.left)
        cx = bounds.left;
    if (cy < bounds.top)
        cy = bounds.top;
    *x = cx;
    *y = cy;
}
