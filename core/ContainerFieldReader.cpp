// Bounded field reads and packed blocks of the container and bank formats.
#include "core/ContainerFieldReader.h"

#include "core/ContainerFormat.h"
#include "core/Memory.h"

#include <zlib.h>

#include <algorithm>

// The position is asked of the stream each time, so reads made outside this reader count too. A
// position past the end gives 0 instead of wrapping.
uint32_t ContainerFieldReader::Left()
{
    uint32_t at = m_stream.Tell();
    return at < m_end ? m_end - at : 0;
}

// Checks only and consumes nothing. A request that does not fit sets the status, which makes later
// calls refuse as well.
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
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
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
    // The top byte is widened to unsigned first, because shifting it as an int could reach the
    // sign bit.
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

// Take tests the full stored length before the string grows, so a false length cannot cause a
// large allocation. With length 300 and keep 263, 263 bytes are read and 37 skipped, which leaves
// the stream at the next field.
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
    // Callers may need size + 1 bytes for a terminator, which would wrap to 0 here.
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

namespace {

// Inflates straight into the caller's block, so that loading an element copies its data no
// more than reading it does. The stream must end exactly at the block's size.
uint32_t InflateInto(InputStream& stream, uint32_t compressedSize, uint8_t* out, uint32_t size)
{
    z_stream z = {};
    int result = inflateInit(&z);
    if (result != Z_OK)
        return result == Z_MEM_ERROR ? StreamOutOfMemory : StreamCodecError;
    // Large input runs: zlib copies the last 32 KB of output into its window at the end of
    // every call, so fewer calls copy less.
    constexpr uint32_t kRun = 256 * 1024;
    // A small block gets an input buffer of just its own size.
    const uint32_t inputSize = std::min(compressedSize, kRun);
    uint8_t* input = nullptr;
    if (!AllocMem(inputSize, &input)) {
        inflateEnd(&z);
        return StreamOutOfMemory;
    }
    uint32_t left = compressedSize;
    uint32_t status = StreamOk;
    z.next_out = out;
    z.avail_out = size;
    while (status == StreamOk) {
        // Input is refilled only once zlib has used up the last run: 600 KB arrives as 256, 256
        // and 88 KB. The continue returns to the loop test, so a failed read is never handed to
        // inflate.
        if (z.avail_in == 0) {
            if (left == 0) {
                status = StreamEndOfData;  // the stream is cut short
                break;
            }
            const uint32_t n = std::min(left, inputSize);
            status = stream.ReadBlock(input, n);
            left -= n;
            z.next_in = input;
            z.avail_in = n;
            continue;
        }
        result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            break;
        // A full output block alone is no error, since zlib may still have to consume the end of
        // the stream. Only a call that can make no progress with the output full shows that there
        // is more data. Z_BUF_ERROR with output room left just goes round for more input.
        if (result == Z_BUF_ERROR && z.avail_out == 0)
            status = kPackedBlockCorrupt;  // more data than its stated size
        else if (result == Z_MEM_ERROR)
            status = StreamOutOfMemory;
        else if (result != Z_OK && result != Z_BUF_ERROR)
            status = StreamCodecError;
    }
    // A stream that ends early, say after 80 bytes of a stated 100, is refused too.
    if (status == StreamOk && z.total_out != size)
        status = StreamEndOfData;
    inflateEnd(&z);
    FreeMem(&input);
    return status;
}

} // namespace

// Expects the stream just behind the two size words. A compressed size of 0 marks stored data,
// which is read directly, so InflateInto gets at least one input byte.
uint32_t ReadBlockData(InputStream& stream, uint32_t end, uint32_t size, uint32_t compressedSize, uint8_t* out)
{
    uint32_t at = stream.Tell();
    uint32_t status = CheckBlockSizes(at < end ? end - at : 0, size, compressedSize);
    if (status != StreamOk)
        return status;
    if (compressedSize == 0)
        return stream.ReadBlock(out, size);
    return InflateInto(stream, compressedSize, out, size);
}

// The field reader and ReadBlockData share one stream, so the data read starts right after the
// eight bytes of size words.
uint32_t ReadPackedBlock(InputStream& stream, uint32_t end, std::string& out)
{
    ContainerFieldReader fields(stream, end);
    uint32_t size = 0, compressedSize = 0;
    fields.U32(size);
    fields.U32(compressedSize);
    if (fields.Status() != StreamOk)
        return fields.Status();
    // ReadBlockData repeats this check, but it has to pass here first because the buffer is
    // allocated from size.
    uint32_t status = CheckBlockSizes(fields.Left(), size, compressedSize);
    if (status != StreamOk)
        return status;
    out.assign(size, '\0');
    status = ReadBlockData(stream, end, size, compressedSize, reinterpret_cast<uint8_t*>(out.data()));
    // Drops partly filled output, so that a caller never sees half a block.
    if (status != StreamOk)
        out.clear();
    return status;
}
