// The transfers of the Serial class over a port: big-endian header words, exact reads, and
// payloads of a length that the peer announces, read in pieces so that a false length costs
// neither a buffer of that size nor a wait of that many bytes.
#pragma once

#include "system/SerialPort.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Frame types of the framed mode.
enum SerialFrameType : uint32_t {
    kFrameInteger = 1,
    kFrameDouble = 2,
    kFrameText = 3,
    kFrameBinary = 4,
};

// The most asked of the port in one read; each read is timed by its own length.
constexpr size_t kSerialPieceSize = 4096;

// One 4-byte write of a big-endian word; true when all 4 bytes went.
bool WriteFrameWord(ISerialPort& port, uint32_t value);
// Reads exactly size bytes in one read; false when fewer came.
bool ReadExact(ISerialPort& port, void* data, size_t size);
bool ReadFrameWord(ISerialPort& port, uint32_t& value);

struct SerialFrameHeader {
    uint32_t byteOrder = 0;  // read only for Binary frames
    uint32_t length = 0;
};

// Reads the header of a frame that must be of the given type: the type word (reading stops
// after it when it differs), the byte order of a Binary frame, then the length.
bool ReadFrameHeader(ISerialPort& port, uint32_t type, SerialFrameHeader& header);

// Reads length bytes in pieces of at most kSerialPieceSize. grow(n) answers a buffer of at
// least n bytes that keeps the bytes received so far, or null when it cannot grow; it is
// asked for room ahead of the bytes, doubling up to length. False on a short read or when the
// buffer cannot grow.
template <class Grow>
bool ReadInPieces(ISerialPort& port, uint32_t length, Grow&& grow)
{
    size_t received = 0;
    size_t capacity = 0;
    uint8_t* data = nullptr;
    while (received < length) {
        size_t piece = std::min(kSerialPieceSize, length - received);
        if (received + piece > capacity) {
            capacity = std::min<size_t>(length, std::max(received + piece, 2 * capacity));
            data = grow(capacity);
            if (!data)
                return false;
        }
        if (!ReadExact(port, data + received, piece))
            return false;
        received += piece;
    }
    return true;
}
