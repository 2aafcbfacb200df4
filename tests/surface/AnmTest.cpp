// Animation files: the writer's delta encoding, lengthened and empty frames, compression
// levels, round trips at every depth, and the reader's limits on broken files.
#include "ImageTestUtil.h"

#include "surface/filters/AnmFlt.h"

#include <gtest/gtest.h>

namespace {

// Types of the two frame chunks: a whole image, and the changes against the frame before. Stored
// low byte first, so a file shows kFull as 0x72, 0x45, 0, 0. The palette chunk, 0x4571, is written
// as a plain number in the tests.
constexpr uint32_t kFull = 0x4572, kDelta = 0x4573;

struct Frame {
    Bytes pixels;  // rows of width x bytes per pixel
    // A delay of 0 stands for the default in the file header, which WriteAnm sets to 25.
    uint32_t delay = 40;
    // Bit 0 keeps a frame equal to the one before as a frame of its own; without it the two are
    // merged.
    uint32_t flags = 0;
};

struct AnmSpec {
    int32_t width = 16, height = 4, depth = 8;
    // Level 0 matters to the tests that compare chunk data byte by byte; a deflated frame would
    // hide the encoding.
    int32_t quality = 5;  // level 0: frames stored as they are
    // With these two values no parameter chunk is written, which the chunk count in one test
    // relies on.
    int32_t param1 = 1, param2 = 0;
    Bytes extra;
    bool palette = true;
};

// Adding 1 before the division makes 15 bits come out as 2 bytes, (15 + 1) / 8, while 8, 16, 24
// and 32 still give 1, 2, 3 and 4.
int32_t Bpp(int32_t depth) { return (depth + 1) / 8; }

// Runs the writer's calls in their required order: begin, one WriteFrame per frame, end. The first
// failure stops the frames, and its code reaches the caller through result alone; a caller that
// passes none sees just the bytes.
Bytes WriteAnm(const AnmSpec& s, const std::vector<Frame>& frames, int32_t* result = nullptr)
{
    CAnmFlt f;
    f.SetQuality(s.quality);
    MemoryOutputStream out;
    const LogPalette pal = GreyPalette(256);
    const int32_t pitch = s.width * Bpp(s.depth);
    int32_t r = f.BeginWriteAnimation(&out, s.width, s.height, s.depth, int32_t(frames.size()),
                                      25, s.param1, s.param2,
                                      s.extra.empty() ? nullptr : s.extra.data(),
                                      uint32_t(s.extra.size()));
    // The writer is handed the previous frame's pixels to find the differences. The first frame
    // has none and gets null, which makes it a full frame.
    for (size_t i = 0; r == ImgOk && i < frames.size(); ++i)
        r = f.WriteFrame(&out, i ? frames[i - 1].pixels.data() : nullptr, frames[i].pixels.data(),
                         s.width, s.height, pitch, 0, s.palette ? &pal : nullptr,
                         frames[i].delay, frames[i].flags);
    // The bytes are copied after EndWrite, so the tests look at the finished file with its frame
    // count and total time in place.
    f.EndWrite(&out);
    if (result) *result = r;
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

struct Chunk {
    uint32_t type;
    Bytes data;
};

// Splits a file into its chunks. It trusts the size fields, so it is meant for the writer's output
// and not for the broken files built by hand further down.
std::vector<Chunk> Chunks(const Bytes& file)
{
    std::vector<Chunk> list;
    // Chunks start behind the 40-byte header. Each is a type, a size and the data; the size leaves
    // out these first 8 bytes, hence the step of 8 + size. Fewer than 8 bytes at the end are
    // ignored.
    for (size_t at = 40; at + 8 <= file.size();) {
        const uint32_t size = GetLe32(file, at + 4);
        list.push_back({GetLe32(file, at), Bytes(file.begin() + long(at + 8),
                                                 file.begin() + long(at + 8 + size))});
        at += 8 + size;
    }
    return list;
}

struct Played {
    // Stays at -1 until the loader has been asked; the other members keep their defaults when it
    // refuses the file.
    int32_t identify = -1;
    std::vector<Bytes> frames;
    std::vector<uint32_t> delays;
    int32_t end = -1;  // result of the read after the last frame
};

// Reads every frame into one buffer at outDepth, as a player does.
Played Play(const Bytes& file, int32_t outDepth = 0)
{
    Played p;
    MemoryInputStream in;
    in.SetData(file.data(), uint32_t(file.size()));
    CImageLoader loader(TestManager());
    p.identify = loader.AttachStream(&in);
    if (p.identify != ImgOk) return p;
    // 0 asks for the file's own depth. The pitch still needs the real number, while ReadImage
    // below is passed the 0.
    const int32_t depth = outDepth ? outDepth : loader.GetDepth();
    const int32_t pitch = loader.GetWidth() * Bpp(depth);
    // One buffer serves all reads: a delta draws just the changed pixels, so the frame before must
    // still be in place. Clearing or replacing it between reads would break the later frames.
    Bytes buffer(size_t(pitch) * size_t(loader.GetHeight()), 0);
    // Runs one read past the frame count on purpose. With 2 frames the third read has nothing
    // left, and its result becomes end.
    for (int32_t i = 0; i <= loader.GetFrameCount(); ++i) {
        const int32_t r = loader.ReadImage(buffer.data(), loader.GetWidth(), loader.GetHeight(),
                                           pitch, outDepth, nullptr, nullptr);
        if (r != ImgOk) {
            p.end = r;
            break;
        }
        p.frames.push_back(buffer);
        p.delays.push_back(loader.GetFrameDelay(-1));
    }
    loader.Close();
    return p;
}

// Neighbouring bytes differ by 7 or 8, so a shifted or repeated byte shows. Two seeds that differ
// give buffers that differ in each byte, which makes a frame count as wholly changed.
Bytes Pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7 + (i >> 3));
    return b;
}

TEST(Anm, DeltaEncodingTable)
{
    struct Case {
        const char* name;
        int32_t depth, width, height;
        std::vector<std::pair<int32_t, int32_t>> changed;  // (x, y) of changed pixels
        Bytes expected;
        ImageRect rect;  // x, y, width, height as stored
    };
    // How to read the expected bytes: a row count, then for each row its packets and a 0, then a
    // final 0. A packet below 0x80 copies that many pixels, one with the top bit set skips the
    // rest of its value. {1, 1, 0x55, 0x84, 1, 0x55, 0, 0} is one row: copy 1, skip 4, copy 1. In
    // place of a row count, a top bit skips rows: 0xFF, 0xFF, 46 | 0x80 is 127 + 127 + 46 = 300.
    const Case cases[] = {
        {"one pixel at x = 10", 8, 16, 4, {{10, 1}}, {1, 1, 0x55, 0, 0}, {10, 1, 1, 1}},
        {"gap of three carried into the copy", 8, 16, 1, {{2, 0}, {6, 0}},
         {1, 1, 0x55, 4, 0, 0, 0, 0x55, 0, 0}, {2, 0, 5, 1}},
        {"gap of four skipped", 8, 16, 1, {{2, 0}, {7, 0}},
         {1, 1, 0x55, 0x84, 1, 0x55, 0, 0}, {2, 0, 6, 1}},
        {"300 unchanged rows inside the box", 8, 2, 302, {{0, 0}, {0, 301}},
         {1, 1, 0x55, 0, 0xFF, 0xFF, 46 | 0x80, 1, 1, 0x55, 0, 0}, {0, 0, 1, 302}},
        {"16-bit gap of one carried", 16, 8, 1, {{1, 0}, {3, 0}},
         {1, 1, 0x55, 0x55, 2, 0, 0, 0x55, 0x55, 0, 0}, {1, 0, 3, 1}},
        {"16-bit gap of two skipped", 16, 8, 1, {{1, 0}, {4, 0}},
         {1, 1, 0x55, 0x55, 0x82, 1, 0x55, 0x55, 0, 0}, {1, 0, 4, 1}},
    };
    for (const Case& c : cases) {
        AnmSpec s;
        s.depth = c.depth;
        s.width = c.width;
        s.height = c.height;
        const int32_t bpp = Bpp(c.depth);
        // Both frames start black, so the listed pixels are the sole differences and their
        // bounding box is the stored rectangle: changes at x = 2 and 6 give x 2, width 5.
        Frame a{Bytes(size_t(c.width * c.height * bpp), 0)}, b = a;
        for (auto [x, y] : c.changed)
            for (int32_t k = 0; k < bpp; ++k) b.pixels[size_t((y * c.width + x) * bpp + k)] = 0x55;
        const Bytes file = WriteAnm(s, {a, b});
        const auto chunks = Chunks(file);
        ASSERT_GE(chunks.size(), 2u) << c.name;
        const Chunk d = chunks.back();
        ASSERT_EQ(d.type, kDelta) << c.name;
        // The 28 bytes passed over are seven 32-bit fields: delay, flags, x, y, width, height and
        // unpacked size. The checks below read the rectangle at 8, 12, 16 and 20; its right and
        // bottom members hold a width and a height here.
        EXPECT_EQ(Bytes(d.data.begin() + 28, d.data.end()), c.expected) << c.name;
        EXPECT_EQ(GetLe32(d.data, 8), uint32_t(c.rect.left)) << c.name;
        EXPECT_EQ(GetLe32(d.data, 12), uint32_t(c.rect.top)) << c.name;
        EXPECT_EQ(GetLe32(d.data, 16), uint32_t(c.rect.right)) << c.name;
        EXPECT_EQ(GetLe32(d.data, 20), uint32_t(c.rect.bottom)) << c.name;
        const Played p = Play(file);
        ASSERT_EQ(p.frames.size(), 2u) << c.name;
        EXPECT_EQ(p.frames[1], b.pixels) << c.name;
    }
}

// A packet has 7 bits for its count, so longer runs must be split. The row ends up as 140 changed
// pixels, 160 equal ones and 100 changed ones.
TEST(Anm, LongRunsSplitIntoPacketsOf127)
{
    AnmSpec s;
    s.width = 400;
    s.height = 1;
    Frame a{Bytes(400, 0)}, b = a;
    b.pixels[0] = 1;
    // The values run from 44 to 143 after the cast, so none is 0 and each differs from the black
    // frame.
    for (int x = 300; x < 400; ++x) b.pixels[size_t(x)] = uint8_t(x);  // skip 299, copy 100
    for (int x = 1; x < 140; ++x) b.pixels[size_t(x)] = 9;             // copy 140 in front
    const Bytes file = WriteAnm(s, {a, b});
    const Chunk delta = Chunks(file).back();
    const Bytes data(delta.data.begin() + 28, delta.data.end());
    ASSERT_GT(data.size(), 150u);
    // data[0] is the row count. The first packet's count is at 1 and its 127 pixels at 2 to 128;
    // the second count, 13, is at 129 with pixels up to 142, so the skip starts at 143.
    EXPECT_EQ(data[1], 127);
    EXPECT_EQ(data[2 + 127], 140 - 127);
    EXPECT_EQ(data[2 + 127 + 1 + 13], 0xFF);                          // 160 equal pixels:
    EXPECT_EQ(data[2 + 127 + 1 + 13 + 1], uint8_t((160 - 127) | 0x80));  // 127 + 33
    EXPECT_EQ(data[2 + 127 + 1 + 13 + 2], 100);
    EXPECT_EQ(Play(file).frames.back(), b.pixels);
}

// A frame equal to the one before adds its delay to it: 30 + 50 = 80, in one frame. A player then
// shows the same picture for the same time.
TEST(Anm, UnchangedFrameLengthensThePreviousOne)
{
    AnmSpec s;
    Frame a{Pattern(64, 1), 30}, same{a.pixels, 50};
    const Bytes file = WriteAnm(s, {a, same});
    EXPECT_EQ(GetLe32(file, 28), 1u);    // frame count rewritten
    EXPECT_EQ(GetLe32(file, 36), 80u);   // total time
    const auto chunks = Chunks(file);
    // The full frame is still the last chunk, so nothing was written for the second one.
    ASSERT_EQ(chunks.back().type, kFull);
    EXPECT_EQ(GetLe32(chunks.back().data, 0), 80u);
    const Played p = Play(file);
    ASSERT_EQ(p.frames.size(), 1u);
    EXPECT_EQ(p.delays[0], 80u);
    EXPECT_EQ(p.end, ImgNoMoreFrames);

    // With flag bit 0 the unchanged frame is an empty delta of its own.
    same.flags = 1;
    const Bytes kept = WriteAnm(s, {a, same});
    EXPECT_EQ(GetLe32(kept, 28), 2u);
    const Chunk empty = Chunks(kept).back();
    EXPECT_EQ(empty.type, kDelta);
    // Nothing but the seven fields: not even a final 0 follows, and the reader has to accept that.
    // The rectangle still has the full width of 16.
    EXPECT_EQ(empty.data.size(), 28u);
    EXPECT_EQ(GetLe32(empty.data, 4), 1u);
    EXPECT_EQ(GetLe32(empty.data, 16), 16u);
    const Played q = Play(kept);
    ASSERT_EQ(q.frames.size(), 2u);
    EXPECT_EQ(q.frames[1], a.pixels);
    EXPECT_EQ(q.delays[1], 50u);
}

// Time can be added to a frame already written: 10 + 15 = 25. The call made before the first frame
// must leave no trace, or the sum would be 30.
TEST(Anm, AddFrameTimeLengthensTheLastFrame)
{
    CAnmFlt f;
    MemoryOutputStream out;
    const Bytes px = Pattern(8, 3);
    ASSERT_EQ(f.BeginWriteAnimation(&out, 4, 2, 8, 1, 10, 1, 0, nullptr, 0), ImgOk);
    f.AddFrameTime(&out, 5);  // nothing written yet: no effect
    ASSERT_EQ(f.WriteFrame(&out, nullptr, px.data(), 4, 2, 4, 0, nullptr, 10, 0), ImgOk);
    f.AddFrameTime(&out, 15);
    f.EndWrite(&out);
    const Bytes file(out.GetData(), out.GetData() + out.GetSize());
    EXPECT_EQ(GetLe32(Chunks(file).back().data, 0), 25u);
    EXPECT_EQ(Play(file).delays, (std::vector<uint32_t>{25}));
}

// Takes four kinds of frame through writer and reader: full, few changes, all changed, and the
// lower half changed. The sizes 13 and 9 make sure that nothing depends on aligned rows.
TEST(Anm, RoundTripAtEveryDepthAndLevel)
{
    for (int32_t depth : {8, 15, 16, 24, 32}) {
        for (int32_t quality : {-1, 5, 75}) {
            AnmSpec s;
            s.depth = depth;
            s.width = 13;
            s.height = 9;
            s.quality = quality;
            s.param1 = 3;
            s.param2 = 2;
            s.extra = {'x', 'y', 'z'};
            const size_t size = size_t(s.width * s.height * Bpp(depth));
            std::vector<Frame> frames;
            frames.push_back({Pattern(size, 0), 10});
            Frame f2 = frames[0];
            f2.delay = 20;
            // At depth 8 this changes bytes 5, 42, 79 and 116 of 117, which lie in rows 0, 3, 6
            // and 8. So there are whole rows to skip, and the very last pixel is among the
            // changes.
            for (size_t i = 5; i < size; i += 37) f2.pixels[i] ^= 0x5A;  // scattered changes
            frames.push_back(f2);
            Frame f3{Pattern(size, 99), 0};  // delay 0: the header's default
            frames.push_back(f3);
            Frame f4 = f3;
            f4.delay = 7;
            // At depth 8 the changes begin at byte 58, row 4, column 6, so the stored rectangle
            // starts below the top of the image.
            for (size_t i = size / 2; i < size; ++i) f4.pixels[i] = uint8_t(i);
            frames.push_back(f4);
            const Bytes file = WriteAnm(s, frames);
            const std::string name = std::to_string(depth) + " bits, quality " +
                                     std::to_string(quality);
            const Played p = Play(file);
            ASSERT_EQ(p.identify, ImgOk) << name;
            ASSERT_EQ(p.frames.size(), frames.size()) << name;
            for (size_t i = 0; i < frames.size(); ++i)
                EXPECT_EQ(p.frames[i], frames[i].pixels) << name << ", frame " << i;
            EXPECT_EQ(p.delays, (std::vector<uint32_t>{10, 20, 25, 7})) << name;
            EXPECT_EQ(p.end, ImgNoMoreFrames) << name;
            // The total is 10 + 20 + 0 + 7. The third frame's 0 is added as it is, though the
            // reader plays that frame for 25.
            EXPECT_EQ(GetLe32(file, 36), 37u) << name;

            // The filter is used directly here, without the loader, to reach the parameters and
            // the extra data; ReadHeader alone must have collected them.
            CAnmFlt r;
            MemoryInputStream in;
            in.SetData(file.data(), uint32_t(file.size()));
            ASSERT_EQ(r.ReadHeader(&in), ImgOk) << name;
            EXPECT_EQ(r.GetAnimParam1(), 3) << name;
            EXPECT_EQ(r.GetAnimParam2(), 2) << name;
            ASSERT_EQ(r.GetExtraDataSize(), 3u) << name;
            EXPECT_EQ(std::memcmp(r.GetExtraData(), "xyz", 3), 0) << name;
            EXPECT_EQ(r.GetFrameCount(), 4) << name;
            EXPECT_EQ(r.GetTotalTime(), 37u) << name;
        }
    }
}

// The level is a tenth of the quality, rounded down: 75 gives 7, 5 gives 0. Large values stop at
// 9, and the negative ones give -1, the number zlib takes for its default level.
TEST(Anm, QualitySetsTheCompressionLevel)
{
    const struct {
        int32_t quality, level;
    } cases[] = {{75, 7}, {5, 0}, {-1, -1}, {-20, -1}, {99, 9}, {250, 9}, {10, 1}};
    for (auto c : cases) {
        CAnmFlt f;
        f.SetQuality(c.quality);
        EXPECT_EQ(f.GetCompressionLevel(), c.level) << c.quality;
    }
    AnmSpec s;
    const Frame a{Bytes(64, 7)};
    s.quality = 5;
    // The field at 24 tells the reader how the data is stored: 0 means as it is, another value is
    // the size after unpacking, here 16 x 4 = 64.
    EXPECT_EQ(GetLe32(Chunks(WriteAnm(s, {a})).back().data, 24), 0u);
    s.quality = 75;
    const Chunk packed = Chunks(WriteAnm(s, {a})).back();
    EXPECT_EQ(GetLe32(packed.data, 24), 64u);
    EXPECT_LT(packed.data.size(), 28u + 64u);
}

TEST(Anm, PaletteAndParametersAreWrittenOnceBeforeTheFrames)
{
    AnmSpec s;
    s.param1 = 1;
    // The seeds make the second frame differ, so it gets a chunk and is not merged into the first.
    const Bytes file = WriteAnm(s, {{Pattern(64, 0)}, {Pattern(64, 1)}});
    const auto chunks = Chunks(file);
    ASSERT_EQ(chunks.size(), 3u);  // palette, full, delta: no parameter chunk for play count 1
    EXPECT_EQ(chunks[0].type, 0x4571u);
    // First entry and count take 2 bytes each, then 256 entries of 3 bytes: 4 + 768 = 772.
    EXPECT_EQ(chunks[0].data.size(), 772u);
    const Played p = Play(file, 24);  // through the palette written
    ASSERT_EQ(p.frames.size(), 2u);
    // Pixel 5 starts at byte 15 of a 24-bit row. Its index is 5 * 7 = 35, and the grey palette
    // turns that into the level 35.
    EXPECT_EQ(p.frames[0][3 * 5], Pattern(64, 0)[5]);
}

TEST(Anm, SeekAndRewind)
{
    AnmSpec s;
    std::vector<Frame> frames;
    // Frame i is filled with i + 1, so a single byte of the buffer tells which frame it shows.
    for (uint8_t i = 0; i < 5; ++i) frames.push_back({Bytes(64, uint8_t(i + 1)), 10});
    const Bytes file = WriteAnm(s, frames);
    MemoryInputStream in;
    in.SetData(file.data(), uint32_t(file.size()));
    CImageLoader loader(TestManager());
    ASSERT_EQ(loader.AttachStream(&in), ImgOk);
    Bytes buf(64);
    ASSERT_EQ(loader.ReadImage(buf.data(), 16, 4, 16, 0, nullptr, nullptr), ImgOk);
    // The target is four frames ahead, and the buffer already holds frame 0, on which the later
    // deltas build.
    EXPECT_EQ(loader.SeekFrame(buf.data(), 16, 4), ImgOk);
    EXPECT_EQ(buf[0], 5);
    // Going back cannot be done from frame 4, as deltas lead forward; the result must nevertheless
    // be frame 1, with value 2.
    EXPECT_EQ(loader.SeekFrame(buf.data(), 16, 1), ImgOk);
    EXPECT_EQ(loader.GetCurrentFrame(), 1);
    EXPECT_EQ(buf[0], 2);
    // A number past the end stops at the last frame without an error. The read that follows then
    // finds no more frames.
    EXPECT_EQ(loader.SeekFrame(buf.data(), 16, 99), ImgOk);
    EXPECT_EQ(buf[63], 5);
    EXPECT_EQ(loader.ReadImage(buf.data(), 16, 4, 16, 0, nullptr, nullptr), ImgNoMoreFrames);
    loader.Rewind();
    ASSERT_EQ(loader.ReadImage(buf.data(), 16, 4, 16, 0, nullptr, nullptr), ImgOk);
    EXPECT_EQ(buf[0], 1);
    loader.Close();
}

// A file of header, chunks and frame chunks built by hand.
Bytes Header(uint32_t width, uint32_t height, uint32_t depth, uint32_t frames)
{
    // Ten 32-bit fields, 40 bytes in all. Width is at 12, height at 16, depth at 20, frame count
    // at 28, default delay at 32 and total time at 36, the offsets that the tests above read.
    Bytes b = {'A', 'N', 'M', 'P'};
    PutLe32(b, 0);
    PutLe32(b, 0);
    PutLe32(b, width);
    PutLe32(b, height);
    PutLe32(b, depth);
    PutLe32(b, 0);
    PutLe32(b, frames);
    PutLe32(b, 40);
    PutLe32(b, 40 * frames);
    return b;
}
void AddChunk(Bytes& b, uint32_t type, const Bytes& data)
{
    PutLe32(b, type);
    PutLe32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
}
Bytes FrameChunkData(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const Bytes& data,
                     uint32_t unpacked = 0)
{
    Bytes b;
    // Delay and flags are 0, so the header's delay applies. A non-zero unpacked size marks the
    // data as compressed.
    for (uint32_t v : {0u, 0u, x, y, w, h, unpacked}) PutLe32(b, v);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(Anm, PaletteChunkBeyondEntry255IsDropped)
{
    Bytes file = Header(2, 1, 8, 1);
    Bytes pal;
    // Entries 250 to 259 are announced, but the table ends at 255. The first six land with red 1
    // to 6; the other four must neither be written past the table nor wrap round to entry 0.
    PutLe16(pal, 250);
    PutLe16(pal, 10);
    for (int i = 0; i < 10; ++i) pal.insert(pal.end(), {uint8_t(i + 1), 2, 3});
    AddChunk(file, 0x4571, pal);
    AddChunk(file, kFull, FrameChunkData(0, 0, 2, 1, {250, 255}));
    const Decoded d = DecodeBytes(file);
    ASSERT_EQ(d.identify, ImgOk);
    EXPECT_EQ(d.read, ImgOk);
    EXPECT_EQ(d.palette.entries[249].red, 0);
    EXPECT_EQ(d.palette.entries[250].red, 1);
    EXPECT_EQ(d.palette.entries[255].red, 6);
    EXPECT_EQ(d.palette.entries[0].red, 0);
}

TEST(Anm, BrokenFilesTable)
{
    const Bytes full4 = FrameChunkData(0, 0, 4, 2, Bytes(8, 1));
    struct Case {
        const char* name;
        Bytes delta;      // data of a second, delta frame (x 1, y 0); empty: none
        int32_t second;   // result of reading it
    };
    // The image is 4 x 2 and the delta starts at column 1. In the first case a skip of 2 leads to
    // column 3, where 3 pixels would reach column 5. The well-formed one draws column 1, skips one
    // pixel and draws column 3. A skip of 16 rows is accepted as long as no row is drawn after it.
    const Case cases[] = {
        {"run past the row's end", {1, 0x82, 3, 9, 9, 9, 0, 0}, ImgDataError},
        {"skip of rows past the frame", {0x85, 1, 1, 9, 0, 0}, ImgDataError},
        {"row bytes that leave the frame", {3, 1, 9, 0, 1, 9, 0, 1, 9, 0, 0}, ImgDataError},
        {"pixels past the end of the data", {1, 3, 9}, ImgDataError},
        {"no final zero", {1, 1, 9, 0}, ImgDataError},
        {"skip past the frame with nothing drawn", {0x90, 0}, ImgOk},
        {"well formed", {1, 1, 9, 0x81, 1, 9, 0, 0}, ImgOk},
    };
    for (const Case& c : cases) {
        Bytes file = Header(4, 2, 8, 2);
        AddChunk(file, kFull, full4);
        AddChunk(file, kDelta, FrameChunkData(1, 0, 3, 2, c.delta));
        const Played p = Play(file);
        ASSERT_EQ(p.identify, ImgOk) << c.name;
        // The full frame reads in each case. A bad delta therefore leaves one frame, and its error
        // is what ended the playing.
        EXPECT_EQ(p.frames.size(), c.second == ImgOk ? 2u : 1u) << c.name;
        EXPECT_EQ(p.end, c.second == ImgOk ? ImgNoMoreFrames : c.second) << c.name;
    }
}

TEST(Anm, TruncatedAndClaimedSizes)
{
    // A full frame shorter than the image.
    Bytes shortFull = Header(4, 2, 8, 1);
    AddChunk(shortFull, kFull, FrameChunkData(0, 0, 4, 2, Bytes(7, 1)));
    EXPECT_EQ(DecodeBytes(shortFull).read, ImgDataError);

    // A delta placed above the image (its y read as a negative number would write before it).
    Bytes above = Header(4, 2, 8, 2);
    AddChunk(above, kFull, FrameChunkData(0, 0, 4, 2, Bytes(8, 1)));
    AddChunk(above, kDelta, FrameChunkData(0, 0xFFFFFFF0, 4, 2, {1, 1, 9, 0, 0}));
    EXPECT_EQ(Play(above).end, ImgDataError);

    // A chunk whose size passes the end of the file.
    Bytes cut = Header(4, 2, 8, 1);
    AddChunk(cut, kFull, FrameChunkData(0, 0, 4, 2, Bytes(8, 1)));
    // The chunk still announces 36 bytes, 28 of fields and 8 of pixels, but 33 are left.
    cut.erase(cut.end() - 3, cut.end());
    EXPECT_EQ(DecodeBytes(cut).read, ImgDataError);

    // A compressed frame claiming to unpack to far more than deflate can give.
    Bytes claim = Header(4, 2, 8, 1);
    AddChunk(claim, kFull, FrameChunkData(0, 0, 4, 2, {0x78, 0x9C, 0x03, 0x00}, 0xFFFFFFF0));
    EXPECT_EQ(DecodeBytes(claim).read, ImgDataError);

    // Bytes that are not a zlib stream.
    Bytes junk = Header(4, 2, 8, 1);
    // The unpacked size of 8 is right for 4 x 2 pixels, so the refusal comes from the data itself.
    AddChunk(junk, kFull, FrameChunkData(0, 0, 4, 2, Bytes(8, 0xAA), 8));
    EXPECT_EQ(DecodeBytes(junk).read, ImgDataError);

    // A chunk header cut short ends the header quietly: no frame position, so nothing to read.
    Bytes quiet = Header(4, 2, 8, 1);
    quiet.insert(quiet.end(), {0x72, 0x45, 0});
    const Decoded q = DecodeBytes(quiet);
    EXPECT_EQ(q.identify, ImgOk);
    EXPECT_EQ(q.read, ImgNotReady);

    // Frame chunk header cut short: the frame reads as nothing drawn.
    Bytes noFrameHeader = Header(4, 2, 8, 1);
    PutLe32(noFrameHeader, kFull);
    PutLe32(noFrameHeader, 36);
    PutLe32(noFrameHeader, 0);
    // The buffer is filled with 0xEE beforehand; finding that value again shows that the read left
    // the pixel alone.
    const Decoded n = DecodeBytes(noFrameHeader, 0, nullptr, 0xEE);
    EXPECT_EQ(n.read, ImgOk);
    EXPECT_EQ(n.pixels[0], 0xEE);

    EXPECT_EQ(DecodeBytes(Header(4, 2, 12, 1)).identify, ImgUnknownFormat);
    // The sides multiply to far more than 32 bits can hold, so a size computed in 32 bits could
    // look small. The header must be refused before anything is read.
    EXPECT_EQ(DecodeBytes(Header(0x40000000, 0x40000000, 32, 1)).identify, ImgUnknownFormat);
    Bytes header = Header(4, 2, 8, 1);
    header.pop_back();
    EXPECT_EQ(DecodeBytes(header).identify, ImgUnknownFormat);
}

TEST(Anm, WriteFailuresAndArguments)
{
    CAnmFlt f;
    const Bytes px = Pattern(64, 0);
    // The header takes 40 bytes and the palette chunk 8 + 772, together 820. Even the largest
    // limit leaves no room for the frame, so one of the two calls has to report the failure.
    for (uint32_t limit : {0u, 39u, 40u, 800u, 820u}) {
        FullAfterStream out(limit);
        CAnmFlt w;
        int32_t r = w.BeginWriteAnimation(&out, 16, 4, 8, 1, 10, 2, 0, nullptr, 0);
        if (r == ImgOk) {
            const LogPalette pal = GreyPalette(256);
            r = w.WriteFrame(&out, nullptr, px.data(), 16, 4, 16, 0, &pal, 10, 0);
        }
        EXPECT_EQ(r, ImgWriteError) << limit;
    }
    MemoryOutputStream out;
    EXPECT_EQ(f.BeginWriteAnimation(&out, 16, 4, 12, 1, 10, 1, 0, nullptr, 0), ImgBadArgument);
    EXPECT_EQ(f.BeginWriteAnimation(&out, 0, 4, 8, 1, 10, 1, 0, nullptr, 0), ImgBadArgument);
    // The two refused starts above must not count as an animation begun.
    EXPECT_EQ(f.WriteFrame(&out, nullptr, px.data(), 16, 4, 16, 0, nullptr, 10, 0),
              ImgBadArgument);  // no animation begun
    ASSERT_EQ(f.BeginWriteAnimation(&out, 16, 4, 8, 1, 10, 1, 0, nullptr, 0), ImgOk);
    // A frame has to have the size given at the start, 16 x 4; this one is a pixel wider.
    EXPECT_EQ(f.WriteFrame(&out, nullptr, px.data(), 17, 4, 17, 0, nullptr, 10, 0),
              ImgBadArgument);
}

} // namespace
