// Test aid: an application of one main source and a media bank, packed into a container file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/AppModel.h"

// The bank of that type holds the elements named <prefix>1, <prefix>2, ... in the order given.
Pack::AppModel MediaApp(const std::string& script, uint32_t bankType, const std::string& prefix,
                        const std::vector<std::vector<uint8_t>>& elements);
// A sound bank of "Sound1", "Sound2", ...
Pack::AppModel SoundApp(const std::string& script, const std::vector<std::vector<uint8_t>>& sounds);
