// The compiled program: its sources, the token stream (layout in TokenStream.h), the identifier
// table, the block table and the kept error. The interpreter is one (its second base), so that
// the program it runs is itself: the read pointer of the stream is its instruction pointer and
// the kept error is the error of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/IdentifierTable.h"
#include "core/TokenStream.h"

class CIError;

// Source flags.
constexpr uint32_t SOURCE_ControlEndsText = 0x1; // control characters end the text
constexpr uint32_t SOURCE_Copied = 0x2;          // the program keeps its own copy of the text
constexpr uint32_t SOURCE_Initial = 0x4;         // the initial source text
constexpr uint32_t SOURCE_MainCode = 0x8;        // wrapped in a section marker and end of main

// What the program is doing; it decides where an error is placed (RaiseError).
enum CompilePhase : int32_t {
    PHASE_Idle = 0,
    PHASE_Reading = 1,    // a source file is read: no position
    PHASE_Tokenizing = 2, // the token being read
    PHASE_Compiling = 3,  // the last tokenized record up to the current one with a position
    PHASE_Running = 4,    // the last compiled record up to the read pointer with a position
};

class CTokenInfos {
public:
    struct Source {
        const char* text = nullptr; // zero-terminated
        uint32_t flags = 0;
        std::string name;           // for error messages ("InitSource", an element's full name)
        uint32_t section = 0;       // container handle of the source's section
        std::unique_ptr<char[]> copy; // owns text when SOURCE_Copied
    };

    CTokenInfos();
    ~CTokenInfos();
    CTokenInfos(const CTokenInfos&) = delete;
    CTokenInfos& operator=(const CTokenInfos&) = delete;

    // Adds a source of length bytes; with SOURCE_Copied the text is copied into a terminated
    // buffer, otherwise it must stay alive, terminated by a zero byte, while the program uses
    // it. Returns the source index, or -15 when the copy cannot be made.
    int Compile(const char* text, size_t length, uint32_t flags, const char* name,
                uint32_t section);
    // Adds a zero-terminated source as it stands; returns its index.
    int AddSource(const char* text, uint32_t flags, const char* name, uint32_t section);
    // Reads a whole file as a copied source named by its path; error 17 when it cannot be
    // opened, 15 when memory runs out.
    bool CompileFile(const char* path);

    // Throws a CIError (by pointer) placed by the current phase. Code 0 carries no position.
    [[noreturn]] void RaiseError(int32_t code, int32_t extra = INT32_MIN);

    // Line and column (both from 0) of a byte offset in a source. CR LF, LF CR, a lone CR and a
    // lone LF are one line break each. A zero byte before the offset, or a source that does not
    // exist, gives line 0 and column 0.
    void CountLines(uint32_t sourceIndex, uint32_t offset, int32_t& line, int32_t& column) const;

    // Moves every source, table, the stream and the error of other into this program; other is
    // left empty.
    void TakeFrom(CTokenInfos& other);

    // Kept error: owned; replaces (and deletes) the previous one.
    void SetError(CIError* error);
    CIError* GetError() const { return m_error; }
    int32_t GetLastErrorCode() const;
    // The kept error's message with its line (CIError::Format); returns the length (0 and an
    // empty text without an error).
    int FormatLastError(char* buffer, size_t size) const;
    // "<source name before its ':'> - <element name behind the last '/' up to its first '.'>"
    // for the kept error; returns the length (0 without an error).
    int GetErrorSourceTitle(char* buffer, size_t size) const;

    uint8_t* GetStream() { return m_stream.data(); }
    const uint8_t* GetStream() const { return m_stream.data(); }
    uint32_t GetStreamLength() const { return static_cast<uint32_t>(m_stream.size()); }

    size_t GetBlockCount() const { return m_blocks.size(); }
    BlockInfo* GetBlock(uint32_t index)
    {
        return index < m_blocks.size() ? m_blocks[index].get() : nullptr;
    }
    const BlockInfo* GetBlock(uint32_t index) const
    {
        return index < m_blocks.size() ? m_blocks[index].get() : nullptr;
    }

    IdentifierTable& GetIdentifiers() { return m_identifiers; }
    const IdentifierTable& GetIdentifiers() const { return m_identifiers; }

    size_t GetSourceCount() const { return m_sources.size(); }
    const Source& GetSource(size_t index) const { return m_sources[index]; }

    int32_t m_phase = PHASE_Idle;
    // Record being read: the tokenized record in PHASE_Compiling, the record being executed
    // (the interpreter's instruction pointer, stored here before it raises) in PHASE_Running.
    const uint8_t* m_readPtr = nullptr;

protected:
    std::vector<Source> m_sources;
    std::vector<uint8_t> m_stream; // compiled records, ending with the TK_End record
    IdentifierTable m_identifiers;
    std::vector<std::unique_ptr<BlockInfo>> m_blocks; // entries keep their address
    CIError* m_error = nullptr;

    // Where PHASE_Tokenizing places errors.
    uint32_t m_tokenSource = 0;
    uint32_t m_tokenOffset = 0;
    // Start of the tokenized records that m_readPtr walks in PHASE_Compiling.
    const uint8_t* m_inputRecords = nullptr;
    const uint8_t* m_inputEnd = nullptr;
};
