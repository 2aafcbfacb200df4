// Reading side of the ContainerFormat layouts: little-endian fields from an input stream,
// never past a given end position (the end of the chunk or file that holds the record). The
// first failure sticks and later fields read as zero.
#pragma once

#include "core/InputStream.h"

#include <cstdint>
#include <string>

class ContainerFieldReader {
public:
    ContainerFieldReader(InputStream& stream, uint32_t end) : m_stream(stream), m_end(end) { }

    void U16(uint16_t& v);
    void I16(int16_t& v);
    void U32(uint32_t& v);
    void Raw(void* buffer, uint32_t n);
    // u16 length and the bytes.
    void Text(std::string& s);
    // As Text, keeping at most ContainerFormat::kMaxBankNameLength bytes.
    void BankName(std::string& s);
    // u32 length and the bytes.
    void Text32(std::string& s);

    uint32_t Status() const { return m_status; }
    // Bytes left before the end position.
    uint32_t Left();

private:
    bool Take(uint32_t n);
    void ReadText(std::string& s, uint32_t length, uint32_t keep);

    InputStream& m_stream;
    uint32_t m_end;
    uint32_t m_status = StreamOk;
};

// Status of a packed block whose stored data is not what its sizes say.
inline constexpr uint32_t kPackedBlockCorrupt = StreamCodecError;

// A packed block (u32 size, u32 compressed size, data) read whole into a zero-filled buffer of
// size + 1 bytes, so that text is terminated. Sizes are checked against the end position
// before anything is allocated, and a compressed block must inflate to exactly its size.
uint32_t ReadPackedBlock(InputStream& stream, uint32_t end, std::string& out);

// The data of a block whose two size words were read: stored bytes or a zlib stream of
// compressedSize bytes inflating to exactly size bytes, into a buffer of size bytes.
uint32_t ReadBlockData(InputStream& stream, uint32_t end, uint32_t size, uint32_t compressedSize, uint8_t* out);
// Refuses sizes that cannot be right: stored data past the end, a size whose + 1 wraps, a
// size that no zlib stream of the compressed length can inflate to.
uint32_t CheckBlockSizes(uint32_t left, uint32_t size, uint32_t compressedSize);
