// The menu platform in use.
#include "ui/MenuPlatform.h"

namespace {
IMenuPlatform* installed = nullptr;
} // namespace

IMenuPlatform& GetMenuPlatform() { return installed ? *installed : DefaultMenuPlatform(); }

void SetMenuPlatform(IMenuPlatform* platform) { installed = platform; }
