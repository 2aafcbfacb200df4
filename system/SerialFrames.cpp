// Header words and exact reads of the Serial transfers.
#include "system/SerialFrames.h"

// Moves 32-bit words over the port high byte first, whatever the machine's own order, so
// 0x01020304 travels as 01 02 03 04. ReadFrameHeader builds on the word reader, which needs all
// four bytes; a short transfer makes any of them answer false.
bool WriteFrameWord(ISerialPort& port, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return port.Write(bytes, 4) == 4;
}

bool ReadExact(ISerialPort& port, void* data, size_t size)
{
    return port.Read(data, size) == size;
}

bool ReadFrameWord(ISerialPort& port, uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadExact(port, bytes, 4))
        return false;
    value = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
            static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    return true;
}

bool ReadFrameHeader(ISerialPort& port, uint32_t type, SerialFrameHeader& header)
{
    uint32_t actual = 0;
    // A word of another type has already been consumed when this fails.
    if (!ReadFrameWord(port, actual) || actual != type)
        return false;
    // Only binary frames carry this extra word; for others byteOrder keeps the caller's value.
    if (type == kFrameBinary && !ReadFrameWord(port, header.byteOrder))
        return false;
    return ReadFrameWord(port, header.length);
}
