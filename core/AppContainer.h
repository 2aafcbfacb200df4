// The application container: found in the player's own executable (or a named file), its
// chunks walked once into sections with their settings, init source, game-input settings and
// banks, and every bank element indexed by its full name.
#pragma once

#include "core/Bank.h"
#include "core/ContainerFormat.h"
#include "core/ContainerPalette.h"
#include "core/FileHandle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AppContainerReader;
class CInterpretor;

// Status of Open when the player's own file carries no container.
inline constexpr uint32_t kNoContainer = 10002;
// Status of a walk that handled no version, header or section chunk.
inline constexpr uint32_t kEmptyContainer = 0xFFFFFFFF;

class AppSection {
public:
    enum Kind : uint32_t { kApplication = 0, kSettingsDialog = 1 };

    AppSection(AppContainerReader* reader, Kind kind);
    ~AppSection();
    AppSection(const AppSection&) = delete;
    AppSection& operator=(const AppSection&) = delete;

    // Reads the sub-chunks, from the data file when one is named, else from the reader's file
    // between start and end. Status word.
    uint32_t Read(const std::string& dataFile, uint32_t version, uint32_t start, uint32_t end);

    CBank* FindBank(uint32_t type) const;
    CInterpretor* GetInterpreter() const;
    AppContainerReader* GetReader() const { return m_reader; }

    Kind GetKind() const { return m_kind; }
    const std::string& GetName() const { return m_settings.name; }
    const std::string& GetPath() const { return m_path; }
    FileHandle GetFile() const { return m_file; }
    uint32_t GetVersion() const { return m_version; }
    const PaletteRef& GetPalette() const { return m_palette; }
    bool GetPaletteFlag() const { return (m_settings.flags & ContainerFormat::kSectionFlagPalette) != 0; }
    // The header fields (defaults when the section has no header). The init source and the
    // game-input settings of every version are the members below, not the header's.
    const ContainerFormat::SectionHeader& GetSettings() const { return m_settings; }
    bool HasHeader() const { return m_hasHeader; }
    const std::string& GetInitSource() const { return m_initSource; }
    const ContainerFormat::GameInputSettings& GetGameInput() const { return m_gameInput; }
    const std::vector<std::unique_ptr<CBank>>& GetBanks() const { return m_banks; }

private:
    uint32_t ReadHeader(InputStream& stream, uint32_t end);

    AppContainerReader* m_reader;
    Kind m_kind;
    std::string m_path;
    FileHandle m_file = kNoFile;
    bool m_ownsFile = false;
    uint32_t m_version = 0;
    bool m_hasHeader = false;
    ContainerFormat::SectionHeader m_settings;
    PaletteRef m_palette;
    std::string m_initSource;
    ContainerFormat::GameInputSettings m_gameInput;
    std::vector<std::unique_ptr<CBank>> m_banks;
};

class AppContainerReader {
public:
    explicit AppContainerReader(CInterpretor* interpreter);
    ~AppContainerReader();
    AppContainerReader(const AppContainerReader&) = delete;
    AppContainerReader& operator=(const AppContainerReader&) = delete;

    // With no path: the player's own file at its container locator; with a path: that file
    // from its start, or through its trailer when the player's locator word says so.
    // settingsDialog: the host runs a screen saver's settings dialog, so 0x1800 sections are
    // read. Status 0 on success.
    uint32_t Open(const char* appName, const char* path, bool settingsDialog);
    // The container in a file, located as by the player's locator word: 0 none, 0xFFFFFFFF
    // through the trailer, else the offset of its first chunk.
    uint32_t OpenFile(const char* path, uint32_t locatorWord, bool settingsDialog);

    // Returns the previous current section; none selects the first section read.
    AppSection* SetCurrentSection(AppSection* section);
    AppSection* GetCurrentSection() const { return m_current; }
    CBank* FindBank(uint32_t type) const;
    CElement* FindElementByName(const char* name, uint32_t type, bool refuseSources) const;
    CElement* FindElementByIndex(uint32_t index, uint32_t type, bool refuseSources) const;
    // The element's own stream, else the name opened as a file; null when neither works.
    std::unique_ptr<InputStream> OpenStream(const char* fullName, bool refuseSources, bool separateHandle);
    // The name itself when it contains ':', else appended to the container file's folder.
    size_t ResolvePath(char* buffer, size_t size, const char* name) const;

    void RegisterElement(CElement* element);
    void UnregisterElement(CElement* element);

    CInterpretor* GetInterpreter() const { return m_interpreter; }
    const std::vector<std::string>& GetClassNames() const { return m_classNames; }
    const std::string& GetPath() const { return m_path; }
    FileHandle GetFile() const { return m_file; }
    uint32_t GetFileSize() const { return m_fileSize; }
    uint32_t GetVersion() const { return m_version; }
    const PaletteRef& GetPalette() const { return m_palette; }
    bool GetPaletteFlag() const { return m_paletteFlag; }
    const std::vector<std::unique_ptr<AppSection>>& GetSections() const { return m_sections; }
    // Sections by handle, 1 for the first read; null for any other number.
    AppSection* GetSectionByHandle(uint32_t handle) const;

private:
    static constexpr uint32_t kIndexBuckets = 512;
    struct IndexEntry {
        CElement* element;
        std::string fullName;
    };

    uint32_t OpenAt(const char* path, uint32_t start, bool viaTrailer, bool settingsDialog);
    uint32_t Walk(uint32_t start, bool settingsDialog);
    void ReadHeaderChunk(InputStream& stream, uint32_t end);
    CElement* Lookup(const char* fullName, bool refuseSources) const;
    void Close();

    CInterpretor* m_interpreter;
    std::string m_appName;
    std::string m_path;
    FileHandle m_file = kNoFile;
    bool m_ownsFile = false;
    uint32_t m_fileSize = 0;
    uint32_t m_version = 0;
    uint32_t m_sectionVersion = 0;
    bool m_headerSeen = false;
    std::vector<std::string> m_classNames;
    PaletteRef m_palette;
    bool m_paletteFlag = false;
    std::vector<std::unique_ptr<AppSection>> m_sections;
    AppSection* m_current = nullptr;
    std::vector<IndexEntry> m_index[kIndexBuckets];
};

// Hash of a full name: the sum of its bytes as signed bytes with bit 5 cleared.
uint32_t HashElementName(const char* fullName);
