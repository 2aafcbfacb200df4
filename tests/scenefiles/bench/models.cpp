// Model and scene loads from memory against building the same items directly through the
// scene model, in the same run: a 3DS mesh and an MD2 model of about 50,000 faces, and a
// binary scene of about 100,000 polygons.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../SceneBytes.h"
#include "core/MemoryInputStream.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LAPICLBK.h"
#include "scenefiles/CMD2File.h"
#include "scenefiles/L3dsFile.h"
#include "scenefiles/MeshBuilding.h"
#include "scenefiles/QsbScene.h"

namespace {

// The grid is 159 by 159 vertices with 2 * 158 * 158 triangles. A larger side must still fit the
// narrowest fields used below: 16-bit face counts, vertex numbers cast to int16_t for MD2, and
// coordinates stored there as single bytes. At 181 the highest vertex number is 32,760 and still
// fits; at 182 it is 33,123 and does not.
constexpr int kSide = 159;  // 25,281 vertices, 49,928 triangles

struct Grid {
    Grid()
    {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                xyz.insert(xyz.end(), {float(x), float((x * y) % 7), float(y)});
        for (int y = 0; y + 1 < kSide; ++y)
            for (int x = 0; x + 1 < kSide; ++x) {
                // Vertices are numbered row by row, so c lies one row after a. For x = 0, y = 0
                // the corners are 0, 1, 159 and 160, giving triangles 0, 1, 159 and 1, 160, 159,
                // which share the diagonal and wind the same way.
                const uint16_t a = uint16_t(y * kSide + x), b = uint16_t(a + 1), c = uint16_t(a + kSide), d = uint16_t(c + 1);
                faces.insert(faces.end(), {a, b, c, b, d, c});
            }
    }
    std::vector<float> xyz;
    std::vector<uint16_t> faces;
};

// Built on the first call and shared afterwards. Callers fetch it before their timed loops so that
// its cost stays out of the results.
const Grid& TheGrid()
{
    static const Grid g;
    return g;
}

// The same object as the readers make it: points with merging off, polygons with merging on;
// with material, every polygon takes the world's default material, as a scene load gives it.
L3DObject* BuildDirect(L3DWorld& world, const char* name, int copies, bool material)
{
    const Grid& g = TheGrid();
    L3DObject* first = nullptr;
    for (int k = 0; k < copies; ++k) {
        auto* o = new L3DObject(name, &world);
        LBasePoint* pool = o->GetPoints();
        pool->DisableMerge();
        std::vector<L3DPoint*> points;
        // The second and third grid values change places on the way into the pool: the vertex at x
        // = 2, y = 3 is stored as 2, 6, 3 and passed as 2, 3, 6. The points vector keeps grid
        // order, so face indices address it directly.
        for (size_t i = 0; i + 2 < g.xyz.size(); i += 3)
            points.push_back(pool->FindOrAddPoint(g.xyz[i], g.xyz[i + 2], g.xyz[i + 1], 0, 0, 0, 0, -1));
        pool->EnableMerge();
        NormalSums normals;
        normals.Reset(int32_t(points.size()));
        for (size_t i = 0; i + 2 < g.faces.size(); i += 3) {
            LPolygon* p = NewPolygon(&world, o, 4);
            for (int c = 0; c < 3; ++c)
                p->AddVertex(points[g.faces[i + size_t(c)]]);
            AddOrDiscardPolygon(&world, o, p);
            for (int c = 0; c < 3; ++c)
                normals.Add(g.faces[i + size_t(c)], p->FaceNormal());
        }
        // A vertex can belong to up to six triangles, so its sum is complete only after the whole
        // face loop; hence a second pass.
        for (size_t i = 0; i < points.size(); ++i)
            normals.Apply(int32_t(i), points[i]);
        if (material)
            SetEveryPolygonMaterial(o, world.GetDefaultMaterial());
        world.AddObject(o, 1);
        if (!first)
            first = o;
    }
    return first;
}

std::vector<uint8_t> ThreeDsGrid()
{
    const Grid& g = TheGrid();
    SceneBytes b;
    b.Open(0x4D4D).Open(0x0002).U32(3).Close().Open(0x3D3D).Open(0x3D3E).U32(3).Close();
    b.Open(0x4000).Name("Grid").Open(0x4100).Open(0x4110).U16(uint16_t(g.xyz.size() / 3));
    for (float f : g.xyz)
        b.F32(f);
    // Every corner index written here refers to the vertex order of the block just closed. Each
    // face takes four 16-bit values, three indices and a zero. The five closes at the end match
    // the blocks still open, from 0x4120 out to 0x4D4D.
    b.Close().Open(0x4120).U16(uint16_t(g.faces.size() / 3));
    for (size_t i = 0; i + 2 < g.faces.size(); i += 3)
        b.U16(g.faces[i]).U16(g.faces[i + 1]).U16(g.faces[i + 2]).U16(0);
    b.Close().Close().Close().Close().Close();
    return b.bytes;
}

std::vector<uint8_t> Md2Grid()
{
    const Grid& g = TheGrid();
    Md2Model m;
    // One texture coordinate serves the whole model, so every triangle corner refers to entry 0.
    m.texCoords = {{0, 0}};
    for (size_t i = 0; i + 2 < g.faces.size(); i += 3)
        m.triangles.push_back({{int16_t(g.faces[i]), int16_t(g.faces[i + 1]), int16_t(g.faces[i + 2])}, {0, 0, 0}});
    m.frameNames = {"grid"};
    m.frames.emplace_back();
    // Grid values are whole numbers from 0 to 158, so the cast to a byte loses nothing.
    for (float f : g.xyz)
        m.frames[0].push_back(uint8_t(f));
    return m.Bytes();
}

// The driver is declared before the world that points to it, so it is constructed first and
// destroyed last.
struct World {
    World() { world.driver = &driver; }
    LAPICLBK driver;
    L3DWorld world;
};

void BM_Load3ds(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = ThreeDsGrid();
    // The world is created and destroyed inside the timed loop, here and in the direct builds, so
    // both sides of the comparison carry that cost.
    for (auto _ : state) {
        World w;
        L3dsFile reader(nullptr);
        benchmark::DoNotOptimize(reader.Load(&w.world, StreamOver(bytes), "Grid", nullptr));
    }
}

void BM_LoadMd2(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = Md2Grid();
    for (auto _ : state) {
        World w;
        CMD2File reader(nullptr);
        benchmark::DoNotOptimize(reader.Load(&w.world, StreamOver(bytes), "Grid", nullptr));
    }
}

void BM_DirectModel(benchmark::State& state)
{
    TheGrid();
    for (auto _ : state) {
        World w;
        benchmark::DoNotOptimize(BuildDirect(w.world, "Grid", 1, false));
    }
}

void BM_LoadQsb(benchmark::State& state)
{
    // The scene is built and saved once, outside the timing. Two copies of the grid give 99,856
    // triangles.
    World source;
    BuildDirect(source.world, "Grid", 2, false);
    MemoryOutputStream out;
    SaveWorldQSB(out, &source.world, 0xFFFE);
    const std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetSize());
    for (auto _ : state) {
        World w;
        QsbContext context;
        MemoryInputStream in;
        in.SetData(bytes.data(), uint32_t(bytes.size()));
        benchmark::DoNotOptimize(LoadWorldQSB(context, &in, &w.world, 0xFFFE, nullptr));
    }
}

void BM_DirectScene(benchmark::State& state)
{
    TheGrid();
    for (auto _ : state) {
        World w;
        // Two copies match the saved scene's size, and the material pass is switched on to match
        // what a load does.
        benchmark::DoNotOptimize(BuildDirect(w.world, "Grid", 2, true));
    }
}

}  // namespace

BENCHMARK(BM_Load3ds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMd2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadQsb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectScene)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
