// Bank directories and the lazy loading of binary, string and animation elements.
#include "core/Bank.h"

#include "core/AppContainer.h"
#include "core/ContainerFieldReader.h"
#include "core/ContainerFormat.h"
#include "core/FileInputStream.h"
#include "core/ImageBank.h"
#include "core/Memory.h"
#include "core/MemoryInputStream.h"

#include <cstring>

using namespace ContainerFormat;

namespace {
// Reads a bank's directory up front and its elements' data on demand. LoadBank picks the file and
// bank class, ReadDirectory creates and registers the elements and notes where each one's data
// begins, and LoadElement or OpenStream later goes back to that position. Data then lives in the
// element's buffer until it is unloaded, which a lock count can hold off. Positions are absolute
// file offsets, with 0 for no data. Many calls return just null or false and leave the reason in
// one status shared by all banks, so it has to be read before the next bank call.
uint32_t g_bankError = 0;

// A memory stream that owns nothing over an element's kept data.
std::unique_ptr<InputStream> MemoryStreamOver(const uint8_t* data, uint32_t size)
{
    auto stream = std::make_unique<MemoryInputStream>();
    stream->SetData(data, size);
    return stream;
}
} // namespace

uint32_t GetBankError() { return g_bankError; }

void SetBankError(uint32_t status) { g_bankError = status; }

// A name into a caller's buffer: without a buffer the length needed; a name that does not
// fit leaves the buffer empty.
static size_t CopyName(const std::string& name, char* buffer, size_t size)
{
    if (!buffer)
        return name.size();
    if (size == 0)
        return 0;
    // The terminator needs a byte too: a name of 5 characters fits from size 6 on. The 0 returned
    // here cannot be told from the length of an empty name.
    if (name.size() >= size) {
        buffer[0] = 0;
        return 0;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return name.size();
}

// Element.

bool CElement::Load(InputStream& stream, uint32_t end, uint32_t)
{
    return ReadHeader(stream, end) == StreamOk;
}

uint32_t CElement::ReadHeader(InputStream& stream, uint32_t end)
{
    ContainerFieldReader fields(stream, end);
    ElementHead head;
    Transfer(fields, head, false);
    // The names are taken over even when the read failed; ReadDirectory then throws the element
    // away.
    m_name = std::move(head.name);
    m_group = std::move(head.group);
    return fields.Status();
}

std::unique_ptr<InputStream> CElement::OpenStream(bool) { return nullptr; }

std::string CElement::FullName() const
{
    std::string name;
    if (m_bank) {
        if (m_bank->GetSection())
            name = m_bank->GetSection()->GetName();
        name += "://";
        name += m_bank->GetName();
    }
    name += '/';
    if (!m_group.empty()) {
        name += m_group;
        name += '/';
    }
    name += m_name;
    return name;
}

size_t CElement::GetFullName(char* buffer, size_t size) const { return CopyName(FullName(), buffer, size); }

// Binary element.

CBinaryElement::~CBinaryElement() { FreeMem(&m_data); }

void CBinaryElement::Unload()
{
    FreeMem(&m_data);
    m_size = 0;
}

bool CBinaryElement::LoadPayload(InputStream& stream, uint32_t end, uint32_t extra)
{
    // Loading again starts by freeing the old buffer, so streams opened over it must be finished
    // by then.
    Unload();
    ContainerFieldReader fields(stream, end);
    uint32_t size = 0, compressedSize = 0;
    fields.U32(size);
    fields.U32(compressedSize);
    uint32_t status = fields.Status();
    // An element of size 0 loads successfully without a buffer, and its compressed size is not
    // looked at.
    if (status == StreamOk && size == 0)
        return true;
    // The sizes are checked against the bytes left before anything is allocated. Each later step
    // runs only while the status is still good, so all failures meet in one place below.
    if (status == StreamOk)
        status = CheckBlockSizes(fields.Left(), size, compressedSize);
    // Every byte is written by the read below; only the extra terminating bytes are cleared.
    if (status == StreamOk && !AllocMem(size_t(size) + extra, &m_data))
        status = StreamOutOfMemory;
    if (status == StreamOk)
        std::memset(m_data + size, 0, extra);
    if (status == StreamOk)
        status = ReadBlockData(stream, end, size, compressedSize, m_data);
    // Frees a half-filled buffer, so a failed element does not look loaded with partial data.
    if (status != StreamOk) {
        Unload();
        SetBankError(status);
        return false;
    }
    // Set last and without the extra bytes, so m_size is the stored length even for strings.
    m_size = size;
    return true;
}

bool CBinaryElement::Load(InputStream& stream, uint32_t end, uint32_t)
{
    return LoadPayload(stream, end, 0);
}

std::unique_ptr<InputStream> CBinaryElement::OpenStream(bool separateHandle)
{
    // The stream reads the element's own buffer, so the element must stay loaded while it is in
    // use; a lock keeps UnloadElement from freeing it. The separateHandle argument matters only
    // further down, for uncompressed data that is not loaded.
    if (m_data && m_size)
        return MemoryStreamOver(m_data, m_size);
    CBank* bank = GetBank();
    const uint32_t position = bank ? bank->GetDataPosition(GetIndex()) : 0;
    if (!bank || bank->GetFile() == kNoFile || position == 0)
        return nullptr;
    std::unique_ptr<FileInputStream> stream = bank->OpenRegion(position, false);
    if (!stream)
        return nullptr;
    ContainerFieldReader fields(*stream, bank->GetEnd());
    uint32_t size = 0, compressedSize = 0;
    fields.U32(size);
    fields.U32(compressedSize);
    uint32_t status = fields.Status();
    if (status == StreamOk)
        status = CheckBlockSizes(fields.Left(), size, compressedSize);
    if (status != StreamOk) {
        SetBankError(status);
        return nullptr;
    }
    // A compressed size of 0 marks data stored as it is, which can be streamed from the file
    // without loading it.
    if (compressedSize != 0) {
        // Inflated once; the data stays loaded for later streams.
        stream->Seek(static_cast<int32_t>(position), 0);
        // The seek went back because LoadPayload reads both size words again itself.
        if (!LoadPayload(*stream, bank->GetEnd(), 0))
            return nullptr;
        return MemoryStreamOver(m_data, m_size);
    }
    // Skips the two 4-byte sizes: for a position of 1000 the data starts at 1008.
    const uint32_t start = position + 8;
    if (separateHandle) {
        // Opens the bank's file a second time, so this stream and the bank do not move each
        // other's file position.
        auto own = std::make_unique<FileInputStream>();
        status = own->OpenRegion(bank->GetPath().c_str(), start, size);
        if (status != StreamOk) {
            SetBankError(status);
            return nullptr;
        }
        return own;
    }
    // The same stream object is narrowed from the whole bank to this element's bytes. It works on
    // the bank's handle, so the bank must outlive it.
    status = stream->AttachRegion(bank->GetFile(), start, size);
    if (status != StreamOk) {
        SetBankError(status);
        return nullptr;
    }
    return stream;
}

// String element.

bool CStringElement::Load(InputStream& stream, uint32_t end, uint32_t)
{
    // One extra zero byte terminates the text in memory, whether or not the file stored a
    // terminator.
    return LoadPayload(stream, end, 1);
}

std::unique_ptr<InputStream> CStringElement::OpenStream(bool)
{
    // Unlike a binary element, a string is not fetched from the file here; it has to be loaded
    // first.
    if (!m_data)
        return nullptr;
    // The terminator is part of the stream: a text of 5 bytes gives a stream of 6.
    return MemoryStreamOver(m_data, m_size + 1);
}

// Animation element.

uint32_t CAnimElement::ReadHeader(InputStream& stream, uint32_t end)
{
    ContainerFieldReader fields(stream, end);
    ElementHead head;
    // The bank's version decides whether two more words follow the names. A wrong answer would
    // shift the data position noted after this header, so m_bank must be set before the call.
    Transfer(fields, head, ElementHasReserved(kBankAnimations, GetBank() ? GetBank()->GetVersion() : 0));
    m_name = std::move(head.name);
    m_group = std::move(head.group);
    m_reserved[0] = head.reserved0;
    m_reserved[1] = head.reserved1;
    return fields.Status();
}

// Bank.

CBank::~CBank()
{
    // The elements are removed while the section and its reader can still be reached. A borrowed
    // handle is left open for its owner.
    DestroyElements();
    if (m_ownsHandle && m_file != kNoFile)
        CloseFile(m_file);
}

void CBank::DestroyElements()
{
    // The index holds plain pointers, so each element is unregistered before it is destroyed.
    // Empty slots in the directory are null and are skipped.
    AppContainerReader* reader = m_section ? m_section->GetReader() : nullptr;
    for (auto& e : m_elements)
        if (e && reader)
            reader->UnregisterElement(e.get());
    m_elements.clear();
    m_positions.clear();
}

std::unique_ptr<CElement> CBank::CreateElement() { return std::make_unique<CElement>(); }

uint32_t CBank::ReadExtraHeader(InputStream&, uint32_t) { return StreamOk; }

CElement* CBank::GetElement(uint32_t index) const
{
    return index < m_elements.size() ? m_elements[index].get() : nullptr;
}

uint32_t CBank::GetDataPosition(uint32_t index) const
{
    return index < m_positions.size() ? m_positions[index] : 0;
}

std::unique_ptr<FileInputStream> CBank::OpenRegion(uint32_t position, bool separateHandle) const
{
    auto stream = std::make_unique<FileInputStream>();
    // Both ways cover the file from 0 to the bank's end, so the noted positions can be used for
    // the seek unchanged.
    uint32_t status = separateHandle ? stream->OpenRegion(m_path.c_str(), 0, m_end)
                                     : stream->AttachRegion(m_file, 0, m_end);
    if (status != StreamOk) {
        SetBankError(status);
        return nullptr;
    }
    stream->Seek(static_cast<int32_t>(position), 0);
    return stream;
}

uint32_t CBank::ReadDirectory(AppSection* section, uint32_t type, const std::string& name, uint32_t version,
                              const std::string& path, FileHandle file, bool ownsHandle, uint32_t start,
                              uint32_t end)
{
    // Stored before anything is read, because element headers and full names need them. From here
    // on the bank's destructor closes an owned handle, also when the directory turns out bad.
    m_section = section;
    m_type = type;
    m_name = name;
    m_path = path;
    m_file = file;
    m_ownsHandle = ownsHandle;
    m_version = version;
    m_end = end;
    SetBankError(StreamOk);

    // The directory follows at the handle's position, behind the bank's version.
    const uint32_t directory = TellFile(file);
    FileInputStream stream;
    uint32_t status = stream.AttachRegion(file, 0, end);
    if (status != StreamOk)
        return status;
    stream.Seek(static_cast<int32_t>(directory), 0);
    if (ReadExtraHeader(stream, end) != StreamOk)
        return kBankHeaderError;
    ContainerFieldReader fields(stream, end);
    uint32_t count = 0;
    fields.U32(count);
    // Every offset takes 4 bytes of the bank: a count the data cannot hold is refused before
    // anything is allocated.
    if (fields.Status() == StreamOk && count > fields.Left() / 4)
        return StreamEndOfData;
    // All offsets are read before the first element header, since reading a header moves the
    // stream away from the table.
    std::vector<uint32_t> offsets(count);
    for (uint32_t& offset : offsets)
        fields.U32(offset);
    if (fields.Status() != StreamOk)
        return fields.Status();

    DestroyElements();
    m_elements.resize(count);
    m_positions.assign(count, 0);
    AppContainerReader* reader = section ? section->GetReader() : nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        // An offset of 0 is an empty slot. It keeps its number, so the indices of the elements
        // behind it do not shift.
        if (offsets[i] == 0)
            continue;
        const uint32_t at = start + offsets[i];
        // Offsets count from the bank's start. For a bank from 2000 to 5000, offset 100 means
        // 2100, and 3000 is the first one refused. The sum above is not used until this test has
        // passed.
        if (offsets[i] >= end - start)
            return kElementHeaderError;
        std::unique_ptr<CElement> element = CreateElement();
        element->m_bank = this;
        element->m_index = i;
        stream.Seek(static_cast<int32_t>(at), 0);
        // Elements registered before the failure stay until LoadBank drops the bank, whose
        // destructor unregisters them.
        if (element->ReadHeader(stream, end) != StreamOk)
            return kElementHeaderError;
        // Headers vary in length, so the data position is known only after this one has been read.
        m_positions[i] = stream.Tell();
        m_elements[i] = std::move(element);
        // Comes after the header, because the index takes the full name at this moment.
        if (reader)
            reader->RegisterElement(m_elements[i].get());
    }
    return StreamOk;
}

bool CBank::LoadElement(uint32_t index, uint32_t argument)
{
    SetBankError(StreamOk);
    CElement* element = GetElement(index);
    if (!element)
        return false;
    // Already loaded counts as success, and so does having no data to load. The position can be
    // read without a range test because both vectors have the same length.
    if (element->IsLoaded() || m_positions[index] == 0)
        return true;
    std::unique_ptr<FileInputStream> stream = OpenRegion(m_positions[index], false);
    return stream && element->Load(*stream, m_end, argument);
}

void CBank::UnloadElement(uint32_t index)
{
    CElement* element = GetElement(index);
    // A locked element keeps its data, and the caller is not told.
    if (element && element->m_lockCount == 0)
        element->Unload();
}

void CBank::UnloadAll()
{
    for (uint32_t i = 0; i < GetCount(); ++i)
        UnloadElement(i);
}

bool CBank::LockElement(uint32_t index)
{
    CElement* element = GetElement(index);
    // Only loaded data can be locked. Each successful lock needs its own unlock before the element
    // can be unloaded.
    if (!element || !element->IsLoaded())
        return false;
    ++element->m_lockCount;
    return true;
}

void CBank::UnlockElement(uint32_t index)
{
    CElement* element = GetElement(index);
    // An unlock without a matching lock is ignored, so the count does not drop below zero.
    if (element && element->IsLoaded() && element->m_lockCount > 0)
        --element->m_lockCount;
}

size_t CBank::GetFullName(char* buffer, size_t size) const
{
    return CopyName((m_section ? m_section->GetName() : std::string()) + "://" + m_name, buffer, size);
}

CInterpretor* CBank::GetInterpreter() const { return m_section ? m_section->GetInterpreter() : nullptr; }

std::unique_ptr<CElement> CBinaryBank::CreateElement() { return std::make_unique<CBinaryElement>(); }

std::unique_ptr<CElement> CStringBank::CreateElement() { return std::make_unique<CStringElement>(); }

std::unique_ptr<CElement> CAnimBank::CreateElement() { return std::make_unique<CAnimElement>(); }

std::unique_ptr<CBank> LoadBank(AppSection* section, const char* path, uint32_t start, uint32_t end)
{
    FileHandle file = section ? section->GetFile() : kNoFile;
    std::string filePath = section ? section->GetPath() : std::string();
    bool owns = false;
    // A bank in a file of its own fills that file, so the range given by the caller is replaced.
    // Without a path the section's handle is borrowed.
    if (path && *path) {
        file = OpenExistingFile(path, kOpenRead);
        if (file == kNoFile) {
            SetBankError(StreamCannotOpenRead);
            return nullptr;
        }
        owns = true;
        filePath = path;
        start = 0;
        end = GetOpenFileSize(file);
    }
    // For failures before ReadDirectory takes the handle over. Used after that, it would close an
    // owned handle a second time, once here and once in the bank's destructor.
    auto fail = [&](uint32_t status) -> std::unique_ptr<CBank> {
        if (owns)
            CloseFile(file);
        SetBankError(status);
        return nullptr;
    };
    if (file == kNoFile)
        return fail(StreamCannotOpenRead);

    FileInputStream stream;
    uint32_t status = stream.AttachRegion(file, 0, end);
    if (status != StreamOk)
        return fail(status);
    stream.Seek(static_cast<int32_t>(start), 0);
    ContainerFieldReader fields(stream, end);
    BankHead head;
    // Whether a version field is present depends on where the bank lies: inside the section's file
    // the section's version is consulted, while a separate file or a missing section is treated as
    // the other case.
    const bool hasVersion = BankHasVersion(section != nullptr && !owns, section ? section->GetVersion() : 0);
    Transfer(fields, head, hasVersion);
    if (fields.Status() != StreamOk)
        return fail(fields.Status());

    std::unique_ptr<CBank> bank;
    switch (head.type) {
    case kBankPictures: {
        std::unique_ptr<CImageBank> images = MakeImageBank();
        // Takes the palette the section has at this moment, which is the thread's default if no
        // header was read yet.
        if (section)
            images->SetPalette(section->GetPalette(), section->GetPaletteFlag());
        bank = std::move(images);
        break;
    }
    case kBankAnimations:
        bank = std::make_unique<CAnimBank>();
        break;
    case kBankStrings:
        bank = std::make_unique<CStringBank>();
        break;
    default:
        // A type without a class of its own is kept as plain binary data under its type number, so
        // FindBank still finds it.
        bank = std::make_unique<CBinaryBank>();
        break;
    }
    // ReadDirectory goes on at the handle's position, where the stream leaves it.
    stream.Detach();
    status = bank->ReadDirectory(section, head.type, head.name, head.version, filePath, file, owns, start, end);
    if (status != StreamOk) {
        // The bank goes first and the status is set after it, so nothing done while destroying the
        // bank can replace the reason for the failure.
        bank.reset();
        SetBankError(status);
        return nullptr;
    }
    return bank;
}
