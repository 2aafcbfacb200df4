// Test aid: what the ALSA file plug-in recorded while packed programs played under Wine.
#pragma once

#include <utility>
#include <vector>

// The frames that the ALSA file plug-in recorded in that file, float or 16-bit, left and right
// in 16-bit units.
std::vector<std::pair<float, float>> ReadCapture(const char* file = CAPTURE_FILE);
