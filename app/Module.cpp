// Process-wide start-up and shutdown of the libraries the player is made of, and the binding
// of the container's palettes to the 2D library's shared palettes.
#include "core/AppRunner.h"
#include "core/ContainerPalette.h"
#include "surface/Palette.h"
#include "surface/SurfaceLibrary.h"

#include <cstring>

namespace {

cPalette* FromEntries(const uint8_t* entries, bool systemColours)
{
    LogPalette palette;
    std::memcpy(palette.entries, entries, sizeof palette.entries);
    if (systemColours)
        ReserveSystemColors(palette.entries, palette.entries);
    return cPalette::FindOrCreate(&palette);
}

const PaletteFunctions kPaletteFunctions = {
    [] { return GetThreadDefaultPalette(); },
    [](const uint8_t* entries) { return FromEntries(entries, true); },
    [](const uint8_t* entries) { return FromEntries(entries, false); },
    cPalette::AddRef,
    cPalette::Release,
};

} // namespace

// The main window class joins here with the script windows.
int ModuleStartup()
{
    InitSurfaceLibrary();
    SetPaletteFunctions(&kPaletteFunctions);
    return 0;
}

void ModuleShutdown()
{
    SetPaletteFunctions(nullptr);
    ExitSurfaceLibrary();
}
