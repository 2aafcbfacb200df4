// Chunk walks of the container and its sections, and the element index.
#include "core/AppContainer.h"

#include "core/BuiltinClassNames.h"
#include "core/ContainerFieldReader.h"
#include "core/ContainerLocator.h"
#include "core/FileInputStream.h"
#include "core/NameFolding.h"

#include <cstring>

using namespace ContainerFormat;

namespace {

// Turns a container file into sections with banks, and finds bank elements by name or index.
// Opening locates the first chunk, then Walk steps from chunk to chunk and lets each AppSection
// read its own sub-chunks the same way; both loops go on from the chunk's end, however much of its
// body was read. Banks register their elements with the reader while they load, so the name index
// fills during the walk. Versions and section headers act on what follows them, which makes chunk
// order matter. The reader owns the sections, the sections own their banks, and they must go while
// the index still exists.
struct ChunkHeader {
    uint32_t id = 0;
    uint32_t size = 0;
    uint32_t body = 0;  // file offset of the body
    uint32_t end = 0;   // file offset behind the chunk
};

// Reads the chunk header at the stream's position. A chunk that runs past the end of its
// level is cut short: a read failure, like a file that ends before the end chunk.
uint32_t ReadChunkHeader(InputStream& stream, uint32_t levelEnd, ChunkHeader& chunk)
{
    ContainerFieldReader fields(stream, levelEnd);
    fields.U32(chunk.id);
    fields.U32(chunk.size);
    if (fields.Status() != StreamOk)
        return fields.Status();
    // The size is compared with the bytes left instead of being added to the offset, so a huge
    // size cannot wrap around. With the body at 100 and the level ending at 150, a size of 50
    // passes and 51 is refused.
    if (chunk.size > fields.Left())
        return StreamEndOfData;
    chunk.body = stream.Tell();
    chunk.end = chunk.body + chunk.size;
    return StreamOk;
}

} // namespace

// A sum ignores the order of the bytes, so "ab" and "ba" get the same hash. It only picks a
// bucket; Lookup must still compare the whole name.
uint32_t HashElementName(const char* fullName) { return NameByteSum(fullName); }

// Section.

AppSection::AppSection(AppContainerReader* reader, Kind kind) : m_reader(reader), m_kind(kind) { }

AppSection::~AppSection()
{
    // The banks go first: their elements are still in the reader's index, and banks without a file
    // of their own read through the handle closed below. Left to the member destructors, they
    // would outlive that handle.
    m_banks.clear();
    if (m_ownsFile && m_file != kNoFile)
        CloseFile(m_file);
}

CInterpretor* AppSection::GetInterpreter() const { return m_reader ? m_reader->GetInterpreter() : nullptr; }

CBank* AppSection::FindBank(uint32_t type) const
{
    // When a section holds two banks of one type, the first one read is returned.
    for (const auto& bank : m_banks)
        if (bank->GetType() == type)
            return bank.get();
    return nullptr;
}

uint32_t AppSection::ReadHeader(InputStream& stream, uint32_t end)
{
    ContainerFieldReader fields(stream, end);
    // Read into a local, so a header that breaks off leaves the section's defaults untouched and
    // m_hasHeader false.
    SectionHeader header;
    Transfer(fields, header, m_version);
    if (fields.Status() != StreamOk)
        return fields.Status();
    m_settings = std::move(header);
    m_hasHeader = true;
    // Older sections carry these two in the header itself. From kVersionSubChunks on they come
    // from sub-chunks of their own, and copying here could overwrite one that was read earlier
    // with header defaults.
    if (m_version < kVersionSubChunks) {
        m_initSource = m_settings.initSource;
        m_gameInput = m_settings.gameInput;
    }
    m_palette = PaletteRef::WithSystemColours(m_settings.palette.data());
    return StreamOk;
}

uint32_t AppSection::Read(const std::string& dataFile, uint32_t version, uint32_t start, uint32_t end)
{
    m_version = version;
    // Until a header says otherwise the section has the thread's default palette.
    m_palette = PaletteRef::ThreadDefault();
    // A named data file replaces the range given by the caller: its chunks start at offset 0 and
    // run to its end. Otherwise the section borrows the reader's handle and must not close it.
    if (!dataFile.empty()) {
        m_path = dataFile;
        m_file = OpenExistingFile(dataFile.c_str(), kOpenRead);
        if (m_file == kNoFile)
            return StreamCannotOpenRead;
        m_ownsFile = true;
        start = 0;
        end = GetOpenFileSize(m_file);
    } else {
        m_path = m_reader->GetPath();
        m_file = m_reader->GetFile();
    }
    FileInputStream stream;
    // The region starts at 0 even for a section inside a larger file, so stream positions are
    // plain file offsets and can be handed on to LoadBank.
    uint32_t status = stream.AttachRegion(m_file, 0, end);
    if (status != StreamOk)
        return status;
    for (uint32_t at = start;;) {
        stream.Seek(static_cast<int32_t>(at), 0);
        ChunkHeader chunk;
        status = ReadChunkHeader(stream, end, chunk);
        if (status != StreamOk)
            return status;
        // The next position is fixed before the body is touched, so an unknown, damaged or
        // half-read chunk is stepped over by the seek at the top of the loop.
        at = chunk.end;
        const uint16_t kind = ChunkKind(chunk.id);
        if (chunk.size == 0) {
            if (kind == kChunkEnd)
                return StreamOk;
            continue;
        }
        ContainerFieldReader fields(stream, chunk.end);
        switch (kind) {
        case kSubSectionHeader:
            // The status is dropped on purpose of the loop: a bad header leaves defaults, and the
            // remaining sub-chunks are still read.
            ReadHeader(stream, chunk.end);
            break;
        case kSubBank: {
            std::string bankFile;
            fields.Text(bankFile);
            if (fields.Status() != StreamOk)
                break;
            // The bank takes the section's name, version and palette as they stand now, so the
            // header and any version patch must come before it. Tell gives the position behind the
            // file name, where an embedded bank begins.
            std::unique_ptr<CBank> bank = LoadBank(this, bankFile.empty() ? nullptr : bankFile.c_str(),
                                                   stream.Tell(), chunk.end);
            if (bank)
                m_banks.push_back(std::move(bank));
            break;
        }
        case kSubVersionPatch: {
            uint16_t low = 0;
            fields.U16(low);
            // Replaces the low 16 bits and keeps the high ones: 0x00020001 patched with 5 becomes
            // 0x00020005. Banks read earlier have already used the old value.
            if (fields.Status() == StreamOk)
                m_version = (m_version & 0xFFFF0000u) | low;
            break;
        }
        case kSubInitSource: {
            std::string text;
            // Unpacked into a local first, so a block that fails to unpack keeps the init source
            // found so far.
            if (ReadPackedBlock(stream, chunk.end, text) == StreamOk)
                m_initSource = std::move(text);
            break;
        }
        case kSubGameInput: {
            GameInputSettings settings;
            TransferFlags(fields, settings);
            if (fields.Status() == StreamOk && ReadPackedBlock(stream, chunk.end, settings.text) == StreamOk)
                m_gameInput = std::move(settings);
            break;
        }
        case kChunkEnd:
            return StreamOk;
        default:
            break;
        }
    }
}

// Reader.

AppContainerReader::AppContainerReader(CInterpretor* interpreter) : m_interpreter(interpreter) { }

// Close has to run here rather than leave the work to the members: m_index is declared last and so
// destroyed first, and the banks in m_sections would then unregister their elements from a dead
// index.
AppContainerReader::~AppContainerReader() { Close(); }

void AppContainerReader::Close()
{
    // The current section is a plain pointer into m_sections, so it is cleared before its owner.
    // The sections then go while the file they may borrow is still open.
    m_current = nullptr;
    m_sections.clear();
    m_palette.Reset();
    if (m_ownsFile && m_file != kNoFile)
        CloseFile(m_file);
    m_file = kNoFile;
    m_ownsFile = false;
    m_classNames.clear();
}

uint32_t AppContainerReader::Open(const char* appName, const char* path, bool settingsDialog)
{
    m_appName = appName ? appName : "";
    const uint32_t word = GetContainerLocatorWord();
    // For a named file the locator word of the player's own file decides just between trailer and
    // start; an offset in it is not applied to the other file.
    if (path && *path)
        return OpenAt(path, 0, word == kOffsetInTrailer, settingsDialog);
    return OpenFile(GetModuleFilePath().c_str(), word, settingsDialog);
}

uint32_t AppContainerReader::OpenFile(const char* path, uint32_t word, bool settingsDialog)
{
    if (word == kOffsetNone) {
        Close();
        m_palette = PaletteRef::ThreadDefault();
        return kNoContainer;
    }
    // A word of 0x5000 starts the walk at 0x5000. For a container found through the trailer the
    // start is passed as 0 and replaced once the trailer has been read.
    return OpenAt(path, word == kOffsetInTrailer ? 0 : word, word == kOffsetInTrailer, settingsDialog);
}

uint32_t AppContainerReader::OpenAt(const char* path, uint32_t start, bool viaTrailer, bool settingsDialog)
{
    Close();
    m_palette = PaletteRef::ThreadDefault();
    m_path = path ? path : "";
    m_file = OpenExistingFile(m_path.c_str(), kOpenRead);
    if (m_file == kNoFile)
        return StreamCannotOpenRead;
    m_ownsFile = true;
    m_fileSize = GetOpenFileSize(m_file);
    if (viaTrailer) {
        if (m_fileSize < kTrailerSize)
            return StreamEndOfData;
        FileInputStream stream;
        stream.AttachRegion(m_file, 0, m_fileSize);
        // The trailer is the last kTrailerSize bytes of the file. Its first word is read to get
        // past it, and the second is the offset of the first chunk.
        stream.Seek(static_cast<int32_t>(m_fileSize - kTrailerSize), 0);
        ContainerFieldReader fields(stream, m_fileSize);
        uint32_t reserved = 0;
        fields.U32(reserved);
        fields.U32(start);
        if (fields.Status() != StreamOk)
            return fields.Status();
        // A trailer without a container: there would be no section to run.
        if (start == 0)
            return kNoContainer;
    }
    // Catches an offset from the locator word or the trailer that points outside the file, and an
    // empty file, where 0 >= 0 holds.
    if (start >= m_fileSize)
        return StreamEndOfData;
    uint32_t status = Walk(start, settingsDialog);
    // After a failed walk no section is current, but those already read stay in the list, and the
    // file stays open until the next Close.
    if (status != StreamOk)
        return status;
    SetCurrentSection(nullptr);
    return StreamOk;
}

uint32_t AppContainerReader::Walk(uint32_t start, bool settingsDialog)
{
    FileInputStream stream;
    uint32_t status = stream.AttachRegion(m_file, 0, m_fileSize);
    if (status != StreamOk)
        return status;
    // Counts recognised chunks, damaged ones included, because it is raised before their fields
    // are read. At zero, any ending of the walk, even a read failure, is reported as an empty
    // container.
    uint32_t handled = 0;
    bool versionSeen = false;
    m_sectionVersion = 0;
    m_headerSeen = false;
    for (uint32_t at = start;;) {
        stream.Seek(static_cast<int32_t>(at), 0);
        ChunkHeader chunk;
        status = ReadChunkHeader(stream, m_fileSize, chunk);
        if (status != StreamOk)
            return handled == 0 ? kEmptyContainer : status;
        at = chunk.end;
        const uint16_t kind = ChunkKind(chunk.id);
        if (chunk.size == 0) {
            if (kind == kChunkEnd)
                break;
            continue;
        }
        ContainerFieldReader fields(stream, chunk.end);
        switch (kind) {
        case kChunkVersion: {
            ++handled;
            uint32_t version = 0;
            fields.U32(version);
            if (fields.Status() != StreamOk)
                break;
            // The first version chunk sets the container's version, while each one sets the
            // version for the sections behind it. With versions 3 and then 5, the container stays
            // at 3 and later sections are read as 5.
            if (!versionSeen)
                m_version = version;
            versionSeen = true;
            m_sectionVersion = version;
            break;
        }
        case kChunkHeader:
            ++handled;
            // Later header chunks are counted but not read, so the class names are not appended
            // twice. The layout depends on m_version, so the version chunk has to come first.
            if (!m_headerSeen) {
                m_headerSeen = true;
                ReadHeaderChunk(stream, chunk.end);
            }
            break;
        case kChunkSettingsDialog:
        case kChunkSection: {
            // A skipped dialog section does not count as handled: a container with nothing else is
            // reported as empty.
            if (kind == kChunkSettingsDialog && !settingsDialog)
                break;
            ++handled;
            std::string dataFile;
            fields.Text(dataFile);
            if (fields.Status() != StreamOk)
                break;
            auto section = std::make_unique<AppSection>(
                this, kind == kChunkSection ? AppSection::kApplication : AppSection::kSettingsDialog);
            // A section that fails is dropped without ending the walk. Its destructor takes the
            // elements it had registered out of the index again.
            if (section->Read(dataFile, m_sectionVersion, stream.Tell(), chunk.end) == StreamOk)
                m_sections.push_back(std::move(section));
            break;
        }
        case kChunkEnd:
            return handled == 0 ? kEmptyContainer : StreamOk;
        default:
            break;
        }
    }
    return handled == 0 ? kEmptyContainer : StreamOk;
}

void AppContainerReader::ReadHeaderChunk(InputStream& stream, uint32_t end)
{
    ContainerFieldReader fields(stream, end);
    HeaderWords words;
    // The words themselves are not kept; reading them moves the stream to the class list behind
    // them.
    Transfer(fields, words, m_version);
    if (fields.Status() != StreamOk)
        return;
    if (m_version < kVersionClassList) {
        m_classNames.assign(std::begin(BuiltinClassNames), std::end(BuiltinClassNames));
        return;
    }
    std::string block;
    if (ReadPackedBlock(stream, end, block) != StreamOk || block.size() < 4)
        return;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(block.data());
    // The count is stored low byte first: 02 01 00 00 gives 258. The top byte is widened to
    // unsigned before the shift, so that it does not run into an int's sign bit.
    uint32_t count = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
    // Names are zero-terminated; the block's own terminator ends the last one.
    for (size_t at = 4; count > 0 && at < block.size(); --count) {
        // With a count of 2 and the text A, 0, BC, 0 behind it, names are taken at 4 and 6, and
        // the next position is 9. A count larger than the block holds ends at the block's end.
        size_t length = std::strlen(block.c_str() + at);
        m_classNames.emplace_back(block, at, length);
        at += length + 1;
    }
}

AppSection* AppContainerReader::SetCurrentSection(AppSection* section)
{
    AppSection* previous = m_current;
    // Null means the first section, not none. A caller that restores a previous value of null
    // therefore gets the first section.
    m_current = section ? section : (m_sections.empty() ? nullptr : m_sections.front().get());
    // The palette is the current section's from the time it became current (only a close, which
    // leaves none current, sets it otherwise): a section made current again, as every script
    // call and return makes its function's section current, keeps it.
    if (m_current && m_current != previous) {
        m_palette = m_current->GetPalette();
        m_paletteFlag = m_current->GetPaletteFlag();
    }
    return previous;
}

AppSection* AppContainerReader::GetSectionByHandle(uint32_t handle) const
{
    return handle >= 1 && handle <= m_sections.size() ? m_sections[handle - 1].get() : nullptr;
}

CBank* AppContainerReader::FindBank(uint32_t type) const { return m_current ? m_current->FindBank(type) : nullptr; }

void AppContainerReader::RegisterElement(CElement* element)
{
    std::string name = element->FullName();
    // The name is stored as it is now. An element renamed later would still be found under this
    // name, so it must be complete before it is registered. The mask works as a modulo because the
    // bucket count, 512, is a power of two.
    m_index[HashElementName(name.c_str()) & (kIndexBuckets - 1)].push_back({element, std::move(name)});
}

void AppContainerReader::UnregisterElement(CElement* element)
{
    // Searches all buckets by pointer instead of hashing the name, so removal does not depend on
    // the name being unchanged. The return right after the erase matters, since the iterator is no
    // longer valid.
    for (auto& bucket : m_index)
        for (auto it = bucket.begin(); it != bucket.end(); ++it)
            if (it->element == element) {
                bucket.erase(it);
                return;
            }
}

CElement* AppContainerReader::Lookup(const char* fullName, bool refuseSources) const
{
    for (const IndexEntry& entry : m_index[HashElementName(fullName) & (kIndexBuckets - 1)]) {
        // Among elements with equal names the one registered first wins.
        if (!NamesEqual(entry.fullName.c_str(), fullName))
            continue;
        // Goes on instead of giving up, so an element of the same name in another kind of bank can
        // still be found. This needs the indexed element to have its bank set.
        if (refuseSources && entry.element->GetBank()->GetType() == kBankSources)
            continue;
        return entry.element;
    }
    return nullptr;
}

CElement* AppContainerReader::FindElementByName(const char* name, uint32_t type, bool refuseSources) const
{
    if (!name)
        return nullptr;
    // A name with a colon counts as a full name, and the type is then ignored.
    if (std::strchr(name, ':'))
        return Lookup(name, refuseSources);
    CBank* bank = FindBank(type);
    if (!bank)
        return nullptr;
    std::string fullName = m_current->GetName() + "://" + bank->GetName() + "/" + name;
    return Lookup(fullName.c_str(), refuseSources);
}

CElement* AppContainerReader::FindElementByIndex(uint32_t index, uint32_t type, bool refuseSources) const
{
    // An index lookup stays within one bank type, so testing the type is enough.
    if (refuseSources && type == kBankSources)
        return nullptr;
    CBank* bank = FindBank(type);
    return bank ? bank->GetElement(index) : nullptr;
}

std::unique_ptr<InputStream> AppContainerReader::OpenStream(const char* fullName, bool refuseSources,
                                                            bool separateHandle)
{
    if (!fullName)
        return nullptr;
    // An element that is found but gives no stream falls through to the file attempt, like a name
    // that is not in the index.
    if (CElement* element = Lookup(fullName, refuseSources))
        if (auto stream = element->OpenStream(separateHandle))
            return stream;
    auto file = std::make_unique<FileInputStream>();
    if (file->Open(fullName) != StreamOk)
        return nullptr;
    return file;
}

size_t AppContainerReader::ResolvePath(char* buffer, size_t size, const char* name) const
{
    if (!buffer || size == 0)
        return 0;
    std::string path;
    if (std::strchr(name, ':')) {
        path = name;
    } else {
        // With the container at C:\games\app.exe, "data.bin" gives C:\games\data.bin. A container
        // path without a backslash leaves the name relative. The name must not be null.
        size_t slash = m_path.rfind('\\');
        path = (slash == std::string::npos ? std::string() : m_path.substr(0, slash + 1)) + name;
    }
    // A path that is too long is cut to size - 1 characters, and the returned length is that of
    // the cut text.
    size_t n = std::min(path.size(), size - 1);
    std::memcpy(buffer, path.data(), n);
    buffer[n] = 0;
    return n;
}
