// Reader and writer of the system's own animation files.
#include "surface/filters/AnmFlt.h"

#include "core/InputStream.h"
#include "core/MemoryInputStream.h"
#include "core/MemoryOutputStream.h"
#include "core/OutputStream.h"
#include "core/StreamCodecs.h"
#include "surface/filters/FilterBytes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Animations are stored as a 40-byte header followed by chunks, each with a type, a size and its
// data. ReadHeader gathers palette, extra data and parameters up to the first whole frame, and
// ReadFrame then goes forward from chunk to chunk. A delta frame changes just some pixels, so the
// caller must pass the buffer that still holds the previous picture. Writing runs from
// BeginWriteAnimation through WriteFrame to EndWrite, and needs a seekable stream because sizes,
// delays and totals are filled in afterwards.
constexpr uint32_t kHeaderSize = 40;
constexpr uint32_t kFrameHeaderSize = 28;
constexpr uint32_t kChunkExtra = 0x4570;
constexpr uint32_t kChunkPalette = 0x4571;
constexpr uint32_t kChunkFull = 0x4572;
constexpr uint32_t kChunkDelta = 0x4573;
constexpr uint32_t kChunkParams = 0x4574;
// Flag of a frame that has a delay but no pixel data; the reader leaves the buffer unchanged for
// it.
constexpr uint32_t kFrameEmpty = 1;
// Deflate cannot shrink data by more than this factor, which bounds what a compressed frame
// may claim to unpack to.
constexpr uint64_t kMaxInflateRatio = 1032;

// The size leaves out the 8 bytes of type and size: a chunk at 40 with size 16 ends at 64. The end
// is computed in 64 bits, so a huge size from a damaged file does not wrap to an earlier position.
struct ChunkHeader {
    uint32_t type = 0, size = 0;
    int64_t pos = 0;  // of the chunk header
    int64_t End() const { return pos + 8 + int64_t(size); }
};

bool ReadChunkHeader(InputStream* s, ChunkHeader* c)
{
    c->pos = s->Tell();
    uint8_t b[8];
    if (s->ReadBlock(b, 8) != StreamOk) return false;
    c->type = FltLe32(b);
    c->size = FltLe32(b + 4);
    return true;
}

// Moves to the end of a chunk; false when that lies past the end of the stream.
bool SkipChunk(InputStream* s, const ChunkHeader& c)
{
    if (c.End() > int64_t(s->GetSize())) return false;
    // The seek is absolute, so a caller may have read none, some or all of the chunk's data
    // before.
    s->Seek(int32_t(c.End()), 0);
    return true;
}

bool ValidDepth(int32_t depth)
{
    return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

bool WriteAll(OutputStream* s, const void* data, uint32_t n)
{
    return s->Write(data, n) == StreamOk;
}

// The frame data of a chunk: borrowed from the stream, or an owned inflated block.
class FrameData {
public:
    explicit FrameData(InputStream* s) : stream_(s) {}
    ~FrameData()
    {
        if (borrowed_) stream_->FreeBlock(borrowed_);
    }
    FrameData(const FrameData&) = delete;
    FrameData& operator=(const FrameData&) = delete;

    // An unpacked size of 0 means the data is stored as it is, matching what WriteFrameChunk
    // writes at level 0. Any other value is the size of the inflated block. Empty data is accepted
    // only if it claims to unpack to nothing.
    int32_t Load(uint32_t length, uint32_t unpacked)
    {
        if (length > StreamBytesLeft(stream_)) return ImgDataError;
        if (length == 0) return unpacked == 0 ? ImgOk : ImgDataError;
        if (unpacked == 0) {
            // This block belongs to the stream and goes back to it in the destructor, so the
            // stream must outlive this object.
            borrowed_ = static_cast<uint8_t*>(stream_->AllocAndRead(length));
            if (!borrowed_) return ImgOutOfMemory;
            data_ = borrowed_;
            size_ = length;
            return ImgOk;
        }
        // Checked before allocating: 100 compressed bytes may claim at most 103200.
        if (unpacked > uint64_t(length) * kMaxInflateRatio) return ImgDataError;
        owned_.reset(new (std::nothrow) uint8_t[unpacked]);
        if (!owned_) return ImgOutOfMemory;
        MemoryOutputStream sink;
        sink.SetBuffer(owned_.get(), unpacked);
        if (InflateStream(&sink, stream_, length) != StreamOk) return ImgDataError;
        data_ = owned_.get();
        // Takes the size the sink reports, not the one the file claims, so that the later length
        // checks work on real data.
        size_ = sink.GetSize();
        return ImgOk;
    }
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    InputStream* stream_;
    uint8_t* borrowed_ = nullptr;
    std::unique_ptr<uint8_t[]> owned_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

} // namespace

CAnmFlt::CAnmFlt() : CImageFlt(3808, 3908, 3708) {}

CImageFlt* CAnmFlt::CreateInstance() const { return new (std::nothrow) CAnmFlt; }

uint32_t CAnmFlt::GetTag() const { return ImageTag("ANM "); }

// Quality 0 to 9 gives level 0, which stores frames uncompressed; 55 gives 5, and 90 or more gives
// 9. A negative quality is passed to the deflater as -1.
void CAnmFlt::SetQuality(int32_t quality) { level_ = quality < 0 ? -1 : std::min(quality / 10, 9); }

bool CAnmFlt::Probe(InputStream*, uint32_t first4) { return first4 == ImageTag("ANMP"); }

// Returns ImgOk even when the chunks end before a whole frame is found. firstFramePos_ then stays
// -1 and ReadFrame answers ImgNotReady.
int32_t CAnmFlt::ReadHeader(InputStream* stream)
{
    extra_.reset();
    extraSize_ = 0;
    firstFramePos_ = nextFramePos_ = -1;
    uint8_t h[kHeaderSize];
    if (stream->ReadBlock(h, kHeaderSize) != StreamOk) return ImgUnknownFormat;
    // The size test below counts 4 bytes a pixel at any depth, so 24000 by 24000 (2304000000
    // bytes) is refused even with 8 bits.
    const uint32_t width = FltLe32(h + 12), height = FltLe32(h + 16), depth = FltLe32(h + 20);
    // Sizes whose image would not fit a signed 32-bit byte count are no image this reads.
    if ((depth >= 8 && !ValidDepth(int32_t(depth))) || depth > 32 ||
        uint64_t(width) * 4 * uint64_t(height) > 0x7FFFFFFF || width > 0x7FFFFFFF / 4)
        return ImgUnknownFormat;
    width_ = int32_t(width);
    height_ = int32_t(height);
    depth_ = int32_t(depth);
    // These values stand when the file has no parameter chunk; the writer leaves it out when the
    // first parameter is 1.
    param1_ = 1;
    param2_ = 0;
    ComputeRowBytes();
    pitch_ = rowBytes_;
    frameRect_ = ImageRect{0, 0, width_, height_};
    frameCount_ = int32_t(FltLe32(h + 28));
    frameDelay_ = curDelay_ = FltLe32(h + 32);
    totalTime_ = FltLe32(h + 36);
    currentFrame_ = -1;
    if (depth_ == 8 && !SetPaletteCount(256)) return ImgOutOfMemory;

    for (;;) {
        ChunkHeader c;
        if (!ReadChunkHeader(stream, &c)) return ImgOk;
        switch (c.type) {
        case kChunkExtra:
            if (c.size == 0) break;
            if (c.size > StreamBytesLeft(stream)) return ImgUnknownFormat;
            extra_.reset(new (std::nothrow) uint8_t[c.size]);
            // The extra data is optional: without memory for it, its size stays 0 and the chunk is
            // skipped like an unknown one.
            if (!extra_) break;
            if (stream->ReadBlock(extra_.get(), c.size) != StreamOk) {
                extra_.reset();
                return ImgUnknownFormat;
            }
            extraSize_ = c.size;
            break;
        case kChunkParams: {
            uint8_t p[8];
            if (c.size < 8 || stream->ReadBlock(p, 8) != StreamOk) return ImgUnknownFormat;
            param1_ = int32_t(FltLe32(p));
            param2_ = int32_t(FltLe32(p + 4));
            break;
        }
        case kChunkPalette: {
            uint8_t p[4];
            if (c.size < 4 || stream->ReadBlock(p, 4) != StreamOk) return ImgUnknownFormat;
            const uint32_t first = FltLe16(p), count = FltLe16(p + 2);
            // The size was found to be at least 4 above, so the subtraction cannot wrap.
            if (uint64_t(count) * 3 > c.size - 4) return ImgUnknownFormat;
            uint8_t rgb[3];
            for (uint32_t i = 0; i < count; ++i) {
                if (stream->ReadBlock(rgb, 3) != StreamOk) return ImgUnknownFormat;
                // Entries past 255 are read but dropped: with first 250 and count 10, the last
                // four are lost.
                if (palette_ && first + i < 256)
                    palette_->entries[first + i] = PaletteEntry{rgb[0], rgb[1], rgb[2], 0};
            }
            break;
        }
        case kChunkFull:
            // Remembers the start of the chunk header, not its data, because ReadFrame reads the
            // header again.
            firstFramePos_ = nextFramePos_ = c.pos;
            currentFrame_ = -1;
            return ImgOk;
        default: break;
        }
        if (!SkipChunk(stream, c)) return ImgOk;
    }
}

// Decodes the next frame into buffer. When the stream ends or breaks off before the frame's header
// is complete, the answer is ImgOk with the buffer unchanged.
int32_t CAnmFlt::ReadFrame(InputStream* stream, uint8_t* buffer, int32_t pitch, void*)
{
    if (nextFramePos_ < 0) return ImgNotReady;
    stream->Seek(int32_t(nextFramePos_), 0);
    // With 3 frames the fourth call stops here and leaves currentFrame_ at 3, where further calls
    // keep it.
    if (currentFrame_ + 1 >= frameCount_) {
        currentFrame_ = std::max(frameCount_, currentFrame_);
        return ImgNoMoreFrames;
    }
    ++currentFrame_;
    ChunkHeader c;
    for (;;) {
        if (!ReadChunkHeader(stream, &c)) return ImgOk;
        if (c.type == kChunkFull || c.type == kChunkDelta) break;
        if (!SkipChunk(stream, c)) return ImgOk;
    }
    // Set before the contents are checked, so after a damaged frame the next call continues with
    // the following chunk.
    nextFramePos_ = c.End();
    uint8_t fh[kFrameHeaderSize];
    if (stream->ReadBlock(fh, kFrameHeaderSize) != StreamOk) return ImgOk;
    if (c.size < kFrameHeaderSize) return ImgDataError;
    const uint32_t delay = FltLe32(fh);
    curDelay_ = delay ? delay : frameDelay_;
    // The file holds left, top, width and height; frameRect_ gets right and bottom edges instead.
    const int64_t x = FltLe32(fh + 8), y = FltLe32(fh + 12);
    frameRect_ = ImageRect{int32_t(x), int32_t(y), int32_t(x + FltLe32(fh + 16)),
                           int32_t(y + FltLe32(fh + 20))};
    // Delay and rectangle are already taken over at this point, so an empty frame still reports
    // both.
    if (FltLe32(fh + 4) & kFrameEmpty) return ImgOk;

    FrameData data(stream);
    const int32_t loaded = data.Load(c.size - kFrameHeaderSize, FltLe32(fh + 24));
    if (loaded != ImgOk) return loaded;
    if (c.type == kChunkDelta) return ApplyDelta(data.Data(), data.Size(), buffer, pitch);

    if (data.Size() < size_t(rowBytes_) * size_t(height_)) return ImgDataError;
    const size_t absPitch = size_t(pitch < 0 ? -int64_t(pitch) : pitch);
    // Never copies more than one row of the target holds. The pitch may be negative, in which case
    // buffer points at the top row and later rows lie at lower addresses.
    const size_t copy = std::min(absPitch, size_t(rowBytes_));
    const uint8_t* src = data.Data();
    for (int32_t row = 0; row < height_; ++row, src += rowBytes_) {
        uint8_t* dst = buffer + intptr_t(row) * pitch;
        if (NeedsConversion())
            ConvertRow(dst, src, width_);
        else
            std::memcpy(dst, src, copy);
    }
    return ImgOk;
}

// A row byte of 0 ends the frame, one with the high bit skips rows, and any other counts the rows
// that follow. Within a row, packets work the same way on pixels. At 8 bits, 83 01 82 02 A B 00 00
// skips three rows, then in one row skips two pixels, sets two, and ends row and frame.
int32_t CAnmFlt::ApplyDelta(const uint8_t* data, size_t size, uint8_t* buffer, int32_t pitch)
{
    BlockReader in(data, size);
    const int32_t outBpp = GetOutputBytesPerPixel();
    // Read as unsigned and widened, so row and column are never negative and need checking only
    // against the upper limits.
    int64_t row = uint32_t(frameRect_.top);
    for (;;) {
        uint8_t r;
        if (!in.Byte(&r)) return ImgDataError;
        if (r == 0) return ImgOk;
        if (r & 0x80) {
            row += r & 0x7F;
            continue;
        }
        for (; r > 0; --r, ++row) {
            int64_t col = uint32_t(frameRect_.left);
            for (;;) {
                uint8_t p;
                if (!in.Byte(&p)) return ImgDataError;
                if (p == 0) break;
                if (p & 0x80) {
                    col += p & 0x7F;
                    continue;
                }
                const uint8_t* pixels = in.Take(size_t(p) * size_t(bytesPerPixel_));
                if (!pixels) return ImgDataError;
                // Skips may run past the edge, but pixels may not: at width 100, five pixels from
                // column 98 would end at 103 and are refused.
                if (row >= height_ || col + p > width_) return ImgDataError;
                EmitPixels(buffer + intptr_t(row) * pitch + intptr_t(col) * outBpp, pixels, p);
                col += p;
            }
        }
    }
}

uint32_t CAnmFlt::GetFrameDelay(int32_t frame) const
{
    // A frame's own delay is known only while it is the current one; for other frames the file's
    // default is returned.
    return frame == -1 || frame == currentFrame_ ? curDelay_ : frameDelay_;
}

void CAnmFlt::Rewind(InputStream*)
{
    // The stream is not moved here, as ReadFrame seeks by itself. The first frame is a whole one,
    // so the old buffer contents do not matter.
    nextFramePos_ = firstFramePos_;
    currentFrame_ = -1;
}

int32_t CAnmFlt::BeginWriteAnimation(OutputStream* stream, int32_t width, int32_t height,
                                     int32_t depth, int32_t frameCount, uint32_t frameDelay,
                                     int32_t param1, int32_t param2, const void* extra,
                                     uint32_t extraSize)
{
    if (!stream || width < 1 || height < 1 || !ValidDepth(depth) || width > 0x7FFFFFFF / 4)
        return ImgBadArgument;
    param1_ = param1;
    param2_ = param2;
    frameCount_ = 0;
    totalTime_ = 0;
    currentFrame_ = -1;
    extra_.reset();
    extraSize_ = 0;
    width_ = width;
    height_ = height;
    depth_ = depth;
    ComputeRowBytes();
    pitch_ = rowBytes_;
    frameDelay_ = frameDelay;
    lastFrameHeaderPos_ = -1;
    headerPos_ = stream->Tell();

    uint8_t h[kHeaderSize] = {'A', 'N', 'M', 'P'};
    FltPutLe32(h + 12, uint32_t(width));
    FltPutLe32(h + 16, uint32_t(height));
    FltPutLe32(h + 20, uint32_t(depth));
    // Count and total time are provisional; EndWrite replaces both with what was really written.
    FltPutLe32(h + 28, uint32_t(frameCount));
    FltPutLe32(h + 32, frameDelay);
    FltPutLe32(h + 36, uint32_t(frameCount) * frameDelay);
    if (!WriteAll(stream, h, kHeaderSize)) return ImgWriteError;
    if (param1 != 1) {
        uint8_t p[16];
        FltPutLe32(p, kChunkParams);
        FltPutLe32(p + 4, 8);
        FltPutLe32(p + 8, uint32_t(param1));
        FltPutLe32(p + 12, uint32_t(param2));
        if (!WriteAll(stream, p, sizeof p)) return ImgWriteError;
    }
    // This chunk, like the parameters and the palette, must come before the first frame, because
    // ReadHeader stops there.
    if (extra && extraSize) {
        uint8_t p[8];
        FltPutLe32(p, kChunkExtra);
        FltPutLe32(p + 4, extraSize);
        if (!WriteAll(stream, p, sizeof p) || !WriteAll(stream, extra, extraSize))
            return ImgWriteError;
    }
    return ImgOk;
}

int32_t CAnmFlt::WriteFrame(OutputStream* stream, const uint8_t* previous, const uint8_t* image,
                            int32_t width, int32_t height, int32_t pitch, int32_t,
                            const LogPalette* palette, uint32_t delay, uint32_t flags)
{
    // headerPos_ is -1 once EndWrite has run, so later frames are refused.
    if (!stream || !image || headerPos_ < 0 || width < 1 || height < 1 || width > width_ ||
        height > height_)
        return ImgBadArgument;
    totalTime_ += delay;
    if (frameCount_ == 0 && depth_ == 8 && palette) {
        uint8_t p[8 + 4 + 768];
        FltPutLe32(p, kChunkPalette);
        // 772 is 4 bytes for first index and count plus 256 times 3 colour bytes.
        FltPutLe32(p + 4, 772);
        FltPutLe16(p + 8, 0);
        FltPutLe16(p + 10, 256);
        for (int i = 0; i < 256; ++i) {
            p[12 + 3 * i] = palette->entries[i].red;
            p[13 + 3 * i] = palette->entries[i].green;
            p[14 + 3 * i] = palette->entries[i].blue;
        }
        if (!WriteAll(stream, p, sizeof p)) return ImgWriteError;
    }
    const int32_t bpp = bytesPerPixel_;
    const size_t packed = size_t(width) * size_t(bpp);

    // A delta needs a frame before it in the file: the first frame is always whole.
    if (previous && frameCount_ > 0) {
        // Holds the last differing pixel of each row, or -1 for an equal row. EncodeDelta uses it
        // to stop early.
        std::vector<int32_t> last(size_t(height), -1);
        ImageRect box{width, -1, -1, -1};
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* a = previous + intptr_t(y) * pitch;
            const uint8_t* b = image + intptr_t(y) * pitch;
            // Compares just the pixels, so differing padding at the row ends does not count as a
            // change.
            if (std::memcmp(a, b, packed) == 0) continue;
            // The rows are known to differ, so both scans below stop inside the row without a
            // limit of their own.
            int32_t lo = 0, hi = width - 1;
            while (std::memcmp(a + lo * bpp, b + lo * bpp, size_t(bpp)) == 0) ++lo;
            while (std::memcmp(a + hi * bpp, b + hi * bpp, size_t(bpp)) == 0) --hi;
            last[size_t(y)] = hi;
            box.left = std::min(box.left, lo);
            box.right = std::max(box.right, hi);
            if (box.top < 0) box.top = y;
            box.bottom = y;
        }
        if (box.top < 0) {
            // Unless bit 0 of flags asks for a chunk of its own, an unchanged frame is merged into
            // the one before. frameCount_ then stays the same, and its delay is already in
            // totalTime_.
            if (!(flags & 1)) {
                // The previous frame lasts longer instead.
                lastFrameDelay_ += delay;
                return RewriteDelay(stream);
            }
            return WriteFrameChunk(stream, kChunkDelta, delay, kFrameEmpty,
                                   ImageRect{0, 0, width, height}, nullptr, 0);
        }
        EncodeDelta(previous, image, pitch, box, last);
        // The box edges are inclusive, hence the added 1: left 3 and right 7 give a width of 5.
        const ImageRect rect{box.left, box.top, box.right - box.left + 1,
                             box.bottom - box.top + 1};
        return WriteFrameChunk(stream, kChunkDelta, delay, 0, rect, work_.data(),
                               uint32_t(work_.size()));
    }
    const uint8_t* data = image;
    // Rows with padding are packed first. A negative pitch becomes a huge value in the cast and
    // takes this way too.
    if (size_t(pitch) != packed) {
        work_.resize(packed * size_t(height));
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(work_.data() + packed * size_t(y), image + intptr_t(y) * pitch, packed);
        data = work_.data();
    }
    return WriteFrameChunk(stream, kChunkFull, delay, 0, ImageRect{0, 0, width, height}, data,
                           uint32_t(packed * size_t(height)));
}

void CAnmFlt::EncodeDelta(const uint8_t* previous, const uint8_t* image, int32_t pitch,
                          const ImageRect& box, const std::vector<int32_t>& last)
{
    const int32_t bpp = bytesPerPixel_;
    // Equal runs up to this length cost less inside a copy packet than as a skip.
    const int32_t carryMax = bpp == 1 ? 3 : 1;
    work_.clear();
    int32_t pendingSkip = 0;
    // An index rather than a pointer, since work_ may move its storage as it grows.
    int64_t rowByte = -1;  // index of the open row byte
    for (int32_t y = box.top; y <= box.bottom; ++y) {
        const int32_t lastDiff = last[size_t(y)];
        if (lastDiff < 0) {
            rowByte = -1;
            // A skip byte holds at most 127 rows, so a full one is written at once as 0xFF.
            if (++pendingSkip == 127) {
                work_.push_back(0xFF);
                pendingSkip = 0;
            }
            continue;
        }
        if (pendingSkip) {
            work_.push_back(uint8_t(pendingSkip | 0x80));
            pendingSkip = 0;
        }
        // A new count byte is needed after an equal row or when the open one is at 127; at 128 it
        // would read as a skip.
        if (rowByte < 0 || work_[size_t(rowByte)] == 127) {
            rowByte = int64_t(work_.size());
            work_.push_back(0);
        }
        ++work_[size_t(rowByte)];
        const uint8_t* a = previous + intptr_t(y) * pitch;
        const uint8_t* b = image + intptr_t(y) * pitch;
        auto same = [&](int32_t x) {
            return std::memcmp(a + x * bpp, b + x * bpp, size_t(bpp)) == 0;
        };
        // From the box's left edge, equal runs (the stretch before the row's first difference
        // among them) alternate with runs of differing pixels up to the row's last difference.
        int32_t x = box.left;
        // With 8 bits, box.left 2 and differences at 5 and 7, the equal pixels 2 to 4 are carried,
        // giving a packet of four and one of two. At 24 bits the run of three exceeds carryMax and
        // becomes the skip byte 0x83.
        while (x <= lastDiff) {
            // The scan for equal pixels below needs no limit, as the pixel at lastDiff is known to
            // differ.
            int32_t copyFrom = x;
            while (same(x)) ++x;
            int32_t run = x - copyFrom;
            if (run > carryMax) {
                // A run of 300 becomes 0xFF, 0xFF and 0xAE, that is 127, 127 and 46. The loop
                // stops at 127 or less, so the final byte never skips 0.
                for (; run > 127; run -= 127) work_.push_back(0xFF);
                work_.push_back(uint8_t(run | 0x80));
                copyFrom = x;
            }
            while (x <= lastDiff && !same(x)) ++x;
            for (int32_t n = x - copyFrom; n > 0;) {
                const int32_t take = std::min(n, 127);
                work_.push_back(uint8_t(take));
                work_.insert(work_.end(), b + copyFrom * bpp, b + (copyFrom + take) * bpp);
                copyFrom += take;
                n -= take;
            }
        }
        work_.push_back(0);
    }
    work_.push_back(0);
}

// Writes a frame with a preliminary size and corrects that afterwards, since the compressed length
// is not known in advance. The frame counts and the last frame's position change only when all of
// it succeeded.
int32_t CAnmFlt::WriteFrameChunk(OutputStream* stream, uint32_t type, uint32_t delay,
                                 uint32_t flags, const ImageRect& rect, const uint8_t* data,
                                 uint32_t size)
{
    const int64_t chunkPos = stream->Tell();
    uint8_t h[8 + kFrameHeaderSize] = {};
    FltPutLe32(h, type);
    FltPutLe32(h + 4, kFrameHeaderSize);
    FltPutLe32(h + 8, delay);
    FltPutLe32(h + 12, flags);
    FltPutLe32(h + 16, uint32_t(rect.left));
    FltPutLe32(h + 20, uint32_t(rect.top));
    FltPutLe32(h + 24, uint32_t(rect.right));
    FltPutLe32(h + 28, uint32_t(rect.bottom));
    FltPutLe32(h + 32, level_ != 0 && size ? size : 0);
    if (!WriteAll(stream, h, sizeof h)) return ImgWriteError;
    if (size) {
        if (level_ == 0) {
            if (!WriteAll(stream, data, size)) return ImgWriteError;
        } else {
            MemoryInputStream source;
            source.SetData(data, size);
            const uint32_t status = DeflateStream(stream, &source, size, level_);
            if (status == StreamOutOfMemory) return ImgOutOfMemory;
            if (status != StreamOk) return ImgWriteError;
        }
    }
    const int64_t end = stream->Tell();
    stream->Seek(int32_t(chunkPos + 4), 0);
    // The size covers the frame header and the data: a chunk from 40 to 176 gets 128, of which 100
    // are data.
    const uint32_t written = stream->WriteU32(uint32_t(end - chunkPos - 8));
    stream->Seek(0, 2);
    if (written != StreamOk) return ImgWriteError;
    // The delay is the first field of the frame header, right after the 8-byte chunk header, so
    // this is where RewriteDelay writes.
    lastFrameHeaderPos_ = chunkPos + 8;
    lastFrameDelay_ = delay;
    ++frameCount_;
    ++currentFrame_;
    return ImgOk;
}

int32_t CAnmFlt::RewriteDelay(OutputStream* stream)
{
    if (lastFrameHeaderPos_ < 0) return ImgOk;
    // The position is put back afterwards, so the next chunk follows the last one.
    const uint32_t end = stream->Tell();
    stream->Seek(int32_t(lastFrameHeaderPos_), 0);
    const uint32_t written = stream->WriteU32(lastFrameDelay_);
    stream->Seek(int32_t(end), 0);
    return written == StreamOk ? ImgOk : ImgWriteError;
}

// Lengthens the last written frame; before the first frame it does nothing, not even to the total.
void CAnmFlt::AddFrameTime(OutputStream* stream, uint32_t ms)
{
    if (lastFrameHeaderPos_ < 0) return;
    lastFrameDelay_ += ms;
    totalTime_ += ms;
    RewriteDelay(stream);
}

void CAnmFlt::EndWrite(OutputStream* stream)
{
    if (headerPos_ < 0) return;
    stream->Seek(int32_t(headerPos_ + 28), 0);
    stream->WriteU32(uint32_t(frameCount_));
    stream->Seek(int32_t(headerPos_ + 36), 0);
    stream->WriteU32(totalTime_);
    stream->Seek(0, 2);
    // Makes a second call do nothing and closes the file to further frames.
    headerPos_ = -1;
}
