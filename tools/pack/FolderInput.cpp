// The folder form of an application and its manifest.
#include "tools/pack/FolderInput.h"

#include "tools/pack/ContainerWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace Pack {

using namespace ContainerFormat;

namespace {

// Builds an AppModel with a single section from a folder. ReadAppFolder reads the manifest into a
// flat key and value map, refuses unknown keys, fills the section header from the settings, then
// sorts the sub-folders and hands each to ReadBankFolder. That makes one element per file, through
// ReadPicture for picture banks and as plain bytes for the others. The manifest is passed down
// unchanged so that hot spots can be looked up by element and errors can name their line.
// Directory listings come in no fixed order, so folders and files are sorted to make the result
// repeatable.
struct Manifest {
    std::string path;
    std::map<std::string, std::string> values;
    std::map<std::string, int> lines;

    bool Has(const std::string& key) const { return values.count(key) != 0; }

    // The line number is left out when the key is not in the manifest, as when a default value
    // fails a check. Being noreturn, it can end a branch of Number without a return.
    [[noreturn]] void Fail(const std::string& key, const std::string& why) const
    {
        auto line = lines.find(key);
        throw PackError(path + ":" + (line == lines.end() ? "" : std::to_string(line->second) + ":")
                        + " " + key + ": " + why);
    }

    uint32_t Number(const std::string& key, uint32_t fallback, uint32_t max) const
    {
        auto it = values.find(key);
        if (it == values.end())
            return fallback;
        size_t used = 0;
        unsigned long long v = 0;
        try {
            // Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal, so 010 means
            // 8.
            v = std::stoull(it->second, &used, 0);
        } catch (const std::exception&) {
            Fail(key, "not a number");
        }
        // stoull stops at the first character it cannot use: for 12px it reports 2 used out of 4,
        // which fails here. -1 wraps to a huge value and fails the max test. The fallback above is
        // not checked against max.
        if (used != it->second.size() || v > max)
            Fail(key, "not a number from 0 to " + std::to_string(max));
        return static_cast<uint32_t>(v);
    }
};

std::string Trim(const std::string& s)
{
    // The carriage return is included because lines of a CRLF file can still end with one after
    // getline.
    size_t b = s.find_first_not_of(" \t\r");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

Manifest ReadManifest(const fs::path& folder)
{
    Manifest m;
    m.path = (folder / kManifestName).string();
    std::ifstream in(m.path);
    if (!in)
        throw PackError("cannot open " + m.path);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        // Splits at the first equals sign, so a value may contain more of them. A # starts a
        // comment only at the beginning of a line; later on it is part of the value.
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            throw PackError(m.path + ":" + std::to_string(n) + ": expected key = value");
        std::string key = Trim(line.substr(0, eq));
        if (m.values.count(key))
            throw PackError(m.path + ":" + std::to_string(n) + ": " + key + " given twice");
        m.values[key] = Trim(line.substr(eq + 1));
        m.lines[key] = n;
    }
    return m;
}

std::string ReadText(const fs::path& path)
{
    Bytes data = ReadFileBytes(path.string());
    return std::string(data.begin(), data.end());
}

// These four do not check bounds; the caller must. The top byte is widened first because shifting
// a promoted int by 24 could reach its sign bit.
uint32_t Le32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }
uint32_t Be32(const Bytes& b, size_t at) { return uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]; }
uint16_t Le16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint16_t Be16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }

// Uncompressed BMP of 8, 16 (5-5-5), 24 or 32 bits: raw rows, top row first. An 8-bit picture
// brings its colour table as a palette.
bool ReadBmp(const std::string& name, const Bytes& b, ElementModel& e, PaletteBytes& palette, bool& hasPalette)
{
    // 54 bytes are the file header of 14 and the info header of 40, which covers every
    // fixed-position read below. False lets ReadPicture try the other formats; once the BM
    // signature matches, any problem throws instead.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return false;
    const uint32_t dataAt = Le32(b, 10), infoSize = Le32(b, 14);
    const int32_t width = static_cast<int32_t>(Le32(b, 18)), height = static_cast<int32_t>(Le32(b, 22));
    const uint16_t bits = Le16(b, 28);
    const uint32_t compression = Le32(b, 30);
    // Width and height go into 16-bit fields, hence the limit of 65535. The lower bound on height
    // also keeps the negation below from overflowing.
    if (compression != 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32) || width <= 0
        || width > 0xFFFF || height == 0 || height < -0xFFFF || height > 0xFFFF)
        throw PackError(name + ": only uncompressed BMP files of 8, 16, 24 or 32 bits are packed as pixels");
    const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
    const uint32_t depth = bits == 16 ? 15 : bits;
    // One pitch steps through both the file and the output, so ImagePitch has to give the BMP row
    // size, padded to 4 bytes: 5 pixels of 24 bits take 15 bytes, padded to 16.
    const uint32_t pitch = ImagePitch(static_cast<uint32_t>(width), depth);
    // dataAt is tested first, since the unsigned subtraction would wrap if it lay past the end.
    if (dataAt > b.size() || b.size() - dataAt < size_t(pitch) * rows)
        throw PackError(name + ": pixel data is cut short");
    e.image.storage = 0;
    e.image.width = static_cast<uint16_t>(width);
    e.image.height = static_cast<uint16_t>(rows);
    e.image.depth = static_cast<uint16_t>(depth);
    e.data.resize(size_t(pitch) * rows);
    for (uint32_t y = 0; y < rows; ++y) {
        // A positive height means the bottom row comes first in the file: with 3 rows, output row
        // 0 is read from file row 2. A negative height means the rows are already top first.
        uint32_t from = height < 0 ? y : rows - 1 - y;
        std::copy_n(b.begin() + dataAt + size_t(from) * pitch, pitch, e.data.begin() + size_t(y) * pitch);
    }
    hasPalette = bits == 8;
    if (hasPalette) {
        uint32_t colours = Le32(b, 46);
        // A count of 0 stands for the full 256 colours in a BMP.
        if (colours == 0 || colours > 256)
            colours = 256;
        const size_t tableAt = 14 + size_t(infoSize);
        // The table must end before the pixels. As dataAt is already known to lie within the file,
        // this also bounds the reads below.
        if (tableAt + 4 * size_t(colours) > dataAt)
            throw PackError(name + ": colour table is cut short");
        // Unused entries and the fourth bytes must be zero, as ReadPicture compares whole palettes
        // to find equal ones.
        palette.fill(0);
        for (uint32_t i = 0; i < colours; ++i) {
            // BMP stores blue, green, red: 10 20 30 00 in the file becomes 30 20 10 00 here.
            palette[4 * i] = b[tableAt + 4 * i + 2];
            palette[4 * i + 1] = b[tableAt + 4 * i + 1];
            palette[4 * i + 2] = b[tableAt + 4 * i];
        }
    }
    return true;
}

// PNG or JPEG: stored as an image file; only the size is read from it.
bool ReadImageFileSize(const Bytes& b, ElementModel& e)
{
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() >= 26 && std::equal(png, png + 8, b.begin())) {
        uint32_t w = Be32(b, 16), h = Be32(b, 20);
        if (w == 0 || h == 0 || w > 0xFFFF || h > 0xFFFF)
            return false;
        e.image.width = static_cast<uint16_t>(w);
        e.image.height = static_cast<uint16_t>(h);
        // Byte 25 is the PNG colour type; 3 means palette-based. Other types are recorded as 24
        // bits.
        e.image.depth = b[25] == 3 ? 8 : 24;
        return true;
    }
    if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
        // Walks the JPEG segments until a frame header gives the size. The bound on at covers the
        // furthest read, at + 8.
        for (size_t at = 2; at + 9 < b.size();) {
            if (b[at] != 0xFF)
                return false;
            uint8_t marker = b[at + 1];
            // C4, C8 and CC fall within the range of frame markers but do not start a frame.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                e.image.height = Be16(b, at + 5);
                e.image.width = Be16(b, at + 7);
                e.image.depth = 24;
                return e.image.width != 0 && e.image.height != 0;
            }
            // The segment length counts its own two bytes but not the marker: a segment at 2 with
            // length 16 puts the next at 20. The step is at least 2, so the loop ends.
            at += 2 + Be16(b, at + 2);
        }
    }
    return false;
}

void ReadPicture(const fs::path& file, const std::string& key, const Manifest& m, BankModel& bank, ElementModel& e)
{
    Bytes b = ReadFileBytes(file.string());
    PaletteBytes palette;
    bool hasPalette = false;
    if (!ReadBmp(file.string(), b, e, palette, hasPalette)) {
        if (!ReadImageFileSize(b, e))
            throw PackError(file.string() + ": not a BMP, PNG or JPEG picture");
        e.image.storage = kImageFileStorage;
        // Moves the buffer away, so the size has to be read from it before this.
        e.data = std::move(b);
    }
    if (hasPalette) {
        auto it = std::find(bank.palettes.begin(), bank.palettes.end(), palette);
        // When no equal palette exists, the iterator is at the end and the index equals the
        // current count, which is the place push_back then fills. With two palettes stored, a new
        // one gets index 2.
        e.image.paletteIndex = static_cast<uint32_t>(it - bank.palettes.begin());
        if (it == bank.palettes.end())
            bank.palettes.push_back(palette);
    }
    if (m.Has("hotspot." + key)) {
        std::istringstream in(m.values.at("hotspot." + key));
        int x = 0, y = 0;
        if (!(in >> x >> y) || x < -32768 || x > 32767 || y < -32768 || y > 32767)
            m.Fail("hotspot." + key, "expected two numbers x y");
        e.image.hotSpotX = static_cast<int16_t>(x);
        e.image.hotSpotY = static_cast<int16_t>(y);
    }
    fs::path maskFile = file;
    // Appends to the full name, so a.bmp looks for a.bmp.mask.
    maskFile += ".mask";
    if (fs::exists(maskFile)) {
        if (e.image.storage == kImageFileStorage)
            throw PackError(maskFile.string() + ": a mask goes with BMP pixels only");
        e.mask = ReadFileBytes(maskFile.string());
        if (e.mask.size() != size_t(e.image.width) * e.image.height)
            throw PackError(maskFile.string() + ": expected width x height bytes");
        // This bit makes AppendImagePayload write the mask plane.
        e.image.flags |= kImageFlagMask;
    }
}

uint32_t StandardBankType(const std::string& name)
{
    // The position in kBankNames is the type number. The match is exact, including case;
    // 0xFFFFFFFF means no standard name.
    for (uint32_t t = 0; t <= kBankBinaryData; ++t)
        if (name == kBankNames[t])
            return t;
    return 0xFFFFFFFF;
}

BankModel ReadBankFolder(const fs::path& dir, uint32_t type, const Manifest& m, int level)
{
    BankModel bank;
    bank.head.type = type;
    bank.head.name = dir.filename().string();
    bank.head.version = type == kBankPictures || type == kBankAnimations ? kBankVersion2 : kBankVersion1;
    // Elements in name order, those without a group first, then each group folder in order.
    std::vector<std::pair<std::string, fs::path>> files;
    // Goes one folder deep: files inside a group's own sub-folders are not picked up.
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_directory()) {
            for (const auto& inner : fs::directory_iterator(entry.path()))
                if (inner.is_regular_file())
                    files.emplace_back(entry.path().filename().string(), inner.path());
        } else if (entry.is_regular_file()) {
            files.emplace_back("", entry.path());
        }
    }
    // The sorted position becomes the element's index in the bank, so adding or renaming a file
    // can shift others. Names compare character by character: 10.bmp comes before 2.bmp.
    std::sort(files.begin(), files.end());
    for (const auto& [group, file] : files) {
        const std::string name = file.filename().string();
        // A mask is read along with its picture and takes no index. In other kinds of bank such a
        // file is an ordinary element.
        if (type == kBankPictures && file.extension() == ".mask")
            continue;
        ElementModel e;
        e.head.name = name;
        e.head.group = group;
        e.compress = level >= 0;
        const std::string key = bank.head.name + "/" + (group.empty() ? "" : group + "/") + name;
        if (type == kBankPictures)
            ReadPicture(file, key, m, bank, e);
        else
            e.data = ReadFileBytes(file.string());
        bank.elements.push_back(std::move(e));
    }
    return bank;
}

} // namespace

AppModel ReadAppFolder(const std::string& folderName)
{
    const fs::path folder(folderName);
    const Manifest m = ReadManifest(folder);
    for (const auto& [key, value] : m.values) {
        static const char* const known[] = {"name", "version", "flags", "palette", "idle", "window-colour",
            "release", "sound3d", "init", "game-input", "game-input-autostart", "game-input-create",
            "game-input-default", "compression"};
        // Without this check a misspelt key would quietly leave its default in force. For the two
        // prefixes only the start is tested; the rest names an element or a bank.
        bool ok = std::find(std::begin(known), std::end(known), key) != std::end(known)
            || key.rfind("hotspot.", 0) == 0 || key.rfind("bank-type.", 0) == 0;
        if (!ok)
            m.Fail(key, "unknown setting");
    }
    AppModel app;
    app.version = m.Number("version", kVersionCurrent, 0xFFFFFFFF);
    app.classNames = CurrentClassNames();
    // The word store gives level -1, which the writer takes as no compression; otherwise a number
    // from 0 to 9 is expected.
    app.level = m.Has("compression") && m.values.at("compression") == "store"
        ? -1
        : static_cast<int>(m.Number("compression", 9, 9));
    SectionModel section;
    SectionHeader& h = section.header;
    h.name = m.Has("name") ? m.values.at("name") : fs::absolute(folder).lexically_normal().filename().string();
    if (h.name.empty() || h.name.find_first_of(":/") != std::string::npos)
        m.Fail("name", "must be a non-empty name without ':' or '/'");
    h.flags = m.Number("flags", 0, 0xFFFFFFFF);
    if (m.Has("palette")) {
        Bytes p = ReadFileBytes((folder / m.values.at("palette")).string());
        if (p.size() == 768) {
            // Spreads packed RGB triples over four-byte entries: entry 2 goes from bytes 6-8 to
            // 8-10. The fourth byte of each entry is left as it was.
            for (uint32_t i = 0; i < kPaletteEntries; ++i)
                std::copy_n(p.begin() + 3 * i, 3, h.palette.begin() + 4 * i);
        } else if (p.size() == kPaletteBytes) {
            std::copy(p.begin(), p.end(), h.palette.begin());
        } else {
            m.Fail("palette", "expected 768 bytes (RGB) or 1024 bytes (RGB and flags)");
        }
    }
    h.idleFactor = static_cast<uint16_t>(m.Number("idle", 100, 100));
    h.windowColour = m.Number("window-colour", 0x00FFFFFF, 0x00FFFFFF);
    h.release = static_cast<uint16_t>(m.Number("release", 1, 1));
    h.directSound3D = static_cast<uint16_t>(m.Number("sound3d", 1, 1));
    if (m.Has("init"))
        section.initSource = ReadText(folder / m.values.at("init"));
    if (m.Has("game-input")) {
        GameInputSettings g;
        g.text = ReadText(folder / m.values.at("game-input"));
        g.autoStart = static_cast<uint16_t>(m.Number("game-input-autostart", 0, 0xFFFF));
        g.create = static_cast<uint16_t>(m.Number("game-input-create", 0, 0xFFFF));
        g.defaultSetting = m.Number("game-input-default", 0, 0xFFFFFFFF);
        section.gameInput = g;
    }
    // Versions below kVersionSubChunks carry these texts in the section header. The resets keep
    // WriteSectionChunks from writing them again as chunks.
    if (app.version < kVersionSubChunks) {
        if (section.initSource)
            h.initSource = *section.initSource;
        if (section.gameInput)
            h.gameInput = *section.gameInput;
        section.initSource.reset();
        section.gameInput.reset();
    }
    // Banks: every sub-folder, the standard kinds in type order, the others by name.
    std::vector<std::pair<uint64_t, fs::path>> dirs;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_directory())
            continue;
        const std::string name = entry.path().filename().string();
        uint32_t type = StandardBankType(name);
        const std::string key = "bank-type." + name;
        // The manifest takes precedence even over a standard name.
        if (m.Has(key))
            type = m.Number(key, 0, 0xFFFFFFFF);
        else if (type == 0xFFFFFFFF)
            throw PackError(entry.path().string() + ": not a bank name of the standard kinds; give bank-type."
                            + name + " in the manifest");
        // The high half is 0 for a standard name with its own type and 1 otherwise, the low half
        // is the type: type 3 sorts as 0x3 or as 0x100000003. The path decides only between equal
        // keys.
        dirs.emplace_back(uint64_t(StandardBankType(name) == type ? 0 : 1) << 32 | type, entry.path());
    }
    std::sort(dirs.begin(), dirs.end());
    for (const auto& [order, dir] : dirs)
        section.banks.push_back(ReadBankFolder(dir, static_cast<uint32_t>(order), m, app.level));
    app.sections.push_back(std::move(section));
    return app;
}

} // namespace Pack
