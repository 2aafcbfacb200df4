// FLI and FLC reader.
#include "surface/filters/FliFlt.h"

#include "core/InputStream.h"
#include "surface/filters/FilterBytes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Plays FLI and FLC animations by decoding 8-bit frames into a buffer the caller keeps between
// calls. ReadHeader validates the fixed header, then walks the chunks to find the first frame and
// the first palette. ReadFrame continues from nextFramePos_, reads the sub-chunks of one frame and
// passes them to DecodeSubChunk, which draws through Put and PutPairs; Rewind sets that position
// back to the first frame. Since delta sub-chunks change only some pixels, frames have to be read
// in order into the same buffer.
constexpr uint32_t kHeaderSize = 128;
constexpr uint16_t kMagicFli = 0xAF11;
constexpr uint16_t kMagicFlc = 0xAF12;
constexpr uint16_t kFrameChunk = 0xF1FA;
// The two colour types are acted on only in ReadHeader. DecodeSubChunk lets them pass, so the
// palette found there serves the whole animation.
enum : uint16_t {
    kColour256 = 4,
    kDeltaFlc = 7,
    kColour64 = 11,
    kDeltaFli = 12,
    kBlack = 13,
    kByteRun = 15,
    kFliCopy = 16,
};

// pos is where the chunk's header begins, and size counts that 6-byte header too. A chunk at 128
// with size 100 ends at 228 and carries 94 bytes. End is 64 bits wide so that a huge size can't
// wrap.
struct Chunk {
    int64_t pos = 0;
    uint32_t size = 0;
    uint16_t type = 0;
    int64_t End() const { return pos + int64_t(size); }
};

// A chunk header; false when it cannot be read or is smaller than itself.
bool ReadChunk(InputStream* s, Chunk* c)
{
    c->pos = s->Tell();
    uint8_t b[6];
    if (s->ReadBlock(b, 6) != StreamOk) return false;
    c->size = FltLe32(b);
    c->type = FltLe16(b + 4);
    // Callers subtract 6 from size to get the payload length; this check keeps that from wrapping,
    // and keeps End from lying before the position just read.
    return c->size >= 6;
}

// The data of a sub-chunk, lent by the stream and given back when done.
class SubChunkData {
public:
    // An empty sub-chunk allocates nothing and is not an error; Missing is true only when bytes
    // were asked for and no block came back.
    SubChunkData(InputStream* s, uint32_t n) : stream_(s), size_(n)
    {
        if (n) data_ = static_cast<uint8_t*>(s->AllocAndRead(n));
    }
    ~SubChunkData()
    {
        if (data_) stream_->FreeBlock(data_);
    }
    // A copy would give the same block back to the stream twice.
    SubChunkData(const SubChunkData&) = delete;
    SubChunkData& operator=(const SubChunkData&) = delete;
    const uint8_t* Data() const { return data_; }
    bool Missing() const { return size_ && !data_; }

private:
    InputStream* stream_;
    uint32_t size_;
    uint8_t* data_ = nullptr;
};

} // namespace

CFliFlt::CFliFlt() : CImageFlt(3807, 3907, 3707) {}

CImageFlt* CFliFlt::CreateInstance() const { return new (std::nothrow) CFliFlt; }

uint32_t CFliFlt::GetTag() const { return ImageTag("FLI "); }

// The identifying word sits at bytes 4 and 5, behind the four bytes the caller passes along, so
// six bytes are read here.
bool CFliFlt::Probe(InputStream* stream, uint32_t)
{
    uint8_t b[6];
    if (stream->ReadBlock(b, 6) != StreamOk) return false;
    const uint16_t magic = FltLe16(b + 4);
    return magic == kMagicFli || magic == kMagicFlc;
}

// Succeeds once a frame has been met and either a colour sub-chunk was read or the file has just
// one frame. Frames without colours are passed over in the search; if the chunks run out first,
// the format counts as unknown.
int32_t CFliFlt::ReadHeader(InputStream* stream)
{
    firstFramePos_ = secondFramePos_ = nextFramePos_ = -1;
    const int64_t start = stream->Tell();
    uint8_t h[kHeaderSize];
    if (stream->ReadBlock(h, kHeaderSize) != StreamOk) return ImgUnknownFormat;
    currentFrame_ = -1;
    const uint16_t magic = FltLe16(h + 4);
    if (magic != kMagicFli && magic != kMagicFlc) return ImgUnknownFormat;
    width_ = FltLe16(h + 8);
    height_ = FltLe16(h + 10);
    depth_ = FltLe16(h + 12);
    if (depth_ != 8) return ImgUnknownFormat;
    ComputeRowBytes();
    pitch_ = rowBytes_;
    frameCount_ = FltLe16(h + 6);
    // An FLI speed of 5 becomes 5 * 100 / 7 = 71 ms. The product is formed in 64 bits so that a
    // large speed can't overflow it.
    const uint32_t speed = FltLe32(h + 16);
    // FLI speeds count 1/70 s, FLC speeds milliseconds.
    frameDelay_ = magic == kMagicFli ? uint32_t(uint64_t(speed) * 100 / 7) : speed;
    totalTime_ = frameDelay_ * uint32_t(frameCount_);
    // Offsets count from the start of the animation, and zero means none given. They are
    // provisional: the first frame chunk met below replaces them.
    if (FltLe32(h + 80)) firstFramePos_ = nextFramePos_ = start + FltLe32(h + 80);
    if (FltLe32(h + 84)) secondFramePos_ = start + FltLe32(h + 84);
    if (!SetPaletteCount(256)) return ImgOutOfMemory;

    bool framed = false;
    for (;;) {
        Chunk c;
        if (!ReadChunk(stream, &c)) return ImgUnknownFormat;
        if (c.type == kFrameChunk) {
            uint8_t fh[10];
            // These ten bytes complete the 16-byte frame header; the first word is the number of
            // sub-chunks.
            if (stream->ReadBlock(fh, 10) != StreamOk) return ImgUnknownFormat;
            // The first frame met is where playing starts, whichever frame holds the colours.
            if (!framed) {
                firstFramePos_ = nextFramePos_ = c.pos;
                secondFramePos_ = c.End();
                framed = true;
            }
            for (uint32_t n = FltLe16(fh); n > 0; --n) {
                Chunk sub;
                if (!ReadChunk(stream, &sub)) return ImgUnknownFormat;
                if (sub.type == kColour256 || sub.type == kColour64) {
                    // The claimed size is compared with what the stream has left before a block of
                    // that size is requested.
                    if (sub.size - 6 > StreamBytesLeft(stream)) return ImgUnknownFormat;
                    SubChunkData data(stream, sub.size - 6);
                    if (data.Missing()) return ImgUnknownFormat;
                    return ReadPaletteChunk(data.Data(), sub.size - 6,
                                            sub.type == kColour64 ? 2 : 0);
                }
                // Checked before the seek, as the 64-bit end is narrowed to 32 bits there.
                if (sub.End() > int64_t(stream->GetSize())) return ImgUnknownFormat;
                stream->Seek(int32_t(sub.End()), 0);
            }
            // A single-frame file may lack colours, as there is no later frame to look for them
            // in.
            if (frameCount_ == 1) return ImgOk;
        }
        if (c.End() > int64_t(stream->GetSize())) return ImgUnknownFormat;
        stream->Seek(int32_t(c.End()), 0);
    }
}

// Each packet skips some entries, then sets a run of them. Skip 10 and count 2 set entries 10 and
// 11, and the next packet goes on from 12. A shift of 2 widens 6-bit colours to 8 bits, so 63
// becomes 252.
int32_t CFliFlt::ReadPaletteChunk(const uint8_t* data, size_t size, int shift)
{
    BlockReader in(data, size);
    uint16_t packets;
    if (!in.Word(&packets)) return ImgUnknownFormat;
    uint32_t index = 0;
    for (; packets > 0; --packets) {
        uint8_t skip, count;
        if (!in.Byte(&skip) || !in.Byte(&count)) return ImgUnknownFormat;
        index += skip;
        // A count byte can't express 256, so zero stands for it. Entries past 255 are consumed but
        // not stored.
        const uint32_t n = count ? count : 256;
        const uint8_t* rgb = in.Take(3 * n);
        if (!rgb) return ImgUnknownFormat;
        for (uint32_t i = 0; i < n; ++i, ++index)
            if (index < 256)
                palette_->entries[index] = PaletteEntry{uint8_t(rgb[3 * i] << shift),
                                                        uint8_t(rgb[3 * i + 1] << shift),
                                                        uint8_t(rgb[3 * i + 2] << shift), 0};
    }
    return ImgOk;
}

// The stream itself needn't move, because ReadFrame seeks to nextFramePos_ on its own.
void CFliFlt::Rewind(InputStream*)
{
    currentFrame_ = -1;
    nextFramePos_ = firstFramePos_;
}

int32_t CFliFlt::ReadFrame(InputStream* stream, uint8_t* buffer, int32_t pitch, void*)
{
    if (nextFramePos_ < 0) return ImgNotReady;
    stream->Seek(int32_t(nextFramePos_), 0);
    // The frame behind the last one (the ring frame, which leads back to the first) is read as
    // any other; after it there is nothing more.
    if (currentFrame_ >= frameCount_) return ImgNoMoreFrames;
    Chunk c;
    // Chunks of other types between frames are passed over.
    for (;;) {
        if (!ReadChunk(stream, &c)) return ImgNoMoreFrames;
        if (c.type == kFrameChunk) break;
        if (c.End() > int64_t(stream->GetSize())) return ImgNoMoreFrames;
        stream->Seek(int32_t(c.End()), 0);
    }
    uint8_t fh[10];
    if (stream->ReadBlock(fh, 10) != StreamOk) return ImgNoMoreFrames;
    // One row of scratch space, made on first need and kept for later frames. Put and PutPairs
    // build fills in it and rely on it existing whenever conversion is on.
    if (NeedsConversion() && !work_) {
        work_.reset(new (std::nothrow) uint8_t[size_t(rowBytes_) + 16]);
        if (!work_) return ImgOutOfMemory;
    }
    for (uint32_t n = FltLe16(fh); n > 0; --n) {
        Chunk sub;
        if (!ReadChunk(stream, &sub)) return ImgNoMoreFrames;
        const uint32_t size = sub.size - 6;
        if (size > StreamBytesLeft(stream)) return ImgDataError;
        SubChunkData data(stream, size);
        if (data.Missing()) return ImgOutOfMemory;
        const int32_t r = DecodeSubChunk(sub.type, data.Data(), size, buffer, pitch);
        // Position and frame number are not advanced yet, so after an error the next call tries
        // the same frame again, while the buffer may already hold part of it.
        if (r != ImgOk) return r;
    }
    // Goes to the declared end of the frame, past bytes its sub-chunks didn't use. If that end
    // lies beyond the file, reading resumes behind the last sub-chunk.
    if (c.End() <= int64_t(stream->GetSize())) stream->Seek(int32_t(c.End()), 0);
    nextFramePos_ = stream->Tell();
    // With frameCount_ 3 this reaches 0, 1 and 2, then 3 for the ring frame; the following call
    // stops because 3 >= 3.
    ++currentFrame_;
    return ImgOk;
}

// Draws count pixels of row y from src, or count times value when src is null. Anything reaching
// outside the frame is refused rather than clipped, and callers turn that into ImgDataError; an
// empty run succeeds wherever it lies.
bool CFliFlt::Put(uint8_t* buffer, int32_t pitch, int64_t x, int64_t y, const uint8_t* src,
                  int32_t count, uint8_t value)
{
    if (count <= 0) return true;
    if (x < 0 || y < 0 || y >= height_ || x + count > width_) return false;
    const int32_t outBpp = GetOutputBytesPerPixel();
    uint8_t* dst = buffer + intptr_t(y) * pitch + intptr_t(x) * outBpp;
    if (!NeedsConversion()) {
        if (src)
            std::memcpy(dst, src, size_t(count));
        else
            std::memset(dst, value, size_t(count));
        return true;
    }
    // ConvertRow needs source pixels to read, so a fill is first laid out in work_. The bounds
    // check above has already limited count to the width.
    if (!src) {
        std::memset(work_.get(), value, size_t(count));
        src = work_.get();
    }
    ConvertRow(dst, src, count);
    return true;
}

// Repeats a two-pixel pattern: the pair 3, 9 with pairs = 2 draws 3 9 3 9. Bounds are counted in
// pixels, hence the doubling, and are handled as in Put.
bool CFliFlt::PutPairs(uint8_t* buffer, int32_t pitch, int64_t x, int64_t y, const uint8_t* pair,
                       int32_t pairs)
{
    if (pairs <= 0) return true;
    if (x < 0 || y < 0 || y >= height_ || x + 2 * int64_t(pairs) > width_) return false;
    const int32_t outBpp = GetOutputBytesPerPixel();
    uint8_t* dst = buffer + intptr_t(y) * pitch + intptr_t(x) * outBpp;
    uint8_t* row = NeedsConversion() ? work_.get() : dst;
    for (int32_t i = 0; i < pairs; ++i) {
        row[2 * i] = pair[0];
        row[2 * i + 1] = pair[1];
    }
    if (NeedsConversion()) ConvertRow(dst, row, 2 * pairs);
    return true;
}

// Draws one sub-chunk over what buffer already holds. Data that ends early or runs outside the
// frame gives ImgDataError, with the pixels drawn so far left in place; unknown types are ignored.
int32_t CFliFlt::DecodeSubChunk(uint32_t type, const uint8_t* data, size_t size, uint8_t* buffer,
                                int32_t pitch)
{
    BlockReader in(data, size);
    switch (type) {
    case kFliCopy:
        for (int32_t y = 0; y < height_; ++y) {
            const uint8_t* row = in.Take(size_t(rowBytes_));
            if (!row || !Put(buffer, pitch, 0, y, row, width_, 0)) return ImgDataError;
        }
        return ImgOk;
    case kByteRun:
        for (int32_t y = 0; y < height_; ++y) {
            // The packet count is read only to step over it; the row is complete when x reaches
            // the width.
            uint8_t packets;
            if (!in.Byte(&packets)) return ImgDataError;
            for (int64_t x = 0; x < width_;) {
                uint8_t b;
                if (!in.Byte(&b)) return ImgDataError;
                const int32_t count = int8_t(b);
                // Here a positive count is a fill and a negative one a literal run, the reverse of
                // both delta types. Bytes 5, 7 draw five pixels of 7, while 0xFD is -3 and
                // announces three literal bytes.
                if (count > 0) {
                    uint8_t v;
                    if (!in.Byte(&v) || !Put(buffer, pitch, x, y, nullptr, count, v))
                        return ImgDataError;
                    x += count;
                } else if (count < 0) {
                    const uint8_t* literal = in.Take(size_t(-count));
                    if (!literal || !Put(buffer, pitch, x, y, literal, -count, 0))
                        return ImgDataError;
                    x -= count;
                }
            }
        }
        return ImgOk;
    case kDeltaFli: {
        // The first changed row, then how many consecutive rows follow. Rows outside this band
        // keep the previous frame's pixels.
        uint16_t first, lines;
        if (!in.Word(&first) || !in.Word(&lines)) return ImgDataError;
        lines = uint16_t(std::min<int32_t>(lines, height_));
        for (int64_t y = first; y < int64_t(first) + lines; ++y) {
            uint8_t packets;
            if (!in.Byte(&packets)) return ImgDataError;
            int64_t x = 0;
            for (; packets > 0; --packets) {
                uint8_t skip, b;
                if (!in.Byte(&skip) || !in.Byte(&b)) return ImgDataError;
                // Skipped pixels are left as the previous frame had them. x starts over at 0 on
                // each row and isn't reset between packets.
                x += skip;
                const int32_t count = int8_t(b);
                if (count > 0) {
                    const uint8_t* literal = in.Take(size_t(count));
                    if (!literal || !Put(buffer, pitch, x, y, literal, count, 0))
                        return ImgDataError;
                    x += count;
                } else if (count < 0) {
                    uint8_t v;
                    if (!in.Byte(&v) || !Put(buffer, pitch, x, y, nullptr, -count, v))
                        return ImgDataError;
                    // count is negative here, so the subtraction moves x to the right.
                    x -= count;
                }
            }
        }
        return ImgOk;
    }
    case kDeltaFlc: {
        // Counts only rows that carry packets; rows jumped over by skip words are not included.
        uint16_t lines;
        if (!in.Word(&lines)) return ImgDataError;
        int64_t y = 0;
        for (; lines > 0; --lines, ++y) {
            uint16_t word;
            bool hasLast = false;
            uint8_t last = 0;
            for (;;) {
                if (!in.Word(&word)) return ImgDataError;
                // Both top bits set means a row skip stored as a negative number: 0xFFFD is -3, so
                // y moves down three rows.
                if ((word & 0xC000) == 0xC000) {
                    y += -int16_t(word);
                } else if (word & 0x8000) {
                    // With only the top bit set, the low byte is the colour of the row's last
                    // pixel: 0x8005 gives 5. It is held back until the packets are drawn.
                    hasLast = true;
                    last = uint8_t(word);
                } else {
                    // A clear top bit marks the packet count, which ends the words in front of the
                    // row.
                    break;
                }
            }
            int64_t x = 0;
            for (uint32_t packets = word; packets > 0; --packets) {
                uint8_t skip, b;
                if (!in.Byte(&skip) || !in.Byte(&b)) return ImgDataError;
                x += skip;
                const int32_t count = int8_t(b);
                if (count > 0) {
                    // Counts are in pairs of pixels, so a count of 3 takes 6 bytes and advances x
                    // by 6. The skip byte still counts single pixels.
                    const uint8_t* pairs = in.Take(2 * size_t(count));
                    if (!pairs || !Put(buffer, pitch, x, y, pairs, 2 * count, 0))
                        return ImgDataError;
                    x += 2 * count;
                } else if (count < 0) {
                    const uint8_t* pair = in.Take(2);
                    if (!pair || !PutPairs(buffer, pitch, x, y, pair, -count)) return ImgDataError;
                    x -= 2 * count;
                }
            }
            // Packets draw an even number of pixels, so the final column of an odd width is
            // supplied this way.
            if (hasLast && !Put(buffer, pitch, width_ - 1, y, nullptr, 1, last))
                return ImgDataError;
        }
        return ImgOk;
    }
    case kBlack:
        // Zeroes the output bytes directly, without ConvertRow, and only across the width, so any
        // padding in the caller's rows stays untouched.
        for (int32_t y = 0; y < height_; ++y)
            std::memset(buffer + intptr_t(y) * pitch, 0,
                        size_t(width_) * size_t(GetOutputBytesPerPixel()));
        return ImgOk;
    default: return ImgOk;
    }
}
