// Camera settings, view volume, depth list, point projection and fog, and the renderer lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "engine3d/L3DCamera.h"
#include "engine3d/LBasePoint.h"
#include "engine3d/LRendererVertex.h"
#include "engine3d/NormalizeAngle.h"
#include "engine3d/RendererLock.h"

namespace {

// Every ordered comparison with NaN is false, so it slips through a range check written the wrong
// way round. The tests below use it for that.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

void* Polygon(intptr_t i) { return reinterpret_cast<void*>(0x10 + i * 8); }

// Walking empties the list, so a second call without new entries returns nothing. It also adds to
// the camera's polygonsDrawn.
std::vector<void*> Walk(L3DCamera& cam)
{
    std::vector<void*> order;
    cam.WalkDepthList([&](void* p) { order.push_back(p); });
    return order;
}

}  // namespace

TEST(Camera, Settings)
{
    L3DCamera cam;
    EXPECT_EQ(cam.fieldOfView, 30.0f);
    EXPECT_EQ(cam.nearDistance, 20);
    EXPECT_EQ(cam.farDistance, 65536);
    EXPECT_EQ(cam.angleSign, 0);
    EXPECT_EQ(cam.renderMode, 4);
    // The clip vertices with a renderer record of their own end at index 29; index 30 has none.
    EXPECT_EQ(cam.clipVertices[29].rendererVertex != nullptr, true);
    EXPECT_EQ(cam.clipVertices[30].rendererVertex, nullptr);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(cam.viewMatrix.m[i], kIdentityMatrix.m[i]);

    struct Focus {
        float in, stored;
    };
    // The angle is kept within 10 to 179: 200 becomes 179, 5 becomes 10, and NaN ends at the lower
    // limit.
    for (Focus f : {Focus{200, 179}, Focus{5, 10}, Focus{60, 60}, Focus{kNaN, 10}}) {
        cam.SetFocus(f.in);
        EXPECT_EQ(cam.fieldOfView, f.stored) << f.in;
    }

    struct Size {
        int32_t w, h;
        float aspect;
    };
    // The aspect is height over width: 480 / 640 = 0.75 and 200 / 100 = 2. A zero or negative side
    // gives 0.75, and not the aspect set before, since the case right after 100 x 200 does not
    // keep its 2.
    for (Size s : {Size{640, 480, 0.75f}, Size{100, 200, 2.0f}, Size{640, 0, 0.75f}, Size{0, 480, 0.75f},
                   Size{0, 0, 0.75f}, Size{-10, 20, 0.75f}}) {
        cam.SetViewSize(s.w, s.h);
        EXPECT_EQ(cam.aspect, s.aspect) << s.w << "x" << s.h;
        EXPECT_TRUE(std::isfinite(cam.projectionX) && std::isfinite(cam.projectionY)) << s.w << "x" << s.h;
    }

    // An end before the start is raised to the start, so the range is never reversed: 0.8 to 0.2
    // is stored as 0.8 to 0.8.
    cam.SetFogRange(0.8f, 0.2f);
    float start, end;
    cam.GetFogRange(&start, &end);
    EXPECT_EQ(start, 0.8f);
    EXPECT_EQ(end, 0.8f);
    // Both ends are held within 0 to 1, with NaN counted as 0.
    cam.SetFogRange(kNaN, 2);
    cam.GetFogRange(&start, &end);
    EXPECT_EQ(start, 0.0f);
    EXPECT_EQ(end, 1.0f);
    cam.SetFogRange(0.5f, 1);
    // 100 is raised to the smallest far distance, 500. The fog distances follow it: a start of 0.5
    // lies at 250.
    cam.SetMaxVisibleDistance(100);
    EXPECT_EQ(cam.farDistance, 500);
    EXPECT_EQ(cam.fogStartDistance, 250);
    // The far distance is capped at 65536, which is also its default.
    cam.SetMaxVisibleDistance(1 << 30);
    EXPECT_EQ(cam.farDistance, 65536);
    cam.SetMinVisibleDistance(-5);
    EXPECT_EQ(cam.nearDistance, 0);
    // The low byte of the colour goes to index 0 and the third byte to index 2. The density 3 is
    // cut to 1.
    cam.SetFog(8, 0x00332211, 0.1f, 0.2f, 3);
    EXPECT_EQ(cam.fogMode, 8);
    EXPECT_EQ(cam.fogColour[0], 0x11);
    EXPECT_EQ(cam.fogColour[2], 0x33);
    EXPECT_EQ(cam.GetFogDensity(), 1.0f);
    // Four different values fix the argument order: top, bottom, left, right.
    cam.SetViewRect(1, 2, 3, 4);
    EXPECT_EQ(cam.rectTop, 1);
    EXPECT_EQ(cam.rectBottom, 2);
    EXPECT_EQ(cam.rectLeft, 3);
    EXPECT_EQ(cam.rectRight, 4);
}

TEST(Camera, ViewMatrixFollowsTheOrientation)
{
    L3DCamera cam;
    cam.SetAngles(0.3f, 1.0f, 0.2f, 0);
    LMatrix product;
    // The product must be the identity, so the view matrix is the inverse of the orientation and
    // has to be renewed whenever the angles change.
    MatrixMultiply(&cam.viewMatrix, &cam.orientationMatrix, &product);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(product.m[i], kIdentityMatrix.m[i], 1e-5f);
    LMatrix m;
    MatrixFromEuler(0, 0.5f, 0, &m, nullptr);
    EXPECT_EQ(cam.SetAnglesFromMatrix(&m), 1);
    // The inverse of a rotation is its transpose, so element 2 of the view matrix equals element 8
    // of the orientation.
    EXPECT_NEAR(cam.viewMatrix.m[2], m.m[8], 1e-6f);
}

TEST(Camera, ViewVolume)
{
    L3DCamera cam;
    cam.SetViewSize(640, 480);
    struct Sphere {
        const char* name;
        float centre[4];
        int expected;
    };
    // The near distance is 20 and the far one 65536. A centre at 17 with radius 5 reaches 22 and
    // crosses the near plane; at 14 it reaches only 19 and stays outside. At 65534 it reaches past
    // the far plane, while at 70000 it begins beyond it.
    const Sphere spheres[] = {
        {"well inside", {0, 0, 1000, 5}, kSphereInside},
        {"3 behind near, radius 5", {0, 0, 17, 5}, kSphereCrossing},
        {"6 behind near, radius 5", {0, 0, 14, 5}, kSphereOutside},
        {"beyond far", {0, 0, 70000, 5}, kSphereOutside},
        {"across far", {0, 0, 65534, 5}, kSphereCrossing},
        {"far to the left", {-5000, 0, 1000, 5}, kSphereOutside},
        {"far above", {0, 5000, 1000, 5}, kSphereOutside},
    };
    for (const Sphere& s : spheres)
        EXPECT_EQ(cam.ClassifySphere(s.centre), s.expected) << s.name;

    struct Point {
        const char* name;
        float x, y, z;
        bool inside;
        uint8_t codes;
    };
    // The near plane belongs to the view and the far plane does not: z = 20 is inside, z = 65536
    // is clipped. NaN is outside but sets no code, so a code of 0 alone does not prove that a
    // point is visible.
    const Point points[] = {
        {"centre", 0, 0, 100, true, 0},
        {"at near", 0, 0, 20, true, 0},
        {"before near", 0, 0, 19.5f, false, kClipNear},
        {"at far", 0, 0, 65536, false, kClipFar},
        {"left", -1000, 0, 100, false, kClipSideX0},
        {"right", 1000, 0, 100, false, kClipSideX1},
        {"below", 0, -1000, 100, false, kClipSideY0},
        {"above", 0, 1000, 100, false, kClipSideY1},
        {"NaN", kNaN, kNaN, kNaN, false, 0},
    };
    for (const Point& p : points) {
        EXPECT_EQ(cam.IsInsideView(p.x, p.y, p.z), p.inside) << p.name;
        L3DPoint v;
        // The camera position is written directly, so the checks do not depend on a projection.
        v.cameraPos[0] = p.x;
        v.cameraPos[1] = p.y;
        v.cameraPos[2] = p.z;
        const L3DPoint* list[1] = {&v};
        EXPECT_EQ(cam.GetClipCodes(list, 1), p.codes) << p.name;
        EXPECT_EQ(cam.IsPointVisible(v), p.inside) << p.name;
    }
    EXPECT_EQ(cam.GetClipCodes(nullptr, 0), 0);
}

TEST(Camera, DepthListBuckets)
{
    L3DCamera cam;
    struct Case {
        const char* name;
        float depth;
        bool entered;
    };
    // The buckets fit 16384 less a quarter of the depth, fraction dropped: depth 3 gives 16384,
    // one too many, and depth 4 gives 16383. At the other end 65460 gives 19, below the near
    // distance of 20, and 65456 gives 20.
    const Case cases[] = {
        {"depth 3 is bucket 16384", 3, false},
        {"depth 4 is bucket 16383", 4, true},
        {"near 20: depth 65460 is bucket 19", 65460, false},
        {"near 20: depth 65456 is bucket 20", 65456, true},
        {"no vertices", -100000, false},
        {"NaN", kNaN, false},
        {"beyond 32 bits", 1e20f, false},
        {"negative beyond 32 bits", -1e20f, false},
        {"infinity", std::numeric_limits<float>::infinity(), false},
    };
    for (const Case& c : cases) {
        // Starts each case with an empty list, so the walk can return only that case's polygon.
        cam.BeginDepthList();
        cam.AddToDepthList(Polygon(1), c.depth);
        EXPECT_EQ(Walk(cam).size(), c.entered ? 1u : 0u) << c.name;
    }
    // Farthest first; entry order within one bucket.
    cam.polygonsDrawn = 0;
    // 5000 and 5002 share bucket 1250, 100 and 101 bucket 25. So polygon 4 follows polygon 2
    // although it is farther away: within a bucket the depth no longer counts.
    cam.AddToDepthList(Polygon(1), 100);
    cam.AddToDepthList(Polygon(2), 5000);
    cam.AddToDepthList(Polygon(3), 101);
    cam.AddToDepthList(Polygon(4), 5002);
    EXPECT_EQ(Walk(cam), (std::vector<void*>{Polygon(2), Polygon(4), Polygon(1), Polygon(3)}));
    EXPECT_EQ(cam.polygonsDrawn, 4);
    // The walk before has emptied the list.
    EXPECT_TRUE(Walk(cam).empty());
}

TEST(Camera, DepthListGrowsWithinAFrame)
{
    // 25,000 polygons outgrow the first pool twice; every one comes back, in order.
    L3DCamera cam;
    cam.BeginDepthList();
    std::vector<void*> expected;
    // Each hundred polygons share one depth, 4 nearer than the hundred before, from 60000 down to
    // 59004. The entry order is therefore also the expected drawing order, and a link lost while
    // the pool grows would show.
    for (int i = 0; i < 25000; ++i)
        cam.AddToDepthList(Polygon(i), float(60000 - (i / 100) * 4));
    for (int i = 0; i < 25000; ++i)
        expected.push_back(Polygon(i));
    EXPECT_EQ(cam.depthList.PoolCapacity(), 30000);
    EXPECT_EQ(Walk(cam), expected);
    EXPECT_EQ(cam.polygonsDrawn, 25000);
}

TEST(Camera, PointProjection)
{
    L3DCamera cam;
    cam.SetViewSize(640, 480);
    // With the camera at z = -100 and the point at the origin, the depth is 100 and the point
    // falls on the middle of the view, (320, 240).
    cam.SetPosition(0, 0, -100);
    L3DLocation object(0, 0, 0);
    LRendererVertex record = {};
    L3DPoint p;
    p.SetValues(0, 0, 0, 0, 0, 0, 0);
    p.rendererVertex = &record;
    p.colour[0] = 0x11;
    p.colour[1] = 0x22;
    p.colour[2] = 0x33;
    p.colour[3] = 0x44;
    p.ProjectFromLocal(object, cam);
    EXPECT_EQ(p.cameraPos[2], 100.0f);
    EXPECT_EQ(p.screenPos[0], 320.0f);
    EXPECT_EQ(p.screenPos[1], 240.0f);
    // The fourth screen value is one over the depth, 1 / 100.
    EXPECT_EQ(p.screenPos[3], 0.01f);
    EXPECT_EQ(p.inView, 1);
    // The record packs colour[3] into the top byte, then colours 0, 1 and 2. The fog factor sits
    // in the top byte of the specular colour, 255 for no fog, and the record's z is the depth
    // divided by the far distance.
    EXPECT_EQ(record.colour, 0x44112233u);
    EXPECT_EQ(record.specular, 0xFF000000u);
    EXPECT_EQ(record.z, 100.0f / 65536);

    // The world transform: hot spot, then scale, then the transform matrix, then the position.
    object.StoreHotSpot(1, 0, 0);
    object.scale[0] = 2;
    MatrixFromEuler(0, 0, kPi / 2, &object.worldMatrix, nullptr);
    object.SetPosition(0, 0, 50);
    p.SetValues(1, 0, 0, 0, 0, 0, 0);
    p.TransformToWorld(object, nullptr);
    EXPECT_NEAR(p.worldPos[0], 0.0f, 1e-5f);
    EXPECT_NEAR(p.worldPos[1], 4.0f, 1e-5f);
    EXPECT_EQ(p.worldPos[2], 50.0f);
    // The orientation plays no part.
    object.SetAngles(1, 1, 1, 0);
    p.TransformToWorld(object, nullptr);
    EXPECT_NEAR(p.worldPos[1], 4.0f, 1e-5f);

    // Depth 0 lands at the viewport centre offset by camera x and y.
    L3DPoint q;
    q.cameraPos[0] = 3;
    q.cameraPos[1] = 4;
    q.cameraPos[2] = 0;
    // With a depth of 0 there is nothing to divide by, so the fourth value becomes 1. Screen y
    // runs downwards: 320 + 3 = 323, but 240 - 4 = 236.
    q.ProjectCameraSpace(cam);
    EXPECT_EQ(q.screenPos[0], 323.0f);
    EXPECT_EQ(q.screenPos[1], 236.0f);
    EXPECT_EQ(q.screenPos[3], 1.0f);
    EXPECT_EQ(q.light, 255);
}

namespace {

// Everything a projection writes of a point and its record, for comparisons bit for bit.
std::vector<uint8_t> ProjectedState(const L3DPoint& p)
{
    // Bytes are compared, not floats, since NaN differs from itself and 0 equals -0. The record
    // goes in by its contents, as two compared points have different records.
    std::vector<uint8_t> bytes;
    auto add = [&](const void* data, size_t n) {
        const auto* b = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), b, b + n);
    };
    add(p.worldPos, sizeof p.worldPos);
    add(p.cameraPos, sizeof p.cameraPos);
    add(p.screenPos, sizeof p.screenPos);
    add(&p.inView, 1);
    add(&p.light, 1);
    if (p.rendererVertex)
        add(p.rendererVertex, sizeof *p.rendererVertex);
    return bytes;
}

}  // namespace

// The passes over a pool give every point what the single-point stages give it, on random
// cameras, locations and points with zeros, infinities, NaNs and points on the view planes.
TEST(Camera, PoolPassesMatchTheSinglePointStages)
{
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 rng(35);
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {0.0f, -0.0f, kNaN, inf, -inf, 1e-30f, 1e30f, 1.0f, -1.0f, 20.0f};
    std::uniform_real_distribution<float> wide(-2000.0f, 2000.0f), angle(-4.0f, 4.0f), unit(0.0f, 1.0f);
    // About 8 in 100 values are specials, taken unscaled; the rest spread over plus or minus 2000
    // times the scale.
    auto value = [&](float scale) {
        return unit(rng) < 0.08f ? specials[rng() % (sizeof specials / sizeof *specials)] : wide(rng) * scale;
    };
    const uint8_t fogs[] = {kFogOff, kFogLinear, kFogExponential, kFogExponentialSquared};
    constexpr int kPoints = 64;
    for (int round = 0; round < 40; ++round) {
        L3DCamera cam;
        // Sizes of 0 can come up too, and the far distance below is at least 1 before the camera
        // applies its own limits.
        cam.SetViewSize(int32_t(rng() % 800), int32_t(rng() % 600));
        cam.SetFocus(10.0f + unit(rng) * 170.0f);
        cam.SetMaxVisibleDistance(int32_t(rng() % 5000) + 1);
        cam.SetFog(fogs[round % 4], 0, 0.1f, 0.5f, unit(rng) * 0.01f);
        cam.SetPosition(value(0.1f), value(0.1f), value(0.1f));
        cam.SetAngles(angle(rng), angle(rng), angle(rng), 0);
        L3DLocation object(value(1), value(1), value(1));
        object.StoreHotSpot(value(0.01f), value(0.01f), value(0.01f));
        for (float& s : object.scale)
            s = value(0.001f);
        MatrixFromEuler(angle(rng), angle(rng), angle(rng), &object.worldMatrix, nullptr);
        if (round % 5 == 0)
            object.worldMatrix.m[1] = value(1);  // any matrix, not only a rotation

        LBasePoint pool;
        // With merging on, points with equal coordinates could become one, and index i would no
        // longer mean the same point in both sets.
        pool.DisableMerge();
        std::vector<L3DPoint> single(kPoints);
        // Two records for each point, the even one for the pool and the odd one for its twin. The
        // vector has its full size from the start, so the addresses taken below stay valid.
        std::vector<LRendererVertex> records(2 * kPoints);
        for (int i = 0; i < kPoints; ++i) {
            auto* p = new L3DPoint;
            pool.AddPoint(p);
            // Some on the camera's axis or at its position, the others anywhere.
            const float x = i % 7 == 0 ? cam.position[0] : value(1);
            const float y = i % 11 == 0 ? cam.position[1] : value(1);
            p->SetValues(x, y, value(1), 0, 0, 0, 0);
            single[size_t(i)].SetValues(x, y, p->localPos[2], 0, 0, 0, 0);
            // Only every third point gets a record, so the passes also meet points without one.
            if (i % 3 == 0) {
                p->rendererVertex = &records[size_t(2 * i)];
                single[size_t(i)].rendererVertex = &records[size_t(2 * i + 1)];
            }
            for (L3DPoint* q : {p, &single[size_t(i)]}) {
                // The starting factor matters: a projection writes the point's earlier factor into
                // the record before it works out the new one.
                q->light = uint8_t(i * 37);
                q->colour[0] = uint8_t(i);
                q->colour[3] = uint8_t(255 - i);
            }
        }
        // A failed assert leaves only this lambda, so the later stages still run and report.
        auto compare = [&](const char* stage) {
            for (int i = 0; i < kPoints; ++i)
                ASSERT_EQ(ProjectedState(*pool.GetPoint(i)), ProjectedState(single[size_t(i)]))
                    << stage << ", round " << round << ", point " << i;
        };
        // The stages work on the same points one after another, so each starts from the state the
        // one before left, which compare has just checked.
        L3DPoint::TransformAllToWorld(&pool, object, &cam);
        for (L3DPoint& p : single)
            p.TransformToWorld(object, &cam);
        compare("transform");
        L3DPoint::ProjectAll(&pool, cam);
        for (L3DPoint& p : single)
            p.Project(cam);
        compare("projection");
        // A new position makes the world positions of the first stage stale, so a pass that used
        // them again would differ.
        object.SetPosition(value(1), value(1), value(1));
        L3DPoint::ProjectAllFromLocal(&pool, object, cam);
        for (L3DPoint& p : single)
            p.ProjectFromLocal(object, cam);
        compare("projection from local");
    }
}

TEST(Camera, Fog)
{
    L3DCamera cam;
    cam.SetMaxVisibleDistance(1000);
    cam.SetFogRange(0.1f, 0.2f);  // 100 .. 200
    struct Case {
        const char* name;
        uint8_t mode;
        float density;
        float z;
        uint8_t factor;
    };
    // 255 is no fog and 0 full fog. In the middle, (200 - 150) / 100 * 255 = 127.5 is cut to 127.
    // The squared case has 0.01 * 100 = 1 as its exponent, so 255 / e = 93.8 becomes 93.
    const Case cases[] = {
        {"linear before the start", kFogLinear, 1, 50, 255},
        {"linear in the middle", kFogLinear, 1, 150, 127},
        {"linear beyond the end", kFogLinear, 1, 250, 0},
        {"linear NaN", kFogLinear, 1, kNaN, 255},
        {"exponential, density 0", kFogExponential, 0, 5000, 255},
        {"exponential behind the camera", kFogExponential, 1, -50, 255},
        {"exponential far away", kFogExponential, 1, 50, 0},
        {"exponential squared", kFogExponentialSquared, 0.01f, 100, uint8_t(255 / std::exp(1.0))},
    };
    for (const Case& c : cases) {
        cam.SetFog(c.mode, 0, 0.1f, 0.2f, c.density);
        L3DPoint p;
        // The fog is worked out from the screen position's depth, so setting that one value is
        // enough.
        p.screenPos[2] = c.z;
        p.ComputeFog(cam);
        EXPECT_EQ(p.light, c.factor) << c.name;
    }
    // Equal start and end: no fog up to it, full fog beyond.
    cam.SetFog(kFogLinear, 0, 0.1f, 0.1f, 1);
    // Both ends lie at 100, so the linear formula would divide by zero: 100 itself must still give
    // 255 and 100.5 already 0.
    L3DPoint p;
    p.screenPos[2] = 100;
    p.ComputeFog(cam);
    EXPECT_EQ(p.light, 255);
    p.screenPos[2] = 100.5f;
    p.ComputeFog(cam);
    EXPECT_EQ(p.light, 0);

    // The record takes the factor of the projection before.
    LRendererVertex record = {};
    p.rendererVertex = &record;
    p.cameraPos[2] = 150;
    cam.SetFog(kFogLinear, 0, 0.1f, 0.2f, 1);
    // The factor is still 0 from the check at 100.5, so the first projection writes 0 and then
    // computes 127 for depth 150. Only the second one brings 127 into the record.
    p.ProjectCameraSpace(cam);
    EXPECT_EQ(record.specular, 0u);
    EXPECT_EQ(p.light, 127);
    p.ProjectCameraSpace(cam);
    EXPECT_EQ(record.specular, 127u << 24);
}

TEST(RendererLock, NestsOnOneThreadAndHoldsOthersOff)
{
    // The second guard on the same thread would block forever, or worse, with a mutex that is not
    // recursive.
    std::lock_guard<std::recursive_mutex> outer(RendererLock());
    std::lock_guard<std::recursive_mutex> inner(RendererLock());
    // Starts as true, so the test passes only if the other thread really tried and failed.
    std::atomic<bool> taken{true};
    std::thread other([&] {
        // The try must come from another thread, since the holder of a recursive mutex may take it
        // again. If it succeeds, the same thread has to release it.
        taken = RendererLock().try_lock();
        if (taken)
            RendererLock().unlock();
    });
    // The join comes before the check, so the result is final when it is read and both guards are
    // still held during the try.
    other.join();
    EXPECT_FALSE(taken);
}
