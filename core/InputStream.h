// The abstract binary input stream through which all structured data is read. Every operation
// that can fail returns a StreamStatus word; a typed read stores its value only when every
// byte came. The file and memory kinds are FileInputStream and MemoryInputStream.
#pragma once

#include <cstdint>

#include "core/FileHandle.h"
#include "core/StreamStatus.h"

class InputStream {
public:
    virtual ~InputStream() = default;

    // Reads n bytes as ReadBlock does; count receives how far the position advanced.
    virtual uint32_t Read(void* buffer, uint32_t n, uint32_t* count);
    // Exactly n bytes: StreamOk, or StreamEndOfData with the bytes that were there delivered.
    virtual uint32_t ReadBlock(void* buffer, uint32_t n) = 0;
    virtual uint32_t ReadByte(uint8_t* out) = 0;

    // Values are unsigned; callers reinterpret them.
    uint32_t ReadU16LE(uint16_t* out);
    uint32_t ReadU32LE(uint32_t* out);
    uint32_t ReadU16BE(uint16_t* out);
    uint32_t ReadU32BE(uint32_t* out);
    uint32_t ReadFloatLE(float* out);
    uint32_t ReadFloatBE(float* out);
    // The LE arrays keep the file's byte order; the BE arrays swap every value. Values are
    // converted only when the whole read succeeded.
    uint32_t ReadU16ArrayLE(uint16_t* buffer, uint32_t n);
    uint32_t ReadU32ArrayLE(uint32_t* buffer, uint32_t n);
    uint32_t ReadFloatArrayLE(float* buffer, uint32_t n);
    uint32_t ReadU16ArrayBE(uint16_t* buffer, uint32_t n);
    uint32_t ReadU32ArrayBE(uint32_t* buffer, uint32_t n);
    uint32_t ReadFloatArrayBE(float* buffer, uint32_t n);

    // Position from the start of the stream's data.
    virtual uint32_t Tell() = 0;
    virtual uint32_t GetSize() = 0;
    // Origin 0 from the start, 1 from the current position, 2 from the end; the new position.
    virtual uint32_t Seek(int32_t offset, int origin) = 0;
    virtual uint32_t Attach(FileHandle file) = 0;
    // The bound file handle (whose closing passes to the caller), or kNoFile.
    virtual FileHandle Detach() = 0;

    // A block holding the next n bytes, or null; released with FreeBlock of the same stream.
    virtual void* AllocAndRead(uint32_t n);
    virtual void FreeBlock(void* block);

    // One text line of at most max - 1 bytes into buffer; CR LF and LF CR read as one LF, a
    // lone LF ends the line, a lone CR stays in it. Null at the end of the data.
    char* ReadTextLine(char* buffer, int max);
};
