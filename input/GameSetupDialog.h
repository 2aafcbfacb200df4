// The game-input settings dialog, run modally over a configuration.
#pragma once

#include "core/RefString.h"

#include <cstdint>

class GameInputConfig;

// Runs the dialog over the owner window with the placement kept under rootKey (none: no
// placement is kept) and the setting name to show; answers 1 (OK, name = the setting selected
// last) or 2 (Annuler).
int32_t RunGameSetupDialog(GameInputConfig& config, void* owner, void* rootKey, RefString& name);
