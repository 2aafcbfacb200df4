// The control-name table: every device control the game-input configuration text can name,
// with the device kind, the control id, how the control is read and which object it reads.
#pragma once

#include <cstdint>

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
