// Resource banks: named, typed collections of named elements. Reading a bank reads only its
// directory; an element's data is read when it is loaded or a stream is opened on it, once.
#pragma once

#include "core/FileHandle.h"
#include "core/InputStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AppSection;
class CBank;
class CInterpretor;
class FileInputStream;

// Status words of bank and element operations besides the stream words.
inline constexpr uint32_t kBankHeaderError = 10000;
inline constexpr uint32_t kElementHeaderError = 10004;

// The process-wide bank error word: set by bank and element operations that fail, cleared by
// ReadDirectory and LoadElement when they start.
uint32_t GetBankError();
void SetBankError(uint32_t status);

class CElement {
public:
    virtual ~CElement() = default;
    // Reads the payload from the stream, positioned at it and bounded by the bank's end.
    // Base: reads the header again.
    virtual bool Load(InputStream& stream, uint32_t end, uint32_t argument);
    // Name and group; returns a status word.
    virtual uint32_t ReadHeader(InputStream& stream, uint32_t end);
    virtual void Unload() { }
    virtual bool IsLoaded() const { return true; }
    // A new stream over the element's data, owned by the caller, or null.
    virtual std::unique_ptr<InputStream> OpenStream(bool separateHandle);

    CBank* GetBank() const { return m_bank; }
    uint32_t GetIndex() const { return m_index; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetGroup() const { return m_group; }
    uint32_t GetLockCount() const { return m_lockCount; }
    // Section name, "://", bank name, "/", group and "/" when set, name. Without a buffer:
    // the length needed; a name that does not fit leaves the buffer empty.
    size_t GetFullName(char* buffer, size_t size) const;
    std::string FullName() const;

private:
    friend class CBank;
    CBank* m_bank = nullptr;
    uint32_t m_index = 0;
    uint32_t m_lockCount = 0;

protected:
    std::string m_name;
    std::string m_group;
};

// Element whose payload is a packed block: sources, sounds, music, 3D scenes, binary data.
class CBinaryElement : public CElement {
public:
    ~CBinaryElement() override;
    bool Load(InputStream& stream, uint32_t end, uint32_t argument) override;
    void Unload() override;
    bool IsLoaded() const override { return m_data != nullptr; }
    std::unique_ptr<InputStream> OpenStream(bool separateHandle) override;

    const uint8_t* GetData() const { return m_data; }
    uint32_t GetSize() const { return m_size; }

protected:
    // Reads size and compressed size at the stream and the data into a new block of size +
    // extra zero bytes.
    bool LoadPayload(InputStream& stream, uint32_t end, uint32_t extra);

    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
};

// A text; its loaded data always ends with a zero byte behind the stored bytes.
class CStringElement : public CBinaryElement {
public:
    bool Load(InputStream& stream, uint32_t end, uint32_t argument) override;
    std::unique_ptr<InputStream> OpenStream(bool separateHandle) override;
    const char* GetText() const { return reinterpret_cast<const char*>(m_data); }
};

// An ANM animation file; banks of version 2 add two reserved words to its header.
class CAnimElement : public CBinaryElement {
public:
    uint32_t ReadHeader(InputStream& stream, uint32_t end) override;
    uint16_t m_reserved[2] = {};
};

class CBank {
public:
    CBank() = default;
    virtual ~CBank();
    CBank(const CBank&) = delete;
    CBank& operator=(const CBank&) = delete;

    // True when the element is loaded afterwards; an element without stored data counts.
    virtual bool LoadElement(uint32_t index, uint32_t argument);
    // Unloads unless the element is locked.
    virtual void UnloadElement(uint32_t index);
    virtual std::unique_ptr<CElement> CreateElement();
    // Bank-specific fields behind the version; status word.
    virtual uint32_t ReadExtraHeader(InputStream& stream, uint32_t end);

    // Reads the directory: element count, offsets and every element's header. end bounds
    // the bank's data in its file.
    uint32_t ReadDirectory(AppSection* section, uint32_t type, const std::string& name, uint32_t version,
                           const std::string& path, FileHandle file, bool ownsHandle, uint32_t start,
                           uint32_t end);
    void UnloadAll();
    bool LockElement(uint32_t index);
    void UnlockElement(uint32_t index);
    size_t GetFullName(char* buffer, size_t size) const;
    CInterpretor* GetInterpreter() const;

    AppSection* GetSection() const { return m_section; }
    uint32_t GetType() const { return m_type; }
    const std::string& GetName() const { return m_name; }
    uint32_t GetVersion() const { return m_version; }
    const std::string& GetPath() const { return m_path; }
    FileHandle GetFile() const { return m_file; }
    uint32_t GetEnd() const { return m_end; }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_elements.size()); }
    // The element at an index, or null for an empty slot or an index out of range.
    CElement* GetElement(uint32_t index) const;
    // File position of an element's payload; 0 when it has none.
    uint32_t GetDataPosition(uint32_t index) const;
    // A stream over the bank's file from a position to the bank's end: through the shared
    // handle, or through a handle of its own opened again by path.
    std::unique_ptr<FileInputStream> OpenRegion(uint32_t position, bool separateHandle) const;

private:
    void DestroyElements();

    AppSection* m_section = nullptr;
    uint32_t m_type = 0;
    std::string m_name;
    bool m_ownsHandle = false;
    FileHandle m_file = kNoFile;
    std::string m_path;
    uint32_t m_version = 0;
    uint32_t m_end = 0;
    std::vector<uint32_t> m_positions;
    std::vector<std::unique_ptr<CElement>> m_elements;
};

class CBinaryBank : public CBank {
public:
    std::unique_ptr<CElement> CreateElement() override;
};

class CStringBank : public CBank {
public:
    std::unique_ptr<CElement> CreateElement() override;
};

class CAnimBank : public CBank {
public:
    std::unique_ptr<CElement> CreateElement() override;
};

// Reads a bank: from the section's file between start and end when no path is given, else
// from the start of the named bank file, which the bank then owns. Null on failure, with the
// status in the bank error word.
std::unique_ptr<CBank> LoadBank(AppSection* section, const char* path, uint32_t start, uint32_t end);
