// The application container and bank formats: constants and record layouts, shared by the
// container reader and the packer. Every record is described once, by a Transfer function
// that walks its fields in file order; a reader and a writer each supply the field codec.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ContainerFormat {

// Locator: the player's data holds the marker followed by the container offset word.
inline constexpr uint8_t kLocatorMarker[6] = { 0x77, 0x77, 0x12, 0x57, 0x08, 0x04 };
inline constexpr uint32_t kOffsetNone = 0;
inline constexpr uint32_t kOffsetInTrailer = 0xFFFFFFFF;
// Trailer at the very end of the file: u32 reserved, u32 offset.
inline constexpr uint32_t kTrailerSize = 8;

// Chunk framing: u32 id, u32 size, size bytes. Ids compare on their low 16 bits.
inline constexpr uint32_t kChunkHeaderSize = 8;
inline constexpr uint16_t ChunkKind(uint32_t id) { return static_cast<uint16_t>(id & 0xFFFF); }

// Top-level chunk ids.
inline constexpr uint16_t kChunkVersion = 0x1400;
inline constexpr uint16_t kChunkHeader = 0x1300;
inline constexpr uint16_t kChunkSection = 0x1200;
inline constexpr uint16_t kChunkSettingsDialog = 0x1800;
inline constexpr uint16_t kChunkEnd = 0x7F7F;

// Sub-chunk ids inside a section.
inline constexpr uint16_t kSubSectionHeader = 0x1000;
inline constexpr uint16_t kSubBank = 0x1100;
inline constexpr uint16_t kSubVersionPatch = 0x1400;
inline constexpr uint16_t kSubInitSource = 0x1500;
inline constexpr uint16_t kSubGameInput = 0x1600;

// Container versions: each threshold adds fields.
inline constexpr uint32_t kVersionBase = 0x44550000;
inline constexpr uint32_t kVersionBankVersion = 0x44550002;
inline constexpr uint32_t kVersionHeaderWord3 = 0x44550003;
inline constexpr uint32_t kVersionSubChunks = 0x44550004;
inline constexpr uint32_t kVersionClassList = 0x44550006;
inline constexpr uint32_t kVersionCurrent = 0x44550006;

// Bank versions.
inline constexpr uint32_t kBankVersion1 = 0x16740001;
inline constexpr uint32_t kBankVersion2 = 0x16740002;

// Bank types; a bank's type is also its id within a section.
enum BankType : uint32_t {
    kBankSources = 0,
    kBankPictures = 1,
    kBankAnimations = 2,
    kBankSounds = 3,
    kBankMusics = 4,
    kBankStrings = 5,
    kBank3D = 6,
    kBankBinaryData = 7,
};
// Stored bank names, in the order of BankType.
inline constexpr const char* kBankNames[]
    = { "Sources", "Pictures", "Animations", "Sounds", "Musics", "Strings", "3D", "Binary Data" };
static_assert(sizeof(kBankNames) / sizeof(kBankNames[0]) == kBankBinaryData + 1);

// Bank names are kept to this many bytes (the reader's fixed name buffer less its terminator).
inline constexpr uint32_t kMaxBankNameLength = 263;

// A palette as stored: 256 entries of {red, green, blue, flags}.
inline constexpr uint32_t kPaletteEntries = 256;
inline constexpr uint32_t kPaletteBytes = 1024;
using PaletteBytes = std::array<uint8_t, kPaletteBytes>;

// Image element storage: this value means an image file follows; others mean raw pixels.
inline constexpr uint16_t kImageFileStorage = 0xFFFF;
inline constexpr uint32_t kImageNoPalette = 0xFFFFFFFF;
inline constexpr uint32_t kImageFlagMask = 1;

// Row size of raw image pixels: width x bytes per pixel (15 bits count 2), rounded to 4.
inline constexpr uint32_t ImagePitch(uint32_t width, uint32_t depth)
{
    const uint32_t bytes = depth == 15 ? 2 : (depth + 7) / 8;
    return (width * bytes + 3) & ~3u;
}

// Header chunk 0x1300: reserved words, then (from kVersionClassList) the class-name list as a
// packed block that the caller handles.
struct HeaderWords {
    uint32_t reserved0 = 0;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
};

template <class IO> void Transfer(IO& io, HeaderWords& h, uint32_t version)
{
    io.U32(h.reserved0);
    if (version > kVersionBase)
        io.U32(h.reserved1);
    if (version >= kVersionHeaderWord3)
        io.U32(h.reserved2);
}

// Game-input settings: sub-chunk 0x1600 (text as a packed block) or, in old versions, inside
// the section header (text with a u32 size, stored as it is).
struct GameInputSettings {
    uint16_t autoStart = 0;
    uint16_t create = 0;
    uint32_t defaultSetting = 0;
    std::string text;
};

template <class IO> void TransferFlags(IO& io, GameInputSettings& g)
{
    io.U16(g.autoStart);
    io.U16(g.create);
    io.U32(g.defaultSetting);
}

// Section header sub-chunk 0x1000; the initialisers are the values a section has before a
// header is read.
struct SectionHeader {
    std::string name;
    uint32_t flags = 0;
    PaletteBytes palette {};
    std::string initSource; // versions below kVersionSubChunks
    uint32_t reserved = 0;
    GameInputSettings gameInput; // versions below kVersionSubChunks
    uint16_t idleFactor = 100;
    uint16_t reservedOld = 0; // versions below kVersionSubChunks
    uint32_t windowColour = 0x00FFFFFF;
    uint16_t release = 1;
    uint16_t directSound3D = 1;
    uint16_t reservedA = 1;
    uint16_t reservedB = 1;
};
// Section flags bit 0: apply the section palette to 8-bit surfaces.
inline constexpr uint32_t kSectionFlagPalette = 1;

template <class IO> void Transfer(IO& io, SectionHeader& h, uint32_t version)
{
    const bool old = version < kVersionSubChunks;
    io.Text(h.name);
    io.U32(h.flags);
    io.Raw(h.palette.data(), kPaletteBytes);
    if (old)
        io.Text(h.initSource);
    io.U32(h.reserved);
    if (old) {
        TransferFlags(io, h.gameInput);
        io.Text32(h.gameInput.text);
    }
    io.U16(h.idleFactor);
    if (old)
        io.U16(h.reservedOld);
    io.U32(h.windowColour);
    io.U16(h.release);
    io.U16(h.directSound3D);
    io.U16(h.reservedA);
    if (version >= kVersionBase)
        io.U16(h.reservedB);
}

// Bank record head: type, name, version (when the bank has no section or the section's version
// is at least kVersionBankVersion; otherwise kBankVersion1 is assumed).
struct BankHead {
    uint32_t type = 0;
    std::string name;
    uint32_t version = kBankVersion1;
};

inline constexpr bool BankHasVersion(bool inSection, uint32_t sectionVersion)
{
    return !inSection || sectionVersion >= kVersionBankVersion;
}

template <class IO> void Transfer(IO& io, BankHead& b, bool hasVersion)
{
    io.U32(b.type);
    io.BankName(b.name);
    if (hasVersion)
        io.U32(b.version);
}

// Stored element head: name, group, and for animations of bank version 2 two reserved words.
struct ElementHead {
    std::string name;
    std::string group;
    uint16_t reserved0 = 0;
    uint16_t reserved1 = 0;
};

inline constexpr bool ElementHasReserved(uint32_t bankType, uint32_t bankVersion)
{
    return bankType == kBankAnimations && bankVersion >= kBankVersion2;
}

template <class IO> void Transfer(IO& io, ElementHead& e, bool hasReserved)
{
    io.Text(e.name);
    io.Text(e.group);
    if (hasReserved) {
        io.U16(e.reserved0);
        io.U16(e.reserved1);
    }
}

// Image element payload head; the pixel rows and the mask follow as u32 compressed size + data.
struct ImageHead {
    int16_t hotSpotX = 0;
    int16_t hotSpotY = 0;
    uint32_t paletteIndex = kImageNoPalette;
    uint16_t storage = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t depth = 8;
    uint32_t flags = 0; // bank version 2 and later
};

template <class IO> void Transfer(IO& io, ImageHead& i, uint32_t bankVersion)
{
    io.I16(i.hotSpotX);
    io.I16(i.hotSpotY);
    io.U32(i.paletteIndex);
    io.U16(i.storage);
    io.U16(i.width);
    io.U16(i.height);
    io.U16(i.depth);
    if (bankVersion >= kBankVersion2)
        io.U32(i.flags);
}

} // namespace ContainerFormat
