// Reads the tagged little-endian chunks of binary scene files from a seekable stream: chunk
// headers and the typed records inside them. Every read keeps the stream's result as the
// status; a read past the end leaves its out values as they were.
#pragma once

#include <cstdint>

class InputStream;
struct LAnimationSequence;
struct LTrackKey;

class QsbChunkReader {
public:
    // Reads the caller's stream, which it never deletes.
    explicit QsbChunkReader(InputStream& stream) : m_stream(stream) {}

    uint32_t GetStatus() const { return m_status; }
    InputStream& Stream() const { return m_stream; }

    // The position of the header's first byte; tag 0 when the header could not be read, the
    // size written only by a successful read.
    uint32_t ReadChunkHeader(uint32_t* tag, uint32_t* size);
    // To the first byte after the chunk whose header stands at start.
    void SkipChunk(uint32_t start, uint32_t size);
    void ReadU8(uint8_t* value);
    void ReadU16(uint16_t* value);
    void ReadU32(uint32_t* value);
    void ReadFloat(float* value);
    void ReadVector(float* x, float* y, float* z);
    // Keeps at most capacity - 1 characters and a 0 (nothing for capacity 0); the stream always
    // ends after the whole string.
    void ReadString(char* buffer, int32_t capacity);
    // Position, first texture pair, the second pair (or a copy of the first), the normal.
    void ReadVertex(float values[10], int withSecondPair);
    void ReadTriangle(uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* material);
    void ReadQuad(uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* d, uint16_t* material);
    void ReadTrackHeader(uint32_t* flags, uint16_t* count);
    // Time, tension, continuity, bias, ease to, ease from, then the point-move count when asked.
    void ReadKeyHeader(LTrackKey& key, int withPointMoveCount);
    void ReadQuaternion(float values[4]);
    // The name cut to 15 characters, the flags and six values widened; the last two words 0.
    void ReadAnimDef(LAnimationSequence& record);
    // The matrix zeroed, then its first three rows.
    void ReadMaterialValue(float matrix[16]);
    // count records appended to the key; a record that finds no room is read and dropped.
    void ReadPointMoves(LTrackKey& key, uint32_t count);

private:
    bool Read(void* bytes, uint32_t n);

    InputStream& m_stream;
    uint32_t m_status = 0;
};
