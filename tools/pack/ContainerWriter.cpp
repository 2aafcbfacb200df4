// Container, section and bank writers over the shared record layouts.
#include "tools/pack/ContainerWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace Pack {

using namespace ContainerFormat;

// Turns an AppModel into container bytes and joins them to a copy of the player. WriteContainer
// frames the sections from WriteSectionChunks, which in turn frames the banks from WriteBank; a
// chunk's size stands ahead of its body, so each body is built in a buffer of its own first.
// Offsets not known yet are reserved as zero words and patched once the data is in place. A model
// that cannot be stored throws PackError, but banks with a file of their own are written along the
// way and stay on disk if a later step fails.
void FieldWriter::U16(uint16_t v)
{
    out_.push_back(static_cast<uint8_t>(v));
    out_.push_back(static_cast<uint8_t>(v >> 8));
}

void FieldWriter::U32(uint32_t v)
{
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
}

void FieldWriter::Raw(const void* data, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + n);
}

void FieldWriter::Text(const std::string& s)
{
    // The length field has 16 bits: 65536 would be cast to 0, and a reader would take the text's
    // bytes for the next fields.
    if (s.size() > 0xFFFF)
        throw PackError("text longer than 65535 bytes: " + s.substr(0, 40));
    U16(static_cast<uint16_t>(s.size()));
    Raw(s.data(), s.size());
}

void FieldWriter::BankName(const std::string& s)
{
    if (s.size() > kMaxBankNameLength)
        throw PackError("bank name longer than " + std::to_string(kMaxBankNameLength) + " bytes");
    Text(s);
}

void FieldWriter::Text32(const std::string& s)
{
    U32(static_cast<uint32_t>(s.size()));
    Raw(s.data(), s.size());
}

namespace {

// Transfer codec over const records: the layouts take non-const references so that one
// function serves reading and writing.
template <class Record, class... Args>
void Put(Pack::Bytes& out, const Record& record, Args... args)
{
    FieldWriter w(out);
    Record copy = record;
    Transfer(w, copy, args...);
}

void PutU32(Pack::Bytes& out, uint32_t v) { FieldWriter(out).U32(v); }

// Overwrites four bytes that are already in the buffer and never grows it, so at + 4 must not pass
// the end. 0x120 is stored as 20 01 00 00.
void PatchU32(Pack::Bytes& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Image planes: u32 compressed size (0: stored), then the bytes.
void AppendImagePlane(Pack::Bytes& out, const Pack::Bytes& plane, bool compress, int level)
{
    // The plane records no unpacked size, so its length has to follow from the image head;
    // AppendImagePayload checks that before it calls here.
    if (compress && level >= 0) {
        Pack::Bytes packed = Deflate(plane.data(), plane.size(), level);
        PutU32(out, static_cast<uint32_t>(packed.size()));
        out.insert(out.end(), packed.begin(), packed.end());
    } else {
        PutU32(out, 0);
        out.insert(out.end(), plane.begin(), plane.end());
    }
}

void AppendImagePayload(Pack::Bytes& out, const ElementModel& e, uint32_t bankVersion, int level)
{
    Put(out, e.image, bankVersion);
    // An image file goes in as it is: no size word is written here and no mask plane follows.
    if (e.image.storage == kImageFileStorage) {
        out.insert(out.end(), e.data.begin(), e.data.end());
        return;
    }
    size_t rows = size_t(ImagePitch(e.image.width, e.image.depth)) * e.image.height;
    if (e.data.size() != rows)
        throw PackError("picture " + e.head.name + ": " + std::to_string(e.data.size())
                        + " pixel bytes, expected " + std::to_string(rows));
    AppendImagePlane(out, e.data, e.compress, level);
    // Nothing in front of the mask plane announces it, so the bank version and the flag bit are
    // what tell a reader that it follows.
    if (bankVersion >= kBankVersion2 && (e.image.flags & kImageFlagMask)) {
        if (e.mask.size() != size_t(e.image.width) * e.image.height)
            throw PackError("picture " + e.head.name + ": mask size does not match");
        AppendImagePlane(out, e.mask, e.compress, level);
    }
}

} // namespace

Pack::Bytes Deflate(const uint8_t* data, size_t size, int level)
{
    // compressBound gives the worst-case length. compress2 takes bound as the capacity and sets it
    // to the length used, which the resize below trims to.
    uLongf bound = compressBound(static_cast<uLong>(size));
    Pack::Bytes out(bound);
    if (compress2(out.data(), &bound, data, static_cast<uLong>(size), std::clamp(level, 0, 9)) != Z_OK)
        throw PackError("deflate failed");
    out.resize(bound);
    return out;
}

void AppendPackedBlock(Pack::Bytes& out, const uint8_t* data, size_t size, int level)
{
    if (size >= 0xFFFFFFFFu)
        throw PackError("block of 4 GB or more");
    PutU32(out, static_cast<uint32_t>(size));
    // An empty block is always stored, giving eight zero bytes; deflating it would still produce a
    // short zlib stream.
    if (level < 0 || size == 0) {
        PutU32(out, 0);
        out.insert(out.end(), data, data + size);
        return;
    }
    // The packed form is kept even when it is longer than the input. Level 0 also ends up here, as
    // a zlib stream without compression; only a negative level stores the plain bytes.
    Pack::Bytes packed = Deflate(data, size, level);
    PutU32(out, static_cast<uint32_t>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
}

void AppendChunk(Pack::Bytes& out, uint32_t id, const Pack::Bytes& body)
{
    PutU32(out, id);
    PutU32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

Pack::Bytes WriteBank(const BankModel& bank, bool hasVersion, int level)
{
    // The buffer must start empty, since its size at any moment serves as the offset from the
    // start of the bank.
    Pack::Bytes out;
    Put(out, bank.head, hasVersion);
    const bool pictures = bank.head.type == kBankPictures;
    size_t paletteOffsetAt = out.size();
    if (pictures)
        PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(bank.elements.size()));
    size_t offsetsAt = out.size();
    // Reserves the offset table, filled with zeros, before any element, because its length shifts
    // them all. The loop patches the slots that are filled; an empty slot keeps offset 0.
    out.resize(out.size() + 4 * bank.elements.size());
    const bool reserved = ElementHasReserved(bank.head.type, bank.head.version);
    for (size_t i = 0; i < bank.elements.size(); ++i) {
        const auto& e = bank.elements[i];
        if (!e)
            continue;
        PatchU32(out, offsetsAt + 4 * i, static_cast<uint32_t>(out.size()));
        Put(out, e->head, reserved);
        if (pictures)
            AppendImagePayload(out, *e, bank.head.version, level);
        else
            AppendPackedBlock(out, e->data.data(), e->data.size(), e->compress ? level : -1);
    }
    if (pictures && !bank.palettes.empty()) {
        // This offset counts from its own word, not from the start of the bank as element offsets
        // do: with the word at 20 and the table at 500 it is 480. Without palettes the word stays
        // 0.
        PatchU32(out, paletteOffsetAt, static_cast<uint32_t>(out.size() - paletteOffsetAt));
        PutU32(out, static_cast<uint32_t>(bank.palettes.size()));
        for (const PaletteBytes& p : bank.palettes)
            out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

Pack::Bytes WriteSectionChunks(const SectionModel& section, uint32_t version, int level)
{
    // The patch replaces the low 16 bits: 0x00010002 with patch 7 becomes 0x00010007. The header
    // and bank layouts below follow the patched version, so the patch chunk is written ahead of
    // them.
    if (section.versionPatch)
        version = (version & 0xFFFF0000u) | *section.versionPatch;
    Pack::Bytes out;
    Pack::Bytes body;
    if (section.versionPatch) {
        FieldWriter(body).U16(*section.versionPatch);
        AppendChunk(out, kSubVersionPatch, body);
    }
    if (section.hasHeader) {
        // The buffer is shared by all the chunks and the writers append to it; without the clear
        // this chunk would repeat the previous one's bytes.
        body.clear();
        Put(body, section.header, version);
        AppendChunk(out, kSubSectionHeader, body);
    }
    if (section.initSource) {
        body.clear();
        const std::string& text = *section.initSource;
        AppendPackedBlock(body, reinterpret_cast<const uint8_t*>(text.data()), text.size(), level);
        AppendChunk(out, kSubInitSource, body);
    }
    if (section.gameInput) {
        body.clear();
        GameInputSettings g = *section.gameInput;
        FieldWriter w(body);
        TransferFlags(w, g);
        AppendPackedBlock(body, reinterpret_cast<const uint8_t*>(g.text.data()), g.text.size(), level);
        AppendChunk(out, kSubGameInput, body);
    }
    const bool hasVersion = BankHasVersion(true, version);
    for (const BankModel& bank : section.banks) {
        body.clear();
        // The path is written even when empty: its length tells whether the bank record follows in
        // this chunk or lies in the named file.
        FieldWriter(body).Text(bank.file);
        if (bank.file.empty()) {
            Pack::Bytes record = WriteBank(bank, hasVersion, level);
            body.insert(body.end(), record.begin(), record.end());
        } else {
            // A bank in its own file carries a version in its head whatever the container's
            // version is. The chunk then holds the path alone.
            WriteFileBytes(bank.file, WriteBank(bank, true, level));
        }
        AppendChunk(out, kSubBank, body);
    }
    AppendChunk(out, kChunkEnd, {});
    return out;
}

Pack::Bytes WriteContainer(const AppModel& app)
{
    Pack::Bytes out;
    Pack::Bytes body;
    PutU32(body, app.version);
    AppendChunk(out, kChunkVersion, body);
    if (app.hasHeader) {
        body.clear();
        Put(body, app.headerWords, app.version);
        // The count and the zero-terminated names are packed together as one block. A zero byte
        // inside a name would split it in two and upset the count.
        if (app.version >= kVersionClassList) {
            Pack::Bytes list;
            PutU32(list, static_cast<uint32_t>(app.classNames.size()));
            for (const std::string& name : app.classNames) {
                list.insert(list.end(), name.begin(), name.end());
                list.push_back(0);
            }
            AppendPackedBlock(body, list.data(), list.size(), app.level);
        }
        AppendChunk(out, kChunkHeader, body);
    }
    for (const SectionModel& section : app.sections) {
        body.clear();
        FieldWriter(body).Text("");
        Pack::Bytes chunks = WriteSectionChunks(section, app.version, app.level);
        body.insert(body.end(), chunks.begin(), chunks.end());
        AppendChunk(out, section.settingsDialog ? kChunkSettingsDialog : kChunkSection, body);
    }
    AppendChunk(out, kChunkEnd, {});
    return out;
}

Pack::Bytes PackExecutable(const Pack::Bytes& player, const Pack::Bytes& container, Locator locator)
{
    auto marker = std::begin(kLocatorMarker);
    auto markerEnd = std::end(kLocatorMarker);
    auto found = std::search(player.begin(), player.end(), marker, markerEnd);
    // The locator word starts 6 bytes after the start of the marker and takes 4, so 10 bytes must
    // be left or PatchU32 would write past the end.
    if (found == player.end() || player.end() - found < 6 + 4)
        throw PackError("the player carries no container locator");
    // Starts one byte after the first hit, not after the whole marker, so that an overlapping
    // second one is found too.
    if (std::search(found + 1, player.end(), marker, markerEnd) != player.end())
        throw PackError("the player carries the container locator more than once");
    // Keeps the offset within its 32-bit word. The trailer is counted for both locator kinds.
    if (player.size() >= 0xFFFFFFFFu - container.size() - kTrailerSize)
        throw PackError("packed executable of 4 GB or more");
    Pack::Bytes out = player;
    const size_t word = static_cast<size_t>(found - player.begin()) + 6;
    const uint32_t offset = static_cast<uint32_t>(player.size());
    out.insert(out.end(), container.begin(), container.end());
    if (locator == Locator::OffsetWord) {
        PatchU32(out, word, offset);
    } else {
        // The word now only says that the offset is in the trailer. The offset itself fills the
        // last four bytes of the file, so nothing may be appended after it.
        PatchU32(out, word, kOffsetInTrailer);
        PutU32(out, 0);
        PutU32(out, offset);
    }
    return out;
}

void WritePackedExecutable(const std::string& player, const Pack::Bytes& container, Locator locator,
                           const std::string& output)
{
    // The player is read and packed before the output is opened, so a player without a locator
    // leaves an existing output file untouched.
    WriteFileBytes(output, PackExecutable(ReadFileBytes(player), container, locator));
}

Pack::Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw PackError("cannot open " + path);
    Pack::Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw PackError("cannot read " + path);
    return data;
}

void WriteFileBytes(const std::string& path, const Pack::Bytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Closing flushes what is still buffered, so a full disk may show only here; the check below
    // has to come after it.
    if (out)
        out.close();
    if (!out) {
        std::remove(path.c_str());
        throw PackError("cannot write " + path);
    }
}

std::vector<std::string> CurrentClassNames()
{
    std::vector<std::string> names;
    // Skipped names leave no gap: the entries after them move down, so an index into the result
    // can differ from one into BuiltinClassNames.
    for (const char* n : BuiltinClassNames)
        if (!IsClasslessName(n))
            names.emplace_back(n);
    return names;
}

} // namespace Pack
