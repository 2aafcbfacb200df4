// The members of the Surface class in member-id order (ids from 1), shared by the Window
// class, whose table starts with the same members under the same ids; then the Surface's
// constants, which follow its members. X(name) for a member, C(name, value, scope) for a
// constant (the draw modes are reached through Surface).
#pragma once

#include <cstdint>

#define SURFACE_DRAWING_MEMBERS(X)                                                              \
    X(Write) X(WriteLn) X(MoveTo) X(Line) X(LineTo) X(Ellipse) X(Rectangle) X(DrawPolygon)      \
    X(SetPenColor) X(SetFillColor) X(SetFillGradientColor) X(SetFillGradientDir)                \
    X(SetPenGradientColor) X(SetPenGradientDir) X(SetPenSize) X(SetFont) X(SetAntiAlias)        \
    X(SetDrawMode) X(SetTransparentMode) X(Fill) X(Rotate) X(DrawText) X(SetPixel) X(GetDepth)  \
    X(GetPixelWidth) X(GetPixelHeight) X(LoadImage) X(SaveImage) X(GetPixel) X(GetPixelIndex)   \
    X(Copy) X(Stretch) X(Scroll) X(ReverseX) X(ReverseY) X(ReplaceColor) X(Clear) X(GetXPos)    \
    X(GetYPos) X(ClearSprites) X(UpdateSprites) X(DrawSprites) X(ScrollSprites)                 \
    X(GetFirstSprite) X(GetLastSprite) X(GetNextSprite) X(GetPrevSprite) X(DeleteSprites)       \
    X(SetAutoBack) X(SetAutoRefresh) X(Refresh) X(CaptureScreen) X(CaptureWindow)              \
    X(SetBackgroundColor) X(GetBackgroundColor) X(IsAutoRefresh) X(IsAutoBack) X(EraseRect)    \
    X(SetWrapping) X(IsWrapping) X(GetFont) X(Lock) X(Unlock) X(GetStringWidth)                 \
    X(GetStringHeight)

#define SURFACE_CONSTANTS(C)                                                                    \
    C(COPYALL, 0, 9) C(INVERT, 2, 9) C(XOR, 3, 9) C(AND, 4, 9) C(OR, 5, 9) C(BLENDING, 1, 9)    \
    C(USEIMAGEPALETTE, 0xABCD0020, 0) C(USEIMAGEDEPTH, 0xABCD0010, 0)                           \
    C(AUTOSIZE, 0xABCD0040, 0) C(BMP, 0x20504D42, 0) C(JPEG, 0x4745504A, 0)                      \
    C(PNG, 0x20474E50, 0) C(RED, 0xFF0000, 0) C(GREEN, 0xFF00, 0) C(BLUE, 0xFF, 0)              \
    C(WHITE, 0xFFFFFF, 0) C(BLACK, 0, 0) C(LIGHTGRAY, 0xC0C0C0, 0) C(DARKGRAY, 0x808080, 0)     \
    C(ADD, 9, 9)

enum SurfaceMember : uint32_t {
    S_None = 0,
#define SURFACE_MEMBER_ID(name) S_##name,
    SURFACE_DRAWING_MEMBERS(SURFACE_MEMBER_ID)
#undef SURFACE_MEMBER_ID
#define SURFACE_CONSTANT_ID(name, value, scope) S_##name,
    SURFACE_CONSTANTS(SURFACE_CONSTANT_ID)
#undef SURFACE_CONSTANT_ID
};
constexpr uint32_t kSurfaceDrawingMembers = S_GetStringHeight;
static_assert(kSurfaceDrawingMembers == 65, "the Window's table starts with 65 drawing members");
