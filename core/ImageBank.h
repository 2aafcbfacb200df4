// The bank kind of "Pictures" banks. This is the part the bank reader needs: the palette table
// of the bank, the bank's palette and depth, and elements that read their stored form (hot
// spot, palette index, size, depth, raw pixel rows and mask). Decoding into surfaces of the
// bank's depth belongs to the 2D library and replaces the raw planes when it lands; until
// then a picture stored as an image file does not load (StreamCodecError, as without image
// filters).
#pragma once

#include "core/Bank.h"
#include "core/ContainerFormat.h"
#include "core/ContainerPalette.h"

#include <vector>

class CImageElement : public CElement {
public:
    bool Load(InputStream& stream, uint32_t end, uint32_t argument) override;
    void Unload() override;
    bool IsLoaded() const override { return m_loaded; }

    const ContainerFormat::ImageHead& GetHead() const { return m_head; }
    int16_t GetHotSpotX() const { return m_head.hotSpotX; }
    int16_t GetHotSpotY() const { return m_head.hotSpotY; }
    // Raw rows at the stored depth, top row first, ImagePitch bytes each.
    const std::vector<uint8_t>& GetPixels() const { return m_pixels; }
    // One byte per pixel, or empty.
    const std::vector<uint8_t>& GetMask() const { return m_mask; }

private:
    bool m_loaded = false;
    ContainerFormat::ImageHead m_head;
    std::vector<uint8_t> m_pixels;
    std::vector<uint8_t> m_mask;
};

class CImageBank : public CBank {
public:
    std::unique_ptr<CElement> CreateElement() override;
    // The palette table offset and, when there is a table, its count; the position is kept.
    uint32_t ReadExtraHeader(InputStream& stream, uint32_t end) override;

    // Overridden by the banks that decode pictures, whose prototype follows both.
    virtual void SetPalette(const PaletteRef& palette, bool flag);
    virtual void SetDepth(uint32_t depth) { m_depth = depth; }
    uint32_t GetDepth() const { return m_depth; }
    const PaletteRef& GetPalette() const { return m_palette; }
    bool GetPaletteFlag() const { return m_paletteFlag; }

    uint32_t GetStoredPaletteCount() const { return m_paletteCount; }
    // The 1024 bytes of stored palette i; false (bank error kBankHeaderError) when the bank
    // stores no such palette.
    bool ReadStoredPalette(uint32_t index, ContainerFormat::PaletteBytes& out);

private:
    uint32_t m_depth = 16;
    PaletteRef m_palette;
    bool m_paletteFlag = false;
    uint32_t m_paletteTable = 0;
    uint32_t m_paletteCount = 0;
};

// The maker of picture banks that the bank reader uses: the 2D side installs one that decodes
// pictures into surfaces; without one the banks keep the stored form above.
using ImageBankMaker = std::unique_ptr<CImageBank> (*)();
void SetImageBankMaker(ImageBankMaker maker);
std::unique_ptr<CImageBank> MakeImageBank();
