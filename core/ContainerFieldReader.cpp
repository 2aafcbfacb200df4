// Bounded field reads and packed blocks of the container and bank formats.
#include "core/ContainerFieldReader.h"

#include "core/ContainerFormat.h"
#include "core/MemoryOutputStream.h"
#include "core/StreamCodecs.h"

#include <algorithm>

uint32_t ContainerFieldReader::Left()
{
    uint32_t at = m_stream.Tell();
    return at < m_end ? m_end - at : 0;
}

bool ContainerFieldReader::Take(uint32_t n)
{
    if (m_status != StreamOk)
        return false;
    if (n > Left()) {
        m_status = StreamEndOfData;
        return false;
    }
    return true;
}

void ContainerFieldReader::U16(uint16_t& v)
{
    uint8_t b[2] = {};
    Raw(b, 2);
    v = static_cast<uint16_t>(b[0] | b[1] << 8);
}

void ContainerFieldReader::I16(int16_t& v)
{
    uint16_t u = 0;
    U16(u);
    v = static_cast<int16_t>(u);
}

void ContainerFieldReader::U32(uint32_t& v)
{
    uint8_t b[4] = {};
    Raw(b, 4);
    v = b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
}

void ContainerFieldReader::Raw(void* buffer, uint32_t n)
{
    if (!Take(n)) {
        std::fill_n(static_cast<uint8_t*>(buffer), n, 0);
        return;
    }
    m_status = m_stream.ReadBlock(buffer, n);
}

void ContainerFieldReader::ReadText(std::string& s, uint32_t length, uint32_t keep)
{
    s.clear();
    if (!Take(length))
        return;
    s.resize(std::min(length, keep));
    m_status = m_stream.ReadBlock(s.data(), static_cast<uint32_t>(s.size()));
    if (m_status == StreamOk && length > s.size())
        m_stream.Seek(static_cast<int32_t>(length - s.size()), 1);
}

void ContainerFieldReader::Text(std::string& s)
{
    uint16_t length = 0;
    U16(length);
    ReadText(s, length, length);
}

void ContainerFieldReader::BankName(std::string& s)
{
    uint16_t length = 0;
    U16(length);
    ReadText(s, length, ContainerFormat::kMaxBankNameLength);
}

void ContainerFieldReader::Text32(std::string& s)
{
    uint32_t length = 0;
    U32(length);
    ReadText(s, length, length);
}

uint32_t CheckBlockSizes(uint32_t left, uint32_t size, uint32_t compressedSize)
{
    if (size == 0xFFFFFFFFu)
        return kPackedBlockCorrupt;
    if (compressedSize == 0)
        return size <= left ? StreamOk : StreamEndOfData;
    if (compressedSize > left)
        return StreamEndOfData;
    // zlib's best ratio is 1032:1; a larger stated size cannot be produced.
    if (size / 1032 > compressedSize)
        return kPackedBlockCorrupt;
    return StreamOk;
}

uint32_t ReadBlockData(InputStream& stream, uint32_t end, uint32_t size, uint32_t compressedSize, uint8_t* out)
{
    uint32_t at = stream.Tell();
    uint32_t status = CheckBlockSizes(at < end ? end - at : 0, size, compressedSize);
    if (status != StreamOk)
        return status;
    if (compressedSize == 0)
        return stream.ReadBlock(out, size);
    MemoryOutputStream sink;
    sink.SetBuffer(out, size);
    status = InflateStream(&sink, &stream, compressedSize);
    if (status == StreamBufferFull)
        return kPackedBlockCorrupt;
    if (status == StreamOk && sink.GetSize() != size)
        return StreamEndOfData;
    return status;
}

uint32_t ReadPackedBlock(InputStream& stream, uint32_t end, std::string& out)
{
    ContainerFieldReader fields(stream, end);
    uint32_t size = 0, compressedSize = 0;
    fields.U32(size);
    fields.U32(compressedSize);
    if (fields.Status() != StreamOk)
        return fields.Status();
    uint32_t status = CheckBlockSizes(fields.Left(), size, compressedSize);
    if (status != StreamOk)
        return status;
    out.assign(size, '\0');
    status = ReadBlockData(stream, end, size, compressedSize, reinterpret_cast<uint8_t*>(out.data()));
    if (status != StreamOk)
        out.clear();
    return status;
}
