// How the settings dialog's controls follow the size of its client area, and the least size
// its frame may be dragged to.
#pragma once

#include "core/Rect.h"

#include <cstdint>

// The controls the layout moves, in the order of the dialog's layout table.
enum SetupLayoutControl : int32_t {
    LayoutTree, LayoutOk, LayoutCancel, LayoutUpDown, LayoutAdd, LayoutRename, LayoutDelete,
    LayoutGroupBox, LayoutCombo, LayoutDeviceList, LayoutDeviceLabel, LayoutNewPlayer,
    LayoutNewCommand, LayoutNewBinding, LayoutControlCount,
};

// The rectangle of a control whose initial rectangle is initial, after the client area grew
// by dx and dy over its initial size.
Rect PlaceSetupControl(SetupLayoutControl control, const Rect& initial, int32_t dx, int32_t dy);

// The window edges being dragged (WMSZ_ values) held so that the rectangle is never narrower
// or lower than minimum's size.
void HoldSetupSizing(int32_t edge, const Rect& minimum, Rect& dragged);
