// Byte-order conversion between the orders 1 big-endian, 2 little-endian (the host's) and
// 3 PDP (16-bit units most significant first, each unit low byte first).
#pragma once

#include <cstdint>

enum : int32_t {
    kBigEndian = 1,
    kLittleEndian = 2,
    kPdpEndian = 3,
};

inline int32_t GetHostByteOrder()
{
    return kLittleEndian;
}

// Unknown orders give 0.
uint32_t ConvertByteOrder32(uint32_t value, int32_t from, int32_t to);
// Swaps between 1 and 2 and between 1 and 3; any other pair keeps the value.
uint16_t ConvertByteOrder16(uint16_t value, int32_t from, int32_t to);
// The 16-bit value held in a 32-bit argument.
uint32_t ConvertByteOrder16Wide(uint32_t value, int32_t from, int32_t to);
float ConvertByteOrderFloat(float value, int32_t from, int32_t to);
// Unknown orders give 0.0.
double ConvertByteOrderDouble(double value, int32_t from, int32_t to);
