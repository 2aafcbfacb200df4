// The 3DS models of an installed game data package, when present: each loads, and its mesh
// and face counts match what a plain walk of the file's chunks finds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "SceneBytes.h"
#include "SceneWorld.h"
#include "scenefiles/L3dsFile.h"

namespace {

const char* const kModels = "/usr/share/games/gl-117/models";

struct Counts {
    int32_t meshes = 0;
    int32_t faces = 0;
};

// Goes from the highest byte down, so the bytes 2C 01 give 0x012C, 300. The caller must keep at +
// n within b.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | b[at + size_t(i)];
    return v;
}

// Walks the chunks from..to of the containers that hold meshes.
void Walk(const std::vector<uint8_t>& b, size_t from, size_t to, Counts& c)
{
    size_t at = from;
    while (at + 6 <= to) {
        const uint32_t tag = Le(b, at, 2), length = Le(b, at + 2, 4);
        // A length counts its own 6-byte header. A smaller one could leave at in place for ever,
        // and one past the end would read outside the container; the walk stops there and keeps
        // its counts.
        if (length < 6 || at + length > to)
            return;
        size_t inner = at + 6;
        // An object's name comes before its chunks, so inner moves past the terminating zero.
        if (tag == 0x4000)
            while (inner < at + length && b[inner++] != 0) {
            }
        if (tag == 0x4D4D || tag == 0x3D3D || tag == 0x4000)
            Walk(b, inner, at + length, c);
        if (tag == 0x4100) {
            ++c.meshes;
            Walk(b, inner, at + length, c);
        }
        // The face count is the first u16 after the header, hence at least 8 bytes.
        if (tag == 0x4120 && length >= 8)
            c.faces += int32_t(Le(b, inner, 2));
        at += length;
    }
}

void CountLoaded(const L3DObject* o, Counts& c)
{
    // Only plain objects count as meshes, but faces are added for any type.
    if (o->type == kTypePlain)
        ++c.meshes;
    c.faces += o->GetPolygonCount(0);
    o->ForEachChild([&](L3DObject* child) { CountLoaded(child, c); });
}

}  // namespace

TEST(ThreeDsModels, InstalledModelsLoadWithTheirMeshesAndFaces)
{
    if (!std::filesystem::is_directory(kModels))
        GTEST_SKIP() << "no 3DS models installed";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kModels)) {
        if (entry.path().extension() != ".3ds")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Counts expected;
        Walk(bytes, 0, bytes.size(), expected);
        SceneWorld w;
        L3dsFile reader(nullptr);
        EXPECT_EQ(reader.Load(&w.world, StreamOver(bytes), nullptr, nullptr), 1) << entry.path();
        Counts loaded;
        // The world lists the top objects; CountLoaded reaches those below them.
        for (int32_t i = 0; i < w.Count(); ++i)
            CountLoaded(w.At(i), loaded);
        EXPECT_EQ(loaded.meshes, expected.meshes) << entry.path();
        EXPECT_EQ(loaded.faces, expected.faces) << entry.path();
        ++checked;
    }
    // A models directory without a .3ds file fails here instead of passing with nothing compared.
    EXPECT_GT(checked, 0);
}
