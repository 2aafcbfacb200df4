/*
 * Decodes the little-endian fields and records of a chunked file from a stream. Larger records are
 * built from the scalar readers, which set m_status and store a value only when the read succeeds.
 * Each read overwrites m_status, so it tells the outcome of the latest one. A caller keeps the
 * start that ReadChunkHeader returns and hands it to SkipChunk with the size to reach the next
 * chunk.
 */
#include "scenefiles/QsbChunkReader.h"

#include <cstring>

#include "core/InputStream.h"
#include "engine3d/LAnimationList.h"
#include "engine3d/LTrack.h"

bool QsbChunkReader::Read(void* bytes, uint32_t n)
{
    m_status = m_stream.ReadBlock(bytes, n);
    return m_status == StreamOk;
}

// Returns the position of the tag itself. On failure the tag is 0 and the size is left untouched,
// so the caller should not rely on it.
uint32_t QsbChunkReader::ReadChunkHeader(uint32_t* tag, uint32_t* size)
{
    const uint32_t start = m_stream.Tell();
    *tag = 0;
    uint32_t t = 0, s = 0;
    m_status = m_stream.ReadU32LE(&t);
    if (m_status == StreamOk)
        m_status = m_stream.ReadU32LE(&s);
    if (m_status == StreamOk) {
        *tag = t;
        *size = s;
    }
    return start;
}

void QsbChunkReader::SkipChunk(uint32_t start, uint32_t size)
{
    // The stored size leaves out the 8 bytes of tag and size: a chunk at 100 with size 20 ends at
    // 128. The 64-bit sum cannot wrap around.
    const uint64_t end = uint64_t(start) + size + 8;
    // A size beyond what a stream position can hold puts the stream at its end.
    m_stream.Seek(end > 0x7FFFFFFF ? int32_t(0x7FFFFFFF) : int32_t(end), 0);
}

void QsbChunkReader::ReadU8(uint8_t* value)
{
    uint8_t v;
    if ((m_status = m_stream.ReadByte(&v)) == StreamOk)
        *value = v;
}

void QsbChunkReader::ReadU16(uint16_t* value)
{
    uint16_t v;
    if ((m_status = m_stream.ReadU16LE(&v)) == StreamOk)
        *value = v;
}

void QsbChunkReader::ReadU32(uint32_t* value)
{
    uint32_t v;
    if ((m_status = m_stream.ReadU32LE(&v)) == StreamOk)
        *value = v;
}

void QsbChunkReader::ReadFloat(float* value)
{
    float v;
    if ((m_status = m_stream.ReadFloatLE(&v)) == StreamOk)
        *value = v;
}

void QsbChunkReader::ReadVector(float* x, float* y, float* z)
{
    ReadFloat(x);
    ReadFloat(y);
    ReadFloat(z);
}

void QsbChunkReader::ReadString(char* buffer, int32_t capacity)
{
    uint16_t n = 0;
    ReadU16(&n);
    if (m_status != StreamOk)
        return;
    uint32_t k = 0;
    if (capacity >= 1) {
        // Text too long for the buffer is cut, and the rest is skipped to keep the stream aligned:
        // 40 bytes into a capacity of 32 keep 31 plus the zero and skip 9. A capacity below 1
        // stores nothing and skips it all.
        k = n < uint32_t(capacity - 1) ? n : uint32_t(capacity - 1);
        const uint32_t got = Read(buffer, k) ? k : 0;
        buffer[got] = 0;
        if (m_status != StreamOk)
            return;
    }
    if (k < n)
        m_stream.Seek(int32_t(n - k), 1);
}

void QsbChunkReader::ReadVertex(float values[10], int withSecondPair)
{
    for (int i = 0; i < 5; ++i)
        ReadFloat(&values[i]);
    if (withSecondPair) {
        ReadFloat(&values[5]);
        ReadFloat(&values[6]);
    } else {
        // Without a second texture pair in the file, the first one is repeated.
        values[5] = values[3];
        values[6] = values[4];
    }
    for (int i = 7; i < 10; ++i)
        ReadFloat(&values[i]);
}

void QsbChunkReader::ReadTriangle(uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* material)
{
    ReadU16(a);
    ReadU16(b);
    ReadU16(c);
    ReadU16(material);
}

void QsbChunkReader::ReadQuad(uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* d, uint16_t* material)
{
    ReadU16(a);
    ReadU16(b);
    ReadU16(c);
    ReadU16(d);
    ReadU16(material);
}

void QsbChunkReader::ReadTrackHeader(uint32_t* flags, uint16_t* count)
{
    ReadU32(flags);
    ReadU16(count);
}

void QsbChunkReader::ReadKeyHeader(LTrackKey& key, int withPointMoveCount)
{
    // The order the writer writes.
    ReadFloat(&key.time);
    ReadFloat(&key.tension);
    ReadFloat(&key.continuity);
    ReadFloat(&key.bias);
    ReadFloat(&key.easeTo);
    ReadFloat(&key.easeFrom);
    if (withPointMoveCount) {
        uint32_t n = 0;
        ReadU32(&n);
        key.pointMoveCount = int32_t(n);
    }
}

void QsbChunkReader::ReadQuaternion(float values[4])
{
    for (int i = 0; i < 4; ++i)
        ReadFloat(&values[i]);
}

void QsbChunkReader::ReadAnimDef(LAnimationSequence& record)
{
    ReadString(record.name, LAnimationSequence::kNameSize);
    ReadU8(&record.flags);
    int32_t* const values[6] = {&record.first, &record.last, &record.current,
                                &record.valueA, &record.valueB, &record.valueC};
    for (int32_t* v : values) {
        // The file holds 16-bit unsigned values, so none comes out negative, and one that cannot
        // be read becomes 0.
        uint16_t w = 0;
        ReadU16(&w);
        *v = w;
    }
    record.valueD = 0;
    record.valueE = 0;
}

void QsbChunkReader::ReadMaterialValue(float matrix[16])
{
    // Only twelve floats are stored; the last four elements stay 0.
    std::memset(matrix, 0, 16 * sizeof(float));
    for (int i = 0; i < 12; ++i)
        ReadFloat(&matrix[i]);
}

void QsbChunkReader::ReadPointMoves(LTrackKey& key, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        LPointMove r = {};
        uint32_t vertex = 0;
        ReadU32(&vertex);
        r.vertex = int32_t(vertex);
        ReadFloat(&r.x);
        ReadFloat(&r.y);
        ReadFloat(&r.z);
        ReadFloat(&r.u);
        ReadFloat(&r.v);
        if (m_status != StreamOk)
            return;  // the end of the data: no more records to take
        // When no slot can be had the record is dropped, but reading goes on so that the stream
        // still ends up behind the last record.
        if (LPointMove* slot = AddKeyPointMove(&key))
            *slot = r;
    }
}
