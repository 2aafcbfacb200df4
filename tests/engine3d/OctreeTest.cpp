// The static octree and the cluster: merging objects into the tree, its split, the view pass,
// floor distances, the shading switches of static geometry and the saves "OCTR" and "BCLU".
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "ChunkBytes.h"
#include "bench/FloorCandidate.h"
#include "RecordingRenderer.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DOctreeNode.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LPlane.h"
#include "engine3d/LPolygon.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

using Corner = float[3];

// The world the tests below work in. Triangles are given as nine floats, three corners of x, y and
// z. Object makes an ordinary object of them and StaticObject one that waits in the cluster's
// static list. Optimize on the cluster then moves the waiting polygons into the tree, which Root
// and Holder look into.
struct Static : RenderingWorld {
    // An object of the world holding the triangles. Without a material they are added after
    // the object joins the world, which gives those it holds then the default material.
    L3DObject* Object(const char* name, const std::vector<std::array<float, 9>>& triangles, bool material = true)
    {
        auto* o = new L3DObject(name, &world);  // owned by the world
        o->GetPoints()->world = &world;
        if (!material)
            world.AddObject(o, 1);
        for (const auto& t : triangles) {
            LPolygon* p = material ? driver.CreatePolygon(o, 2, nullptr) : new LPolygon(o);
            for (int v = 0; v < 3; ++v)
                p->AddVertexCoords(t[size_t(3 * v)], t[size_t(3 * v + 1)], t[size_t(3 * v + 2)], 0, 0, 0, 0);
            o->AddPolygon(p, 1);
            if (material)
                p->SetMaterial(world.GetDefaultMaterial());
        }
        // Added last: polygons added to a listed object recompute its normals each time.
        if (material)
            world.AddObject(o, 1);
        return o;
    }
    // n small triangles spread along x from x0.
    static std::vector<std::array<float, 9>> Strip(int n, float x0 = 0)
    {
        std::vector<std::array<float, 9>> t;
        for (int i = 0; i < n; ++i) {
            // Fifty triangles to a row, the rows one apart along z: number 120 stands at x0 + 20
            // and z = 2. All of them lie at y = 0.
            const float x = x0 + float(i % 50), z = float(i / 50);
            t.push_back({x, 0, z, x + 0.5f, 0, z, x, 0, z + 0.5f});
        }
        return t;
    }
    L3DObject* StaticObject(const char* name, const std::vector<std::array<float, 9>>& triangles, bool material = true)
    {
        L3DObject* o = Object(name, triangles, material);
        // Made static only once its polygons are in place.
        o->SetStatic(0);
        return o;
    }
    L3DOctreeNode* Root() const { return world.cluster->GetRoot(); }
    // The tree's node holding the polygon.
    static const L3DObject* Holder(const L3DObject* node, const LPolygon* p)
    {
        // The node's own list comes first, then the children in depth. A null result means that no
        // node of this subtree holds the polygon.
        if (node->GetPolygonList()->FindNode(p))
            return node;
        const L3DObject* found = nullptr;
        // ForEachChild visits every child, so once a holder is found the rest are passed over by
        // the test on found.
        node->ForEachChild([&](L3DObject* c) {
            if (!found)
                found = Holder(c, p);
        });
        return found;
    }
};

std::vector<uint8_t> SavedCluster(const LBase3DCluster& c, uint32_t mask)
{
    // As with a single object, the writer ends before the bytes are read.
    MemoryOutputStream stream;
    {
        QsbChunkWriter writer(stream);
        c.SaveQSB(writer, nullptr, mask);
    }
    return StreamBytes(stream);
}

uint16_t U16At(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

}  // namespace

TEST(Octree, SplitsAtTwoThousandPolygons)
{
    // Both sides of the limit: 1000 + 999 stays in one node, 1000 + 1000 is split.
    for (int second : {999, 1000}) {
        SCOPED_TRACE(second);
        Static s;
        s.StaticObject("a", Static::Strip(1000));
        // Starts at x = 100, clear of the first strip, which ends before x = 50.
        s.StaticObject("b", Static::Strip(second, 100));
        s.world.cluster->Optimize();
        ASSERT_NE(s.Root(), nullptr);
        EXPECT_EQ(s.Root()->children != nullptr, second == 1000);
        // With the argument 1 the polygons of the nodes below are counted too, so the total is the
        // same with and without a split.
        EXPECT_EQ(s.Root()->GetPolygonCount(1), 1000 + second);
        // Optimize uses the objects up: they leave the world as well as the static list.
        EXPECT_EQ(s.world.GetObjectCount(), 0);
        EXPECT_EQ(s.world.cluster->staticList.count, 0);
        if (second == 1000) {
            EXPECT_EQ(s.Root()->children->count, L3DOctreeNode::kChildCount);
            char name[32];
            // The names begin with a space and carry the child's index. Child 0 takes what fits no
            // octant, children 1 to 8 are the octants.
            s.Root()->Child(0)->GetName(name, sizeof name);
            EXPECT_STREQ(name, " Octree-0");
            s.Root()->Child(8)->GetName(name, sizeof name);
            EXPECT_STREQ(name, " Octree-8");
        }
    }
}

TEST(Octree, PolygonsGoToTheOctantHoldingEveryVertex)
{
    Static s;
    // The root's box is 0 .. 100 on every axis; its centre 50.
    std::vector<std::array<float, 9>> t = {
        {0, 0, 0, 100, 100, 100, 0, 0, 1},
        {40, 10, 10, 60, 10, 10, 40, 20, 10},   // crosses x = 50
        {10, 10, 10, 20, 10, 10, 10, 20, 10},   // inside octant 1
        {50, 60, 60, 50, 70, 60, 50, 60, 70},   // on x = 50, the boundary of octants 7 and 8
        {70, 10, 70, 80, 10, 70, 70, 20, 70}};  // inside octant 4
    // These fill octant 1. They push the root over the limit, and octant 1 as well, so that it is
    // split a second time.
    for (int i = 0; i < 2000; ++i)
        t.push_back({10, 10, 10, 11, 10, 10, 10, 11, 10});
    L3DObject* o = s.StaticObject("a", t);
    // Taken before Optimize, which does away with the object but keeps its polygons: the same
    // pointers are looked up in the tree afterwards.
    std::vector<LPolygon*> polygons;
    for (int i = 0; i < 5; ++i)
        polygons.push_back(o->GetPolygon(i));
    s.world.cluster->Optimize();
    L3DOctreeNode* root = s.Root();
    ASSERT_NE(root, nullptr);
    struct Case {
        const char* name;
        int polygon;
        int child;
    };
    // The octants expected here fit a count from 1 that adds 1 for the upper half of x, 2 for that
    // of z and 4 for that of y. The triangle at 70, 10, 70 is high in x and z: 1 + 1 + 2 = 4. The
    // one lying on x = 50 would fit 7 and 8, and the lower number gets it.
    for (const Case& c : {Case{"box-wide", 0, 0}, Case{"crossing", 1, 0}, Case{"inner", 2, 1},
                          Case{"boundary", 3, 7}, Case{"octant 4", 4, 4}}) {
        SCOPED_TRACE(c.name);
        const L3DObject* holder = Static::Holder(root, polygons[size_t(c.polygon)]);
        ASSERT_NE(holder, nullptr);
        // The inner octant held more than 2000 and was split again: its polygons went deeper.
        const L3DObject* child = root->Child(c.child);
        bool within = false;
        // Climbs from the holder to the root, so a polygon that went further down still counts as
        // being in the child expected.
        for (const L3DObject* h = holder; h; h = h->parent)
            within |= h == child;
        EXPECT_TRUE(within);
        // The move has to update the owner, and the vertices have to move to the new node's pool
        // along with the polygon; the loop below checks that.
        EXPECT_EQ(polygons[size_t(c.polygon)]->owner, holder);
        // Every vertex is a live point of its node's pool.
        for (int v = 0; v < 3; ++v)
            EXPECT_GE(holder->GetPoints()->IndexOf(polygons[size_t(c.polygon)]->GetVertex(v)), 0);
    }
}

// A static node caches the polygons it takes also when they have no material, under none: a
// material given later and the polygons' end take them out of that cache, so that the node's
// caches never outlive a polygon they hold (the sanitizers see the world's end).
TEST(Octree, PolygonsWithoutMaterialLeaveTheCacheOfNoMaterial)
{
    Static s;
    // With false the polygons are added after the object has joined the world, so none of them
    // gets the default material.
    s.StaticObject("bare", Static::Strip(3), false);
    s.world.cluster->Optimize();
    L3DOctreeNode* node = s.Root();
    ASSERT_NE(node, nullptr);
    // The list is fetched once and used through all the changes below, which alter it in place.
    LCacheMaterialList* caches = node->GetCaches();
    ASSERT_NE(caches, nullptr);
    ASSERT_NE(caches->Find(nullptr), nullptr);
    EXPECT_EQ(caches->Find(nullptr)->count, 3);
    // Polygon 0 moves to the cache of its new material, and the cache under null falls from 3 to
    // 2.
    node->GetPolygon(0)->SetMaterial(s.world.GetDefaultMaterial());
    ASSERT_NE(caches->Find(nullptr), nullptr);
    EXPECT_EQ(caches->Find(nullptr)->count, 2);
    // Index 1 is still a polygon without material, so its removal takes the null cache from 2 to
    // 1.
    EXPECT_EQ(node->RemovePolygon(1), 0);
    ASSERT_NE(caches->Find(nullptr), nullptr);
    EXPECT_EQ(caches->Find(nullptr)->count, 1);
}

TEST(Octree, StraddleChildIsNeverSplitAndQuadsKeepLiveVertices)
{
    Static s;
    std::vector<std::array<float, 9>> t;
    // Each triangle crosses x = 50.
    for (int i = 0; i < 2500; ++i)
        t.push_back({40, float(i % 100), 0, 60, float(i % 100), 0, 40, float(i % 100), 100});
    L3DObject* o = s.StaticObject("a", t);
    LPolygon* quad = s.driver.CreatePolygon(o, 2, nullptr);
    // Raised before the vertices are added, as this polygon takes four.
    quad->maxVertices = 4;
    for (float x : {1.0f, 2.0f, 2.0f, 1.0f})
        quad->AddVertexCoords(x, 1, x == 1.0f ? 1.0f : 2.0f, 0, 0, 0, 0);
    o->AddPolygon(quad, 1);
    s.world.cluster->Optimize();
    L3DOctreeNode* straddle = s.Root()->Child(0);
    ASSERT_NE(straddle, nullptr);
    // 2500 are more than the limit, yet the node has no children: splitting it would not help,
    // because its polygons are here for crossing a boundary. The quad is not among them, as it
    // fits an octant.
    EXPECT_EQ(straddle->GetPolygonCount(0), 2500);
    EXPECT_EQ(straddle->children, nullptr);
    const L3DObject* holder = Static::Holder(s.Root(), quad);
    ASSERT_NE(holder, nullptr);
    for (int v = 0; v < 4; ++v)
        EXPECT_GE(holder->GetPoints()->IndexOf(quad->GetVertex(v)), 0) << v;
}

TEST(Octree, NodeOutsideTheViewIsNotDrawnButItsChildrenAreClassified)
{
    Static s;
    std::vector<std::array<float, 9>> t;
    // All of these cross x = 0, the middle of the box that the large triangle below sets to -500
    // .. 500. They therefore end up in child 0, and with that triangle there are 2001, enough for
    // a split.
    for (int i = 0; i < 2000; ++i)
        t.push_back({-10, -10, 400, 10, -10, 400, -10, 10, 400});
    t.push_back({-500, -500, 300, 500, 500, 600, -500, 500, 300});
    s.StaticObject("a", t);
    s.world.cluster->Optimize();
    L3DOctreeNode* root = s.Root();
    ASSERT_NE(root->children, nullptr);
    // The root's sphere is put behind the camera.
    root->sphereCentre[2] = -5000;
    // A tiny sphere far behind the camera puts the root alone out of view. The children keep their
    // own spheres.
    root->radius = 1;
    s.camera.SetPositionChanged(1);
    root->ProjectPoints(&s.camera);
    EXPECT_EQ(root->inView, 0);
    // The projection does not stop at a parent out of view: child 0 is classified by its own
    // sphere and found in view.
    EXPECT_EQ(root->Child(0)->inView, 1);
    // Drops what was recorded so far, so that only the submission below is counted.
    s.renderer.calls.clear();
    // Drawing does stop there. Child 0 is in view and still submits nothing, because its parent is
    // not.
    root->SubmitPolygons(&s.camera);
    EXPECT_EQ(s.renderer.Count("polygon"), 0);
}

TEST(Octree, FloorDistances)
{
    Static s;
    // A floor at y = 0 facing up, and its box extended to y = 50 by a second object.
    s.StaticObject("floor", {{-100, 0, -100, 100, 0, -100, -100, 0, 100}, {0, 50, 0, 1, 50, 0, 0, 50, 1}});
    s.world.cluster->Optimize();
    ASSERT_NE(s.Root(), nullptr);
    struct Case {
        float y;
        float lower, higher;
    };
    // From y = 20 the floor is 20 below and nothing lies above this spot, as the small triangle at
    // y = 50 stands elsewhere; the large number means none found. A point on the floor itself
    // gives 0 both ways.
    for (const Case& c : {Case{20, 20, 9999999.0f}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.y);
        // Starts at -1, which is no distance, so an output left unwritten would show.
        float lower = -1, higher = -1;
        const float p[3] = {-50, c.y, -50};
        s.Root()->QueryDistances(p, &lower, &higher, 0);
        EXPECT_FLOAT_EQ(lower, c.lower);
        EXPECT_FLOAT_EQ(higher, c.higher);
    }
}

namespace {

// Every node of the tree with at least the given number of polygons.
void NodesWithPolygons(L3DObject* node, int32_t atLeast, std::vector<L3DObject*>& out)
{
    // Counts the node's own polygons, without those below. A parent is listed before its children,
    // and out is added to, so a caller who wants a fresh list clears it first.
    if (node->GetPolygonCount(0) >= atLeast)
        out.push_back(node);
    node->ForEachChild([&](L3DObject* c) { NodesWithPolygons(c, atLeast, out); });
}

}  // namespace

// Compares the tree's answer with a plain walk over its polygons, first as built, then after
// removals and additions, and last after a large node was emptied. The same tree serves all three
// stages, so anything it kept from earlier queries has to follow the edits.
TEST(Octree, FloorQueriesMatchTheWalkOfEveryPolygonAfterEdits)
{
    using Terrain = std::function<float(float, float, std::mt19937&)>;
    struct Case {
        const char* name;
        Terrain height;
    };
    const Case cases[] = {
        {"flat", [](float, float, std::mt19937&) { return 0.0f; }},
        {"hills", [](float x, float z, std::mt19937&) { return 10.0f * std::sin(x / 10) * std::cos(z / 10); }},
        {"rough", [](float, float, std::mt19937& r) { return std::uniform_real_distribution<float>(-30, 30)(r); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Static s;
        // Seeded anew for each terrain, so that a case runs the same whichever came before it.
        // Building and querying draw from the same sequence, so one more draw anywhere changes
        // everything after it.
        std::mt19937 rng(11);
        // 60 by 40 quads of side 2 and 3 in eight objects, and some steep walls and overhangs.
        for (int o = 0; o < 8; ++o) {
            std::vector<std::array<float, 9>> t;
            for (int r = o * 5; r < o * 5 + 5; ++r)
                for (int k = 0; k < 60; ++k) {
                    // 60 columns of 2 and 40 rows of 3 both cover -60 .. 60. Each object has five
                    // rows, 600 triangles, and 80 more from the loop below. Together that is 5440,
                    // enough for the tree to be split.
                    const float x0 = float(k) * 2 - 60, x1 = x0 + 2, z0 = float(r) * 3 - 60, z1 = z0 + 3;
                    // The height is asked for again at every corner. The rough terrain draws a new
                    // one each time, so its neighbouring quads do not meet, and steps and gaps are
                    // part of the test.
                    const float a = c.height(x0, z0, rng), b = c.height(x1, z0, rng);
                    const float d = c.height(x0, z1, rng), e = c.height(x1, z1, rng);
                    t.push_back({x0, a, z0, x1, b, z0, x0, d, z1});
                    // The second half of the quad shares the diagonal with the first and turns the
                    // same way round, so both face the same side.
                    t.push_back({x1, b, z0, x1, e, z1, x0, d, z1});
                }
            std::uniform_real_distribution<float> at(-60, 60);
            for (int k = 0; k < 40; ++k) {
                const float x = at(rng), z = at(rng), y = at(rng) / 2;
                t.push_back({x, y + 20, z, x + 5, y + 20, z, x, y + 20, z + 5});  // a ceiling, facing down
                // z is the same at all three corners: seen from above the wall is only a line.
                t.push_back({x, y, z, x + 5, y, z, x, y + 5, z});                 // a wall
            }
            s.StaticObject("part", t);
        }
        s.world.cluster->Optimize();
        L3DOctreeNode* root = s.Root();
        ASSERT_NE(root, nullptr);
        ASSERT_NE(root->children, nullptr);
        // Reaches 5 beyond the terrain on each side, so that some points have no floor at all.
        std::uniform_real_distribution<float> xz(-65, 65), y(-40, 40);
        std::uniform_int_distribution<int> vertex(0, 2);
        std::vector<L3DObject*> nodes;
        NodesWithPolygons(root, 1, nodes);
        auto check = [&](const char* stage) {
            SCOPED_TRACE(stage);
            int mismatches = 0;
            for (int i = 0; i < 600; ++i) {
                float p[4] = {xz(rng), y(rng), xz(rng), 0};
                // Every third point borrows its place from a polygon, where a wrong boundary test
                // would show.
                if (i % 3 == 0) {
                    // On a vertex's x and z: the edge of several polygons' boxes.
                    const L3DObject* node = nodes[size_t(i) % nodes.size()];
                    // The max keeps the remainder from being taken by 0 for a node without
                    // polygons.
                    if (const LPolygon* q = node->GetPolygon(i % std::max(1, node->GetPolygonCount(0)))) {
                        // The vertex is drawn anew for z, so the point may take x from one corner
                        // and z from another. It then lies on the edges of the polygon's box
                        // without being one of its corners.
                        p[0] = q->GetVertex(vertex(rng))->worldPos[0];
                        p[2] = q->GetVertex(vertex(rng))->worldPos[2];
                    }
                }
                float lower, higher;
                root->QueryDistances(p, &lower, &higher, 0);
                // The plain walk starts from the same "none found" value that the tree is expected
                // to return, so points without a floor compare equal as well.
                float plainLower = L3DOctreeNode::kNoDistance, plainHigher = L3DOctreeNode::kNoDistance;
                PlainFloorWalk(root, p, &plainLower, &plainHigher);
                // Compared exactly: a shortcut may skip polygons but must not change the result by
                // a rounding. The count goes up at every mismatch, and only the first five are
                // printed.
                if ((lower != plainLower || higher != plainHigher) && ++mismatches <= 5)
                    ADD_FAILURE() << "at (" << p[0] << ", " << p[1] << ", " << p[2] << "): " << lower << ", " << higher
                                  << " against " << plainLower << ", " << plainHigher;
            }
            EXPECT_EQ(mismatches, 0);
        };
        check("built");
        // Removals from every node, and new polygons in some, after the grids were built.
        for (L3DObject* node : nodes) {
            // The count is read again on each turn, since a node may hold fewer than three and a
            // remainder by 0 must not be taken.
            for (int k = 0; k < 3 && node->GetPolygonCount(0) > 0; ++k)
                node->RemovePolygon(int32_t(rng() % uint32_t(node->GetPolygonCount(0))));
        }
        for (size_t n = 0; n < nodes.size(); n += 2) {
            L3DObject* node = nodes[n];
            // The place is drawn from the whole terrain, not from the node's own box. The polygon
            // may lie far outside the space the node was built for, and the query still has to
            // find it.
            const float x = xz(rng), z = xz(rng), h = y(rng);
            LPolygon* added = s.driver.CreatePolygon(node, 2, nullptr);
            added->AddVertexCoords(x, h, z, 0, 0, 0, 0);
            added->AddVertexCoords(x + 8, h, z, 0, 0, 0, 0);
            added->AddVertexCoords(x, h, z + 8, 0, 0, 0, 0);
            for (int v = 0; v < 3; ++v)
                for (int k = 0; k < 3; ++k)
                    added->GetVertex(v)->worldPos[k] = added->GetVertex(v)->localPos[k];
            node->AddPolygon(added, 1);
            added->UpdateWorldBounds();
        }
        // Listed again, because the removals may have emptied some nodes.
        nodes.clear();
        NodesWithPolygons(root, 1, nodes);
        check("edited");
        // Every polygon of a large node goes: its grid must not be read again.
        nodes.clear();
        NodesWithPolygons(root, 100, nodes);
        ASSERT_FALSE(nodes.empty());
        // An index of -1 removes all polygons of the node. Being first in the list, it is the one
        // nearest the root on its branch.
        nodes.front()->RemovePolygon(-1);
        nodes.clear();
        NodesWithPolygons(root, 1, nodes);
        check("emptied");
    }
}

TEST(Octree, ProjectedShadowOverARealFloor)
{
    struct Case {
        float height;
        int intensity;
    };
    // The same floor and brick at two heights: from 30 up there is no shadow left, from 5 it has
    // an intensity of 102.
    for (const Case& c : {Case{30, 0}, Case{5, 102}}) {
        SCOPED_TRACE(c.height);
        Static s;
        s.StaticObject("floor",
                       {{-1000, 0, -1000, 1000, 0, -1000, -1000, 0, 1000}, {1000, 0, -1000, 1000, 0, 1000, -1000, 0, 1000}});
        s.world.cluster->Optimize();
        L3DObject* brick = L3DObject::CreateBrick(&s.world, 1, 1, 1);
        s.world.AddObject(brick, 1);
        // The half added to the height is half the brick's edge of 1.
        brick->SetPosition(0, c.height + 0.5f, 200);
        brick->SetProjectedShadow(1);
        // Rendered first: the plane asked for below and the recorded calls both belong to this
        // frame.
        s.world.Render(&s.camera);
        LPlane plane{};
        EXPECT_EQ(brick->ComputeShadowPlane(&plane), c.intensity);
        // An intensity of 0 must save the drawing altogether, not draw an invisible shadow.
        EXPECT_EQ(s.renderer.Count("blend"), c.intensity ? 1 : 0);
    }
}

TEST(Octree, SaveWritesCornersThenTheObjectChunk)
{
    Static s;
    const float a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    L3DOctreeNode node(a, b, &s.world, nullptr);
    MemoryOutputStream whole, object;
    {
        QsbChunkWriter w(whole);
        node.Save(w, 0);
        QsbChunkWriter o(object);
        // The qualified call runs the base class's Save alone. Its bytes are what the node's chunk
        // must contain after the corners.
        node.L3DObject::Save(o, 0);
    }
    const std::vector<uint8_t> objectBytes = StreamBytes(object);
    ChunkBytes expected;
    // The size is that of the two corners, six floats of 4 bytes, plus the complete object chunk
    // with its own tag and size.
    expected.Tag("OCTR").U32(uint32_t(24 + objectBytes.size()));
    for (float f : {1, 2, 3, 4, 5, 6})
        expected.F32(f);
    expected.bytes.insert(expected.bytes.end(), objectBytes.begin(), objectBytes.end());
    EXPECT_EQ(StreamBytes(whole), expected.bytes);
    node.SetSaved(0);
    MemoryOutputStream none;
    {
        QsbChunkWriter w(none);
        // An unsaved node writes not even its tag, and returns 0.
        EXPECT_EQ(node.Save(w, 0), 0u);
    }
    EXPECT_EQ(none.GetSize(), 0u);
}

TEST(Cluster, OptimizeBuildsOneRootOnlyFromStaticObjects)
{
    Static s;
    // With nothing static there is no tree, and the root stays null.
    s.world.cluster->Optimize();
    EXPECT_EQ(s.Root(), nullptr);
    s.StaticObject("a", Static::Strip(10));
    s.world.cluster->Optimize();
    L3DOctreeNode* root = s.Root();
    ASSERT_NE(root, nullptr);
    s.StaticObject("b", Static::Strip(10));
    // The second call neither rebuilds the tree nor adds to it: the root is the same with its 10
    // polygons, and the new object keeps waiting in the static list.
    s.world.cluster->Optimize();
    EXPECT_EQ(s.Root(), root);
    EXPECT_EQ(root->GetPolygonCount(1), 10);
    EXPECT_EQ(s.world.cluster->staticList.count, 1);
}

TEST(Cluster, MergeIntoShadingAndHierarchy)
{
    struct Case {
        const char* name;
        bool targetHasPolygons;
        int expectGouraud;  // of the target, then of the source, after the merge
    };
    // The shading is decided by who has polygons. An empty target takes over the 1 of the source;
    // a target that already has some keeps its 0, and the source has to follow.
    for (const Case& c : {Case{"empty target takes the source's", false, 1}, Case{"source takes the target's", true, 0}}) {
        SCOPED_TRACE(c.name);
        Static s;
        const float a[3] = {-100, -100, -100}, b[3] = {100, 100, 100};
        L3DOctreeNode target(a, b, &s.world, nullptr);
        if (c.targetHasPolygons) {
            L3DObject* filler = s.Object("filler", Static::Strip(3));
            // Gives the target its three polygons through the same merge, before the one being
            // tested.
            filler->MergeInto(&target);
        }
        L3DObject* parent = s.Object("parent", Static::Strip(2));
        // Only the parent is switched; the two children keep their default.
        parent->SetGouraud(1);
        L3DObject* kids[2] = {s.Object("k1", Static::Strip(3)), s.Object("k2", Static::Strip(4))};
        for (L3DObject* k : kids)
            k->SetParent(parent, 0);
        // The children no longer count as objects of the world once they have a parent.
        ASSERT_EQ(s.world.GetObjectCount(), 1);
        parent->MergeInto(&target);
        EXPECT_EQ(target.IsGouraud(), c.expectGouraud);
        // The merge takes the whole hierarchy: 2 + 3 + 4 = 9 polygons, plus the 3 already there.
        EXPECT_EQ(target.GetPolygonCount(1), 9 + (c.targetHasPolygons ? 3 : 0));
        // Merged objects leave both the world and the list of dynamic ones.
        EXPECT_EQ(s.world.GetObjectCount(), 0);
        EXPECT_EQ(s.world.cluster->dynamicList.count, 0);
    }
}

TEST(Cluster, GouraudOfStaticGeometrySwitchesBothWays)
{
    Static s;
    s.StaticObject("a", Static::Strip(3));
    s.world.cluster->Optimize();
    LBase3DCluster& c = *s.world.cluster;
    // A null object addresses the static geometry: the cluster's own state and that of the root
    // change together, and the call returns 0. With an object, as at the end, it returns 1.
    EXPECT_EQ(c.SetGouraud(1, nullptr), 0);
    EXPECT_EQ(c.IsGouraud(), 1);
    EXPECT_EQ(s.Root()->IsGouraud(), 1);
    EXPECT_EQ(c.SetGouraud(0, nullptr), 0);
    EXPECT_EQ(c.IsGouraud(), 0);
    EXPECT_EQ(s.Root()->IsGouraud(), 0);
    L3DObject* mover = s.Object("m", Static::Strip(1));
    EXPECT_EQ(c.SetGouraud(1, mover), 1);
}

TEST(Cluster, SaveCountsTheChunksThatFollow)
{
    struct Case {
        const char* name;
        uint32_t mask;
        bool optimise;
        bool rootSaved;
        uint16_t statics, dynamics;
    };
    // The mask selects the parts: 8 the static one, 16 the dynamic one, 24 both. Before Optimize
    // the waiting object is counted as static itself, afterwards the root stands for all of them.
    // A root that is not saved must not be counted either.
    for (const Case& c : {Case{"a static object not optimised", 24, false, true, 1, 1},
                          Case{"root and a dynamic object", 24, true, true, 1, 1},
                          Case{"unsaved root", 24, true, false, 0, 1},
                          Case{"no static part in the mask", 16, true, true, 0, 1},
                          Case{"no dynamic part in the mask", 8, true, true, 1, 0}}) {
        SCOPED_TRACE(c.name);
        Static s;
        s.StaticObject("ground", Static::Strip(3));
        if (c.optimise)
            s.world.cluster->Optimize();
        // Without Optimize there is no root to switch off.
        if (s.Root() && !c.rootSaved)
            s.Root()->SetSaved(0);
        // Not made static, so this is the one dynamic object in every case.
        s.Object("mover", Static::Strip(1));
        const std::vector<uint8_t> b = SavedCluster(*s.world.cluster, c.mask);
        // The tag and the size take 8 bytes, the two counts stand at 8 and 10, and the first inner
        // chunk begins at 16.
        ASSERT_GE(b.size(), 16u);
        EXPECT_EQ(std::memcmp(b.data(), "BCLU", 4), 0);
        EXPECT_EQ(U16At(b, 8), c.statics);
        EXPECT_EQ(U16At(b, 10), c.dynamics);
        // The chunks that follow: as many as counted.
        size_t at = 16;
        int chunks = 0;
        while (at + 8 <= b.size()) {
            ++chunks;
            // Steps over a chunk by its size plus its 8 bytes of tag and size. Chunks nested
            // inside it are jumped and not counted.
            at += 8 + (b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | size_t(b[at + 7]) << 24);
        }
        // The last chunk has to end exactly with the data. A wrong size anywhere would make the
        // walk stop short or run past the end.
        EXPECT_EQ(at, b.size());
        EXPECT_EQ(chunks, c.statics + c.dynamics);
    }
}
