// zlib compression between binary streams. A truncated compressed run is StreamEndOfData,
// data that is not zlib's (or a library failure) StreamCodecError.
#pragma once

#include <cstdint>

#include <zlib.h>

#include "core/FileHandle.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"

// Inflates count compressed bytes of source (count 0xFFFFFFFF: the source's GetSize) into sink.
uint32_t InflateStream(OutputStream* sink, InputStream* source, uint32_t count);
// Compresses count bytes of source into one complete zlib stream; level is clamped to 0..9,
// -1 keeps the library's default.
uint32_t DeflateStream(OutputStream* sink, InputStream* source, uint32_t count, int level);
// Inflates count bytes read from the file's current position into buffer; output beyond
// capacity is StreamBufferFull. The handle stays open, its position where the read-ahead
// stopped.
uint32_t InflateFileToBuffer(void* buffer, uint32_t capacity, FileHandle file, uint32_t count);

// The working state of one inflation or deflation, kept on the caller's stack.
class ZlibStreamCoder {
public:
    static constexpr uint32_t kChunkSize = 8192;

    ZlibStreamCoder();
    ~ZlibStreamCoder();
    ZlibStreamCoder(const ZlibStreamCoder&) = delete;
    ZlibStreamCoder& operator=(const ZlibStreamCoder&) = delete;

    // chunk 0 or 0xFFFFFFFF: kChunkSize.
    uint32_t BeginInflate(OutputStream* sink, InputStream* source, uint32_t chunk);
    uint32_t BeginDeflate(OutputStream* sink, InputStream* source, uint32_t chunk, int level);
    uint32_t InflateRun(uint32_t count);
    uint32_t DeflateRun(uint32_t count);
    uint32_t FinishDeflate();
    void EndInflate();
    void EndDeflate();
    void FreeBuffers();

private:
    uint32_t AllocBuffers(uint32_t chunk, uint32_t outputSize);
    uint32_t Drain();

    bool m_active = false;
    bool m_deflating = false;
    bool m_ended = false;  // inflation reached the end of the zlib stream
    InputStream* m_source = nullptr;
    OutputStream* m_sink = nullptr;
    uint8_t* m_input = nullptr;
    uint8_t* m_output = nullptr;
    uint32_t m_chunkSize = kChunkSize;
    uint32_t m_outputSize = 0;
    z_stream m_zlib;
};
