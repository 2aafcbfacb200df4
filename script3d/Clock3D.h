// The millisecond clock of the 3D classes: movements, gravity and the frame-rate history read
// it. It is the renderers' clock unless a test installs its own.
#pragma once

#include <cstdint>

uint32_t Now3D();
// Null puts the renderers' clock back.
void SetClock3D(uint32_t (*clock)());
