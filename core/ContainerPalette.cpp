// Counted palette references through the plugged-in palette functions.
#include "core/ContainerPalette.h"

namespace {
// Shared by all PaletteRef objects; while it is null the factories below return empty references.
const PaletteFunctions* g_paletteFunctions = nullptr;
}

void SetPaletteFunctions(const PaletteFunctions* functions) { g_paletteFunctions = functions; }

const PaletteFunctions* GetPaletteFunctions() { return g_paletteFunctions; }

void PaletteRef::Reset()
{
    if (m_palette && g_paletteFunctions)
        g_paletteFunctions->release(m_palette);
    // Cleared so that the destructor, which calls Reset again, does not release the same reference
    // twice.
    m_palette = nullptr;
}

// The copy constructor calls this after copying the pointer, giving each copy its own count.
void PaletteRef::AddRef()
{
    if (m_palette && g_paletteFunctions)
        g_paletteFunctions->addRef(m_palette);
}

PaletteRef PaletteRef::ThreadDefault()
{
    // The function has already added the reference, so Adopt takes it over without another AddRef.
    return Adopt(g_paletteFunctions ? g_paletteFunctions->threadDefault() : nullptr);
}

PaletteRef PaletteRef::WithSystemColours(const uint8_t* entries)
{
    return Adopt(g_paletteFunctions ? g_paletteFunctions->findOrCreateWithSystemColours(entries) : nullptr);
}

PaletteRef PaletteRef::FromEntries(const uint8_t* entries)
{
    return Adopt(g_paletteFunctions ? g_paletteFunctions->findOrCreate(entries) : nullptr);
}
