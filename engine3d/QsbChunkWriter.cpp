// Chunk writer of binary scene files.
#include "engine3d/QsbChunkWriter.h"

#include <cstring>

#include "core/FileOutputStream.h"
#include "engine3d/LTrackKey.h"

// Writes the chunks, numbers, strings and records of a scene file, low byte first, to a file
// opened here or to a stream lent by the caller. All output ends in Write, which drops the bytes
// when there is no stream. BeginChunk returns the chunk's start, which EndChunk needs to go back
// and fill in the size once the content is written.
QsbChunkWriter::QsbChunkWriter(const char* path)
{
    m_file = CreateFileForWrite(path);
    if (m_file == kNoFile) {
        m_status = kCannotCreate;
        return;
    }
    m_fileStream = new FileOutputStream;
    m_status = m_fileStream->AttachHandle(m_file, 4096);
    m_stream = m_fileStream;
}

QsbChunkWriter::QsbChunkWriter(OutputStream& stream) : m_stream(&stream) {}

QsbChunkWriter::~QsbChunkWriter()
{
    // Flushed and deleted before the handle it writes to is closed. A lent stream is left to its
    // owner.
    if (m_fileStream) {
        m_fileStream->Flush();
        delete m_fileStream;
    }
    if (m_file != kNoFile)
        CloseFile(m_file);
}

void QsbChunkWriter::Write(const void* bytes, uint32_t n)
{
    if (m_stream)
        m_stream->Write(bytes, n);
}

uint32_t QsbChunkWriter::BeginChunk(uint32_t tag, uint32_t size)
{
    const uint32_t start = m_stream ? m_stream->Tell() : 0;
    WriteU32(tag);
    WriteU32(size);
    return start;
}

uint32_t QsbChunkWriter::EndChunk(uint32_t start)
{
    if (!m_stream)
        return 0;
    const uint32_t end = m_stream->Tell();
    m_stream->Seek(int32_t(start + 4), 0);
    // The size leaves out the 8 bytes of tag and size: a chunk from 100 to 130 gets 22, written at
    // 104. The position then returns to the end, so writing goes on behind the chunk.
    WriteU32(end - start - 8);
    m_stream->Seek(int32_t(end), 0);
    return end;
}

void QsbChunkWriter::WriteU8(uint8_t value) { Write(&value, 1); }

void QsbChunkWriter::WriteU16(uint16_t value)
{
    const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    Write(b, 2);
}

void QsbChunkWriter::WriteU32(uint32_t value)
{
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    Write(b, 4);
}

void QsbChunkWriter::WriteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteU32(bits);
}

void QsbChunkWriter::WriteString(const char* text)
{
    const size_t n = std::strlen(text);
    // Longer text is cut to 65535 bytes to fit the 16-bit length; no closing zero is written.
    const uint16_t length = uint16_t(n > 0xFFFF ? 0xFFFF : n);
    WriteU16(length);
    Write(text, length);
}

void QsbChunkWriter::WriteVector(float x, float y, float z)
{
    WriteFloat(x);
    WriteFloat(y);
    WriteFloat(z);
}

void QsbChunkWriter::WriteVertex(const float values[10])
{
    for (int i = 0; i < 10; ++i)
        WriteFloat(values[i]);
}

void QsbChunkWriter::WriteTriangle(uint16_t a, uint16_t b, uint16_t c, uint16_t material)
{
    // The corner count leads the record, 3 here and 4 for a quad.
    WriteU8(3);
    WriteU16(a);
    WriteU16(b);
    WriteU16(c);
    WriteU16(material);
}

void QsbChunkWriter::WriteQuad(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t material)
{
    WriteU8(4);
    WriteU16(a);
    WriteU16(b);
    WriteU16(c);
    WriteU16(d);
    WriteU16(material);
}

void QsbChunkWriter::WriteTrackHeader(uint32_t flags, uint16_t count)
{
    WriteU32(flags);
    WriteU16(count);
}

void QsbChunkWriter::WriteKeyHeader(const LTrackKey& key)
{
    WriteFloat(key.time);
    WriteFloat(key.tension);
    // Continuity goes before bias, the reverse of their order in LTrackKey.
    WriteFloat(key.continuity);
    WriteFloat(key.bias);
    WriteFloat(key.easeTo);
    WriteFloat(key.easeFrom);
    WriteU32(uint32_t(key.pointMoveCount));
}

void QsbChunkWriter::WriteQuaternion(const float values[4])
{
    for (int i = 0; i < 4; ++i)
        WriteFloat(values[i]);
}

void QsbChunkWriter::WriteMaterialValue(const float matrix[16])
{
    // The last four of the sixteen floats are not written.
    for (int i = 0; i < 12; ++i)
        WriteFloat(matrix[i]);
}

void QsbChunkWriter::WritePointMoves(const LPointMove* const* records, int32_t count)
{
    static const LPointMove kNone = {};
    for (int32_t i = 0; i < count; ++i) {
        // A null record is written as zeros, so the number of records always matches count.
        const LPointMove& r = records[i] ? *records[i] : kNone;
        WriteU32(uint32_t(r.vertex));
        WriteFloat(r.x);
        WriteFloat(r.y);
        WriteFloat(r.z);
        WriteFloat(r.u);
        WriteFloat(r.v);
    }
}

void QsbChunkWriter::WriteAnimDef(const char* name, uint8_t flags, const int32_t values[6])
{
    WriteString(name);
    WriteU8(flags);
    for (int i = 0; i < 6; ++i)
        WriteU16(uint16_t(values[i]));
}
