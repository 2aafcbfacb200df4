// Byte-order conversion.
#include "core/ByteOrder.h"

#include <cstring>

// Converts integers and floating-point values between three byte orders by shifting and masking
// whole values. Every conversion is its own inverse, so one symmetric pair test serves both
// directions. The float version reuses the 32-bit integer conversion on its bit pattern.
static bool IsPair(int32_t from, int32_t to, int32_t a, int32_t b)
{
    return (from == a && to == b) || (from == b && to == a);
}

uint32_t ConvertByteOrder32(uint32_t v, int32_t from, int32_t to)
{
    // Tested before the pairs, so equal orders return the value unchanged even when the order
    // itself is unknown.
    if (from == to)
        return v;
    if (IsPair(from, to, kBigEndian, kLittleEndian))
        return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    // Swaps the bytes inside each 16-bit half: 0x11223344 becomes 0x22114433.
    if (IsPair(from, to, kBigEndian, kPdpEndian))
        return ((v >> 8) & 0x00FF00FFu) | ((v << 8) & 0xFF00FF00u);
    if (IsPair(from, to, kLittleEndian, kPdpEndian))
        return (v >> 16) | (v << 16);
    return 0;
}

uint16_t ConvertByteOrder16(uint16_t v, int32_t from, int32_t to)
{
    if (IsPair(from, to, kBigEndian, kLittleEndian) || IsPair(from, to, kBigEndian, kPdpEndian))
        return uint16_t((v >> 8) | (v << 8));
    // Little-endian and PDP agree within a single 16-bit unit, so that pair needs no swap.
    return v;
}

uint32_t ConvertByteOrder16Wide(uint32_t v, int32_t from, int32_t to)
{
    // A swap clears the upper 16 bits (0xAABB1234 gives 0x3412), while the fall-through return
    // keeps them.
    if (IsPair(from, to, kBigEndian, kLittleEndian) || IsPair(from, to, kBigEndian, kPdpEndian))
        return ((v >> 8) & 0xFFu) | ((v & 0xFFu) << 8);
    return v;
}

float ConvertByteOrderFloat(float value, int32_t from, int32_t to)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    bits = ConvertByteOrder32(bits, from, to);
    std::memcpy(&value, &bits, 4);
    return value;
}

double ConvertByteOrderDouble(double value, int32_t from, int32_t to)
{
    if (from == to)
        return value;
    uint64_t v;
    std::memcpy(&v, &value, 8);
    if (IsPair(from, to, kBigEndian, kLittleEndian)) {
        // Swaps bytes, then 16-bit units, then 32-bit halves, which together reverse all eight
        // bytes.
        v = ((v >> 8) & 0x00FF00FF00FF00FFull) | ((v << 8) & 0xFF00FF00FF00FF00ull);
        v = ((v >> 16) & 0x0000FFFF0000FFFFull) | ((v << 16) & 0xFFFF0000FFFF0000ull);
        v = (v >> 32) | (v << 32);
    } else if (IsPair(from, to, kLittleEndian, kPdpEndian)) {
        // Reverses the four 16-bit units but keeps each unit's bytes: 0x1122334455667788 becomes
        // 0x7788556633441122.
        v = ((v >> 16) & 0x0000FFFF0000FFFFull) | ((v << 16) & 0xFFFF0000FFFF0000ull);
        v = (v >> 32) | (v << 32);
    } else if (IsPair(from, to, kBigEndian, kPdpEndian)) {
        v = ((v >> 8) & 0x00FF00FF00FF00FFull) | ((v << 8) & 0xFF00FF00FF00FF00ull);
    } else {
        return 0.0;
    }
    std::memcpy(&value, &v, 8);
    return value;
}
