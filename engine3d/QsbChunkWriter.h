// Writes the tagged little-endian chunks of binary scene files, into a new file or into a
// caller's stream; each chunk's size is back-patched when it is closed. Writes ignore errors:
// the file is as complete as the stream could make it, and the status tells whether it opened.
#pragma once

#include <cstdint>

#include "core/FileHandle.h"

class FileOutputStream;
class OutputStream;
struct LTrackKey;
struct LPointMove;

// A tag's four characters in reading order, the first one in the low byte.
constexpr uint32_t ChunkTag(const char (&t)[5])
{
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

class QsbChunkWriter {
public:
    static constexpr uint32_t kCannotCreate = 0x40000005;

    // Creates or truncates the file, written through a 4096-byte buffer.
    explicit QsbChunkWriter(const char* path);
    // Writes into a stream the caller keeps.
    explicit QsbChunkWriter(OutputStream& stream);
    ~QsbChunkWriter();
    QsbChunkWriter(const QsbChunkWriter&) = delete;
    QsbChunkWriter& operator=(const QsbChunkWriter&) = delete;

    // 0 when open for writing; kCannotCreate, or the stream's attach result.
    uint32_t GetStatus() const { return m_status; }

    // Writes the 8-byte header and returns its position.
    uint32_t BeginChunk(uint32_t tag, uint32_t size);
    // Patches the size of the chunk begun at start and returns the end position.
    uint32_t EndChunk(uint32_t start);
    void WriteU8(uint8_t value);
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteFloat(float value);
    // u16 length, then the characters without the terminator.
    void WriteString(const char* text);
    void WriteVector(float x, float y, float z);
    // Position, two texture pairs and the normal.
    void WriteVertex(const float values[10]);
    void WriteTriangle(uint16_t a, uint16_t b, uint16_t c, uint16_t material);
    void WriteQuad(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t material);
    void WriteTrackHeader(uint32_t flags, uint16_t count);
    // Time, tension, continuity, bias, ease to, ease from, point-move count.
    void WriteKeyHeader(const LTrackKey& key);
    void WriteQuaternion(const float values[4]);
    // The first three rows of a matrix.
    void WriteMaterialValue(const float matrix[16]);
    // Every record's six words, no count in front.
    void WritePointMoves(const LPointMove* const* records, int32_t count);
    // A sequence record: its name, flags and six values cut to 16 bits.
    void WriteAnimDef(const char* name, uint8_t flags, const int32_t values[6]);

private:
    void Write(const void* bytes, uint32_t n);

    OutputStream* m_stream = nullptr;
    FileOutputStream* m_fileStream = nullptr;  // owned, with m_file, when writing a file
    FileHandle m_file = kNoFile;
    uint32_t m_status = 0;
};
