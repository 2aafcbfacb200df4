// Reads an application folder into a container model: a manifest text with the settings and
// one sub-folder per bank, each file an element.
#pragma once

#include "tools/pack/AppModel.h"

#include <string>

namespace Pack {

inline constexpr const char* kManifestName = "manifest.txt";

// Throws PackError with the file and line of what is wrong.
AppModel ReadAppFolder(const std::string& folder);

} // namespace Pack
