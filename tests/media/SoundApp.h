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

// Packs the application into a file named after the running test, runs it in the interpreter
// and deletes it; the exit code. The checks' function Check (c) comes before the script: a
// failed check ends the program with the error of 1 / 0.
int RunPackedApp(const Pack::AppModel& app);
std::string WithChecks(const std::string& script);
