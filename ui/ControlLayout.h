// The arithmetic of the standard controls that needs no window: placement from a measured
// text, the fit of a button image, tab stops, scroll positions, the geometry of a Window's own
// scroll bars and the tick indexes of a slider.
#pragma once

#include "ui/WindowSettings.h"

#include <cstdint>

namespace ControlLayout {

// How a control sizes itself around its text: an unset width becomes the text width plus
// extraWidth, an unset height the text height plus extraHeight, at least minHeight.
struct TextFit {
    int32_t extraWidth, extraHeight, minHeight;
};
constexpr TextFit kButtonFit = {20, 5, 20};
constexpr TextFit kCheckBoxFit = {30, 2, 12};
constexpr TextFit kStaticTextFit = {10, 0, 0};

// Unset x and y become 10.
void DefaultPosition(WindowSettings& settings);
bool HasUnsetSize(const WindowSettings& settings);
void SizeFromText(WindowSettings& settings, int32_t textWidth, int32_t textHeight,
                  const TextFit& fit);

struct Rect {
    int32_t x, y, width, height;
};
// Where a button image is drawn on the button's face: shrunk to fit keeping its proportions,
// never enlarged, centred; one pixel down and right when shifted (pressed without a pressed
// image).
Rect FitImage(int32_t imageWidth, int32_t imageHeight, const Rect& face, bool shifted);

// Tab stops in dialog units: an Edit's from the font's average character width, a ListBox's
// from the horizontal dialog base unit. 0 units (Edit) or a base unit below 4 (ListBox) set
// nothing: the functions answer false.
bool EditTabStop(int32_t pixels, int32_t averageWidth, int32_t* units);
bool ListBoxTabStop(int32_t pixels, int32_t dialogBaseUnit, int32_t* units);

// The position a scroll code asks for. The thumb codes carry the 16-bit thumb position, read
// as signed when the range's minimum is below 0 so that a negative range survives a drag;
// the other codes move from the current position.
int32_t ScrollPosition(int code, uint16_t thumb, int32_t position, int32_t page, int32_t min,
                       int32_t max);

// The size of a ScrollBar or Slider without a given height: a horizontal one is as high as a
// system bar (100 wide when no width is given either); a vertical one as wide as a system bar,
// its one number its length (100 when none is given). An unset width with a given height is
// 100.
void BarSize(WindowSettings& settings, bool vertical, int32_t barWidth, int32_t barHeight);

// The place of a Window's own bar in the Window's client area.
Rect WindowBarGeometry(bool vertical, int32_t windowWidth, int32_t windowHeight,
                       int32_t verticalBarWidth, int32_t verticalArrowHeight);

// What a slider's GetTick answers for an index: the range minimum, the tick TBM_GETTIC(index
// - 1) or the range maximum; GetTickPos: a tick position or an end of the channel.
enum class TickSource { RangeMin, Tick, RangeMax };
TickSource TickValueSource(int32_t index, int32_t tickCount);
enum class TickPosSource { ChannelStart, Tick, ChannelEnd };
TickPosSource TickPositionSource(int32_t index, int32_t tickCount);

} // namespace ControlLayout
