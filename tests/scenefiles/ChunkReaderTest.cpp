/*
 * Reads chunk data through QsbChunkReader and checks both the values it gives and where it leaves
 * the stream. Strings and the short vertex are laid out by hand with SceneBytes, which pins their
 * format without help from the writer. Headers, keys, animation definitions and point moves come
 * from QsbChunkWriter, so there the two classes must agree. Records carry on from one another in a
 * single stream, so they have to be read in the order they were written.
 */
#include <gtest/gtest.h>

#include <string>

#include "SceneBytes.h"
#include "core/Memory.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/LAnimationList.h"
#include "engine3d/LTrack.h"
#include "scenefiles/QsbChunkReader.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Copies the bytes out, so the vector does not depend on the output stream's buffer.
std::vector<uint8_t> Written(MemoryOutputStream& s) { return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetSize()); }

}  // namespace

TEST(ChunkReader, StringsKeepWhatFitsAndEndAfterTheWholeString)
{
    struct Case {
        uint16_t length;
        int32_t capacity;
        size_t kept;
    };
    // A capacity includes the terminating zero: 256 keeps 255 of 300 characters, and 1 leaves room
    // for the terminator alone.
    const Case cases[] = {{300, 256, 255}, {300, 0, 0}, {300, 1, 0}, {10, 256, 10}, {0, 16, 0}};
    for (const Case& c : cases) {
        SceneBytes b;
        b.U16(c.length);
        for (uint16_t i = 0; i < c.length; ++i)
            b.U8(uint8_t('a' + i % 26));
        // A marker right behind the string. It is read back correctly only if the reader consumed
        // the 2-byte length and every character, including those that did not fit.
        b.U8(0xEE);
        auto s = StreamOver(b.bytes);
        QsbChunkReader reader(*s);
        char buffer[300];
        // The non-zero fill means that strlen finds an end only where the reader has written a
        // zero, and that an untouched first byte can be recognised.
        std::memset(buffer, 0x5A, sizeof buffer);
        reader.ReadString(buffer, c.capacity);
        EXPECT_EQ(s->Tell(), 2u + c.length) << c.length << " into " << c.capacity;
        if (c.capacity > 0) {
            EXPECT_EQ(std::strlen(buffer), c.kept) << c.length << " into " << c.capacity;
        } else {
            EXPECT_EQ(uint8_t(buffer[0]), 0x5A) << "capacity 0 stores nothing";
        }
        uint8_t next = 0;
        reader.ReadU8(&next);
        EXPECT_EQ(next, 0xEE);
    }
}

TEST(ChunkReader, HeadersSkipsAndNestedSizes)
{
    MemoryOutputStream out;
    {
        QsbChunkWriter w(out);
        // BeginChunk returns a handle that EndChunk needs to close the same chunk. Inner chunks
        // are closed before the outer one, whose size must cover them.
        const uint32_t outer = w.BeginChunk(ChunkTag("HQSB"), 0);
        w.WriteU32(7);
        const uint32_t empty = w.BeginChunk(ChunkTag("BSPR"), 0);
        w.EndChunk(empty);
        const uint32_t inner = w.BeginChunk(ChunkTag("WORL"), 0);
        w.WriteU16(1);
        w.EndChunk(inner);
        w.EndChunk(outer);
    }
    const std::vector<uint8_t> bytes = Written(out);
    auto s = StreamOver(bytes);
    QsbChunkReader r(*s);
    uint32_t tag = 0, size = 0, version = 0;
    EXPECT_EQ(r.ReadChunkHeader(&tag, &size), 0u);
    EXPECT_EQ(tag, ChunkTag("HQSB"));
    // The size leaves out the chunk's own 8-byte header but counts those of nested chunks: 4 for
    // the number, 8 for the empty chunk and 8 + 2 for the last, 22 in all.
    EXPECT_EQ(size, 4u + 8u + (8u + 2u));
    r.ReadU32(&version);
    // The return value is where the header starts, here 8 + 4 = 12. SkipChunk works from that
    // position, so skipping the empty chunk lands on 20, the next header.
    const uint32_t at = r.ReadChunkHeader(&tag, &size);
    EXPECT_EQ(tag, ChunkTag("BSPR"));
    EXPECT_EQ(size, 0u);
    r.SkipChunk(at, size);
    EXPECT_EQ(s->Tell(), at + 8);
    r.ReadChunkHeader(&tag, &size);
    EXPECT_EQ(tag, ChunkTag("WORL"));
    EXPECT_EQ(size, 2u);
    // Goes to the end of the stream, where no header can be read.
    s->Seek(0, 2);
    size = 99;
    r.ReadChunkHeader(&tag, &size);
    EXPECT_EQ(tag, 0u) << "a failed header read gives tag 0";
    EXPECT_EQ(size, 99u) << "and leaves the size alone";
    EXPECT_EQ(r.GetStatus(), uint32_t(StreamEndOfData));
}

TEST(ChunkReader, RecordsRoundTripWithTheWriter)
{
    LTrackKey* key = AllocTrackKey();
    key->time = 10;
    key->tension = 0.25f;
    key->continuity = 0.5f;
    key->bias = -0.75f;
    key->easeTo = 1;
    key->easeFrom = 2;
    key->pointMoveCount = 2;
    // 70000 does not fit 16 bits and comes back as 4464, which shows the width used in the file.
    const int32_t values[6] = {1, 70000, 3, 4, 5, 6};
    MemoryOutputStream out;
    {
        QsbChunkWriter w(out);
        w.WriteKeyHeader(*key);
        w.WriteAnimDef("TwentyCharacterName!", 7, values);
        LPointMove a{3, 1, 2, 3, 4, 5}, b{9, 6, 7, 8, 9, 10};
        const LPointMove* moves[2] = {&a, &b};
        w.WritePointMoves(moves, 2);
        const float vertex[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        w.WriteVertex(vertex);
    }
    const std::vector<uint8_t> bytes = Written(out);
    auto s = StreamOver(bytes);
    QsbChunkReader r(*s);
    LTrackKey* back = AllocTrackKey();
    r.ReadKeyHeader(*back, 1);
    EXPECT_EQ(back->time, 10);
    EXPECT_EQ(back->tension, 0.25f);
    EXPECT_EQ(back->continuity, 0.5f);
    EXPECT_EQ(back->bias, -0.75f);
    EXPECT_EQ(back->easeTo, 1);
    EXPECT_EQ(back->easeFrom, 2);
    EXPECT_EQ(back->pointMoveCount, 2);
    LAnimationSequence seq;
    // Since the record starts full of 0x5A, the zeros expected below in valueD and valueE must
    // have been stored by ReadAnimDef.
    std::memset(&seq, 0x5A, sizeof seq);
    r.ReadAnimDef(seq);
    // The 20-character name is cut to 15 characters and a terminator.
    EXPECT_STREQ(seq.name, "TwentyCharacter");
    EXPECT_EQ(seq.flags, 7);
    EXPECT_EQ(seq.last, 70000 & 0xFFFF) << "values travel as 16 bits";
    EXPECT_EQ(seq.valueC, 6);
    EXPECT_EQ(seq.valueD, 0);
    EXPECT_EQ(seq.valueE, 0);
    r.ReadPointMoves(*back, 2);
    ASSERT_EQ(back->pointMoveArrayCount, 2);
    EXPECT_EQ(back->pointMoves[1]->vertex, 9);
    EXPECT_EQ(back->pointMoves[1]->v, 10);
    float v[10];
    r.ReadVertex(v, 1);
    EXPECT_EQ(v[5], 6);
    EXPECT_EQ(v[9], 10);
    // A count beyond the data stops at its end.
    s->Seek(int32_t(bytes.size()) - 30, 0);
    r.ReadPointMoves(*back, 0xFFFFFFFF);
    EXPECT_EQ(back->pointMoveArrayCount, 3);
    // The point moves are released while the key that leads to them still exists; FreeMem then
    // takes the address of the key pointer.
    for (LTrackKey* k : {key, back}) {
        ReleaseKeyPointMoves(k);
        FreeMem(&k);
    }
}

TEST(ChunkReader, ShortVertexCopiesTheFirstPair)
{
    SceneBytes b;
    for (float f : {1.f, 2.f, 3.f, 0.25f, 0.5f, 7.f, 8.f, 9.f})
        b.F32(f);
    auto s = StreamOver(b.bytes);
    QsbChunkReader r(*s);
    float v[10] = {};
    // With 0 as second argument the stream holds eight floats instead of ten. The pair at indices
    // 3 and 4 is repeated at 5 and 6, and the remaining three floats land at 7 to 9, so 32 bytes
    // are consumed.
    r.ReadVertex(v, 0);
    EXPECT_EQ(v[5], 0.25f);
    EXPECT_EQ(v[6], 0.5f);
    EXPECT_EQ(v[7], 7.f);
    EXPECT_EQ(s->Tell(), 32u);
}
