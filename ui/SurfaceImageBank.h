// Picture banks decoded into surfaces: the element holds its picture in a surface of the
// bank's current depth, its hot spot and an optional mask; the bank keeps a small prototype
// of that depth and the palettes stored with it. The bank reader makes these through the
// maker that RegisterSurfaceImageBank installs.
#pragma once

#include "core/ImageBank.h"
#include "surface/SurfaceRef.h"

#include <vector>

class CInterpretor;
class CSurfaceImageBank;

class CSurfaceImageElement : public CElement {
public:
    ~CSurfaceImageElement() override;
    bool Load(InputStream& stream, uint32_t end, uint32_t argument) override;
    void Unload() override;
    bool IsLoaded() const override { return m_loaded; }
    std::unique_ptr<InputStream> OpenStream(bool) override { return nullptr; }

    // The picture; only while loaded.
    cSurfaceRef* GetSurface() { return &m_surface; }
    // width x height bytes, or empty.
    const std::vector<uint8_t>& GetMask() const { return m_mask; }
    int16_t GetHotSpotX() const { return m_head.hotSpotX; }
    int16_t GetHotSpotY() const { return m_head.hotSpotY; }

private:
    uint32_t LoadImageFile(InputStream& stream, CSurfaceImageBank& bank);
    uint32_t LoadRawPixels(InputStream& stream, uint32_t end, CSurfaceImageBank& bank);

    bool m_loaded = false;
    ContainerFormat::ImageHead m_head;
    cSurfaceRef m_surface;
    std::vector<uint8_t> m_mask;
};

class CSurfaceImageBank : public CImageBank {
public:
    CSurfaceImageBank();
    ~CSurfaceImageBank() override;
    std::unique_ptr<CElement> CreateElement() override;
    void SetDepth(uint32_t depth) override;
    void SetPalette(const PaletteRef& palette, bool flag) override;

    const cSurfaceRef* GetPrototype() const { return &m_prototype; }
    // The stored palette i, read on first use; null (bank error 10000) when there is none.
    cPalette* LoadStoredPalette(uint32_t index);
    // Stored palette i with the system colours in place, made on first use.
    cPalette* GetSystemPalette(uint32_t index);

private:
    void MakePrototype();

    cSurfaceRef m_prototype;
    std::vector<PaletteRef> m_stored;
    std::vector<PaletteRef> m_system;
};

// Makes the bank reader build picture banks as CSurfaceImageBank.
void RegisterSurfaceImageBank();

// The picture element of that name (full, or short in the program's section); null when
// there is none.
CSurfaceImageElement* FindPictureElement(CInterpretor* interpretor, const char* name);

// A picture element decoded for one use: unloaded when the use ends, unless sprites hold it.
class PictureUse {
public:
    explicit PictureUse(CSurfaceImageElement* element);
    ~PictureUse();
    PictureUse(const PictureUse&) = delete;
    PictureUse& operator=(const PictureUse&) = delete;

    // The decoded picture; null when the element cannot be decoded.
    cSurfaceRef* Picture() const { return m_picture; }

private:
    CSurfaceImageElement* m_element;
    cSurfaceRef* m_picture = nullptr;
};
