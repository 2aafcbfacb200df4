// The window placement store's registry and windows: the Win32 registry functions and
// Get/SetWindowPlacement.
#pragma once

#include "input/WindowPlacement.h"

PlacementPlatform& Win32PlacementPlatform();
