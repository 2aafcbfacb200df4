// Virtual-key codes to DirectInput key codes (the scan code, plus 0x80 for the extended keys).
#pragma once

#include <cstdint>

// The system's virtual key to scan code mapping (MapVirtualKey with mode 0).
using ScanCodeOfKey = uint32_t (*)(uint32_t virtualKey);

// The key code of a virtual key: the table's pair, else the system's scan code.
uint32_t DIKeyCode(uint32_t virtualKey, ScanCodeOfKey scanCode);
