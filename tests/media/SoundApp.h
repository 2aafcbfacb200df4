// Test aid: an application of one main source and a sound bank, packed into a container file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/AppModel.h"

// The bank's elements are named "Sound1", "Sound2", ... in the order given.
Pack::AppModel SoundApp(const std::string& script, const std::vector<std::vector<uint8_t>>& sounds);
