/*
 * Works out control sizes, positions and scroll values from plain numbers, keeping no state
 * between calls. DefaultPosition and SizeFromText fill only fields still equal to kNotSet, so a
 * text needs measuring only when HasUnsetSize answers true. BarSize can also move a given width
 * into the height.
 */
#include "ui/ControlLayout.h"

#include <algorithm>

namespace ControlLayout {

void DefaultPosition(WindowSettings& settings)
{
    if (settings.x == WindowSettings::kNotSet)
        settings.x = 10;
    if (settings.y == WindowSettings::kNotSet)
        settings.y = 10;
}

bool HasUnsetSize(const WindowSettings& settings)
{
    return settings.width == WindowSettings::kNotSet || settings.height == WindowSettings::kNotSet;
}

void SizeFromText(WindowSettings& settings, int32_t textWidth, int32_t textHeight,
                  const TextFit& fit)
{
    if (settings.width == WindowSettings::kNotSet)
        settings.width = textWidth + fit.extraWidth;
    // The minimum applies only here, not to a given height: with kButtonFit a text 12 high gives
    // 17, raised to 20.
    if (settings.height == WindowSettings::kNotSet)
        settings.height = std::max(textHeight + fit.extraHeight, fit.minHeight);
}

Rect FitImage(int32_t imageWidth, int32_t imageHeight, const Rect& face, bool shifted)
{
    Rect r = {face.x, face.y, 0, 0};
    // An empty face would divide by zero below; the result then keeps its zero size.
    if (face.width > 0 && face.height > 0) {
        // The larger ratio shrinks both sides alike and 1.0 prevents enlarging: a 40 x 20 image on
        // a 20 x 20 face has scale 2, becomes 20 x 10 and moves down 5.
        const double scale =
            std::max({static_cast<double>(imageWidth) / face.width,
                      static_cast<double>(imageHeight) / face.height, 1.0});
        r.width = static_cast<int32_t>(imageWidth / scale);
        r.height = static_cast<int32_t>(imageHeight / scale);
        r.x = face.x + (face.width - r.width) / 2;
        r.y = face.y + (face.height - r.height) / 2;
    }
    if (shifted) {
        ++r.x;
        ++r.y;
    }
    return r;
}

bool EditTabStop(int32_t pixels, int32_t averageWidth, int32_t* units)
{
    if (averageWidth == 0)
        return false;
    *units = static_cast<int32_t>(static_cast<int64_t>(pixels) * 4 / averageWidth);
    return true;
}

bool ListBoxTabStop(int32_t pixels, int32_t dialogBaseUnit, int32_t* units)
{
    // The low word holds the horizontal base unit: 8 gives 2 pixels per unit, so 32 pixels become
    // 16 units.
    const int32_t unit = (dialogBaseUnit & 0xFFFF) / 4;
    if (unit <= 0)
        return false;
    *units = pixels / unit;
    return true;
}

int32_t ScrollPosition(int code, uint16_t thumb, int32_t position, int32_t page, int32_t min,
                       int32_t max)
{
    // The result is not clamped to min and max: a line up from min answers min - 1.
    switch (code) {
    case 0: return position - 1;     // SB_LINEUP
    case 1: return position + 1;     // SB_LINEDOWN
    case 2: return position - page;  // SB_PAGEUP
    case 3: return position + page;  // SB_PAGEDOWN
    case 4:                          // SB_THUMBPOSITION
    case 5:                          // SB_THUMBTRACK
        // A thumb of 0xFFFF reads as -1 when min is negative, otherwise as 65535.
        return min < 0 ? static_cast<int32_t>(static_cast<int16_t>(thumb))
                       : static_cast<int32_t>(thumb);
    case 6: return min;  // SB_TOP
    case 7: return max;  // SB_BOTTOM
    default: return position;
    }
}

void BarSize(WindowSettings& settings, bool vertical, int32_t barWidth, int32_t barHeight)
{
    constexpr int32_t kUnset = WindowSettings::kNotSet;
    if (settings.height == kUnset) {
        if (vertical) {
            // The given width is the length, so it must be saved as the height before barWidth
            // replaces it.
            settings.height = settings.width == kUnset ? 100 : settings.width;
            settings.width = barWidth;
        } else {
            if (settings.width == kUnset)
                settings.width = 100;
            settings.height = barHeight;
        }
    } else if (settings.width == kUnset) {
        settings.width = 100;
    }
}

Rect WindowBarGeometry(bool vertical, int32_t windowWidth, int32_t windowHeight,
                       int32_t verticalBarWidth, int32_t verticalArrowHeight)
{
    if (vertical)
        return {windowWidth - verticalBarWidth, 0, verticalBarWidth, windowHeight};
    return {0, windowHeight - verticalArrowHeight, windowWidth, verticalArrowHeight};
}

TickSource TickValueSource(int32_t index, int32_t tickCount)
{
    if (index == 0)
        return TickSource::RangeMin;
    // With 5 ticks, indexes 1 to 3 read a tick, while 4 and above give the range maximum.
    return index < tickCount - 1 ? TickSource::Tick : TickSource::RangeMax;
}

TickPosSource TickPositionSource(int32_t index, int32_t tickCount)
{
    if (index == 0)
        return TickPosSource::ChannelStart;
    // Only the exact last index is the channel end: with 5 ticks, 4 gives ChannelEnd but 5 gives
    // Tick.
    return index == tickCount - 1 ? TickPosSource::ChannelEnd : TickPosSource::Tick;
}

} // namespace ControlLayout
