// The software rasteriser: scan set-ups against a plain per-pixel reference, routine choice,
// lines, untextured and background fillers, read back from targets of every depth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "render/software/RasterMath.h"
#include "render/software/SoftwareFillers.h"
#include "tests/render/SoftwareFixture.h"

namespace {

// The group is the first index into DrawRoutineTable. The tests pair it with a target depth by
// hand, so the two have to be kept in step.
constexpr int kGroup32 = 0, kGroup24 = 1, kGroup16 = 2, kGroup15 = 3, kGroup8 = 4;

struct DepthCase {
    int depth, group;
};
constexpr DepthCase kDepths[] = {{32, kGroup32}, {24, kGroup24}, {16, kGroup16}, {15, kGroup15}, {8, kGroup8}};

// The covered pixels of a polygon by the fill rules, one pixel at a time: rows from the rounded
// top to the rounded bottom (exclusive), the two chains' 16.16 crossings, [left, right).
std::vector<uint8_t> ReferenceCoverage(const std::vector<ScreenVertex>& v, int W, int H)
{
    // Row-major, one byte per pixel. An early return hands back this zeroed mask, which means
    // nothing is covered.
    std::vector<uint8_t> mask(size_t(W * H), 0);
    const int n = int(v.size());
    // In the default rounding mode nearbyint sends halves to the even neighbour, so 20.5 becomes
    // 20 and 1.5 becomes 2. RoundToInt is held to the same rule in the next test.
    auto ry = [&](int i) { return int(std::nearbyint(v[size_t(i)].y)); };
    auto rx = [&](int i) { return int(std::nearbyint(v[size_t(i)].x)); };
    int top = 0, bottom = 0;
    for (int i = 1; i < n; ++i) {
        // The comparisons use the unrounded y and are strict, so on a tie the lower index stays
        // top or bottom.
        if (v[size_t(i)].y < v[size_t(top)].y)
            top = i;
        if (v[size_t(i)].y > v[size_t(bottom)].y)
            bottom = i;
    }
    const int first = ry(top), last = ry(bottom);
    // A top row below 0 empties the whole polygon instead of clipping it: the "top above 0" case
    // starts at y -3 and expects no pixel, even on its visible rows.
    if (first < 0 || last < 0 || first == last)
        return mask;
    // The crossing of a chain (from a to b, walking forward) with row y.
    auto crossing = [&](int from, int to, int y, bool* found) {
        // The index wraps, so the same walk serves both chains: top to bottom, and bottom on past
        // the last vertex to top.
        for (int i = from; i != to; i = (i + 1) % n) {
            int a = i, b = (i + 1) % n;
            // Working from the upper end down gives an edge the same x whichever way it is walked,
            // so neighbours sharing it agree and winding does not matter.
            if (ry(a) > ry(b))
                std::swap(a, b);
            // The half-open test gives a row at a shared vertex to the lower edge only. A
            // horizontal edge never matches, which also keeps the division below from dividing by
            // zero.
            if (ry(a) <= y && y < ry(b)) {
                *found = true;
                // The step truncates towards zero, while the shift on the next line rounds down.
                // For the first coverage case, edge (30,11)-(12,20) steps -18 * 65536 / 9, or -2
                // pixels a row, giving x 28 at row 12. Edge (2,10)-(12,20) gives x 4 there, so the
                // row covers 4 to 27.
                const int64_t step = (int64_t(rx(b) - rx(a)) * 65536) / (ry(b) - ry(a));
                return int((int64_t(rx(a)) * 65536 + (y - ry(a)) * step) >> 16);
            }
        }
        return 0;
    };
    // Only the row range is clipped. Crossings are still computed from the full edges, so an edge
    // leaving the target keeps its slope.
    for (int y = std::max(first, 0); y < std::min(last, H); ++y) {
        bool fa = false, fb = false;
        const int xa = crossing(top, bottom, y, &fa), xb = crossing(bottom, top, y, &fb);
        if (!fa || !fb)
            continue;
        // Sorting the two crossings makes the result independent of winding. The right one is
        // exclusive, so polygons that meet along an edge do not share pixels.
        for (int x = std::max(std::min(xa, xb), 0); x < std::min(std::max(xa, xb), W); ++x)
            mask[size_t(y * W + x)] = 1;
    }
    return mask;
}

struct CoverageCase {
    const char* name;
    std::vector<ScreenVertex> v;
};

TEST(SoftwareRaster, RoundingAndTruncationOfCoordinates)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    constexpr int32_t L = raster::kCoordLimit;
    struct Case {
        float f;
        int32_t rounded, truncated;
    };
    // Halves round to even (0.5 to 0, 1.5 to 2, 2.5 to 2) and truncation goes towards zero. 1e9
    // passes unchanged but 2e9 is clamped, although it would fit an int32_t. NaN differs between
    // the two functions: it rounds to -L and truncates to 0.
    const Case cases[] = {
        {0.5f, 0, 0},    {1.5f, 2, 1},       {2.5f, 2, 2},      {-0.5f, 0, 0},     {-1.5f, -2, -1},
        {2.4999f, 2, 2}, {-2.6f, -3, -2},    {1e9f, 1000000000, 1000000000},      {2e9f, L, L},
        {-2e9f, -L, -L}, {inf, L, L},        {-inf, -L, -L},    {nan, -L, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raster::RoundToInt(c.f), c.rounded) << c.f;
        EXPECT_EQ(raster::TruncToInt(c.f), c.truncated) << c.f;
    }
}

TEST(SoftwareRaster, FlatFillsCoverWhatTheReferenceCovers)
{
    // In "one row" the y values round to 5, 5 and 6, so only row 5 is filled, from x 0 to 30.
    // "reversed winding" is the first triangle in the opposite order and must cover the same
    // pixels.
    const CoverageCase cases[] = {
        {"rows 10.4 to 20.5", {{2, 10.4f, 0.1f}, {30, 10.6f, 0.1f}, {12, 20.5f, 0.1f}}},
        {"shallow", {{0, 0, 0.1f}, {31, 3, 0.1f}, {5, 7, 0.1f}}},
        {"steep", {{15, 0, 0.1f}, {17, 31, 0.1f}, {14, 31.4f, 0.1f}}},
        {"quad", {{3, 3, 0.1f}, {27, 5, 0.1f}, {25, 28, 0.1f}, {1, 26, 0.1f}}},
        {"left of the target", {{-20, 2, 0.1f}, {10, 6, 0.1f}, {-5, 25, 0.1f}}},
        {"right of and below the target", {{20, 20, 0.1f}, {60, 24, 0.1f}, {25, 70, 0.1f}}},
        {"top above 0", {{5, -3, 0.1f}, {20, 8, 0.1f}, {3, 12, 0.1f}}},
        {"one row", {{0, 5.2f, 0.1f}, {31, 5.4f, 0.1f}, {10, 6.4f, 0.1f}}},
        {"reversed winding", {{12, 20.5f, 0.1f}, {30, 10.6f, 0.1f}, {2, 10.4f, 0.1f}}},
    };
    for (const CoverageCase& c : cases) {
        SCOPED_TRACE(c.name);
        SoftwareTarget t(32, 32, 32);
        TestPolygon p({}, kMaterialFlat, 0x00FF00);
        for (const ScreenVertex& s : c.v) {
            // The polygon is given raw pointers to the points. Each point has its own allocation,
            // so those pointers stay valid when the vector grows.
            p.points.push_back(std::make_unique<L3DPoint>());
            p.points.back()->screenPos[0] = s.x;
            p.points.back()->screenPos[1] = s.y;
            p.points.back()->screenPos[3] = s.w;
            p.polygon.AddPointRef(p.points.back().get());
        }
        p.Draw(kGroup32, kEntryShaded);
        const std::vector<uint8_t> want = ReferenceCoverage(c.v, 32, 32);
        // Counts mismatches only, because the increment sits behind the comparison. The first four
        // in each case are reported, which keeps a broken fill from flooding the log.
        int wrong = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if ((t.Get(x, y) == 0x00FF00) != (want[size_t(y * 32 + x)] != 0) && wrong++ < 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << t.Get(x, y);
        EXPECT_TRUE(t.GuardsIntact());
    }
}

TEST(SoftwareRaster, TriangleFillsRoundedRowsAndTopTiesGoToTheLowerIndex)
{
    // SetupShadedEdges takes only the polygon and leaves its rows in this target's renderer, where
    // the edge checks below read them.
    SoftwareTarget t(32, 32, 32);
    TestPolygon p({{2, 10.4f, 0.1f}, {30, 10.6f, 0.1f}, {12, 20.5f, 0.1f}});
    int32_t first = -1;
    // The return value is the number of rows: 20.5 rounds to 20 and 10.4 to 10, so 10 rows
    // starting at row 10.
    EXPECT_EQ(LPolygon_Software::SetupShadedEdges(p.polygon, &first), 10);
    EXPECT_EQ(first, 10);
    // Vertices 0 and 2 share the smallest y: vertex 0 is the top, so the chain from the bottom
    // ends with the edges 2-3 and 3-0, the last of which writes row 5 at x 0 (with vertex 2 as
    // the top, that row would keep x 16 of the edge 1-2).
    TestPolygon tie({{0, 5, 0.1f}, {8, 15, 0.1f}, {16, 5, 0.1f}, {8, 10, 0.1f}});
    EXPECT_EQ(LPolygon_Software::SetupShadedEdges(tie.polygon, &first), 10);
    // The edge arrays are indexed by screen row, not by distance from the first row.
    EXPECT_EQ(t.renderer.edgesA[5].x, 0);
    EXPECT_EQ(t.renderer.edgesB[5].x, 0);
    // A top line rounding below 0, or no height, draws nothing.
    TestPolygon above({{2, -0.6f, 0.1f}, {30, 3, 0.1f}, {12, 9, 0.1f}});
    // -0.6 rounds to -1, which is enough to reject the triangle although most of it lies in view.
    EXPECT_EQ(LPolygon_Software::SetupShadedEdges(above.polygon, &first), 0);
    TestPolygon flat({{2, 4.6f, 0.1f}, {30, 5.4f, 0.1f}, {12, 5.2f, 0.1f}});
    // 4.6, 5.4 and 5.2 all round to 5, so top and bottom rows coincide.
    EXPECT_EQ(LPolygon_Software::SetupShadedEdges(flat.polygon, &first), 0);
}

TEST(SoftwareRaster, FanOfSixteenTrianglesLeavesNoSeam)
{
    constexpr int W = 64, H = 48;
    SoftwareTarget t(32, W, H);
    // The triangles use 0x010101 to 0x101010, none of which equals this colour, so any pixel still
    // holding it is a gap.
    t.Clear(0x123456);
    // The border of the view walked around in 16 steps, each step a triangle with the centre.
    std::vector<std::pair<float, float>> ring;
    // Each side contributes its starting corner and three more points and leaves its end to the
    // next side, giving 16 distinct points. The ring runs through W and H themselves because right
    // and bottom edges are exclusive.
    for (int i = 0; i < 4; ++i)
        ring.push_back({W * i / 4.0f, 0});
    for (int i = 0; i < 4; ++i)
        ring.push_back({float(W), H * i / 4.0f});
    for (int i = 0; i < 4; ++i)
        ring.push_back({W - W * i / 4.0f, float(H)});
    for (int i = 0; i < 4; ++i)
        ring.push_back({0, H - H * i / 4.0f});
    for (int i = 0; i < 16; ++i) {
        // The modulo closes the fan by joining point 15 to point 0.
        const auto a = ring[size_t(i)], b = ring[size_t((i + 1) % 16)];
        TestPolygon p({{W / 2.0f + 0.3f, H / 2.0f + 0.2f, 0.1f}, {a.first, a.second, 0.1f}, {b.first, b.second, 0.1f}},
                      kMaterialFlat, 0x010101u * uint32_t(i + 1));
        p.Draw(kGroup32, kEntryShaded);
    }
    // This finds gaps only; a pixel painted by two triangles would pass.
    EXPECT_EQ(t.CountOf(0x123456), 0);
    EXPECT_TRUE(t.GuardsIntact());
}

// ---------------------------------------------------------------------------------------------

struct ChoiceCase {
    const char* name;
    uint32_t flags;
    uint8_t opacity;
    bool clones;
    int textureSize;  // 0: a texture of no size; -1: none
    // The u of the first vertex. The other two have u 4, which still counts as inside a texture 4
    // wide, so this value alone decides between the textured and wrapped entries.
    float u0;
    int entry;  // -1: the empty routine
};

TEST(SoftwareRaster, ChoosesTheRoutineOfTheMaterial)
{
    // The "ends" cases matter because adding 4 to -1e30 or to minus infinity leaves a float
    // unchanged, so shifting u by one texture width at a time would never finish. Clones keep a
    // translucent textured polygon on the opaque entry, but not a flat one. A texture of no size
    // counts as no texture, so the flat flag decides.
    const ChoiceCase cases[] = {
        {"inside", kMaterialMapped, 255, false, 4, 0.0f, kEntryTextured},
        {"u -0.5 shifts and wraps", kMaterialMapped, 255, false, 4, -0.5f, kEntryWrapped},
        {"u -1e30 ends", kMaterialMapped, 255, false, 4, -1e30f, kEntryWrapped},
        {"u -infinity ends", kMaterialMapped, 255, false, 4, -std::numeric_limits<float>::infinity(), kEntryWrapped},
        {"texture of no size", kMaterialMapped | kMaterialFlat, 255, false, 0, -1.0f, kEntryShaded},
        {"opacity 200", kMaterialMapped, 200, false, 4, 0.0f, kEntryTextured + 1},
        {"opacity 200 with clones", kMaterialMapped, 200, true, 4, 0.0f, kEntryTextured},
        {"opacity 200 with clones, wrapped", kMaterialMapped, 200, true, 4, 5.0f, kEntryWrapped},
        {"flat opacity 200 with clones", kMaterialFlat, 200, true, -1, 0.0f, kEntryShadedBlend},
        {"flat opaque", kMaterialFlat, 255, false, -1, 0.0f, kEntryShaded},
        {"mapped without texture, flat", kMaterialMapped | kMaterialFlat, 255, false, -1, 0.0f, kEntryShaded},
        {"mapped without texture, translucent flat", kMaterialMapped | kMaterialFlat, 100, false, -1, 0.0f,
         kEntryShadedBlend},
        {"mapped without texture, wireframe", kMaterialMapped | kMaterialWireFrame, 255, false, -1, 0.0f,
         kEntryOutline},
        {"mapped without texture only", kMaterialMapped, 255, false, -1, 0.0f, -1},
    };
    L3DWorld world;
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestTexture tex(16, std::max(c.textureSize, 0), std::max(c.textureSize, 0), [](int, int) { return 0u; });
        L3DObject owner("o", &world);
        owner.cloneCount = c.clones ? 1 : 0;
        TestPolygon p({{0, 0, 0.1f, c.u0, 1}, {4, 0, 0.1f, 4, 1}, {4, 4, 0.1f, 4, 3}}, c.flags);
        p.polygon.owner = &owner;
        p.material.opacity = c.opacity;
        p.material.textures[0] = c.textureSize >= 0 ? &tex.texture : nullptr;
        p.polygon.ChooseDrawRoutine(kGroup16);
        const LDrawRoutine want = c.entry < 0 ? DrawNothing : DrawRoutineTable(kGroup16, c.entry);
        EXPECT_EQ(p.material.drawRoutine1, want);
        // The texture and the owner are locals of this loop body, so both pointers are cleared
        // before the destructors run.
        p.material.textures[0] = nullptr;
        p.polygon.owner = nullptr;
    }
}

TEST(SoftwareRaster, HiddenMaterialDrawsNothingAndKeepsItsClippingRoutine)
{
    SoftwareTarget t(16);
    TestPolygon p({{0, 0, 0.1f}, {16, 0, 0.1f}, {16, 16, 0.1f}}, kMaterialFlat | kMaterialHidden);
    p.polygon.SelectDrawRoutine();
    // The hidden flag wins over the flat one, yet the second routine is still set.
    EXPECT_EQ(p.material.drawRoutine1, DrawNothing);
    EXPECT_NE(p.material.drawRoutine2, nullptr);
    p.material.drawRoutine1(p.polygon, p.camera);
    EXPECT_EQ(t.CountOf(0), 256);
    // At 8 bits the blended entries are the opaque ones.
    for (int e : {2, 4, 6, 8, 10})
        EXPECT_EQ(DrawRoutineTable(kGroup8, e), DrawRoutineTable(kGroup8, e - 1)) << e;
}

// ---------------------------------------------------------------------------------------------

TEST(SoftwareRaster, RedPacksForEveryDepth)
{
    // The material holds red in its low byte (0x0000FF), while the targets hold it in the high
    // bits: eight bits at 24 and 32, the top five of 5-6-5 at 16 and of 5-5-5 at 15.
    const struct {
        int depth, group;
        uint32_t red;
    } cases[] = {{32, kGroup32, 0xFF0000}, {24, kGroup24, 0xFF0000}, {16, kGroup16, 0xF800}, {15, kGroup15, 0x7C00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        SoftwareTarget t(c.depth);
        TestPolygon p({{0, 0, 0.1f}, {16, 0, 0.1f}, {16, 16, 0.1f}, {0, 16, 0.1f}}, kMaterialFlat, 0x0000FF);
        p.Draw(c.group, kEntryShaded);
        EXPECT_EQ(t.Get(5, 5), c.red);
        // The last pixel inside the square, since its edges at 16 are exclusive.
        EXPECT_EQ(t.Get(15, 15), c.red);
    }
}

struct LineCase {
    const char* name;
    ScreenVertex a, b;
    // Pixels that must be lit. For horizontal lines this is the complete list; for slanted ones it
    // holds just the two ends.
    std::vector<std::pair<int, int>> painted;
};

TEST(SoftwareRaster, LinesOfTheOutline)
{
    // Unlike fills, lines include their end point, so x 0 to 3 lights four pixels. A line of no
    // length still lights none.
    const LineCase cases[] = {
        {"(0,0)-(3,0)", {0, 0, 0.1f}, {3, 0, 0.1f}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"(5,5)-(5,5)", {5, 5, 0.1f}, {5, 5, 0.1f}, {}},
        {"x -20 clamped to 0", {-20, 3, 0.1f}, {2, 3, 0.1f}, {{0, 3}, {1, 3}, {2, 3}}},
        {"x-major ends at its end point", {0, 0, 0.1f}, {10, 5, 0.1f}, {{0, 0}, {10, 5}}},
        {"y-major", {0, 0, 0.1f}, {2, 4, 0.1f}, {{0, 0}, {2, 4}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        SoftwareTarget t(32);
        // A two-vertex outline draws the line there and back; the strict depth test keeps the
        // second pass from counting twice.
        TestPolygon p({c.a, c.b}, kMaterialWireFrame, 0xFFFFFF);
        p.Draw(kGroup32, kEntryOutline);
        for (auto [x, y] : c.painted)
            EXPECT_EQ(t.Get(x, y), 0xFFFFFFu) << x << "," << y;
        const int count = int(t.width * t.height) - t.CountOf(0);
        // Slanted lines are not counted, so their pixels between the ends are left unchecked.
        if (c.painted.empty()) {
            EXPECT_EQ(count, 0);
        } else if (c.b.y == c.a.y) {
            EXPECT_EQ(count, int(c.painted.size()));
        }
    }
}

TEST(SoftwareRaster, FillsWinDepthTiesAndOutlinesDoNot)
{
    // All three polygons up to the first outline share the depth value 0.1. A fill accepts an
    // equal depth, so the later one shows; an outline needs a strictly larger value, which 0.2
    // provides.
    SoftwareTarget t(32);
    TestPolygon first({{0, 0, 0.1f}, {16, 0, 0.1f}, {16, 16, 0.1f}, {0, 16, 0.1f}}, kMaterialFlat, 0x0000FF);
    TestPolygon second({{0, 0, 0.1f}, {16, 0, 0.1f}, {16, 16, 0.1f}, {0, 16, 0.1f}}, kMaterialFlat, 0x00FF00);
    first.Draw(kGroup32, kEntryShaded);
    second.Draw(kGroup32, kEntryShaded);
    EXPECT_EQ(t.Get(8, 8), 0x00FF00u);
    TestPolygon outline({{0, 8, 0.1f}, {15, 8, 0.1f}}, kMaterialWireFrame, 0xFF0000);
    outline.Draw(kGroup32, kEntryOutline);
    EXPECT_EQ(t.Get(8, 8), 0x00FF00u);
    // A nearer outline is drawn.
    TestPolygon nearer({{0, 8, 0.2f}, {15, 8, 0.2f}}, kMaterialWireFrame, 0xFF0000);
    nearer.Draw(kGroup32, kEntryOutline);
    EXPECT_EQ(t.Get(8, 8), 0x0000FFu);
}

TEST(SoftwareRaster, BlendedFillMixesWithTheOldColour)
{
    // Opacity 128 over black leaves about half of the red, rounded down: 255 becomes 127 (0x7F),
    // and 31 becomes 15, which is 0x7800 at 16 bits and 0x3C00 at 15.
    const struct {
        int depth, group;
        uint32_t want;
    } cases[] = {{32, kGroup32, 0x7F0000}, {24, kGroup24, 0x7F0000}, {16, kGroup16, 0x7800}, {15, kGroup15, 0x3C00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        SoftwareTarget t(c.depth);
        TestPolygon p({{0, 0, 0.1f}, {16, 0, 0.1f}, {16, 16, 0.1f}}, kMaterialFlat, 0x0000FF);
        p.material.opacity = 128;
        p.Draw(c.group, kEntryShadedBlend);
        EXPECT_EQ(t.Get(10, 2), c.want);
    }
}

TEST(SoftwareRaster, EightBitSpanWritesExactlyItsBytes)
{
    SoftwareTarget t(8);
    // The span is six bytes wide and starts at x 3, so neither its start nor its end falls on a
    // four-byte boundary within the row. The pixels on both sides must stay 0.
    TestPolygon p({{3, 2, 0.1f}, {9, 2, 0.1f}, {9, 5, 0.1f}, {3, 5, 0.1f}}, kMaterialFlat);
    // At 8 bits the fill writes this index, so no colour is passed to the polygon.
    p.material.paletteIndex = 7;
    p.Draw(kGroup8, kEntryShaded);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(t.Get(x, y), (x >= 3 && x < 9 && y >= 2 && y < 5) ? 7u : 0u) << x << "," << y;
    EXPECT_TRUE(t.GuardsIntact());
}

TEST(SoftwareRaster, BackgroundRepeatsEveryTextureWidthAndStaysInsideTheTarget)
{
    for (const DepthCase& d : kDepths) {
        SCOPED_TRACE(d.depth);
        {
            SoftwareTarget t(d.depth, 40, 4);
            // The value changes with both x and y, so a shifted or swapped lookup shows up. Texel
            // (3,2) is 3 * 16 + 2 + 1 = 51, which fits every depth.
            TestTexture tex(d.depth, 16, 16, [](int x, int y) { return uint32_t(x * 16 + y + 1); });
            TestPolygon p({{0, 0, 0, 0, 0}, {40, 0, 0, 40, 0}, {40, 4, 0, 40, 4}, {0, 4, 0, 0, 4}}, kMaterialMapped);
            p.material.textures[0] = &tex.texture;
            FillBackground(p.polygon, d.depth);
            const uint32_t mask = d.depth == 32 ? 0xFFFFFF : d.depth == 24 ? 0xFFFFFF : d.depth == 8 ? 0xFF : 0xFFFF;
            // Stops at 24 because x + 16 must stay inside the 40-pixel row.
            for (int x = 0; x < 24; ++x)
                EXPECT_EQ(t.Get(x, 1), t.Get(x + 16, 1)) << x;
            EXPECT_EQ(t.Get(3, 2), uint32_t(3 * 16 + 2 + 1) & mask);
            p.material.textures[0] = nullptr;
        }
        {
            SoftwareTarget t(d.depth, 16, 16, true);
            TestTexture tex(d.depth, 4, 4, [](int, int) { return 0x77u; });
            // Reaches past the left, right and bottom of the target, with u advancing one texel
            // per pixel. The constant texel 0x77 fits in 8 bits, so the same value is expected at
            // every depth.
            TestPolygon p({{-40, 8, 0, 0, 0}, {60, 8, 0, 100, 0}, {60, 90, 0, 100, 82}, {-40, 90, 0, 0, 82}},
                          kMaterialMapped);
            p.material.textures[0] = &tex.texture;
            FillBackground(p.polygon, d.depth);
            EXPECT_EQ(t.Get(0, 15), 0x77u);
            EXPECT_EQ(t.Get(15, 8), 0x77u);
            // Row 7 lies just above the polygon's top at 8 and must stay untouched.
            EXPECT_EQ(t.Get(15, 7), 0u);
            EXPECT_TRUE(t.GuardsIntact());
            p.material.textures[0] = nullptr;
        }
    }
}

}  // namespace

namespace {

TEST(SoftwareRaster, PolygonCrossingTheViewIsClippedIntoTheTarget)
{
    SoftwareTarget t(16);
    TestPolygon p({}, kMaterialFlat, 0x00FF00);
    p.camera.SetViewSize(16, 16);
    // The square at distance 100 is well within this range, so only the sides of the view can cut
    // it.
    p.camera.SetMaxVisibleDistance(1000);
    // A square far larger than the view, 100 units in front of the camera.
    const float corners[4][2] = {{-500, -500}, {500, -500}, {500, 500}, {-500, 500}};
    for (const auto& c : corners) {
        p.points.push_back(std::make_unique<L3DPoint>());
        L3DPoint& v = *p.points.back();
        // The same coordinates go into all three spaces, which puts the camera at the origin with
        // no rotation.
        v.cameraPos[0] = v.worldPos[0] = v.localPos[0] = c[0];
        v.cameraPos[1] = v.worldPos[1] = v.localPos[1] = c[1];
        v.cameraPos[2] = v.worldPos[2] = v.localPos[2] = 100;
        v.inView = p.camera.IsPointVisible(v);
        v.ProjectCameraSpace(p.camera);
        p.polygon.AddPointRef(&v);
    }
    p.polygon.SelectDrawRoutine();
    // Asserted, because the checks below only exercise clipping if the polygon really crosses the
    // view.
    ASSERT_EQ(p.polygon.ClassifyAgainstView(p.camera), kViewCrossing);
    p.polygon.SubmitToRenderList(p.camera);
    // 0x07E0 is full green in 5-6-5, and 256 is every pixel of the 16 by 16 target.
    EXPECT_EQ(t.CountOf(0x07E0), 256);
    EXPECT_EQ(p.camera.drawnPolygons, 1);
    // Clipping must not leave extra vertices behind: the polygon has its own four again after
    // being submitted.
    EXPECT_EQ(p.polygon.GetVertexCount(), 4);
    EXPECT_TRUE(t.GuardsIntact());
}

}  // namespace
