// The scene-file chunk writer: field encodings, nested size patching and the file it makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ChunkBytes.h"
#include "engine3d/LTrackKey.h"
#include "engine3d/QsbChunkWriter.h"

// Writes fields through the chunk writer, builds the same bytes by hand with ChunkBytes and
// compares the two whole, so a wrong width, order or size shows up as a mismatch. Two tests write
// to a memory stream; the last writes a file and then tries a path whose directory does not exist.
// The writer that makes the output lives in an inner block and is gone before that output is read
// back.
TEST(ChunkWriter, FieldsAndNestedChunks)
{
    MemoryOutputStream stream;
    {
        QsbChunkWriter w(stream);
        EXPECT_EQ(w.GetStatus(), 0u);
        const uint32_t outer = w.BeginChunk(ChunkTag("WORL"), 0);
        EXPECT_EQ(outer, 0u);
        w.WriteU8(0xAB);
        const uint32_t inner = w.BeginChunk(ChunkTag("OLOC"), 0);
        // BeginChunk answers the chunk's own start offset: 8 bytes of outer tag and size plus the
        // one byte written above.
        EXPECT_EQ(inner, 9u);
        w.WriteU16(0x1234);
        w.WriteString("abc");
        w.WriteVector(1, 2, 3);
        // EndChunk answers the offset just past the chunk: start 9, header 8, the 16-bit value 2,
        // the string 2 + 3 and three floats 12, together 36.
        EXPECT_EQ(w.EndChunk(inner), 9u + 8 + 2 + 5 + 12);
        const uint32_t empty = w.BeginChunk(ChunkTag("NONE"), 0);
        w.EndChunk(empty);
        w.WriteTriangle(1, 2, 3, 4);
        w.WriteQuad(1, 2, 3, 4, 5);
        w.WriteTrackHeader(7, 2);
        // The values are stored in 16 bits each, so 0x12345 is expected as 0x2345 and -1 as
        // 0xFFFF.
        const int32_t anim[6] = {1, 2, 0x12345, -1, 5, 6};
        w.WriteAnimDef("twenty characters!!!", 9, anim);
        w.EndChunk(outer);
    }
    ChunkBytes e;
    e.Tag("WORL").U32(0).U8(0xAB);
    // A chunk's size leaves out its own 8-byte header: 2 + 5 + 12 = 19.
    e.Tag("OLOC").U32(19).U16(0x1234).Text("abc").F32(1).F32(2).F32(3);
    e.Tag("NONE").U32(0);
    e.U8(3).U16(1).U16(2).U16(3).U16(4);
    e.U8(4).U16(1).U16(2).U16(3).U16(4).U16(5);
    e.U32(7).U16(2);
    e.Text("twenty characters!!!").U8(9).U16(1).U16(2).U16(0x2345).U16(0xFFFF).U16(5).U16(6);
    // The outer size is known only once all nested chunks are appended, so it replaces the 0
    // placed after the tag, at byte 4.
    const uint32_t outerSize = uint32_t(e.bytes.size() - 8);
    std::memcpy(&e.bytes[4], &outerSize, 4);
    EXPECT_EQ(StreamBytes(stream), e.bytes);
}

TEST(ChunkWriter, KeyHeaderInFileOrderAndRecords)
{
    LTrackKey key{};
    key.time = 1;
    key.tension = 2;
    key.bias = 3;
    key.continuity = 4;
    key.easeTo = 5;
    key.easeFrom = 6;
    key.pointMoveCount = 7;
    LPointMove move = {9, 1, 2, 3, 4, 5};
    // The null entry still takes up a full record, expected below as 24 zero bytes.
    const LPointMove* moves[2] = {&move, nullptr};
    const float vertex[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    LMatrix m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = float(i);
    MemoryOutputStream stream;
    {
        QsbChunkWriter w(stream);
        w.WriteKeyHeader(key);
        w.WritePointMoves(moves, 2);
        w.WriteVertex(vertex);
        w.WriteMaterialValue(m.m);
        w.WriteQuaternion(m.m);
    }
    ChunkBytes e;
    e.F32(1).F32(2).F32(4).F32(3).F32(5).F32(6).U32(7);  // time, tension, continuity, bias
    e.U32(9).F32(1).F32(2).F32(3).F32(4).F32(5);
    e.U32(0).F32(0).F32(0).F32(0).F32(0).F32(0);
    for (float v : vertex)
        e.F32(v);
    // Only the first 12 of the matrix's 16 floats are written as a material value, and the first 4
    // as a quaternion.
    for (int i = 0; i < 12; ++i)
        e.F32(float(i));
    for (int i = 0; i < 4; ++i)
        e.F32(float(i));
    EXPECT_EQ(StreamBytes(stream), e.bytes);
}

TEST(ChunkWriter, WritesAFileAndReportsOneThatCannotBeMade)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "chunk_writer_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "out.qsb").string();
    {
        QsbChunkWriter w(path.c_str());
        ASSERT_EQ(w.GetStatus(), 0u);
        const uint32_t c = w.BeginChunk(ChunkTag("HQSB"), 0);
        for (int i = 0; i < 3000; ++i)  // past the buffer, so that the patch seeks back
            w.WriteU32(uint32_t(i));
        w.EndChunk(c);
    }
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_EQ(bytes.size(), 8u + 12000);
    EXPECT_EQ(std::memcmp(bytes.data(), "HQSB", 4), 0);
    uint32_t size;
    std::memcpy(&size, &bytes[4], 4);
    EXPECT_EQ(size, 12000u);
    std::filesystem::remove_all(dir);

    QsbChunkWriter bad((dir / "missing" / "out.qsb").string().c_str());
    EXPECT_EQ(bad.GetStatus(), QsbChunkWriter::kCannotCreate);
    bad.WriteU32(1);  // nothing to write to, no harm
    // On a writer that could not create its file, a begin and end pair still runs and answers 0.
    EXPECT_EQ(bad.EndChunk(bad.BeginChunk(ChunkTag("NONE"), 0)), 0u);
}
