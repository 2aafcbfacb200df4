// The typed, array and text-line reads shared by every input stream kind.
#include "core/InputStream.h"

#include <cstdlib>
#include <cstring>

// The count is the difference of two positions, so it is also set when the read fails and then
// tells how many bytes came.
uint32_t InputStream::Read(void* buffer, uint32_t n, uint32_t* count)
{
    uint32_t before = Tell();
    uint32_t status = ReadBlock(buffer, n);
    *count = Tell() - before;
    return status;
}

// The value is built from single bytes, so the host's byte order plays no part: bytes 34 12 give
// 0x1234. A short read fills only the local buffer and leaves out as it was.
uint32_t InputStream::ReadU16LE(uint16_t* out)
{
    uint8_t b[2];
    uint32_t status = ReadBlock(b, 2);
    if (status == StreamOk)
        *out = uint16_t(b[0] | (b[1] << 8));
    return status;
}

uint32_t InputStream::ReadU32LE(uint32_t* out)
{
    uint8_t b[4];
    uint32_t status = ReadBlock(b, 4);
    // The bytes are widened before the shift, as a top byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    if (status == StreamOk)
        *out = b[0] | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return status;
}

// The first byte is the high one: 12 34 gives 0x1234.
uint32_t InputStream::ReadU16BE(uint16_t* out)
{
    uint8_t b[2];
    uint32_t status = ReadBlock(b, 2);
    if (status == StreamOk)
        *out = uint16_t((b[0] << 8) | b[1]);
    return status;
}

uint32_t InputStream::ReadU32BE(uint32_t* out)
{
    uint8_t b[4];
    uint32_t status = ReadBlock(b, 4);
    if (status == StreamOk)
        *out = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    return status;
}

uint32_t InputStream::ReadFloatLE(float* out)
{
    uint32_t bits;
    uint32_t status = ReadU32LE(&bits);
    // The bits are copied, as reading them through a float pointer would break the aliasing rules.
    if (status == StreamOk)
        std::memcpy(out, &bits, 4);
    return status;
}

uint32_t InputStream::ReadFloatBE(float* out)
{
    uint32_t bits;
    uint32_t status = ReadU32BE(&bits);
    if (status == StreamOk)
        std::memcpy(out, &bits, 4);
    return status;
}

// Reads n values of the given width; a count whose byte size does not fit in 32 bits cannot
// be in any stream and ends the data at once.
static uint32_t ReadValues(InputStream& stream, void* buffer, uint32_t n, uint32_t width)
{
    // Without this test 0x40000000 values of 4 bytes would wrap to a read of 0 bytes and seem to
    // succeed.
    if (n > 0xFFFFFFFFu / width)
        return StreamEndOfData;
    uint32_t count;
    return stream.Read(buffer, n * width, &count);
}

// Works on bytes in place, so the buffer needs no alignment.
static void Swap16(void* buffer, uint32_t n)
{
    uint8_t* p = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < n; ++i, p += 2) {
        uint8_t t = p[0];
        p[0] = p[1];
        p[1] = t;
    }
}

static void Swap32(void* buffer, uint32_t n)
{
    uint8_t* p = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < n; ++i, p += 4) {
        uint8_t t0 = p[0], t1 = p[1];
        p[0] = p[3];
        p[1] = p[2];
        p[2] = t1;
        p[3] = t0;
    }
}

// No conversion follows, so the values are right as they stand on a little-endian host.
uint32_t InputStream::ReadU16ArrayLE(uint16_t* buffer, uint32_t n)
{
    return ReadValues(*this, buffer, n, 2);
}

uint32_t InputStream::ReadU32ArrayLE(uint32_t* buffer, uint32_t n)
{
    return ReadValues(*this, buffer, n, 4);
}

uint32_t InputStream::ReadFloatArrayLE(float* buffer, uint32_t n)
{
    return ReadValues(*this, buffer, n, 4);
}

uint32_t InputStream::ReadU16ArrayBE(uint16_t* buffer, uint32_t n)
{
    uint32_t status = ReadValues(*this, buffer, n, 2);
    // After a short read the buffer may hold file-order bytes, so its contents count only with
    // StreamOk.
    if (status == StreamOk)
        Swap16(buffer, n);
    return status;
}

uint32_t InputStream::ReadU32ArrayBE(uint32_t* buffer, uint32_t n)
{
    uint32_t status = ReadValues(*this, buffer, n, 4);
    if (status == StreamOk)
        Swap32(buffer, n);
    return status;
}

uint32_t InputStream::ReadFloatArrayBE(float* buffer, uint32_t n)
{
    uint32_t status = ReadValues(*this, buffer, n, 4);
    // Floats are swapped as raw bytes, never loaded as float values before their bytes are in
    // order.
    if (status == StreamOk)
        Swap32(buffer, n);
    return status;
}

// Null stands alike for n = 0, no memory and too little data, so a caller cannot tell these apart
// by the result.
void* InputStream::AllocAndRead(uint32_t n)
{
    if (n == 0)
        return nullptr;
    void* block = std::malloc(n);
    if (!block)
        return nullptr;
    if (ReadBlock(block, n) != StreamOk) {
        std::free(block);
        return nullptr;
    }
    return block;
}

// Pairs with the malloc in AllocAndRead; a null block is allowed.
void InputStream::FreeBlock(void* block)
{
    std::free(block);
}

// A line longer than max - 1 bytes is cut, and the next call goes on with its rest. With max = 1
// the result is an empty text and nothing is read.
char* InputStream::ReadTextLine(char* buffer, int max)
{
    if (max <= 0)
        return nullptr;
    int stored = 0;
    while (stored < max - 1) {
        uint8_t c;
        if (ReadByte(&c) != StreamOk) {
            // Only a call that got no byte at all answers null; a last line without a line break
            // is still returned.
            if (stored == 0)
                return nullptr;
            break;
        }
        if (c == '\r' || c == '\n') {
            uint8_t second;
            if (ReadByte(&second) != StreamOk)
                break;  // a final line break is not kept
            // Two different break bytes are one break. Two equal ones are not: for LF LF the
            // second is put back and makes an empty line on the next call.
            if ((second == '\r' || second == '\n') && second != c)
                c = '\n';
            else
                Seek(-1, 1);
        }
        buffer[stored++] = char(c);
        if (c == '\n')
            break;
    }
    buffer[stored] = '\0';
    return buffer;
}
