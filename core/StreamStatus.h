// Status words of the file functions, the binary streams and the stream codecs.
#pragma once

#include <cstdint>

enum StreamStatus : uint32_t {
    StreamOk = 0,
    StreamOutOfMemory = 0x40000000,
    StreamReadError = 0x40000001,
    StreamEndOfData = 0x40000002,
    StreamWriteError = 0x40000003,
    StreamDiskFull = 0x40000004,
    StreamCannotOpenRead = 0x40000005,
    StreamCannotOpenWrite = 0x40000006,
    StreamBufferFull = 0x40000007,
    StreamCodecError = 0x40000009,
};
