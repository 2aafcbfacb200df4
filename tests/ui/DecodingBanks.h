// The surface library's shared palettes and the picture banks that decode into surfaces, for
// tests and fuzz targets that read banks without the interpreter.
#pragma once

#include "core/ContainerPalette.h"
#include "surface/Palette.h"
#include "surface/SurfaceLibrary.h"
#include "ui/SurfaceImageBank.h"

#include <cstring>

inline cPalette* SurfacePaletteOf(const uint8_t* entries)
{
    LogPalette palette;
    std::memcpy(palette.entries, entries, sizeof palette.entries);
    return cPalette::FindOrCreate(&palette);
}

inline const PaletteFunctions kSurfacePalettes = {
    [] { return static_cast<cPalette*>(nullptr); },
    SurfacePaletteOf,
    SurfacePaletteOf,
    cPalette::AddRef,
    cPalette::Release,
};

// The surface library, the real palettes and the decoding banks while it lives.
struct BankLibrary {
    BankLibrary()
    {
        InitSurfaceLibrary();
        SetPaletteFunctions(&kSurfacePalettes);
        RegisterSurfaceImageBank();
    }
    ~BankLibrary()
    {
        SetImageBankMaker(nullptr);
        SetPaletteFunctions(nullptr);
        ExitSurfaceLibrary();
    }
};
