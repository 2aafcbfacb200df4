// The palettes the application container hands on: counted references to the 2D library's
// shared palette objects. The script engine core sits below the 2D library, so the library's
// palette functions are plugged in here by the program at start; until then (and in tests
// that do not plug them) there are no palette objects and references stay empty.
#pragma once

#include <cstdint>
#include <utility>

class cPalette;

struct PaletteFunctions {
    // The calling thread's default palette, with a reference added; null when none.
    cPalette* (*threadDefault)();
    // The shared palette equal to 256 stored {red, green, blue, flags} entries after the static
    // system colours are put in place, with a reference added; null when none can be had.
    cPalette* (*findOrCreateWithSystemColours)(const uint8_t* entries);
    // The shared palette equal to 256 stored entries as they are, with a reference added.
    cPalette* (*findOrCreate)(const uint8_t* entries);
    void (*addRef)(cPalette*);
    void (*release)(cPalette*);
};

// Installs the functions (null removes them); the table must outlive its use.
void SetPaletteFunctions(const PaletteFunctions* functions);
const PaletteFunctions* GetPaletteFunctions();

// One counted reference to a shared palette, or none.
class PaletteRef {
public:
    PaletteRef() = default;
    // Takes over a reference that the caller holds.
    static PaletteRef Adopt(cPalette* p)
    {
        PaletteRef r;
        r.m_palette = p;
        return r;
    }
    PaletteRef(const PaletteRef& other) : m_palette(other.m_palette) { AddRef(); }
    PaletteRef(PaletteRef&& other) noexcept : m_palette(std::exchange(other.m_palette, nullptr)) { }
    PaletteRef& operator=(PaletteRef other) noexcept
    {
        std::swap(m_palette, other.m_palette);
        return *this;
    }
    ~PaletteRef() { Reset(); }

    void Reset();
    cPalette* Get() const { return m_palette; }
    explicit operator bool() const { return m_palette != nullptr; }

    static PaletteRef ThreadDefault();
    static PaletteRef WithSystemColours(const uint8_t* entries);
    static PaletteRef FromEntries(const uint8_t* entries);

private:
    void AddRef();
    cPalette* m_palette = nullptr;
};
