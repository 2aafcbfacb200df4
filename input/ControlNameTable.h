// The control-name table: every device control the game-input configuration text can name,
// with the device kind, the control id, how the control is read and which object it reads.
#pragma once

#include <cstdint>
#include <vector>

// Device kinds of the configuration model (the registry and the GameInput class number them
// differently, see GameInputConfig.h).
enum ModelDeviceKind : int32_t {
    ModelKindNone = 0, ModelKindMouse = 1, ModelKindJoystick = 2, ModelKindKeyboard = 3,
};

// How a control is read.
enum ControlClass : int32_t {
    ControlButton = 1, ControlAxisMin = 2, ControlAxisMax = 3, ControlRotationMin = 4,
    ControlRotationMax = 5, ControlPOV = 6,
};

struct ControlNameRecord {
    int32_t kind;          // model device kind
    const char* name;      // the control's name in the text
    int32_t id;            // from 1 within its device kind
    int32_t controlClass;  // ControlClass
    int32_t object;        // axis, rotation, point-of-view or button number; for keys the virtual key
};

constexpr int32_t ControlNameCount = 277;

// The table, in its fixed order.
const ControlNameRecord* GetControlNameTable();
// The row at index, null when index is outside the table.
const ControlNameRecord* GetControlNameRow(int32_t index);

// The first row whose name equals name without regard to case: sets kind and row and answers
// its control id. When none matches, row is -1, kind unchanged, and the answer 0.
int32_t FindControlName(const char* name, int32_t* kind, int32_t* row);

// The positions of the rows of one device kind, in table order (what a value dialog lists).
std::vector<int32_t> ControlRowsOfKind(int32_t kind);
// The position of the first keyboard row whose object is the virtual key; -1 when none is.
int32_t FindKeyRow(int32_t virtualKey);
// The virtual key a Shift press stands for, told apart by which side is down (the left one
// first): VK_LSHIFT 0xA0, VK_RSHIFT 0xA1, or 0 when neither is.
int32_t SideOfShift(bool leftDown, bool rightDown);
