// zlib stream codecs.
#include "core/StreamCodecs.h"

#include <algorithm>
#include <cstring>

#include "core/FileInputStream.h"
#include "core/Memory.h"
#include "core/MemoryOutputStream.h"

ZlibStreamCoder::ZlibStreamCoder()
{
    std::memset(&m_zlib, 0, sizeof m_zlib);
}

// m_deflating picks the zlib end call that matches the init call. A coder that was already ended
// has m_active cleared, so only the buffer release runs again.
ZlibStreamCoder::~ZlibStreamCoder()
{
    if (m_deflating)
        EndDeflate();
    else
        EndInflate();
}

void ZlibStreamCoder::FreeBuffers()
{
    FreeMem(&m_input);
    FreeMem(&m_output);
}

// Gets both buffers or neither: if one allocation fails, both are released and the caller only has
// to pass the status on. The null allocator fields, which zlib reads during init, select its own
// default allocator.
uint32_t ZlibStreamCoder::AllocBuffers(uint32_t chunk, uint32_t outputSize)
{
    m_chunkSize = chunk;
    m_outputSize = outputSize;
    if (!AllocMem(m_chunkSize, &m_input) || !AllocMem(m_outputSize, &m_output)) {
        FreeBuffers();
        return StreamOutOfMemory;
    }
    std::memset(&m_zlib, 0, sizeof m_zlib);
    m_zlib.zalloc = Z_NULL;
    m_zlib.zfree = Z_NULL;
    m_zlib.opaque = Z_NULL;
    return StreamOk;
}

// 0 and 0xFFFFFFFF both ask for the default chunk size; other values are taken as given.
static uint32_t ChunkOf(uint32_t chunk)
{
    return chunk == 0 || chunk == 0xFFFFFFFFu ? ZlibStreamCoder::kChunkSize : chunk;
}

// Only for a result other than Z_OK: it has no success case.
static uint32_t InitStatus(int result)
{
    return result == Z_MEM_ERROR ? StreamOutOfMemory : StreamCodecError;
}

uint32_t ZlibStreamCoder::BeginInflate(OutputStream* sink, InputStream* source, uint32_t chunk)
{
    chunk = ChunkOf(chunk);
    uint32_t status = AllocBuffers(chunk, chunk);
    if (status != StreamOk)
        return status;
    int result = inflateInit(&m_zlib);
    if (result != Z_OK) {
        FreeBuffers();
        return InitStatus(result);
    }
    m_active = true;
    m_deflating = false;
    // Cleared here because InflateRun keeps it from one call to the next; left set, a second
    // stream would be read but not decoded.
    m_ended = false;
    m_source = source;
    m_sink = sink;
    return StreamOk;
}

uint32_t ZlibStreamCoder::BeginDeflate(OutputStream* sink, InputStream* source, uint32_t chunk,
                                       int level)
{
    // The cap keeps the output size below within 32 bits: 0x7FFFFFFF + 0x1FFFFFFF + 12 is
    // 0xA000000A.
    chunk = std::min(ChunkOf(chunk), 0x7FFFFFFFu);
    // Output room exceeds the input chunk, 1262 bytes for a chunk of 1000, so data that hardly
    // shrinks seldom needs a second pass in DeflateRun.
    uint32_t status = AllocBuffers(chunk, chunk + chunk / 4 + 12);
    if (status != StreamOk)
        return status;
    // Z_DEFAULT_COMPRESSION is -1, which the clamp would turn into 0, meaning no compression.
    // Other levels are forced into range, so 12 becomes 9.
    if (level != Z_DEFAULT_COMPRESSION)
        level = std::clamp(level, 0, 9);
    int result = deflateInit(&m_zlib, level);
    if (result != Z_OK) {
        FreeBuffers();
        return InitStatus(result);
    }
    m_active = true;
    m_deflating = true;
    m_source = source;
    m_sink = sink;
    return StreamOk;
}

// Writes what the library produced into the output buffer to the sink.
uint32_t ZlibStreamCoder::Drain()
{
    // Valid because the callers reset avail_out to m_outputSize before each zlib call.
    uint32_t produced = m_outputSize - m_zlib.avail_out;
    return produced ? m_sink->Write(m_output, produced) : StreamOk;
}

// Takes count compressed bytes, chunk by chunk. A stream may be spread over several calls, but
// those before its end return StreamEndOfData although their output has reached the sink.
uint32_t ZlibStreamCoder::InflateRun(uint32_t count)
{
    if (count == 0)
        return StreamOk;
    while (count) {
        uint32_t n = std::min(m_chunkSize, count);
        uint32_t status = m_source->ReadBlock(m_input, n);
        if (status != StreamOk)
            return status;
        count -= n;
        m_zlib.next_in = m_input;
        m_zlib.avail_in = n;
        // Bytes behind the end of the zlib stream are read and ignored.
        while (!m_ended) {
            m_zlib.next_out = m_output;
            m_zlib.avail_out = m_outputSize;
            int result = inflate(&m_zlib, Z_NO_FLUSH);
            if (result == Z_STREAM_END)
                m_ended = true;
            else if (result != Z_OK && result != Z_BUF_ERROR)
                return StreamCodecError;
            status = Drain();
            if (status != StreamOk)
                return status;
            // A full output buffer may mean more is pending, so inflate is called again. If the
            // output had fitted exactly, that call makes no progress and gives Z_BUF_ERROR, which
            // ends the loop without being a failure.
            if (result == Z_BUF_ERROR || m_zlib.avail_out != 0)
                break;
        }
    }
    // Compressed data that ends before its stream does is truncated, not complete.
    return m_ended ? StreamOk : StreamEndOfData;
}

// Can be called repeatedly to extend one stream. zlib may hold back output between calls, so the
// stream is complete only after FinishDeflate.
uint32_t ZlibStreamCoder::DeflateRun(uint32_t count)
{
    while (count) {
        uint32_t n = std::min(m_chunkSize, count);
        uint32_t status = m_source->ReadBlock(m_input, n);
        if (status != StreamOk)
            return status;
        count -= n;
        m_zlib.next_in = m_input;
        m_zlib.avail_in = n;
        do {
            m_zlib.next_out = m_output;
            m_zlib.avail_out = m_outputSize;
            // Z_BUF_ERROR passes here: it follows a chunk whose output exactly filled the buffer,
            // and leaves avail_out untouched, which ends the loop.
            if (deflate(&m_zlib, Z_NO_FLUSH) == Z_STREAM_ERROR)
                return StreamCodecError;
            status = Drain();
            if (status != StreamOk)
                return status;
        } while (m_zlib.avail_out == 0);
    }
    return StreamOk;
}

// Repeats Z_FINISH with an emptied buffer until zlib reports the end. Draining comes before that
// test, or the last bytes would be lost. With no input at all it still writes a valid empty
// stream.
uint32_t ZlibStreamCoder::FinishDeflate()
{
    for (;;) {
        m_zlib.next_out = m_output;
        m_zlib.avail_out = m_outputSize;
        int result = deflate(&m_zlib, Z_FINISH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return StreamCodecError;
        uint32_t status = Drain();
        if (status != StreamOk)
            return status;
        if (result == Z_STREAM_END)
            return StreamOk;
    }
}

void ZlibStreamCoder::EndInflate()
{
    if (m_active) {
        inflateEnd(&m_zlib);
        m_active = false;
    }
    FreeBuffers();
}

void ZlibStreamCoder::EndDeflate()
{
    if (m_active) {
        deflateEnd(&m_zlib);
        m_active = false;
    }
    FreeBuffers();
}

// 0xFFFFFFFF stands for the size the source reports.
static uint32_t ResolveCount(InputStream* source, uint32_t count)
{
    return count == 0xFFFFFFFFu ? source->GetSize() : count;
}

uint32_t InflateStream(OutputStream* sink, InputStream* source, uint32_t count)
{
    ZlibStreamCoder coder;
    uint32_t status = coder.BeginInflate(sink, source, ZlibStreamCoder::kChunkSize);
    if (status != StreamOk)
        return status;
    status = coder.InflateRun(ResolveCount(source, count));
    coder.EndInflate();
    return status;
}

uint32_t DeflateStream(OutputStream* sink, InputStream* source, uint32_t count, int level)
{
    ZlibStreamCoder coder;
    uint32_t status = coder.BeginDeflate(sink, source, ZlibStreamCoder::kChunkSize, level);
    if (status != StreamOk)
        return status;
    // The stream is finished only if the run succeeded; after a failure the sink keeps the partial
    // output already written.
    status = coder.DeflateRun(ResolveCount(source, count));
    if (status == StreamOk)
        status = coder.FinishDeflate();
    coder.EndDeflate();
    return status;
}

// count measures compressed bytes in the file, capacity the room for decompressed ones. Only a
// status comes back, not the number of bytes produced.
uint32_t InflateFileToBuffer(void* buffer, uint32_t capacity, FileHandle file, uint32_t count)
{
    FileInputStream source;
    uint32_t status = source.Attach(file);
    if (status != StreamOk)
        return status;
    MemoryOutputStream sink;
    sink.SetBuffer(buffer, capacity);
    return InflateStream(&sink, &source, count);
}
