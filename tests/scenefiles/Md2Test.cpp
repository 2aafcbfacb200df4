/*
 * Builds small MD2 models in memory, loads them through CMD2File and inspects the objects that
 * appear in the world. Square supplies a sound model, a test changes the part it is about, and
 * Bytes turns the result into a file image. Several frames give an animation object with the mesh
 * as its child and a point-move track on the mesh, one key per frame; a single frame gives the
 * mesh alone. The later tests damage indices, skin sizes and header counts, and separate models
 * that are refused from those that load in part.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SceneBytes.h"
#include "SceneWorld.h"
#include "engine3d/L3DObjectAnimation.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LTrack.h"
#include "scenefiles/CMD2File.h"
#include "scenefiles/SceneLoadResult.h"

namespace {

// Two triangles over four vertices sharing vertex 1 with different texture coordinates.
Md2Model Square(int frames)
{
    Md2Model m;
    m.texCoords = {{0, 0}, {64, 32}, {128, 64}, {32, 16}};
    m.triangles = {{{0, 1, 2}, {0, 1, 2}}, {{1, 3, 2}, {3, 0, 2}}};
    for (int f = 0; f < frames; ++f) {
        m.frameNames.push_back("stand" + std::to_string(f));
        // Twelve numbers per frame are x, y and z for four vertices. Every frame is the same, so
        // nothing moves until a test changes a number.
        m.frames.push_back({0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 20, 10});
    }
    return m;
}

// Gives null both for an object without tracks and for one without a point-move track, so callers
// check the result before using it.
LTrack* PointMoves(L3DObject* o) { return o->tracks ? o->tracks->tracks[kTrackPointMove] : nullptr; }

}  // namespace

TEST(Md2, AnimatedModelParentsTheMeshAndKeepsOnlyMovingVertices)
{
    Md2Model m = Square(3);
    // Index 1 is the y of vertex 0, which the loader turns into z.
    m.frames[2][1] = 7;  // vertex 0 rises in the last frame
    const std::vector<uint8_t> bytes = m.Bytes();
    SceneWorld w;
    SceneLoadResult result;
    result.materials.count = 99;
    CMD2File reader(nullptr);
    ASSERT_EQ(reader.Load(&w.world, StreamOver(bytes), nullptr, &result), 1);
    ASSERT_EQ(w.Count(), 1);
    auto* animation = dynamic_cast<L3DObject_Animation*>(w.At(0));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(NameOf(animation), "stand0");
    const LAnimationSequence* main = animation->keyframes.FindSequence("Main");
    ASSERT_NE(main, nullptr);
    // The frames are numbered 0 to 2, so the last of three is 2.
    EXPECT_EQ(main->last, 2);
    ASSERT_TRUE(animation->children && animation->children->count == 1);
    auto* mesh = static_cast<L3DObject*>(animation->children->head->data);
    EXPECT_EQ(NameOf(mesh), "stand0");
    EXPECT_EQ(mesh->GetPolygonCount(0), 2);
    EXPECT_EQ(mesh->GetPoints()->count, 4);
    EXPECT_EQ(result.dynamicObjects.count, 1u);
    // The result refers to the node in the world's object list, not to the object itself.
    EXPECT_EQ(result.dynamicObjects.first, w.world.objects.FindNode(animation));
    EXPECT_EQ(result.materials.count, 0u) << "the record is cleared first";
    LTrack* track = PointMoves(mesh);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->count, 3);
    int32_t frame = 0;
    // A vertex that moves in any frame is listed in the key of every frame. Vertex 0 therefore has
    // an entry in keys 0 and 1 too, with its resting height of 0, while the three still vertices
    // are in none.
    for (LTrackKey* k = track->first; k; k = k->next, ++frame) {
        EXPECT_EQ(k->time, float(frame));
        ASSERT_EQ(k->pointMoveCount, 1) << "only vertex 0 moves";
        EXPECT_EQ(k->pointMoves[0]->vertex, 0);
        EXPECT_EQ(k->pointMoves[0]->z, frame == 2 ? 7.f : 0.f) << "file y becomes z";
    }
}

TEST(Md2, IdenticalFramesGiveEmptyMoveLists)
{
    const std::vector<uint8_t> bytes = Square(2).Bytes();
    SceneWorld w;
    CMD2File reader(nullptr);
    ASSERT_EQ(reader.Load(&w.world, StreamOver(bytes), "Given", nullptr), 1);
    auto* mesh = static_cast<L3DObject*>(w.At(0)->children->head->data);
    LTrack* track = PointMoves(mesh);
    ASSERT_NE(track, nullptr);
    // The keys are still made, one for each frame, but none of them lists a vertex.
    for (LTrackKey* k = track->first; k; k = k->next)
        EXPECT_EQ(k->pointMoveCount, 0);
}

TEST(Md2, AxesAndTextureCoordinatesWithTheLaterCornerWinning)
{
    Md2Model m = Square(1);
    // Three different values for vertex 0 make the exchange of axes visible: (1, 2, 3) in the file
    // becomes (1, 3, 2).
    m.frames[0] = {1, 2, 3, 10, 0, 0, 10, 0, 10, 0, 20, 10};
    const std::vector<uint8_t> bytes = m.Bytes();
    SceneWorld w;
    CMD2File reader(nullptr);
    ASSERT_EQ(reader.Load(&w.world, StreamOver(bytes), nullptr, nullptr), 1);
    ASSERT_EQ(w.Count(), 1) << "a one-frame model is its mesh alone";
    L3DObject* mesh = w.At(0);
    EXPECT_EQ(mesh->type, uint32_t(kTypePlain));
    LBasePoint* pool = mesh->GetPoints();
    const L3DPoint* p0 = pool->GetPoint(0);
    EXPECT_EQ(p0->localPos[0], 1.f);
    EXPECT_EQ(p0->localPos[1], 3.f);
    EXPECT_EQ(p0->localPos[2], 2.f);
    // Vertex 1: (64, 32) in the first triangle, then (32, 16) in the second, which wins.
    const L3DPoint* p1 = pool->GetPoint(1);
    // Coordinates are divided by the skin size and v changes sign. (32, 16) gives 0.25 and -0.25,
    // where the first triangle's (64, 32) would have given 0.5 and -0.5. Both stored pairs receive
    // the same values.
    EXPECT_EQ(p1->storedUV[0], 0.25f);
    EXPECT_EQ(p1->storedUV[1], -0.25f);
    EXPECT_EQ(p1->storedUV[2], 0.25f);
    EXPECT_EQ(p1->storedUV[3], -0.25f);
}

TEST(Md2, HalfSkinCoordinate)
{
    Md2Model m = Square(1);
    // All three corners use texture coordinate 1, (64, 32), which is the middle of the skin.
    m.triangles = {{{0, 1, 2}, {1, 1, 1}}};
    const std::vector<uint8_t> bytes = m.Bytes();
    SceneWorld w;
    CMD2File reader(nullptr);
    ASSERT_EQ(reader.Load(&w.world, StreamOver(bytes), nullptr, nullptr), 1);
    const L3DPoint* p = w.At(0)->GetPoints()->GetPoint(2);
    EXPECT_EQ(p->storedUV[0], 0.5f);
    EXPECT_EQ(p->storedUV[1], -0.5f);
}

TEST(Md2, FileWithoutNameAndSixteenCharacterFrameName)
{
    Md2Model m = Square(2);
    // Sixteen characters fill the name field of a frame completely and leave no zero behind them,
    // so the reader has to stop at the field's length.
    m.frameNames[0] = "abcdefghijklmnop";
    const std::vector<uint8_t> bytes = m.Bytes();
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "scenefiles_model.md2";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    SceneWorld w;
    CMD2File reader(nullptr);
    ASSERT_EQ(reader.LoadFile(&w.world, path.string().c_str(), nullptr, nullptr), 1);
    L3DObject* animation = w.At(0);
    EXPECT_EQ(NameOf(animation), "abcdefghijklmnop");
    EXPECT_EQ(NameOf(static_cast<L3DObject*>(animation->children->head->data)), "abcdefghijklmnop");
    // A file that cannot be opened gives 0 and adds nothing: the world holds exactly two objects
    // after the next load.
    EXPECT_EQ(reader.LoadFile(&w.world, "/nonexistent/model.md2", nullptr, nullptr), 0);
    // The same reader again: a second, independent model.
    ASSERT_EQ(reader.LoadFile(&w.world, path.string().c_str(), "Second", nullptr), 1);
    EXPECT_EQ(w.Count(), 2);
    EXPECT_NE(w.At(0), w.At(1));
    std::filesystem::remove(path);
}

TEST(Md2, BrokenModelsLoadNothing)
{
    struct Case {
        const char* name;
        void (*damage)(Md2Model&);
    };
    // Square has four vertices and four texture coordinates, so 4 is the first index outside
    // either table. Lambdas without captures convert to the plain function pointer in Case.
    const Case cases[] = {
        {"vertex index beyond the vertices", [](Md2Model& m) { m.triangles[0].vertex[1] = 4; }},
        {"negative vertex index", [](Md2Model& m) { m.triangles[1].vertex[0] = -1; }},
        {"texture index beyond its table", [](Md2Model& m) { m.triangles[1].texCoord[2] = 4; }},
        {"skin width 0", [](Md2Model& m) { m.skinWidth = 0; }},
        {"skin height 0", [](Md2Model& m) { m.skinHeight = 0; }},
    };
    for (const Case& c : cases) {
        Md2Model m = Square(2);
        c.damage(m);
        const std::vector<uint8_t> bytes = m.Bytes();
        SceneWorld w;
        CMD2File reader(nullptr);
        EXPECT_EQ(reader.Load(&w.world, StreamOver(bytes), nullptr, nullptr), 0) << c.name;
        // A refused model must not leave a half-built object behind.
        EXPECT_EQ(w.Count(), 0) << c.name;
    }
}

TEST(Md2, CountsBeyondTheStreamLoadWhatIsThere)
{
    struct Case {
        const char* name;
        size_t countField;  // header offset of the count
        uint32_t count;
        int32_t polygons;
        int32_t keys;
    };
    // The counts are far larger than the data. 0x40000000 texture coordinates of 4 bytes make
    // exactly 2^32 bytes, a product that wraps to 0 in 32-bit arithmetic. Where the model still
    // loads, its two triangles and three frames must all be there.
    const Case cases[] = {
        {"frame count", 40, 0x7FFFFFFF, 2, 3},
        {"triangle count", 32, 0x10000000, 0, 0},
        {"texture coordinate count", 28, 0x40000000, 2, 3},
    };
    for (const Case& c : cases) {
        Md2Model m = Square(3);
        std::vector<uint8_t> bytes = m.Bytes();
        SceneBytes b;
        b.bytes = bytes;
        b.PutU32(c.countField, c.count);
        SceneWorld w;
        CMD2File reader(nullptr);
        const int loaded = reader.Load(&w.world, StreamOver(b.bytes), nullptr, nullptr);
        // Zero keys marks the case that is expected to be refused.
        if (c.keys == 0) {
            // The triangles read past the texture table into the frames: indices beyond the
            // tables refuse the model.
            EXPECT_EQ(loaded, 0) << c.name;
            continue;
        }
        EXPECT_EQ(loaded, 1) << c.name;
        ASSERT_EQ(w.Count(), 1) << c.name;
        auto* mesh = static_cast<L3DObject*>(w.At(0)->children->head->data);
        EXPECT_EQ(mesh->GetPolygonCount(0), c.polygons) << c.name;
        ASSERT_NE(PointMoves(mesh), nullptr) << c.name;
        EXPECT_EQ(PointMoves(mesh)->count, c.keys) << c.name;
    }
}

TEST(Md2, HugeVertexCountWithoutRoomForAFrame)
{
    std::vector<uint8_t> bytes = Square(2).Bytes();
    SceneBytes b;
    b.bytes = bytes;
    // Offset 24 is the vertex count. At 4 bytes a vertex, 0x66000000 of them need 0x198000000
    // bytes, which is also beyond 32 bits. Unlike an index outside its table, this does not refuse
    // the model: the load answers 1.
    b.PutU32(24, 0x66000000);
    SceneWorld w;
    CMD2File reader(nullptr);
    EXPECT_EQ(reader.Load(&w.world, StreamOver(b.bytes), nullptr, nullptr), 1);
    ASSERT_EQ(w.Count(), 1) << "no frame fits: the empty mesh alone";
    EXPECT_EQ(w.At(0)->GetPolygonCount(0), 0);
}
